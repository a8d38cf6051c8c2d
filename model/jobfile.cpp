#include "model/jobfile.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfiles.h"
#include "model/linefile.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <set>
#include <vector>

namespace {

std::string problem;
std::string unreadable;  // the job structure file that the last ofile found present but bad
// The model differs from its job structure file because a write failed, and the user was told
// so: a refresh tries again without a new message until the file holds the model again.
bool unsaved = false;
std::set<std::string> written;  // the job files this run wrote, by their full paths
// The job structure file last read with atom lines beyond its count, and the one whose
// shortening the user agreed to (full paths).
LinesBeyond beyond;
std::string beyond_name, beyond_path, shorten_agreed;

// The message of a failed save, once in a run of failures: a repaint saves too, and a message
// at every repaint would never let the user reach a command.
void not_saved(std::initializer_list<std::string_view> lines) {
  if (!unsaved) show_message(lines);
  unsaved = true;
}

// A file in (or below) the current folder by its full path, spelled as on disk.
std::string full_file_path(std::string_view name) {
  return (std::filesystem::path(host::current_folder()) / host::resolve(name))
      .lexically_normal()
      .string();
}

// The job file by its folder and name as found on disk, so that the same file compares equal
// however the job name's case or the current folder were spelled.
std::string full_path(const std::string& name) {
  return host::resolve(host::current_folder() + "/" + name);
}

// A job file in the current folder as a host path: "./" keeps a job name such as "c:x" from
// being taken for a drive path, which would lead outside the folder.
std::string here(std::string_view name) { return "./" + std::string(name); }

// Forgets the unreadable file once its job file reads or is gone. The full path is only worked
// out when some file is marked, so a refresh looks the file up once.
void clear_unreadable(const std::string& name) {
  if (!unreadable.empty() && unreadable == full_path(name)) unreadable.clear();
}

bool job_name_usable() { return rot.job_length >= 1 && rot.job_length <= max_job_name; }

// The items after column 47 into `atom` (see read_atom_line). False for a whole number beyond
// an int: as the type it would be read as some other type, so the line is refused; as a
// neighbour it is kept as one beyond every atom, which is then dropped with a note.
bool read_items(std::string_view rest, AtomLine& atom) {
  const char* p = rest.data();
  const char* const end = p + rest.size();
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) return true;
    const char* e = p;
    while (e < end && *e != ' ' && *e != '\t') ++e;
    const char* q = p;
    if (*q == '+') ++q;
    int v = 0;
    const auto [stop, ec] = std::from_chars(q, e, v);
    if (ec == std::errc::result_out_of_range && stop == e) {
      if (atom.count == 0) return !(atom.type_too_wide = true);
      v = std::numeric_limits<int>::max();
    } else if (q == e || ec != std::errc() || stop != e) {
      return true;
    }
    if (atom.count == static_cast<int>(atom.items.size())) {
      atom.crowded = true;
      return true;
    }
    atom.items[static_cast<size_t>(atom.count++)] = v;
    p = e;
  }
}

// The reading buffer of the job structure file, kept from read to read.
std::string& xyz_buffer() {
  static std::string b;
  return b;
}

std::string title_line() {
  return textio::fmt("(I6,1X,A,' chamul',2I4)", {srot.NATOMS, std::string_view(job_name()),
                                                 ccpr_int(ccpr[ccpr_word::total_charge]),
                                                 ccpr_int(ccpr[ccpr_word::multiplicity])});
}

}  // namespace

const std::string& ofile_problem() { return problem; }

bool read_atom_count(std::string_view title, int& count) {
  return textio::field_int(title, 1, 6, count) == textio::Rd::Ok;
}

bool read_atom_line(std::string_view line, AtomLine& atom) {
  atom = AtomLine{};
  if (textio::field_int(line, 1, 6, atom.number) != textio::Rd::Ok ||
      textio::field_real(line, 13, 11, 6, atom.x) != textio::Rd::Ok ||
      textio::field_real(line, 24, 12, 6, atom.y) != textio::Rd::Ok ||
      textio::field_real(line, 36, 12, 6, atom.z) != textio::Rd::Ok || !std::isfinite(atom.x) ||
      !std::isfinite(atom.y) || !std::isfinite(atom.z))
    return false;
  atom.label = make_label(textio::field(line, 9, 4));
  return read_items(line.size() > 47 ? line.substr(47) : std::string_view(), atom);
}

bool copy_job_file(std::string_view from, std::string_view to) {
  std::string text;
  return host::read_file(from, text) && replace_file(to, text);
}

