/*
 * Turns the session's state into files, settings and start arguments. The functions work on the
 * shared model, the view matrices and the ccpr words, so ccpr9_defaults has to run before code
 * that relies on those words. wfile9 and save_job9 both go through view_into_model first, which
 * may move the coordinates, and only then form what is written. parse_args9 reads a mode, job and
 * instance from the command line, and successor9 builds the matching arguments for the program
 * started next.
 */
#include "tavrek9/rules.h"

#include "model/ccpr.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/lines.h"
#include "model/names.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek9/view.h"

#include <algorithm>
#include <fstream>

void ccpr9_defaults() {
  for (int w = 1; w <= 91; ++w) ccpr[w] = 0.0f;
  const std::pair<int, float> start[] = {
      {1, 6.0f},   {2, 0.01f},  {3, 1000.0f}, {4, 0.0f},    {5, 0.0f},  {6, 4000.0f}, {7, 1.0f},
      {8, 0.1f},   {9, 0.0f},   {11, 300.0f}, {12, 40.0f},  {18, 1.0f}, {20, 1.0f},   {21, 3000.0f},
      {22, 1.0f},  {23, 0.1f},  {24, 1.0f},   {25, 300.0f}, {26, 1.0f}, {28, 0.07f},  {29, 0.28f},
      {30, 0.14f}, {35, 1.0f},  {37, 0.75f},  {40, 3.0f},   {57, 0.3f}, {65, 0.1f},   {77, 10.0f},
      {94, 0.2f},  {110, 1.0f}};
  for (const auto& [w, v] : start) ccpr[w] = v;
}

// Missing arguments read as empty text, so a short command line leaves the defaults of Args9.
// "ITX" does not begin with "TX", so the two mode tests cannot both hit. The length in given is
// taken after trimming: a blank job name counts as 0. Of argument 2 only the first digit is used,
// so "12" gives instance '1'.
Args9 parse_args9(const std::vector<std::string>& args) {
  Args9 a;
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string w3 = arg(3);
  if (w3.starts_with("TX")) a.mode = 1;
  if (w3.starts_with("ITX")) a.mode = 2;
  a.job = trim_blanks(arg(1));
  a.given = static_cast<int>(a.job.size());
  const std::string a0 = arg(0);
  if (!a0.empty() && std::isalpha(static_cast<unsigned char>(a0[0])))
    a.drive = static_cast<char>(std::tolower(static_cast<unsigned char>(a0[0])));
  const std::string n = trim_blanks(arg(2));
  if (!n.empty() && n[0] >= '0' && n[0] <= '9') a.instance = n[0];
  return a;
}

// A switch lifts mode 0 to 1 and leaves mode 2 alone; fitted matters in mode 1 only. Mode 0
// without a switch has a successor only when job_given is set.
std::optional<std::vector<std::string>> successor9(int mode, bool switched, bool fitted,
                                                   char drive, std::string_view job,
                                                   char instance, bool job_given) {
  if (switched && mode == 0) mode = 1;
  const std::string d(1, drive), j(job.substr(0, 231)), n(1, instance);
  if (mode == 1) {
    if (fitted) return std::vector<std::string>{d + ":\\vurnel\\bin\\tavrek.exe", j, n, "T9", "FIT"};
    return std::vector<std::string>{"c:\\vurnel\\bin\\tavrek.exe", j, n, "T9"};
  }
  if (mode == 2) return std::vector<std::string>{d + ":\\vurnel\\bin\\tavrek.exe", j, n, "ITX", "T9"};
  if (job_given) return std::vector<std::string>{d + ":\\vurnel\\bin\\vurnel.exe", j, n};
  return std::nullopt;
}

void leave_files9(std::string_view job, int atoms, bool view_written) {
  const std::string at = "./" + std::string(job);
  // A job whose structure file is there but could not be read is left exactly as it is.
  const bool keep = job_unreadable();
  // A model of one atom loses these five files; with no atoms the folder sweep further down takes
  // the job's other files as well.
  if (atoms < 2 && !keep)
    for (const char* s : {".XYZ", ".INS", ".GEO", ".KEY", ".MAT"}) host::remove(at + s);
  if (view_written) host::remove(at + ".MAT");
  for (const char* f : {"TAVREK.BAT", "TAVREK.INP", "TAVREK.LOG", "SYMMOL.LST", "SYMMOL.INP"})
    host::remove(f);
  if (atoms == 0 && !keep) {
    // The dot belongs to the prefix: for job abc, ABC.LOG goes but abc2.xyz stays.
    const std::string prefix = lower_case(std::string(job) + ".");
    for (const host::Entry& e : host::list_folder(host::current_folder()))
      if (!e.folder && lower_case(e.name).starts_with(prefix)) host::remove("./" + e.name);
  }
}

