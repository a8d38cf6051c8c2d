#include "tavrek/main_program.h"

#include "engines/tinker/key.h"
#include "gui/notify_kit.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/lines.h"
#include "model/merge.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/notify.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/numbers.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/display_mode.h"
#include "tavrek/icons.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr int release_number = 6001060;
const std::vector<int> status_widths = {400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000};

bool starts(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

// Position of the last folder separator in the first n characters, npos when none.
size_t last_separator(std::string_view path, size_t n) {
  return path.substr(0, std::min(n, path.size())).find_last_of("/\\");
}

std::string digit(int n) { return std::string(1, static_cast<char>('0' + n)); }

void install_hooks() {
  notify_through_kit();
  set_menu_text_hook([](int id, const std::string& text) { kit::the().set_item_text(id, text); });
}

void about_box() {
  auto dlg = kit::the().load_dialog(about_dialog);
  if (dlg) dlg->show(kit::Dialog::Show::Modeless);
  kit::the().wait(100);
  if (dlg) dlg->hide();
}

void set_drive(char d) {
  rot.drive = d;
  ccpr[ccpr_word::drive_code] = static_cast<float>(d);
}

enum class Chosen { Job, Cancelled };

// Step 14: the job check loop with its messages and the file dialog.
// ask_first: straight to the file dialog (the job given cannot be reached).
Chosen choose_job(std::string name, bool plain, bool ask_first) {
  kit::Kit& k = kit::the();
  for (;;) {
    bool dialog = ask_first;
    ask_first = false;
    if (!dialog) {
      if (!acceptable_job_name(name)) {
        if (!name.empty()) refuse_job_name(name);
        name = "ptest";
        if (!plain) {
          std::string last;
          if (read_last_folder(last)) host::change_folder(host::map_path(last));
        }
        continue;
      }
      set_job_name(name);
      int result = 0;
      ckfile(rot.job, rot.job_length, result);
      if (result == -5) host::remove("ptest.ins");
      if (result >= 10 && ccpr[ccpr_word::user_level] < 2.5f) {
        show_message({"Tavrek will not open files in the Library",
                      "Choose a folder outside the Library path and",
                      "and Load from the library using Build Mode"});
        dialog = true;
      } else if (result == 2) {
        show_message({"An INS file exists for the Current Jobname",
                      "Move or Delete this INS file or Choose", "another Jobname"});
        dialog = true;
      }
      if (k.os_family() == 4) ccpr[ccpr_word::os_class] = 4.0f;
      if (!dialog) return Chosen::Job;
    }

    for (;;) {
      auto chosen =
          k.open_file(kit::string(xyz_filter_string), "Find the XYZ Input File", {}, true);
      if (!chosen) {
        ccpr[ccpr_word::to_vixo_plot] = 0.0f;
        set_job_name("ptest");
        return Chosen::Cancelled;
      }
      const std::string path = lower_case(*chosen);
      if (!path.empty() && std::isalpha(static_cast<unsigned char>(path[0])))
        set_drive(drive_of(path));
      if (path.size() < 4 || !path.ends_with("xyz")) continue;
      const size_t p = last_separator(path, path.size());
      const size_t from = p == std::string::npos ? 0 : p + 1;
      name = path.size() >= from + 4 ? path.substr(from, path.size() - from - 4) : std::string();
      if (!acceptable_job_name(name)) {
        refuse_job_name(name);
        continue;
      }
      break;
    }
  }
}

struct Run {
  StartArgs args;
  std::string folder;  // the working-folder buffer
  bool job_read = false;
  bool saved = true;  // false when the end's save failed: the program then ends with 1
};

// Shut-down from step 9 on: the hand-over for a MOPAC plot, the scratch deletions, the
// recent-jobs list, the launcher restart, or DIR.DEF and the end.
int shut_down_tail(Run& run) {
  kit::Kit& k = kit::the();
  StartArgs& a = run.args;
  const std::string job = job_name();
  if (requested_successor() == Successor::VixoPlot) {
    copy_job_file(job_file(".BGL"), "pppdens.bgl");
    close_job_log();
    // A path start counts as standalone for every successor.
    k.hand_over(successor_argv(Successor::VixoPlot, rot.drive, job, a.instance,
                               a.standalone || a.path_start, ccpr[ccpr_word::plot_orbital],
                               ccpr_int(ccpr[ccpr_word::plot_variant])));
  }
  for (const char* f : {"graph.dat", "graph.tmp", "spn.dat", "dens.dat"}) host::remove(f);
  if (run.job_read) {
    host::remove(job_file(".mpf"));
    host::remove(job_file(".mgf"));
  }
  host::remove_matching("", "pppdens.");
  if (a.path_start) a.standalone = true;
  write_mru();
  if (launcher_running(a.instance) && !a.standalone && !a.viewer_return) {
    host::change_folder(host::map_path(run.folder));
    write_dir_def(a.instance, run.folder);
    host::remove("mop2016.txt");
    k.hand_over(successor_argv(Successor::Launcher, rot.drive, job, a.instance, false, 0, 0));
  }
  write_last_folder(linep.scratch_text());
  k.close_window();
  return run.saved ? 0 : 1;
}

// The files of a job left without atoms: those that this run wrote go; when other files of the
// job's name are there (the user's, an engine's, an earlier run's), all go only on Yes.
void leave_empty_job(const std::string& job) {
  close_job_log();
  const std::string prefix = lower_case(job + ".");
  std::vector<std::string> own, other;
  for (const host::Entry& e : host::list_folder(host::current_folder())) {
    if (e.folder || !lower_case(e.name).starts_with(prefix)) continue;
    const std::string name = "./" + e.name;
    (written_this_run(name) ? own : other).push_back(name);
  }
  const bool all =
      !other.empty() && kit::the().message(kit::Icon::Question, kit::Buttons::YesNo,
                                           "The job has no atoms. Delete all files " + job + ".* ?",
                                           " ", kit::answer_no) == kit::answer_yes;
  for (const std::string& name : own) host::remove(name);
  if (all)
    for (const std::string& name : other) host::remove(name);
}

// Shut-down steps 1 to 8, then the tail.
int shut_down(Run& run) {
  kit::Kit& k = kit::the();
  const StartArgs& a = run.args;
  const std::string job = job_name();
  // A job whose structure file could not be read keeps its files whatever the model holds.
  const bool empty = srot.NATOMS == 0 && !job_unreadable();
  // The job's files with the viewer's copy .AGL, all or none (a failure is told).
  if (srot.NATOMS > 0) run.saved = save_job_files(Companions::Modeller);
  if (!is_on(ccpr[ccpr_word::to_vixo_plot])) close_job_log();
  if (is_on(ccpr[ccpr_word::write_aty])) write_aty();
  if (srot.NATOMS == 0) copy_ins_to_agl();
  for (const char* f :
       {"TAVREK.BAT", "TAVREK.INP", "TAVREK.LOG", "SYMMOL.LST", "SYMMOL.INP", "TOBREL.LST", "input",
        "fort.22", "symmetrz.out", "icona.dat", "iconv.dat", "idhed.dat", "pppele.dat"})
    host::remove(f);
  host::remove(job_file(".rat"));
  host::remove(job_file(".MAT"));
  if (empty) leave_empty_job(job);
  const std::optional<Successor> next = requested_successor();
  if (next == Successor::Tavrek9) {
    close_job_log();
    k.hand_over(successor_argv(Successor::Tavrek9, rot.drive, job, a.instance,
                               a.standalone || a.path_start, 0, 0));
  }
  if (next == Successor::Vixo) {
    write_bgl();
    k.hand_over(successor_argv(Successor::Vixo, rot.drive, job, a.instance,
                               a.standalone || a.path_start, 0, 0));
  }
  return shut_down_tail(run);
}

}  // namespace

