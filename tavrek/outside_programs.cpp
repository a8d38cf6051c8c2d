#include "tavrek/outside_programs.h"

#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/numbers.h"
#include "platform/textio/textio.h"
#include "tavrek/hardcopy.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

namespace {

constexpr const char* wait_calc = "Wait for Calc.";

// Control numbers of dialog 127.
constexpr int choice_first = 1051, orbital_field = 1021, threshold_field = 1071;
constexpr int choice_group = 1;

std::string drive_path(std::string_view rest) {
  return host::map_path(std::string(1, rot.drive) + std::string(rest));
}

void info(std::string_view text) {
  kit::the().message(kit::Icon::Info, kit::Buttons::Ok, text, " ");
}

// Replaces a file with the lines, each ended by a line feed.
bool write_lines(const std::string& name, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + '\n';
  return replace_file(name, text);
}

void remove_all(const std::string& name) {
  while (host::remove(name)) {
  }
}

}  // namespace

namespace {

// A single-quoted word for /bin/sh.
std::string sh_quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// Starts a program that talks on its console in the host's terminal (the "terminal" role of
// hostprogs.def) opened in the job folder. A terminal runs the user's shell, so the shell it
// gets is the script multiwfn_run.sh of the job folder, which runs the program there.
void run_in_terminal(const std::vector<std::string>& argv, bool wait) {
  const std::string folder = host::current_folder();
  const std::vector<std::string> terminal = host::host_program("terminal", folder);
  if (terminal.empty()) {
    info("No terminal program was found to run " + argv.front() +
         " in.\r" + host::host_program_hint("terminal"));
    return;
  }
  std::string command = "cd " + sh_quote(folder) + " && exec";
  for (const std::string& a : argv) command += " " + sh_quote(a);
  const std::string script = folder + "/multiwfn_run.sh";
  std::string problem;
  std::error_code ec;
  if (!host::replace_file(script, "#!/bin/sh\n" + command + "\n", problem) ||
      (std::filesystem::permissions(host::resolve(script), std::filesystem::perms::owner_exec,
                                    std::filesystem::perm_options::add, ec),
       ec)) {
    info(script + " cannot be written: " + (problem.empty() ? ec.message() : problem));
    return;
  }
  host::RunOptions o;
  o.wait = wait;
  o.end_with_caller = false;  // the user's own window: our end does not close it
  o.environment.push_back("SHELL=" + host::resolve(script));
  if (!kit::the().run(terminal, o).started)
    info("The terminal " + terminal.front() + " could not be started to run " + argv.front() + ".");
}

}  // namespace

namespace {

// The wait note: dialog 114 shown modeless while Multiwfn runs.
class WaitNote {
public:
  explicit WaitNote(std::string_view text) : d_(kit::the().load_dialog(hardcopy_wait_dialog)) {
    if (!d_) return;
    d_->put_text(1001, text);
    d_->show(kit::Dialog::Show::Modeless);
  }
  ~WaitNote() {
    if (d_) d_->hide();
  }
  WaitNote(const WaitNote&) = delete;
  WaitNote& operator=(const WaitNote&) = delete;

private:
  std::unique_ptr<kit::Dialog> d_;
};

struct Multiwfn {
  std::vector<std::string> command;  // the program as the lookup found it, with its arguments
  std::string molden;                // <job>.molden.input as it is spelt in the job folder
  // The files the hidden runs of this command for the job produced (cubes, VMD scripts,
  // charges, the surface vertices, listings): the command first removes those of its run before,
  // and reads back only what its own runs wrote.
  std::optional<host::RunRecord> record;

