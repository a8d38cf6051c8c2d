/*
 * Moves the model between the job's .XYZ file and the shared arrays srot, sdevic and ccpr. ofile
 * empties the model, reads the title and then one line per atom into the slots, and sets the atom
 * count only when every line has read, before lbond. wfile goes the other way: it checks the
 * coordinates, builds the whole text in memory, looks for overflowed fields and only then hands
 * the text to replace_file. The two are tied by the remembered path of a file that did not parse,
 * which makes wfile refuse to overwrite it.
 */
#include "core/jobfile.h"

#include "core/ccpr.h"
#include "core/connect.h"
#include "core/elements.h"
#include "core/jobfiles.h"
#include "core/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <vector>

namespace {

// Cleared at the start of each ofile and set on every return other than 1.
std::string problem;
// Held as a full path, so the refusal applies to that one file. It is cleared when ofile later
// reads the same path well or can no longer open it.
std::string unreadable;  // the job structure file that the last ofile found present but bad

// The job file by its folder and name as found on disk, so that the same file compares equal
// however the job name's case or the current folder were spelled.
std::string full_path(const std::string& name) {
  return host::resolve(host::current_folder() + "/" + name);
}

// Checked before job_file is used to build a path, in ofile, wfile and job_unreadable alike.
bool job_name_usable() { return rot.job_length >= 1 && rot.job_length <= max_job_name; }

// The items after column 47: blank-separated integers, the MM3 type first, then the neighbours.
// An item that is not an integer ends the list; at most nine items are taken.
// Returns false when the line held more items than that.
bool read_items(std::string_view rest, std::vector<int>& items) {
  items.clear();
  size_t p = 0;
  while (p < rest.size()) {
    while (p < rest.size() && (rest[p] == ' ' || rest[p] == '\t')) ++p;
    if (p == rest.size()) break;
    size_t e = p;
    while (e < rest.size() && rest[e] != ' ' && rest[e] != '\t') ++e;
    std::string_view tok = rest.substr(p, e - p);
    p = e;
    // std::from_chars accepts a minus but no plus sign, so "+12" is read as "12".
    if (!tok.empty() && tok[0] == '+') tok.remove_prefix(1);
    int v = 0;
    const auto [end, ec] = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    // The whole item must convert: "12a" stops at the "a" and ends the list, which still counts as
    // a good read.
    if (ec != std::errc() || end != tok.data() + tok.size() || tok.empty()) break;
    // Tested before the push, so exactly nine integers return true and a tenth returns false with
    // the first nine kept.
    if (static_cast<int>(items.size()) == 1 + max_neighbours) return false;
    items.push_back(v);
  }
  return true;
}

// n must lie in 1..1 + max_neighbours, as it indexes the table directly: n = 3 takes entry 2,
// which ends in 3I6.
const textio::Format& atom_format(int n) {
  // "(I6,2X,A4,F11.6,2F12.6,nI6)" with n = neighbour count + 1, one format per n.
  static const std::vector<textio::Format> formats = [] {
    std::vector<textio::Format> f;
    for (int k = 1; k <= 1 + max_neighbours; ++k)
      f.emplace_back("(I6,2X,A4,F11.6,2F12.6," + std::to_string(k) + "I6)");
    return f;
  }();
  return formats[static_cast<size_t>(n - 1)];
}

// The line ends in "chamul" and two four-column numbers, the 14 characters that ofile looks for at
// the end of the title.
std::string title_line() {
  return textio::fmt("(I6,1X,A,' chamul',2I4)", {srot.NATOMS, std::string_view(job_name()),
                                                 ccpr_int(ccpr[ccpr_word::total_charge]),
                                                 ccpr_int(ccpr[ccpr_word::multiplicity])});
}

}  // namespace

const std::string& ofile_problem() { return problem; }

bool job_unreadable() {
  return !unreadable.empty() && job_name_usable() && unreadable == full_path(job_file(".XYZ"));
}

// A k outside 1..max_box_points changes nothing. The count is only added to here, so ofile zeroes
// it before the first atom.
void celxyz(int k, int i, Arr2<float, max_slots, 6>& rec, Arr1<float, 128>& settings) {
  if (k < 1 || k > max_box_points) return;
  for (int c = 1; c <= 3; ++c) rec(box_slot + k, c) = rec(i, c);
  settings[ccpr_word::box_points] += 1.0f;
}