char drive_of(std::string_view path) {
  if (path.empty() || !std::isalpha(static_cast<unsigned char>(path[0]))) return 'c';
  return static_cast<char>(std::tolower(static_cast<unsigned char>(path[0])));
}

bool acceptable_job_name(std::string_view name) { return job_name_problem(name).empty(); }

void refuse_job_name(std::string_view name) { show_message(job_name_problem(name)); }

bool agree_to_lines_beyond() {
  if (ofile_lines_beyond().held == 0) return true;
  if (kit::the().message(kit::Icon::Question, kit::Buttons::YesNo, shorten_question(), " ",
                         kit::answer_no) != kit::answer_yes)
    return false;
  agree_to_shorten();
  return true;
}

StartArgs parse_command_line(const std::vector<std::string>& args) {
  StartArgs s;
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  const std::string job = trim_end(arg(1));
  if (job.empty()) {
    s.plain = true;
    return s;
  }
  if (args.size() < 3) {
    s.path_start = true;
    const std::string path = arg(1);
    // The job's folder is looked for in the first 156 characters of the path.
    if (last_separator(path, path.size()) != last_separator(path, 156)) {
      s.refused = "The path " + path.substr(0, 156) + "... is too long:\rthe folder of a job " +
                  "given on the command line ends within its first 156 characters.";
      return s;
    }
    const size_t p = last_separator(path, 156);
    const size_t from = p == std::string::npos ? 0 : p + 1;
    s.folder = p == std::string::npos ? std::string() : path.substr(0, p);
    const std::string file = trim_end(path.substr(std::min(from, path.size())));
    // The extension of the file (".XYZ" or any other of three characters) is dropped; a name
    // without one is the job name itself, so "tavrek water" opens the job water.
    const bool extension = file.size() > 4 && file[file.size() - 4] == '.';
    s.job = extension ? file.substr(0, file.size() - 4) : file;
    return s;
  }
  s.job = job;
  const std::string n = arg(2);
  const size_t lead = n.find_first_not_of(' ');
  if (lead != std::string::npos && n[lead] >= '0' && n[lead] <= '9' &&
      (lead + 1 == n.size() || !std::isdigit(static_cast<unsigned char>(n[lead + 1]))))
    s.instance = n[lead] - '0';

  const std::string w3 = arg(3), w4 = arg(4), w5 = arg(5);
  if (starts(w3, "ITX")) s.standalone = true;
  if (starts(w3, "ITVX")) s.viewer_return = true;
  if (starts(w3, "MOPA")) {
    s.mopac_return = true;
    s.plot_variant = starts(w3, "MOPAS") ? 1 : starts(w3, "MOPAD") ? 2 : 0;
    // The orbital as the suite's readers take a number, whatever the locale; 0 when it is
    // none or not a finite number.
    float orbital = 0.0f;
    std::string item;
    s.orbital = numbers::read_finite(w4, {&orbital}, item) == numbers::Got::Ok ? orbital : 0.0f;
    if (starts(w5, "ITX")) s.standalone = true;
  }
  if (starts(w3, "T9") || starts(w4, "T9")) s.t9_return = true;
  if (starts(w4, "FIT") || starts(w5, "FIT")) s.fit = true;
  return s;
}