  // The command on a file.
  std::vector<std::string> on(const std::string& file) const {
    std::vector<std::string> argv = command;
    argv.push_back(file);
    return argv;
  }
  // Runs Multiwfn hidden on the molden file with a script as its standard input and, when
  // given, its standard output into a listing; waits for it. It works in a folder of its own
  // inside the job folder, so that whatever it writes by name comes back by rename and reaches
  // no file outside the job folder through a link.
  host::RunResult run(const std::string& script, const std::string& listing = {}) {
    host::RunOptions o;
    o.wait = true;
    o.folder = host::current_folder();
    o.own_folder = true;
    o.record = record ? &*record : nullptr;
    o.stdin_file = script;
    o.stdout_file = listing;
    return kit::the().run(on(molden), o);
  }
};

std::string three_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

std::string scratch_folder() { return host::resolve(host::map_path("c:\\tavrek\\scratch")); }
bool in_scratch_folder() { return host::current_folder() == scratch_folder(); }

// Replaces the scratch folder's copies of the files with those of the job folder.
void copy_to_scratch(std::initializer_list<const char*> files) {
  const std::string scratch = scratch_folder();
  for (const char* f : files) remove_all(scratch + "/" + f);
  for (const char* f : files) copy_job_file(f, scratch + "/" + f);
}

void orbital_cubes(Multiwfn& w, const std::string& list) {
  {
    WaitNote note(wait_calc);
    remove_all("CUBES.TXT");
    write_lines("cubes.txt", {"200", "3", trim_blanks(list), "3", "1", "0", "q"});
    w.run("cubes.txt");
    const std::vector<int> orbitals = orbital_list(list);
    for (int n : orbitals) {
      write_lines("cubes.txt", {"8", "1", three_digits(n)});
      w.run("cubes.txt", three_digits(n) + ".LST");
    }
    remove_all("CUBES.TXT");
    remove_all("orb_comp1.lst");
    std::vector<std::string> all = {"8", "1"};
    // Right-justified in three columns, wider for orbitals above 999 rather than "***".
    for (int n : orbitals) {
      const std::string d = std::to_string(n);
      all.push_back(std::string(d.size() < 3 ? 3 - d.size() : 0, ' ') + d);
    }
    all.push_back("q");
    write_lines("cubes.txt", all);
    w.run("cubes.txt", "orb_comp1.LST");
    remove_all("CUBES.TXT");
    remove_all("dorb.TXT");
    remove_all("orb_comp.lst");
    write_lines("dorb.txt", {"d-orbital info", "D 0 = -0.5*XX-0.5*YY+ZZ = dz2", "D+1 = XZ = dxz",
                             "D-1 = YZ = dyz", "D+2 = ?3/2*(XX-YY) = dx2-y2", "D-2 = XY = dxy"});
    host::join({"dorb.txt", "orb_comp1.lst"}, "orb_comp.lst");
    remove_all("dorb.TXT");
    remove_all("orb_comp1.lst");
  }
  open_in_editor("orb_comp.lst");
}

// Topological analysis of the electron localisation function: basin counts, then the basins
// written as cube files for VMD.
void elf_basins(Multiwfn& w) {
  {
    WaitNote note(wait_calc);
    const bool scratch = in_scratch_folder();
    for (const char* f : {"topmod.txt", "topmod.lst", "basinsyn.vmd"}) remove_all(f);
    copy_job_file(host::map_path("c:\\vurnel\\bin\\basinsyn.vmd"), "basinsyn.vmd");
    write_lines("topmod.txt", {"17", "1", "9", "2", "12", "-10", "q"});
    const bool counted = w.run("topmod.txt", "topmod.lst").wrote("topmod.lst");
    // " Number of core basins:"
    // "  3"
    std::string a, b, c;
    bool found_b = false, found_c = false;
    if (counted) {
      std::ifstream in(host::resolve("topmod.lst"), std::ios::binary);
      std::string line, next;
      while (std::getline(in, line)) {
        const std::string head = line.substr(0, 22);
        std::string* keep = head == " Number of core basins"   ? &a
                            : head == " Number of  1-synaptic" ? &b
                            : head == " Number of  2-synaptic" ? &c
                                                               : nullptr;
        if (!keep) continue;
        if (!std::getline(in, next)) break;
        *keep = trim_blanks(next);
        if (keep == &b) found_b = true;
        if (keep == &c) found_c = true;
      }
    }
    remove_all("topmod.txt");
    write_lines("topmod.txt", second_topmod_lines(a, b, c, found_b, found_c));
    w.run("topmod.txt");
    remove_all("topmod.txt");
    if (!scratch) copy_to_scratch({"basinfunc.cub", "basinsyn.cub", "basinsyn.vmd"});
  }
  open_in_editor("topmod.lst");
  info("VMD files in c:\\tavrek\\scratch");
}

// Oxidation states by the modified localised-orbital bonding analysis; rloba.bat is left for the
// user to run again with an edited threshold in rloba.txt ("sh rloba.bat").
void loba(Multiwfn& w, double threshold) {
  {
    WaitNote note(wait_calc);
    for (const char* f : {"loba.txt", "loba.lst", "rloba.txt", "rloba.lst", "rloba.bat"})
      remove_all(f);
    std::string edit = "${VISUAL:-${EDITOR:-vi}} rloba2.lst";
    const std::vector<std::string> editor = host::host_program("editor", "rloba2.lst");
    if (!editor.empty()) {
      edit.clear();
      for (const std::string& word : editor) edit += (edit.empty() ? "" : " ") + sh_quote(word);
    }
    write_lines("rloba.bat", {"#!/bin/sh",
                              [&] {
                                std::string line;
                                for (const std::string& word : w.on(w.molden))
                                  line += sh_quote(word) + " ";
                                return line + "<rloba.txt >rloba.lst";
                              }(),
                              "cat rloba.txt rloba.lst > rloba2.lst", edit});
    write_lines("loba.txt",
                {"19", "1", "8", "100", textio::fmt("(F6.3)", {threshold}), "m", "0", "-10", "q"});
    copy_job_file("loba.txt", "rloba.txt");
    w.run("loba.txt", "loba.lst");
  }
  open_in_editor("loba.lst");
}

// The electrostatic potential on the molecular surface, as PDB files for VMD.
void esp_surface(Multiwfn& w) {
  {
    WaitNote note("Wait for Calc.5");
    const std::string esp_vmd = host::map_path("c:\\vurnel\\bin\\esp.vmd");
    remove_all("esp.txt");
    copy_job_file(esp_vmd, "esp.vmd");
    write_lines("esp.txt", {"12", "0", "6", "-1", "-1", "q"});
    const bool scratch = in_scratch_folder();
    const host::RunResult r = w.run("esp.txt");
    remove_all("mol1_orca1.pdb");
    remove_all("vtx1.pdb");
    copy_job_file(job_file("_orca.pdb"), "mol1_orca1.pdb");
    if (!r.wrote("vtx.pdb")) {
      info("Multiwfn wrote no vtx.pdb: there is no surface to show.");
      return;
    }
    copy_job_file("vtx.pdb", "vtx1.pdb");
    w.record->add("vtx1.pdb");
    if (scratch)
      copy_job_file(esp_vmd, "esp.vmd");
    else
      copy_to_scratch({"mol1_orca1.pdb", "vtx1.pdb", "esp.vmd"});
  }
  info("VMD files in c:\\tavrek\\scratch");
}

void hirshfeld(Multiwfn& w) {
  const std::string chg = job_file(".chg");
  {
    WaitNote note(wait_calc);
    remove_all("hirs.txt");
    // Only what this run writes may become the charges log.
    remove_all(chg);
    write_lines("hirs.txt", {"7", "1", "1", "y", "0", "q"});
    if (!w.run("hirs.txt").wrote(chg)) remove_all(chg);
  }
  if (!host::exists(chg)) {
    info("Multiwfn wrote no " + chg + ".\r" + job_file("_chg.log") + " is left as it was.");
    return;
  }
  open_in_editor(chg);
  std::string problem;
  if (!hirshfeld_to_charges_log(problem))
    info(problem + "\r" + job_file("_chg.log") + " is left as it was.");
}

void spin_density(Multiwfn& w) {
  if (ccpr[ccpr_word::multiplicity] < 2.0f) return;
  bool made = false;
  {
    WaitNote note(wait_calc);
    write_lines("spind.txt", {"5", "5", "3", "2", "0", "q"});
    made = w.run("spind.txt").wrote("spindensity.cub");
  }
  if (!made) {
    info("Multiwfn wrote no spindensity.cub: there is no spin density to show.");
    remove_all("spind.txt");
    return;
  }
  info("Open job_orca.pdb and spindensity.cub usoing Chimera");
  remove_all("spind.txt");
}

}  // namespace

