#include "model/merge.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <fstream>
#include <vector>

std::string filename;

namespace {

struct NewAtom {
  Label label;
  float x = 0, y = 0, z = 0, radius = 0;
  std::vector<int> items;  // MM3 type, then neighbour numbers as read
};

// The other job as read from its structure file.
struct OtherJob {
  std::vector<NewAtom> atoms;
  bool charge = false, multiplicity = false;
  int total_charge = 0, spin = 1;
  std::vector<std::string> notes;  // what the user is told of the file once it is merged
};

// Reads the whole file by the job reader's rules, or says why it cannot be merged.
bool read_other(std::string_view path, int n0, OtherJob& job, std::string& why) {
  std::string buffer;
  XyzReader in(host::resolve(path), buffer, std::string(path));
  if (!in.is_open()) {
    why = std::string(path) + " cannot be opened";
    return false;
  }
  const auto failed = [&] {
    why = in.problem();
    return false;
  };
  XyzTitle title;
  if (!in.title(title)) return failed();
  const int m = title.count;
  if (n0 + m > max_atoms) {
    in.fail(std::to_string(m) + " atoms do not fit beside the " + std::to_string(n0) +
            " of the model, at most " + std::to_string(max_atoms) + " can be kept");
    return failed();
  }
  if (!title.ignored.empty()) job.notes.push_back(title.ignored);
  job.charge = title.charge.has_value();
  job.total_charge = title.charge.value_or(0);
  job.multiplicity = title.multiplicity.has_value();
  job.spin = title.multiplicity.value_or(1);

  AtomLine line;
  for (int k = 1; k <= m; ++k) {
    if (!in.atom(line, m)) return failed();
    NewAtom a;
    a.x = line.x;
    a.y = line.y;
    a.z = line.z;
    a.label = line.label;
    ulcase(a.label);
    Label probe = a.label;
    arad(probe, a.radius, 0);
    a.items.assign(line.items.begin(), line.items.begin() + line.count);
    job.atoms.push_back(std::move(a));
  }
  // The atom lines the title does not count are not added, and the user is told so.
  if (const int left = in.lines_left(); left > 0)
    job.notes.push_back(lines_beyond_text(path, {m, m + left}) + "; the title's " +
                        std::to_string(m) + " atoms were added, the other " +
                        std::to_string(left) + " were not");
  return true;
}

std::vector<std::string> read_records(std::string_view path, bool& opened) {
  std::vector<std::string> records;
  std::ifstream in(host::resolve(path), std::ios::binary);
  opened = static_cast<bool>(in);
  if (!opened) return records;
  textio::Reader reader(in);
  std::string r;
  while (reader.line(r) == textio::Rd::Ok) records.push_back(r);
  return records;
}

// The other job's key-file lines as they join <job>.KEY: upper case, control characters
// blanked, PARAMETERS and near-empty lines left out. "CHARGE -a q" names atom a of the other
// job and becomes atom a + n0; "CHARGE t q" with t >= 0 names an atom type and stays. A CHARGE
// value that is not a finite number (or an atom number beyond an int) gives no lines at all:
// `refused` then holds its line and value.
std::vector<std::string> merged_key_lines(const std::vector<std::string>& other, int n0,
                                          numbers::Refusal& refused) {
  std::vector<std::string> out;
  for (size_t k = 0; k < other.size(); ++k) {
    std::string line = other[k];
    lucase(line);
    const int n = textio::trimmed_length(line);
    line.resize(static_cast<size_t>(n));
    if (line.starts_with("PARAMETER") || n < 3) continue;
    if (line.starts_with("CHARGE")) {
      int a = 0;
      float q = 0;
      std::string item;
      const numbers::Got got = numbers::read_finite(std::string_view(line).substr(6), {&a, &q}, item);
      if (got == numbers::Got::NotFinite) {
        refused = {k + 1, numbers::not_finite("the CHARGE value", item)};
        return {};
      }
      if (got == numbers::Got::Ok && a < 0)
        line = textio::fmt("(A6,I6,F10.4)", {std::string_view("CHARGE"), a - n0, q});
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

bool merge_job(std::string_view path) {
  const int n0 = srot.NATOMS;
  job_log_line(path);
  job_log_line("Loaded");

  OtherJob other;
  std::string why;
  if (!read_other(path, n0, other, why)) {
    show_message(why + "; nothing was merged.");
    return false;
  }
  const int m = static_cast<int>(other.atoms.size());
  if (m == 0) return false;
  // The other job's key-file lines join <job>.KEY: they are read before anything is merged.
  const std::string stem(path.substr(0, path.size() >= 4 ? path.size() - 4 : 0));
  bool key_opened = false;
  std::vector<std::string> key_lines;
  if (n0 > 0) {
    numbers::Refusal refused;
    key_lines = merged_key_lines(read_records(stem + ".key", key_opened), n0, refused);
    if (refused) {
      show_message(refused.message(stem + ".key") + "; nothing was merged.");
      return false;
    }
  }

  // Beside the model along x: the new atoms start at the end of the x axis (half an Angstrom
  // further when there are atoms already).
  const float s = srot.REC(origin_slot + 1, rec_col::x) + (n0 > 0 ? 0.5f : 0.0f);
  float min_x = 1000.0f;
  for (const NewAtom& a : other.atoms) min_x = std::min(min_x, a.x);
  float d = s - min_x;
  if (std::abs(d) > 900.0f) d = 0.0f;

  int dropped = 0;
  for (int k = 1; k <= m; ++k) {
    const NewAtom& a = other.atoms[static_cast<size_t>(k - 1)];
    const int i = n0 + k;
    store_new_atom(i, a.label, a.x + d, a.y, a.z, a.radius);
    if (!a.items.empty()) sdevic.CONN(i, conn_col::type) = a.items[0];
    // A neighbour that is no atom of the other file is dropped; the others keep their order.
    if (a.items.size() > 1)
      dropped += take_neighbours(i, std::span<const int>(a.items).subspan(1), m, n0);
    sdevic.CONN(i, conn_col::status) = 2;
  }
  srot.NATOMS = n0 + m;
  workspace.xyz_atoms = n0 + m;
  if (dropped > 0)
    other.notes.push_back(std::string(path) + ": " + std::to_string(dropped) +
                          " neighbour numbers outside 1.." + std::to_string(m) +
                          " (the atoms of the file) are ignored");
  if (!other.notes.empty()) {
    std::string all;
    for (const std::string& n : other.notes) all += (all.empty() ? "" : "\r") + n;
    show_message(all);
  }
  if (other.charge) ccpr[ccpr_word::total_charge] = static_cast<float>(other.total_charge);
  if (other.multiplicity) ccpr[ccpr_word::multiplicity] = static_cast<float>(other.spin);

  set_axis_ends();
  lbond();
  wfile();

  const std::string key = job_file(".KEY");
  if (n0 == 0) {
    // The new job takes the other job's key file whole, or the default one.
    write_default_key(key);
    if (host::exists(stem + ".key")) copy_job_file(stem + ".key", key);
    return true;
  }

  bool opened = false;
  const std::vector<std::string> log = read_records(stem + "_chg.log", opened);
  if (opened && host::exists(job_file("_chg.log")) && log.size() > 1) {
    std::string records;
    for (size_t k = 1; k < log.size(); ++k) records += log[k] + '\n';
    append_job_file(job_file("_chg.log"), records);
  }

  if (!key_opened) return true;
  std::string content;
  if (host::exists(key)) {
    bool dummy = false;
    for (const std::string& r : read_records(key, dummy)) content += r + '\n';
  } else {
    content = key_parameter_line() + "\n#verbose\n";
  }
  for (const std::string& line : key_lines) content += line + '\n';
  std::string problem;
  if (!replace_file(key, content, problem)) show_message(problem);
  return true;
}