namespace {

void put_matrix(std::string& out, const Mat3& m) {
  for (int c = 1; c <= 3; ++c)
    out += textio::fmt("(10X,3E16.7)", {at(m, 1, c), at(m, 2, c), at(m, 3, c)}) + "\n";
}

// Twelve lines in the fixed order Qs, Q, Rs, R; rat_text gives the same first three lines alone.
std::string mat_text() {
  std::string out;
  for (const Mat3* m : {&view.Qs, &view.Q, &view.Rs, &view.R}) put_matrix(out, *m);
  return out;
}

std::string rat_text() {
  std::string out;
  put_matrix(out, view.Qs);
  return out;
}

// path must begin with "./", because the message drops its first two characters.
bool write_told(const std::string& path, const std::string& text) {
  std::string why;
  if (host::replace_file(path, text, why)) return true;
  show_message({why, path.substr(2) + " is not written."});
  return false;
}

// With ccpr word 32 the model takes the coordinates of the current view, Qs^T (P - O).
void view_into_model() {
  if (srot.NATOMS == 0 || !is_on(ccpr[t9w::view_coordinates])) return;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const Vec3 P = {srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)};
    Vec3 e, V;
    difv(P, view.O, e);
    vm(e, view.Qs, V);
    srot.REC(i, rec_col::x) = V[0];
    srot.REC(i, rec_col::y) = V[1];
    srot.REC(i, rec_col::z) = V[2];
  }
  // The view origin is now the model's origin: a later baking must not move the model again.
  view.O = {0, 0, 0};
}

}  // namespace

bool write_mat() { return write_told("./" + job_file(".MAT"), mat_text()); }

bool write_rat() { return write_told("./" + job_file(".RAT"), rat_text()); }

bool wfile9() {
  // Has to come before wfile_xyz, so that the structure file and its companions are written from
  // the same coordinates.
  view_into_model();
  if (!wfile_xyz()) return false;
  wfile_companions(Companions::Tavrek9);
  return true;
}

bool save_job9() {
  view_into_model();
  return save_job_files(Companions::Tavrek9, {{"./" + job_file(".MAT"), mat_text()},
                                              {"./" + job_file(".RAT"), rat_text()}});
}

bool open_err_dat() { return host::replace_file("ERR.DAT", ""); }

void unique_numbers(std::span<Label> labels) { number_labels(labels, false); }

// Only the first character counts, so CL1 gets 14 just as C1 does. Other letters leave colour
// alone, so the caller must set it beforehand.
void acol(const Label& label, int& colour) {
  switch (label[0]) {
  case 'H': colour = 13; break;
  case 'C': colour = 14; break;
  case 'O': colour = 1; break;
  case 'N': colour = 9; break;
  case 'P':
  case 'S': colour = 3; break;
  default: break;
  }
}

// Blank text or another first letter changes nothing: "  small" sets word 26 to 2, "x" keeps it.
void curve_from_text(std::string_view text) {
  const size_t p = text.find_first_not_of(' ');
  if (p == std::string_view::npos) return;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[p])));
  if (c == 'L') ccpr[t9w::cooling] = 1.0f;
  if (c == 'S') ccpr[t9w::cooling] = 2.0f;
  if (c == 'E') ccpr[t9w::cooling] = 3.0f;
}

std::string curve_letter() {
  const int n = ccpr_int(ccpr[t9w::cooling]);
  return n == 2 ? "S" : n == 3 ? "E" : "L";
}

std::optional<bool> apply_ru_aty(bool& empty, numbers::Refusal& refused) {
  empty = false;
  refused = {};
  std::ifstream list(host::target("ru_aty.lst"), std::ios::binary);
  if (!list) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (lines.size() < 5000 && std::getline(list, line)) {
    textio::chop_cr(line);
    lines.push_back(line);
  }
  if (lines.empty()) {
    empty = true;
    return false;
  }
  const int n = static_cast<int>(lines.size());
  const int k = srot.NATOMS / n, rest = srot.NATOMS % n;
  if (rest != 0 || k <= 1) return false;
  std::string charge_lines;
  std::vector<int> types;
  int atom = 0;
  for (int r = 0; r < k; ++r)
    for (size_t i = 0; i < lines.size(); ++i) {
      ++atom;
      int type = 0;
      float q = 0;
      std::string item;
      const numbers::Got got = numbers::read_finite(lines[i], {&type, &q}, item);
      if (got == numbers::Got::NotFinite) {
        refused = {i + 1, numbers::not_finite("the type or charge", item)};
        return false;
      }
      if (got != numbers::Got::Ok) return false;
      types.push_back(type);
      charge_lines += textio::fmt("(A7,I5,F10.4)", {std::string_view("CHARGE "), atom, q}) + "\n";
    }
  // The key file of the repeating unit, when there is one, takes the place of the job's; the
  // charge_lines follow it.
  const std::string key = job_file(".KEY");
  std::string base;
  host::read_file(host::exists("ru_key.key") ? "ru_key.key" : key, base);  // none: no base
  // Without the line end, the first CHARGE line would run on from an unfinished last line.
  if (!base.empty() && base.back() != '\n') base += '\n';
  // The types wait in a list until the key file is in place, so a bad line or a failed write
  // leaves both the model and the key file as they were.
  if (!host::replace_file(key, base + charge_lines)) return false;
  for (int i = 1; i <= srot.NATOMS; ++i) sdevic.CONN(i, conn_col::type) = types[static_cast<size_t>(i - 1)];
  return true;
}