void register_outside_dialogs() {
  using namespace kit;
  register_hardcopy_dialogs();
  // clang-format off
  add_dialog(multiwfn_dialog, {"31", {
      label(1001, "MultiWFN actions require structure  optimized in Orca"),
      with_value(radio(1051, "Start MultiWFN", choice_group), "1"),
      radio(1052, "MO cube files for ChimeraX plots", choice_group),
      label(1002, "a comma delimited list + Orb.Comp."),
      text_field(1021, ""),
      radio(1053, "Calc. ELF ala Topmod", choice_group),
      label(1018, "and plot files for VMD"),
      radio(1054, "mLOBA Oxid.St.   Thres.", choice_group),
      with_value(within(real_field(1071, "", "(f6.3)"), 10.0, 95.0), "50.000"),
      radio(1055, "ElectroStat.Pot.Surface", choice_group),
      radio(1048, "Hirshfeld Charges", choice_group),
      radio(1049, "spindensity.cub file", choice_group),
      radio(1050, "Open MULTIWFN manual", choice_group),
      button(1, "OK", true),
  }});
  // clang-format on
}

host::EngineLookup find_multiwfn() {
  // Multiwfn for Linux is named without ".exe", which the lookup drops.
  return host::find_engine({"C:\\MULTIWFN\\multiwfn.exe"}, "multiwfn", {"Multiwfn", "multiwfn"});
}