int ofile() {
  // Emptied before anything is checked, so a return of 2 leaves no atoms of the previous job
  // behind.
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  workspace.xyz_atoms = 0;
  ccpr[ccpr_word::box_points] = 0.0f;
  problem.clear();
  if (!job_name_usable()) {
    problem = "No job name";
    return 2;
  }
  const std::string name = job_file(".XYZ");
  const std::string path = full_path(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = name + ": cannot be opened";
    // A file that cannot be opened is not held back from saving, so a new job can create it.
    if (unreadable == path) unreadable.clear();
    return 2;
  }
  textio::Reader reader(in);
  // Marks the path as unreadable, which blocks wfile, and returns the 0 that ofile passes on.
  const auto fail = [&](const std::string& why) {
    problem = name + " line " + std::to_string(reader.line_number()) + ": " + why;
    unreadable = path;
    srot.NATOMS = 0;
    srot.NBONDS = 0;
    return 0;
  };

  std::string title;
  if (reader.line(title) != textio::Rd::Ok) return fail("no title line");
  // Padded or cut to 120 columns, so the fixed-column reads and the lower-casing loop stay inside
  // the string.
  title.resize(120, ' ');
  int count = 0;
  if (textio::field_int(title, 1, 6, count) != textio::Rd::Ok) return fail("unreadable atom count");
  if (count < 0) return fail("negative atom count");

  // Keywords at the very end of the title, in any case: "charge" and the charge in four
  // columns, or "chamul" with the charge and the multiplicity in four columns each.
  for (size_t k = 0; k < 119; ++k)
    if (title[k] >= 'A' && title[k] <= 'Z') title[k] = static_cast<char>(title[k] - 'A' + 'a');
  // Fields are counted back from the last non-blank column. With L = 30, "chamul" fills columns 17
  // to 22, the charge 23 to 26 and the multiplicity 27 to 30. A title with neither keyword leaves
  // both values in ccpr as they were.
  const int L = textio::trimmed_length(title);
  int value = 0;
  if (L >= 10 && title.compare(static_cast<size_t>(L - 10), 6, "charge") == 0 &&
      textio::field_int(title, L - 3, 4, value) == textio::Rd::Ok)
    ccpr[ccpr_word::total_charge] = static_cast<float>(value);
  if (L >= 14 && title.compare(static_cast<size_t>(L - 14), 6, "chamul") == 0 &&
      textio::field_int(title, L - 7, 4, value) == textio::Rd::Ok) {
    ccpr[ccpr_word::total_charge] = static_cast<float>(value);
    if (textio::field_int(title, L - 3, 4, value) == textio::Rd::Ok)
      ccpr[ccpr_word::multiplicity] = static_cast<float>(value);
  }

  std::vector<std::string> notes;
  if (count > max_atoms) {
    notes.push_back(name + " line 1: " + std::to_string(count) + " atoms, at most " +
                    std::to_string(max_atoms) + " can be read");
    // The lines beyond the limit are never read, and the file still counts as a good read with a
    // note.
    count = max_atoms;
  }
  display.large = count > 1000 ? 1 : 0;

  float xmax = -1000.0f, ymax = -1000.0f, zmax = -1000.0f;
  std::string rec, text;
  std::vector<int> items;
  int crowded = 0, far_off = 0;
  for (int i = 1; i <= count; ++i) {
    if (reader.line(rec) != textio::Rd::Ok)
      return fail("the file ends after " + std::to_string(i - 1) + " of " + std::to_string(count) +
                  " atoms");
    int serial = 0;
    float x = 0, y = 0, z = 0;
    // The serial number is read but not used: an atom's slot is its position in the file. One
    // coordinate that is not finite fails the whole file.
    if (textio::read_fmt(rec, "(I6,2X,A4,F11.6,2F12.6)", {&serial, &text, &x, &y, &z}) !=
            textio::Rd::Ok ||
        !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
      return fail("unreadable atom fields");
    Label label = make_label(text);
    ulcase(label);  // keeps "BX" and "CEN" labels as they are
    srot.LABEL[i] = label;
    srot.REC(i, rec_col::x) = x;
    srot.REC(i, rec_col::y) = y;
    srot.REC(i, rec_col::z) = z;
    // Needs the three coordinates already stored, because celxyz copies them from slot i. The
    // label as read is tested, so only a capital "BX" counts: "BX3" fills slot box_slot + 3.
    if (text.size() >= 3 && text[0] == 'B' && text[1] == 'X' && text[2] >= '1' && text[2] <= '8')
      celxyz(text[2] - '0', i, srot.REC, ccpr);
    // arad gets a copy, so the stored label stays as it is whatever happens to the argument.
    Label probe = label;
    arad(probe, srot.REC(i, rec_col::radius), 0);
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
    zmax = std::max(zmax, z);

    // The fixed fields take 6 + 2 + 4 + 11 + 2 * 12 = 47 columns. A shorter line gives an empty
    // list, hence no type and no neighbours.
    if (!read_items(rec.size() > 47 ? std::string_view(rec).substr(47) : std::string_view(), items))
      ++crowded;
    // The row may still hold the links of an earlier model.
    for (int c = 1; c <= conn_col::mark; ++c) sdevic.CONN(i, c) = 0;
    if (!items.empty()) sdevic.CONN(i, conn_col::type) = items[0];
    // Only real atom numbers take a slot, so the neighbours fill slots 1..count without holes.
    int kept = 0;
    // Items 1, 5, 0, 7 give type 1, neighbours 5 and 7 in slots 1 and 2, a count of 2 and one
    // ignored number.
    for (size_t k = 1; k < items.size(); ++k) {
      if (items[k] >= 1 && items[k] <= max_atoms)
        neighbour(i, ++kept) = items[k];
      else
        ++far_off;
    }
    sdevic.CONN(i, conn_col::count) = kept;
    sdevic.CONN(i, conn_col::status) = 2;
  }
  if (crowded > 0)
    notes.push_back(name + ": " + std::to_string(crowded) + " atom line(s) list more than " +
                    std::to_string(max_neighbours) + " neighbours; the further ones are ignored");
  if (far_off > 0)
    notes.push_back(name + ": " + std::to_string(far_off) + " neighbour numbers outside 1.." +
                    std::to_string(max_atoms) + " are ignored");

  // Four slots hold the origin and the ends of three axes, each 5 percent beyond the largest
  // coordinate: an xmax of 10 puts the first end at 10.5.
  for (int c = 1; c <= 3; ++c) {
    srot.REC(origin_slot, c) = 0.0f;
    for (int a = 1; a <= 3; ++a) srot.REC(origin_slot + a, c) = 0.0f;
  }
  srot.REC(origin_slot + 1, 1) = 1.05f * xmax;
  srot.REC(origin_slot + 2, 2) = 1.05f * ymax;
  srot.REC(origin_slot + 3, 3) = 1.05f * zmax;

  srot.NATOMS = count;
  workspace.xyz_atoms = count;
  if (unreadable == path) unreadable.clear();
  lbond();
  if (!notes.empty()) {
    std::string all;
    for (const std::string& n : notes) all += (all.empty() ? "" : "\r") + n;
    show_message(all);
  }
  return 1;
}

std::string xyz_atom_line(int i) {
  // One integer for the type plus the neighbours. The clamp keeps the index of atom_format in
  // range even if the stored count is not.
  const int n = 1 + std::clamp(sdevic.CONN(i, conn_col::count), 0, max_neighbours);
  // Kept between calls so that its storage is reused for each atom line.
  thread_local std::vector<textio::Value> v;
  v.clear();
  v.emplace_back(i);
  v.emplace_back(label_text(srot.LABEL[i]));
  for (int c = 1; c <= 3; ++c) v.emplace_back(srot.REC(i, c));
  for (int c = 1; c <= n; ++c) v.emplace_back(sdevic.CONN(i, c));
  return atom_format(n).write(v);
}

// The title comes without its line end. Every line, the last included, ends in a newline, which
// the scan in wfile relies on.
std::string xyz_text(std::string_view title) {
  std::string out(title);
  out += '\n';
  for (int i = 1; i <= srot.NATOMS; ++i) {
    out += xyz_atom_line(i);
    out += '\n';
  }
  return out;
}

bool replace_file(std::string_view path, std::string_view content, std::string& why) {
  const std::string dest = host::target(path);
  const std::string tmp = dest + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      why = "cannot create " + tmp;
      return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    // The state is taken after the flush and again after the close, so an error that shows only
    // when buffered data go out still prevents the rename.
    const bool written = out.good();
    out.close();
    if (!written || out.fail()) {
      host::remove(tmp);
      why = "cannot write " + dest + " (is the disk full?)";
      return false;
    }
  }
  if (!host::rename(tmp, dest)) {
    host::remove(tmp);
    why = "cannot replace " + dest;
    return false;
  }
  return true;
}