bool append_job_file(std::string_view path, std::string_view text) {
  std::string all;
  if (host::exists(path) && !host::read_file(path, all)) return false;
  if (!all.empty() && all.back() != '\n') all += '\n';
  all += text;
  return replace_file(path, all);
}

bool take_structure(const std::string& file, const std::function<int()>& read,
                    std::string& why) {
  const std::string xyz = job_file(".XYZ");
  std::string old;
  host::read_file(xyz, old);
  if (!copy_job_file(file, xyz)) {
    why = file + " could not be copied to " + xyz;
    return false;
  }
  if (read() == 1) return true;
  why = ofile_problem();
  std::string ignored;
  host::replace_file(xyz, old, ignored);
  read();
  return false;
}

bool model_unsaved() { return unsaved; }

void note_written(std::string_view name) { written.insert(full_file_path(name)); }

bool written_this_run(std::string_view name) { return written.contains(full_file_path(name)); }

bool job_unreadable() {
  return !unreadable.empty() && job_name_usable() && unreadable == full_path(job_file(".XYZ"));
}

void celxyz(int k, int i, Arr2<float, max_slots, 6>& rec, Arr1<float, 128>& settings) {
  if (k < 1 || k > max_box_points) return;
  for (int c = 1; c <= 3; ++c) rec(box_slot + k, c) = rec(i, c);
  settings[ccpr_word::box_points] += 1.0f;
}

XyzReader::XyzReader(const std::string& path, std::string& buffer, std::string shown)
    : in_(path, buffer), shown_(std::move(shown)) {}

bool XyzReader::fail(const std::string& why) {
  problem_ = shown_ + " line " + std::to_string(in_.line_number()) + ": " + why;
  return false;
}

bool XyzReader::title(XyzTitle& t) {
  t = XyzTitle{};
  std::string_view line;
  if (in_.next(line) != textio::Rd::Ok) return fail("no title line");
  std::string title(line.substr(0, 120));
  title.resize(120, ' ');
  if (!read_atom_count(title, t.count)) return fail("unreadable atom count");
  if (t.count < 0) return fail("negative atom count");
  for (size_t k = 0; k < 119; ++k)
    if (title[k] >= 'A' && title[k] <= 'Z') title[k] = static_cast<char>(title[k] - 'A' + 'a');
  const int L = textio::trimmed_length(title);
  // A keyword's field that holds no whole number is ignored, and said so.
  const auto whole = [&](int first, std::string_view what, int& value) {
    if (textio::field_int(title, first, 4, value) == textio::Rd::Ok) return true;
    std::string_view text = textio::field(line, first, 4);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (t.ignored.empty())
      t.ignored = shown_ + " line 1: the " + std::string(what) + " \"" + std::string(text) +
                  "\" is not a whole number; it is ignored";
    return false;
  };
  int value = 0;
  if (L >= 10 && title.compare(static_cast<size_t>(L - 10), 6, "charge") == 0 &&
      whole(L - 3, "charge", value))
    t.charge = value;
  if (L >= 14 && title.compare(static_cast<size_t>(L - 14), 6, "chamul") == 0 &&
      whole(L - 7, "charge", value)) {
    t.charge = value;
    if (whole(L - 3, "multiplicity", value)) t.multiplicity = value;
  }
  return true;
}

bool XyzReader::atom(AtomLine& a, int count) {
  std::string_view line;
  const textio::Rd got = in_.next(line);
  if (got == textio::Rd::Err) return fail("read error after " + std::to_string(atoms_) + " atoms");
  if (got != textio::Rd::Ok)
    return fail("the file ends after " + std::to_string(atoms_) + " of " + std::to_string(count) +
                " atoms");
  if (!read_atom_line(line, a))
    return fail(a.type_too_wide ? "the atom type is beyond the range of a whole number"
                                : "unreadable atom fields");
  ++atoms_;
  return true;
}

int XyzReader::lines_left() {
  int n = 0;
  std::string_view line;
  AtomLine atom;
  while (in_.next(line) == textio::Rd::Ok)
    if (textio::trimmed_length(line) > 0 && read_atom_line(line, atom)) ++n;
  return n;
}

const LinesBeyond& ofile_lines_beyond() { return beyond; }

std::string lines_beyond_text(std::string_view file, const LinesBeyond& b) {
  return std::string(file) + ": its title counts " + std::to_string(b.counted) +
         " atoms, but the file holds " + std::to_string(b.held) + " atom lines";
}

std::string lines_beyond_text() { return lines_beyond_text(beyond_name, beyond); }

std::string shorten_question() {
  const int counted = beyond.counted, dropped = beyond.held - beyond.counted;
  return lines_beyond_text() + ".\rOnly the " + std::to_string(counted) +
         " atoms are read, and saving the job rewrites the file without the other " +
         std::to_string(dropped) + " lines.\rOpen the job and rewrite its file with " +
         std::to_string(counted) + " atoms?";
}