std::vector<int> orbital_list(std::string_view text) {
  const auto commas = std::count(text.begin(), text.end(), ',');
  const size_t want = static_cast<size_t>(std::min<long>(commas + 1, 8));
  std::vector<int> out;
  std::string item;
  std::istringstream in{std::string(text)};
  while (out.size() < want && std::getline(in, item, ',')) {
    int n = 0;
    if (textio::list_read(item, {&n}) != textio::Rd::Ok || n <= 0) break;
    out.push_back(n);
  }
  return out;
}

std::vector<std::string> second_topmod_lines(const std::string& a, const std::string& b,
                                             const std::string& c, bool found_b, bool found_c) {
  std::vector<std::string> l = {"17", "1", "9", "2", "12", "-5", "b"};
  if (found_b && found_c)
    l.insert(l.end(), {b, c});
  else if (found_b)
    l.insert(l.end(), {a, b});
  else if (found_c)
    l.insert(l.end(), {a, c});
  else
    l.insert(l.end(), {a, c, a, b});
  return l;
}

bool hirshfeld_to_charges_log(std::string& problem) {
  const std::string chg = job_file(".chg");
  std::ifstream in(host::resolve(chg), std::ios::binary);
  if (!in) {
    problem = "Cannot open " + chg + ".";
    return false;
  }
  // "O      0.000000    0.000000    0.119262  -0.3012345678"
  std::string log = textio::fmt("(A23)", {std::string_view("#Orca hirshfeld charges")}) + "\n";
  std::string line;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (!std::getline(in, line)) {
      problem = chg + " holds charges for " + std::to_string(i - 1) + " of " +
                std::to_string(srot.NATOMS) + " atoms.";
      return false;
    }
    textio::chop_cr(line);
    std::string element;
    double x = 0, y = 0, z = 0, q = 0;
    if (textio::read_fmt(line, "(A2,3F12.6,F15.10)", {&element, &x, &y, &z, &q}) !=
            textio::Rd::Ok ||
        textio::trimmed_length(textio::field(line, 39, 15)) == 0) {
      // A value that is no finite number (Multiwfn writes NaN for a failed partition) is
      // named as it stands.
      struct Column {
        int first, width;
        const char* what;
      };
      for (const Column c : {Column{3, 12, "the x coordinate"}, Column{15, 12, "the y coordinate"},
                             Column{27, 12, "the z coordinate"}, Column{39, 15, "the charge"}}) {
        double v = 0;
        std::string item;
        if (numbers::field_finite(line, c.first, c.width, v, item) == numbers::Got::NotFinite) {
          problem =
              chg + " line " + std::to_string(i) + ": " + numbers::not_finite(c.what, item) + ".";
          return false;
        }
      }
      problem = chg + " line " + std::to_string(i) + ": no charge in columns 39-53.";
      return false;
    }
    log += textio::fmt("(A2,F13.6)", {std::string_view(element), q}) + "\n";
  }
  return replace_file(job_file("_chg.log"), log, problem);
}

