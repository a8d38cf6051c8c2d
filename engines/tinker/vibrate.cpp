/*
 * Builds the answers for the two runs, tests the listing for vibrations and loads animation
 * frames. read_frame parses and checks a frame into a vector without touching the model;
 * take_frame copies that vector into the global arrays. take_frame checks nothing itself, so it
 * may follow only a read_frame that returned ok.
 */
#include "engines/tinker/vibrate.h"

#include "engines/tinker/run.h"
#include "model/ccpr.h"
#include "model/connect.h"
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

// Reads the stream up to the matching line, or to its end, and does not rewind it.
bool lists_vibrations(std::istream& log) {
  for (std::string line; std::getline(log, line);)
    if (line.compare(0, 6, " Vibra") == 0 || line.compare(0, 6, "Vibrat") == 0) return true;
  return false;
}

// Three atoms with m = 20 give 9; 400 atoms with m = 1200 give 999.
int mode_limit(int m, int atoms) { return std::min({m, 3 * atoms, max_mode}); }

// The fixed 0 keeps the tag at four characters only up to frame 8, which vibration_frames stays
// below.
std::string movie_tag(int frame) { return "MV0" + std::to_string(frame + 1); }

// After cut the vector may hold part of a frame, so the result must be tested before the atoms are
// used.
FrameRead read_frame(std::istream& in, std::vector<FrameAtom>& atoms, std::string& problem) {
  atoms.clear();
  std::string line;
  if (!std::getline(in, line)) return FrameRead::end;
  textio::chop_cr(line);
  int n = 0;
  if (!read_atom_count(line, n) || n < 1 || n > max_atoms) {
    problem = "a frame's title gives no atom count of 1 to " + std::to_string(max_atoms);
    return FrameRead::cut;
  }
  FrameAtom a;
  for (int i = 1; i <= n; ++i) {
    if (!std::getline(in, line)) {
      problem = "the file ends inside a frame (after " + std::to_string(i - 1) + " of " +
                std::to_string(n) + " atoms)";
      return FrameRead::cut;
    }
    textio::chop_cr(line);
    if (!read_atom_line(line, a)) {
      problem = "atom line " + std::to_string(i) + " of a frame does not read";
      return FrameRead::cut;
    }
    atoms.push_back(a);
  }
  for (const FrameAtom& f : atoms)
    for (const int k : f.neighbours())
      if (k < 0 || k > n) {
        problem = "a frame names a neighbour it does not hold";
        return FrameRead::cut;
      }
  return FrameRead::ok;
}

void take_frame(const std::vector<FrameAtom>& atoms) {
  // The counts stay zero while the arrays are filled; NATOMS is set once the last row is in.
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  workspace.xyz_atoms = 0;
  ccpr[ccpr_word::movie_files] = 1.0f;
  const int n = static_cast<int>(atoms.size());
  int i = 0;
  for (const FrameAtom& a : atoms) {
    ++i;
    Label l = a.label;
    ulcase(l);
    srot.LABEL[i] = l;
    srot.REC(i, rec_col::x) = a.x;
    srot.REC(i, rec_col::y) = a.y;
    srot.REC(i, rec_col::z) = a.z;
    // Cleared before the type and neighbours are written, so these columns keep nothing of the
    // row's former contents.
    for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = 0;
    sdevic.CONN(i, conn_col::type) = a.items[0];
    // read_frame let through neighbours 0 to n only: a 0 is no neighbour and takes no slot.
    take_neighbours(i, a.neighbours(), n);
  }
  srot.NATOMS = i;
}

}  // namespace tinker
