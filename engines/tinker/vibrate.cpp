#include "engines/tinker/vibrate.h"

#include "engines/tinker/run.h"
#include "model/ccpr.h"
#include "model/elements.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace tinker {

std::string vibrate_answers(std::string_view job, float last_mode) {
  return std::string(job) + ".xyz\n" + stripped("(I5)", last_mode) + "\n0\n";
}

std::string animate_answers(std::string_view job, int mode, float amplitude) {
  return std::string(job) + ".xyz\n" + std::to_string(mode) + "\n" +
         stripped("(F4.2)", amplitude) + "\n \n";
}

bool lists_vibrations(std::istream& log) {
  for (std::string line; std::getline(log, line);)
    if (line.compare(0, 6, " Vibra") == 0 || line.compare(0, 6, "Vibrat") == 0) return true;
  return false;
}

int mode_limit(int m, int atoms) { return std::min({m, 3 * atoms, max_mode}); }

std::string movie_tag(int frame) { return "MV0" + std::to_string(frame + 1); }

FrameRead read_frame(std::istream& in, std::vector<FrameAtom>& atoms, std::string& problem) {
  atoms.clear();
  std::string line;
  if (!std::getline(in, line)) return FrameRead::end;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  int n = 0;
  if (textio::field_int(line, 1, 6, n) != textio::Rd::Ok || n < 1 || n > max_atoms) {
    problem = "a frame's title gives no atom count of 1 to " + std::to_string(max_atoms);
    return FrameRead::cut;
  }
  for (int i = 1; i <= n; ++i) {
    if (!std::getline(in, line)) {
      problem = "the file ends inside a frame (after " + std::to_string(i - 1) + " of " +
                std::to_string(n) + " atoms)";
      return FrameRead::cut;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    FrameAtom a;
    int number = 0;
    std::string label;
    if (textio::read_fmt(line, "(I6,2X,A4,F11.6,2F12.6)", {&number, &label, &a.x, &a.y, &a.z}) !=
        textio::Rd::Ok) {
      problem = "atom line " + std::to_string(i) + " of a frame does not read";
      return FrameRead::cut;
    }
    label.resize(4, ' ');
    std::copy_n(label.begin(), 4, a.label.begin());
    std::string rest = line.size() > 47 ? line.substr(47) : std::string();
    size_t k = 0;
    for (size_t at = rest.find_first_not_of(" \t,"); at != std::string::npos && k < a.row.size();
         at = rest.find_first_not_of(" \t,", at)) {
      const size_t stop = std::min(rest.find_first_of(" \t,", at), rest.size());
      int v = 0;
      if (textio::list_read(rest.substr(at, stop - at), {&v}) != textio::Rd::Ok) {
        problem = "atom line " + std::to_string(i) + " of a frame does not read";
        return FrameRead::cut;
      }
      a.row[k++] = v;
      at = stop;
    }
    atoms.push_back(a);
  }
  for (const FrameAtom& a : atoms)
    for (size_t k = 1; k < a.row.size(); ++k)
      if (a.row[k] < 0 || a.row[k] > n) {
        problem = "a frame names a neighbour it does not hold";
        return FrameRead::cut;
      }
  return FrameRead::ok;
}

void take_frame(const std::vector<FrameAtom>& atoms) {
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  workspace.xyz_atoms = 0;
  ccpr[ccpr_word::movie_files] = 1.0f;
  int i = 0;
  for (const FrameAtom& a : atoms) {
    ++i;
    Label l = a.label;
    ulcase(l);
    srot.LABEL[i] = l;
    srot.REC(i, rec_col::x) = a.x;
    srot.REC(i, rec_col::y) = a.y;
    srot.REC(i, rec_col::z) = a.z;
    for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = 0;
    sdevic.CONN(i, conn_col::type) = a.row[0];
    int count = 0;
    for (int k = 1; k <= max_neighbours; ++k) {
      sdevic.CONN(i, conn_col::first_slot + k - 1) = a.row[static_cast<size_t>(k)];
      if (a.row[static_cast<size_t>(k)] > 0) ++count;
    }
    sdevic.CONN(i, conn_col::count) = count;
  }
  srot.NATOMS = i;
}

}  // namespace tinker
