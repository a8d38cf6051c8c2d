/*
 * Holds the program's single copies of the shared records and the small routines that fill them.
 * Labels and the job name are kept as blank-padded character fields without a terminator, so their
 * lengths come from the field size or from rot.job_length. The atom routines write into srot and
 * sdevic by slot number and leave the atom count to the caller.
 */
#include "model/model.h"

#include <algorithm>

Srot srot;
Sdevic sdevic;
Bonds bonds;
Atmrad atmrad;
Gvari gvari;
Rot rot;
Workspace workspace;
Display display;
MarkedBonds marked_bonds;
Charges charges;

Srot::Srot() {
  for (int i = 1; i <= max_slots; ++i) LABEL[i].fill(' ');
}

Rot::Rot() { job.fill(' '); }

Label make_label(std::string_view text) {
  Label l;
  l.fill(' ');
  for (size_t k = 0; k < l.size() && k < text.size(); ++k) l[k] = text[k];
  return l;
}

std::array<char, 2> label_symbol(const Label& l) {
  if (l[1] < ':') return {l[0], ' '};
  return {l[0], l[1]};
}

std::string job_name() {
  // The stored length is clamped to 0..50, so a bad value cannot make the string read beyond the
  // field.
  const int n = rot.job_length < 0 ? 0 : std::min(rot.job_length, max_job_name);
  return std::string(rot.job.data(), static_cast<size_t>(n));
}

bool set_job_name(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty() || name.size() > max_job_name) return false;
  // The job's files lie in the working folder: a name never reaches into another folder.
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  // The checks come first, so a refused name leaves the old one whole; the blanks then wipe the
  // tail of a longer old name.
  rot.job.fill(' ');
  name.copy(rot.job.data(), name.size());
  rot.job_length = static_cast<int>(name.size());
  return true;
}

std::string job_name_problem(std::string_view name) {
  // A long name is shown by its start: the whole may be hundreds of characters.
  const std::string shown(name.substr(0, max_job_name));
  const std::string more = name.size() > static_cast<size_t>(max_job_name) ? "..." : "";
  if (name.size() > static_cast<size_t>(max_job_name))
    return "The job name \"" + shown + more + "\" has " + std::to_string(name.size()) +
           " characters:\ra job name holds at most " + std::to_string(max_job_name) + ".";
  const bool bad = name.empty() || std::any_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '\\' || c == ':' || c == 127;
  });
  if (!bad) return {};
  return "The job name \"" + shown + "\" cannot be used:\ra job name holds 1 to " +
         std::to_string(max_job_name) +
         " characters and no blanks, colons, path separators or control characters.";
}

std::string job_file(std::string_view suffix) { return job_name() + std::string(suffix); }

// Slot i must be within 1..2500, the rows of CONN, and NATOMS is not raised here. For i = 2500 the
// loop also zeroes the molecule count that NMOLS() keeps in that row.
void store_new_atom(int i, const Label& label, float x, float y, float z, float radius) {
  srot.LABEL[i] = label;
  srot.REC(i, rec_col::x) = x;
  srot.REC(i, rec_col::y) = y;
  srot.REC(i, rec_col::z) = z;
  srot.REC(i, rec_col::radius) = radius;
  srot.REC(i, rec_col::scan_mark) = 0.0f;
  srot.REC(i, rec_col::molecule) = 0.0f;
  for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = 0;
}

void set_axis_ends() {
  float mx = -1000.0f, my = -1000.0f, mz = -1000.0f;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    mx = std::max(mx, srot.REC(i, rec_col::x));
    my = std::max(my, srot.REC(i, rec_col::y));
    mz = std::max(mz, srot.REC(i, rec_col::z));
  }
  // One coordinate per axis slot is written and the other two stay as they were. A largest x of 10
  // puts the end at 10.5.
  srot.REC(origin_slot + 1, rec_col::x) = 1.05f * mx;
  srot.REC(origin_slot + 2, rec_col::y) = 1.05f * my;
  srot.REC(origin_slot + 3, rec_col::z) = 1.05f * mz;
}

bool store_charge(int atom, float q) {
  if (atom < 1 || atom > max_charges) return false;
  charges.q[atom] = q;
  return true;
}