void agree_to_shorten() { shorten_agreed = beyond_path; }

int ofile() {
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  workspace.xyz_atoms = 0;
  ccpr[ccpr_word::box_points] = 0.0f;
  problem.clear();
  beyond = LinesBeyond{};
  if (!job_name_usable()) {
    problem = "No job name";
    return 2;
  }
  const std::string name = job_file(".XYZ");
  XyzReader in(host::resolve(here(name)), xyz_buffer(), name);
  if (!in.is_open()) {
    problem = name + ": cannot be opened";
    clear_unreadable(name);
    return 2;
  }
  const auto fail = [&] {
    problem = in.problem();
    unreadable = full_path(name);
    srot.NATOMS = 0;
    srot.NBONDS = 0;
    return 0;
  };

  XyzTitle title;
  if (!in.title(title)) return fail();
  const int count = title.count;
  if (title.charge) ccpr[ccpr_word::total_charge] = static_cast<float>(*title.charge);
  if (title.multiplicity) ccpr[ccpr_word::multiplicity] = static_cast<float>(*title.multiplicity);
  std::vector<std::string> notes;
  if (!title.ignored.empty()) notes.push_back(title.ignored);

  // A job larger than the model is refused whole: a part of it, saved at the next refresh,
  // would cut the file.
  if (count > max_atoms) {
    in.fail(std::to_string(count) + " atoms, at most " + std::to_string(max_atoms) +
            " can be read");
    return fail();
  }
  display.large = count > 1000 ? 1 : 0;

  AtomLine atom;
  int crowded = 0, far_off = 0;
  for (int i = 1; i <= count; ++i) {
    // The serial number is read, then ignored: the line's place numbers the atom.
    if (!in.atom(atom, count)) return fail();
    Label label = atom.label;
    ulcase(label);  // keeps "BX" and "CEN" labels as they are
    srot.LABEL[i] = label;
    srot.REC(i, rec_col::x) = atom.x;
    srot.REC(i, rec_col::y) = atom.y;
    srot.REC(i, rec_col::z) = atom.z;
    const Label& text = atom.label;
    if (text[0] == 'B' && text[1] == 'X' && text[2] >= '1' && text[2] <= '8')
      celxyz(text[2] - '0', i, srot.REC, ccpr);
    Label probe = label;
    arad(probe, srot.REC(i, rec_col::radius), 0);

    if (atom.crowded) ++crowded;
    for (int c = 1; c <= conn_col::mark; ++c) sdevic.CONN(i, c) = 0;
    if (atom.count > 0) sdevic.CONN(i, conn_col::type) = atom.items[0];
    // Only atoms of this file take a slot: a bond to a number beyond them would lead every
    // program that follows it out of the model.
    far_off += take_neighbours(i, atom.neighbours(), count);
    sdevic.CONN(i, conn_col::status) = 2;
  }
  // Atom lines beyond the count: the model takes the counted ones, and the file is kept from
  // being rewritten without the others (see wfile_xyz).
  const int left = in.lines_left();
  if (left > 0) {
    beyond = {count, count + left};
    beyond_name = name;
    beyond_path = full_path(name);
  } else if (!shorten_agreed.empty() && shorten_agreed == full_path(name)) {
    shorten_agreed.clear();  // the file holds the atoms it counts now
  }
  if (crowded > 0)
    notes.push_back(name + ": " + std::to_string(crowded) + " atom line(s) list more than " +
                    std::to_string(max_neighbours) + " neighbours; the further ones are ignored");
  if (far_off > 0)
    notes.push_back(name + ": " + std::to_string(far_off) + " neighbour numbers outside 1.." +
                    std::to_string(count) + " (the atoms of the file) are ignored");

  for (int c = 1; c <= 3; ++c) {
    srot.REC(origin_slot, c) = 0.0f;
    for (int a = 1; a <= 3; ++a) srot.REC(origin_slot + a, c) = 0.0f;
  }

  srot.NATOMS = count;
  set_axis_ends();
  workspace.xyz_atoms = count;
  clear_unreadable(name);
  reconnect_marked_bonds();
  unsaved = false;
  lbond();
  // A file with lines beyond its count is told by the program that opens it (with both counts);
  // the neighbour notes would only repeat the cause.
  if (!notes.empty() && left == 0) {
    std::string all;
    for (const std::string& n : notes) all += (all.empty() ? "" : "\r") + n;
    show_message(all);
  }
  return 1;
}