std::optional<Successor> requested_successor() {
  if (is_on(ccpr[ccpr_word::to_tavrek9])) return Successor::Tavrek9;
  if (is_on(ccpr[ccpr_word::to_vixo])) return Successor::Vixo;
  if (is_on(ccpr[ccpr_word::to_vixo_plot])) return Successor::VixoPlot;
  return std::nullopt;
}

std::string orbital_digits(float word) {
  const long n = std::clamp(std::lround(word), 0L, 99L);
  return (n < 10 ? "0" : "") + std::to_string(n);
}

std::vector<std::string> successor_argv(Successor s, char drive, std::string_view job, int instance,
                                        bool standalone, float orbital, int variant) {
  const std::string d(1, drive), j(job), n = digit(instance);
  switch (s) {
  case Successor::Tavrek9:
    return {d + ":\\vurnel\\bin\\tavrek9.exe", j, n, standalone ? "ITX" : "TX"};
  case Successor::Vixo: {
    std::vector<std::string> v = {d + ":\\vurnel\\bin\\vixo.exe", j, n};
    if (standalone) v.push_back("ITVX");
    return v;
  }
  case Successor::VixoPlot: {
    const char* word = variant == 1 ? "MOPAS" : variant == 2 ? "MOPAD" : "MOPAC";
    std::vector<std::string> v = {d + ":\\vurnel\\bin\\vixo.exe", j, n, word,
                                  orbital_digits(orbital)};
    if (standalone) v.push_back("ITX");
    return v;
  }
  case Successor::Launcher: return {d + ":\\VURNEL\\BIN\\vurnel.exe", j, n};
  }
  return {};
}