void multiwfn_command() {
  kit::Kit& k = kit::the();
  const host::EngineLookup found = find_multiwfn();
  if (found.command.empty()) {
    info(host::engine_missing("Multiwfn", found));
    return;
  }
  Multiwfn w;
  w.command = found.command;
  register_outside_dialogs();
  std::unique_ptr<kit::Dialog> d = k.load_dialog(multiwfn_dialog);
  if (!d) return;
  d->put_real(threshold_field, 50.0);
  d->show(kit::Dialog::Show::Modal);
  const int choice = d->get_radio(choice_first);
  const std::string list = d->get_text(orbital_field);
  const double threshold = std::clamp(d->get_real(threshold_field), 10.0, 95.0);
  d.reset();

  if (choice == 8) {
    const std::string manual = host::resolve(host::map_path("c:\\multiwfn\\manual\\manual.pdf"));
    if (!host::exists(manual))
      info("The Multiwfn manual is not installed: it was looked for as " + manual + ".");
    else
      open_beside("html_viewer", manual, "viewer for the manual", "The manual is " + manual);
    return;
  }
  w.molden = job_name() + ".molden.input";
  // Only a wavefunction of the job's last ORCA or Firefly run: one an earlier run left is not
  // the model's.
  const host::RunRecord orca_run("", job_name() + ".orca"), firefly_run("", job_name() + ".firefly");
  const bool molden = host::size(w.molden) > 100 && orca_run.has(w.molden);
  if (!molden || (choice == 2 && trim_blanks(list).empty())) {
    const std::string wfn = job_file(".WFN");
    if (host::size(wfn) > 100 && (orca_run.has(wfn) || firefly_run.has(wfn)))
      run_in_terminal(w.on(host::current_folder() + "/" + host::resolve(wfn)), false);
    else if (!molden)
      info("Multiwfn needs the wavefunction of an ORCA or Firefly run: neither " + w.molden +
           " nor " + wfn + " of the job's last run is in the job folder.");
    else
      info("Give the orbital numbers for the cube files, comma delimited.");
    return;
  }
  // Its name in the job folder, relative: the hidden runs work in a folder of their own.
  w.molden = host::resolve(w.molden);
  w.molden = w.molden.substr(w.molden.find_last_of('/') + 1);
  w.record.emplace(host::current_folder(), job_name() + ".multiwfn" + std::to_string(choice));
  w.record->clear();
  switch (choice) {
  case 1: run_in_terminal(w.on(host::current_folder() + "/" + w.molden), true); break;
  case 2: orbital_cubes(w, list); break;
  case 3: elf_basins(w); break;
  case 4: loba(w, threshold); break;
  case 5: esp_surface(w); break;
  case 6: hirshfeld(w); break;
  case 7: spin_density(w); break;
  default: break;
  }
}

std::string fhz_symbol(std::string_view label) {
  std::string s(label.substr(0, 2));
  s.resize(2, ' ');
  if (static_cast<unsigned char>(s[1]) < 'A') s[1] = ' ';
  return s;
}

void zmatrix_command() {
  kit::Kit& k = kit::the();
  const std::string job = job_name();
  const std::string zmat = job + "_zmat.txt";
  remove_all("dulke.fhz");
  const bool with_h = k.message(kit::Icon::Question, kit::Buttons::YesNo, " Include H atoms?", " ",
                                kit::answer_no) == kit::answer_yes;
  std::vector<std::string> lines = {job};
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const std::string sym = fhz_symbol(label_text(srot.LABEL[i]));
    if (sym == "H " && !with_h) continue;
    lines.push_back(textio::fmt("(A2,A1,3F9.4)", {std::string_view(sym), std::string_view(" "),
                                                  srot.REC(i, rec_col::x), srot.REC(i, rec_col::y),
                                                  srot.REC(i, rec_col::z)}));
  }
  // A Z-matrix of an earlier model is never shown as this one's.
  remove_all(zmat);
  if (!write_lines("dulke.fhz", lines)) {
    k.message(kit::Icon::Warning, kit::Buttons::Ok, "dulke.fhz cannot be written.");
    return;
  }
  host::RunOptions o;
  o.wait = true;
  o.folder = host::current_folder();
  o.own_folder = true;
  const host::RunResult r = k.run({host::map_path("C:\\vurnel\\bin\\DULKE")}, o);
  remove_all("dulke.fhz");
  if (!r.wrote(zmat)) {
    k.message(kit::Icon::Warning, kit::Buttons::Ok, "DULKE wrote no Z-matrix " + zmat + ".");
    return;
  }
  open_in_editor(zmat);
}

void open_html_page(const std::string& path) {
  open_beside("html_viewer", path, "HTML viewer", "The page is " + path);
}

void units_command() { open_html_page(host::resolve(drive_path(":\\vurnel\\bin\\pconvrt.html"))); }

void periodic_table_command() {
  const std::string picture = host::resolve(drive_path(":\\VURNEL\\BIN\\PT1.PNG"));
  if (!host::exists(picture) && !draw_periodic_table(picture)) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "The periodic table cannot be drawn into " + picture + ".");
    return;
  }
  open_beside("image_viewer", picture, "image viewer", "The picture is " + picture);
}