bool wfile() {
  if (!job_name_usable()) return false;
  const std::string name = job_file(".XYZ");
  if (job_unreadable()) {
    show_message({name + " could not be read and is kept as it is;", "the model is not saved."});
    return false;
  }
  // Eleven columns hold -999.999999 to 9999.999999 for x; y and z have one column more and so one
  // more digit.
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const float x = srot.REC(i, 1), y = srot.REC(i, 2), z = srot.REC(i, 3);
    // F11.6 and F12.6 would print asterisks, which no reader takes back.
    const bool fits = std::isfinite(x) && std::isfinite(y) && std::isfinite(z) &&
                      x > -999.9999995f && x < 9999.9999995f && y > -9999.9999995f &&
                      y < 99999.999999f && z > -9999.9999995f && z < 99999.999999f;
    if (!fits) {
      show_message({fmt::format("Atom {} {}: x, y, z = {:g}, {:g}, {:g}", i,
                                label_text(srot.LABEL[i]), x, y, z),
                    "has a coordinate that does not fit " + name + ";", "the model is not saved."});
      return false;
    }
  }
  std::string content = xyz_text(title_line());
  // An integer field too wide for its columns is printed as asterisks: refuse it as well.
  size_t p = content.find('\n') + 1;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const size_t e = content.find('\n', p);
    // The first 12 columns hold the serial number, two blanks and the label; they are skipped
    // because a label may itself contain an asterisk.
    if (std::string_view(content).substr(p + 12, e - p - 12).find('*') != std::string_view::npos) {
      show_message({name + " line " + std::to_string(i + 1) + ": a field does not fit;",
                    "the model is not saved."});
      return false;
    }
    p = e + 1;
  }
  std::string why;
  if (!replace_file(name, content, why)) {
    show_message({why, "The model is not saved."});
    return false;
  }
  // Reached only once the new .XYZ is in place.
  wfile_companions();
  return true;
}