int main_program(int argc, char** argv) {
  host::set_root_from_argv0(argc > 0 ? argv[0] : "tavrek");
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  install_hooks();

  // Window, menu, OpenGL, status bar, toolbar.
  k.open_window(800, 600, "Tavrek  -  molecular modelling, release 6.1.60 for Linux");
  k.install_menu(display_menu);
  k.gl_bind(kit::main_window);
  sdevic.word0 = 13;
  ccpr_start_values();
  rotating = 0;
  k.status_parts(status_widths);
  k.status(1, "Job");
  k.status(3, "Atoms");
  k.status(5, "Bonds");
  // The pictures of the toolbar's buttons and of the Build Options dialog, when missing.
  make_toolbar_icons();
  make_build_icons();
  k.install_toolbar(display_toolbar);
  gl_init();
  ccpr[ccpr_word::pick_threshold] = 0.01f;

  // Command line.
  Run run;
  StartArgs& a = run.args;
  a = parse_command_line(k.args());
  if (a.mopac_return) {
    ccpr[ccpr_word::plot_variant] = static_cast<float>(a.plot_variant);
    ccpr[ccpr_word::plot_orbital] = a.orbital;
  } else {
    ccpr[ccpr_word::picture_number] = 1.0f;
  }
  const std::string arg0 = k.args().empty() ? std::string() : k.args()[0];
  char drive = drive_of(arg0);
  // The folder the job belongs in when it cannot be entered: the job is then chosen in the file
  // dialog, never opened (and its files never written) in whatever folder happens to be current.
  std::string blocked;
  bool unreachable = false;  // a path start whose folder cannot be entered
  if (a.path_start && a.refused.empty()) {
    unreachable = !a.folder.empty() && !host::change_folder(host::map_path(a.folder));
    if (unreachable) blocked = a.folder;
    run.folder = a.folder.empty() || unreachable ? host::current_folder() : a.folder;
    drive = drive_of(lower_case(arg0));
    set_drive(drive);
    if (!unreachable) write_dir_def(a.instance, run.folder);
  }
  rot.drive = drive;

  // Settings, user level, working folder.
  filename = std::string(linep.library_text());
  read_settings();
  filename = std::string(linep.library_text());
  const int level = ccpr_int(ccpr[ccpr_word::user_level]);
  if (level >= 1 && level <= 3) {
    k.status(7, level == 1 ? "Ent" : level == 2 ? "Adv" : "Exp");
    k.status(8, " ");
  }
  const bool entered = enter_working_folder(a.instance, run.folder);
  if (a.plain) a.standalone = true;
  if ((a.plain || a.standalone) && !a.mopac_return && !a.t9_return) {
    const std::string scratch(linep.scratch_text());
    host::make_folders(host::map_path(scratch));
    if (host::change_folder(host::map_path(scratch))) {
      run.folder = scratch;
      host::remove_matching("", "ptest.");
      write_dir_def(a.instance, scratch);
    } else if (blocked.empty()) {
      blocked = scratch;
    }
  } else if (!entered && blocked.empty()) {
    blocked = run.folder;
  }

  rot.drive = drive;
  load_colour_map();
  set_viewport();
  ccpr[ccpr_word::atom_size] = 0.25f;
  ccpr[ccpr_word::bond_width] = 0.2f;
  rot.slices = rot.stacks = 32;
  rot.step = 2.0f;
  rot.scale = 1.0f;
  rot.atom_size = 0.25f;
  workspace.xyz_unit = 52;
  read_mru();

  // The job.
  std::string name;
  if (a.path_start) {
    name = a.job;
  } else if (a.plain) {
    set_drive(drive_of(lower_case(arg0)));
    about_box();
    name = "ptest";
  } else {
    if (a.mopac_return)
      ccpr[ccpr_word::mopac_return] = 1.0f;
    else
      about_box();
    run.folder = host::current_folder();
    name = a.job;
    set_drive(drive_of(lower_case(arg0)));
  }
  if (!blocked.empty()) show_message("The folder " + blocked + " cannot be opened.");
  if (!a.refused.empty()) show_message(a.refused);
  const std::string given_folder = host::current_folder();
  if (choose_job(name, a.plain, !blocked.empty()) == Chosen::Cancelled) return shut_down_tail(run);
  run.folder = host::current_folder();
  // A job found through the file dialog or DIR.DEF lies elsewhere: its folder is recorded where
  // the hand-backs to this instance read it.
  if (run.folder != given_folder) write_dir_def(a.instance, run.folder);

  // The model is read before the job log and the key file are touched, so that a job whose
  // structure file cannot be read is refused with all its files as they were.
  element_init();
  mm3_tables();
  Label none = make_label("C");
  float value = 0.0f;
  arad(none, value, 2);
  if (ofile() == 0) {
    // The box's own text, then what was wrong with the file.
    show_message({"Input jobname.xyz file error", ofile_problem(),
                  "A job file's layout, and how to turn a plain XYZ file into one: README.md, Job files."});
    return shut_down_tail(run);
  }
  if (!agree_to_lines_beyond()) return shut_down_tail(run);
  run.job_read = true;

  if (a.fit) ccpr[ccpr_word::colour_by_molecule] = 1.0f;
  open_job_log(a.mopac_return || a.t9_return);
  if (host::exists(settings_file("iconc.def"))) ccpr[ccpr_word::iconc_installed] = 1.0f;
  if (!host::exists(job_file(".KEY"))) {
    write_default_key(job_file(".KEY"));
  } else {
    std::string problem;
    tinker::key_fix_drive(job_name(), rot.drive, problem);
  }

  const std::string job = job_name();
  k.status(2, digit(a.instance) + " " + job);
  ccpr[14] = 0.0f;
  if (job.size() >= 3 && lower_case(job.substr(0, 3)) == "nos") ccpr[ccpr_word::write_aty] = 1.0f;

  // Main loop: the display mode returns when the program is to end.
  do {
    srot.cont = 10;
    linep.set_line(host::current_folder());
    update_mru_list(job_name(), rot.job_length);
    float cx = 12.0f, cy = 10.0f;
    display_mode(cx, cy, release_number, rot.drive, run.folder,
                 static_cast<char>('0' + a.instance));
  } while (srot.cont > 0);
  return shut_down(run);
}