namespace {

// Appends the atom line of atom i as atom `number`, "(I6,2X,A4,F11.6,2F12.6,nI6)" with n the
// neighbour count + 1, and its line end; the fields are put straight into their columns.
// Neighbours within first..last are written less `shift`; connections made for display only and
// neighbours outside the range are left out. False when a field does not fit (it then holds
// asterisks).
bool append_atom_line(std::string& out, int i, int number, int first, int last, float x, float y,
                      float z) {
  std::array<int, 1 + max_neighbours> items{};
  int n = 0;
  items[static_cast<size_t>(n++)] = sdevic.CONN(i, conn_col::type);
  for (int s = 1; s <= std::clamp(sdevic.CONN(i, conn_col::count), 0, max_neighbours); ++s) {
    const int j = neighbour(i, s);
    if (j >= first && j <= last && !marked_pair(i, j))
      items[static_cast<size_t>(n++)] = j - (i - number);
  }
  const size_t at = out.size();
  out.resize(at + 47 + 6 * static_cast<size_t>(n) + 1);
  char* const p = out.data() + at;
  bool fits = textio::put_i(p, 6, number);
  p[6] = p[7] = ' ';
  std::memcpy(p + 8, srot.LABEL[i].data(), 4);
  fits &= textio::put_f(p + 12, 11, 6, x);
  fits &= textio::put_f(p + 23, 12, 6, y);
  fits &= textio::put_f(p + 35, 12, 6, z);
  for (int c = 1; c <= n; ++c)
    fits &= textio::put_i(p + 47 + 6 * (c - 1), 6, items[static_cast<size_t>(c - 1)]);
  p[47 + 6 * n] = '\n';
  return fits;
}

// F11.6 and F12.6 would print asterisks, which no reader takes back.
bool coordinates_fit(float x, float y, float z) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && x > -999.9999995f &&
         x < 9999.9999995f && y > -9999.9999995f && y < 99999.999999f && z > -9999.9999995f &&
         z < 99999.999999f;
}

}  // namespace

bool xyz_text(std::string_view name, std::string_view title, int first, int last,
              std::string& out, std::string& why, const AtomPlace& place) {
  out.assign(title);
  out += '\n';
  for (int i = std::max(first, 1); i <= last; ++i) {
    float x = srot.REC(i, 1), y = srot.REC(i, 2), z = srot.REC(i, 3);
    if (place) place(i, x, y, z);
    if (!coordinates_fit(x, y, z)) {
      why = fmt::format("Atom {} {}: x, y, z = {:g}, {:g}, {:g}\rhas a coordinate that does not "
                        "fit {};",
                        i, label_text(srot.LABEL[i]), x, y, z, name);
      return false;
    }
    // An integer field too wide for its columns would be asterisks: refuse it as well.
    if (!append_atom_line(out, i, i - first + 1, first, last, x, y, z)) {
      why = std::string(name) + " line " + std::to_string(i - first + 2) + ": a field does not fit;";
      return false;
    }
  }
  return true;
}

bool write_xyz(std::string_view name, std::string_view title, std::string& why) {
  // One buffer for every write, so that the refresh cycle allocates nothing here.
  static std::string content;
  if (!xyz_text(name, title, 1, srot.NATOMS, content, why)) return false;
  if (!replace_file(here(name), content, why)) return false;
  note_written(name);
  return true;
}

std::string xyz_title() { return title_line(); }

bool xyz_may_be_replaced() {
  if (!job_name_usable()) return false;
  const std::string name = job_file(".XYZ");
  if (job_unreadable()) {
    not_saved({name + " could not be read and is kept as it is;", "the model is not saved."});
    return false;
  }
  if (beyond.held > 0 && shorten_agreed != beyond_path && beyond_path == full_path(name)) {
    not_saved({lines_beyond_text() + ";", "it is kept as it is and the model is not saved."});
    return false;
  }
  return true;
}

bool wfile_xyz() {
  if (!xyz_may_be_replaced()) return false;
  static std::string content;
  std::string why;
  const std::string name = job_file(".XYZ");
  if (!xyz_text(name, title_line(), 1, srot.NATOMS, content, why)) {
    not_saved({why, "the model is not saved."});
    return false;
  }
  if (!replace_file(here(name), content, why)) {
    not_saved({why, "The model is not saved.",
               "It stays in memory: Save As can store it in another folder."});
    return false;
  }
  note_written(name);
  unsaved = false;
  return true;
}

bool wfile() {
  if (!wfile_xyz()) return false;
  wfile_companions();
  return true;
}

void note_saved() { unsaved = false; }

void tell_unsaved(std::initializer_list<std::string_view> lines) { not_saved(lines); }