void edit_job_log() {
  close_job_log();
  open_in_editor(host::current_folder() + "/" + job_name() + ".geo");
  // The log goes on after its last record.
  if (host::exists(job_file(".GEO"))) open_job_log(true);
}

void console_command() { open_beside("terminal", host::current_folder(), "terminal program", {}); }

void engine_console(const std::string& folder) {
  const std::vector<std::string> argv = host::host_program("terminal", host::current_folder());
  if (argv.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No terminal program was found.\r" + host::host_program_hint("terminal"));
    return;
  }
  host::RunOptions o;
  o.wait = false;
  if (!folder.empty()) {
    const char* path = std::getenv("PATH");
    o.environment.push_back("PATH=" + std::string(path ? path : "") + ":" + folder);
  }
  kit::the().run(argv, o);
}

namespace {

struct Place {
  int row = 0, column = 0;  // rows 1-7 the periods, 9 and 10 the lanthanoids and actinoids
};

// The place of element z (1..92) in the table: the f-block elements La-Lu and Ac-U in two rows
// below the main table.
Place place_of(int z) {
  if (z == 1) return {1, 1};
  if (z == 2) return {1, 18};
  if (z <= 18) {
    const int row = z <= 10 ? 2 : 3, first = row == 2 ? 3 : 11;
    const int k = z - first;
    return {row, k < 2 ? k + 1 : k + 11};
  }
  if (z <= 54) {
    const int row = z <= 36 ? 4 : 5;
    return {row, z - (row == 4 ? 18 : 36)};
  }
  if (z <= 56) return {6, z - 54};
  if (z <= 71) return {9, z - 57 + 3};
  if (z <= 86) return {6, z - 72 + 4};
  if (z <= 88) return {7, z - 86};
  return {10, z - 89 + 3};
}

// Cell colours from blue (low) to red (high) electronegativity; grey without a value.
kit::Rgb cell_colour(float en) {
  if (en <= 0.0f) return {225, 225, 225};
  const float t = std::clamp((en - 0.6f) / (4.2f - 0.6f), 0.0f, 1.0f);
  const auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
  return {mix(160, 255), mix(200, 170), mix(255, 150)};
}

}  // namespace

bool draw_periodic_table(const std::string& path) {
  kit::Kit& k = kit::the();
  constexpr int width = 1900, height = 1150;
  const kit::Target bitmap = k.create_bitmap(width, height);
  if (bitmap == 0) return false;
  k.select(bitmap);
  // One unit per cell: 18 columns with margins, 10 rows with the title above.
  k.set_units(0.0f, 0.0f, 19.0f, 11.5f);
  k.clear({255, 255, 255});
  k.colour({0, 0, 0});
  k.text(0.5f, 10.8f, "Periodic Table with Allen Electronegativities", 0.45f);
  for (int z = 1; z <= 92; ++z) {
    const Place p = place_of(z);
    const float x0 = 0.5f + static_cast<float>(p.column - 1);
    const float top = 10.4f - static_cast<float>(p.row - 1) - (p.row >= 9 ? -0.3f : 0.0f);
    const float en = atmrad.ELNEG[z];
    k.colour(cell_colour(en));
    k.rectangle(x0 + 0.03f, top - 0.97f, x0 + 0.97f, top - 0.03f, true);
    k.colour({60, 60, 60});
    k.rectangle(x0 + 0.03f, top - 0.97f, x0 + 0.97f, top - 0.03f, false);
    k.colour({0, 0, 0});
    k.text(x0 + 0.08f, top - 0.25f, std::to_string(z), 0.18f);
    const auto& sym = atmrad.ELSYM[z];
    std::string s(sym.data(), sym[1] == ' ' ? 1 : 2);
    k.text(x0 + 0.3f, top - 0.6f, s, 0.36f);
    if (en > 0.0f) k.text(x0 + 0.2f, top - 0.9f, textio::fmt("(F5.3)", {en}), 0.2f);
  }
  k.colour({0, 0, 0});
  k.text(3.0f, 9.6f, "Allen electronegativity (Pauling units) under each symbol", 0.22f);
  const bool ok = k.save_image(path);
  k.destroy(bitmap);
  k.select(kit::main_window);
  return ok;
}
