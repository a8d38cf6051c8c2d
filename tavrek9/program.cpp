// tavrek9's start-up, display loop and shut-down with the hand-back.
#include "tavrek9/program.h"

#include "gui/notify_kit.h"
#include "model/ccpr.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/settings.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/loop.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

namespace {

const std::vector<int> status_widths = {400, 1200, 620, 1200, 620, 1200, 1000, 600, 3000, 2000};

void about_box() {
  auto dlg = kit::the().load_dialog(about_dialog9);
  if (dlg) dlg->show(kit::Dialog::Show::Modeless);
  kit::the().wait(100);
  if (dlg) dlg->hide();
  kit::the().clear({255, 255, 255});
}

// The file dialog until an .xyz file of a usable job name is chosen; false on Cancel. The
// chosen folder goes to dir<N>.def of this instance, where the hand-back to the modeller
// reads it.
bool choose_job(std::string& job, char instance) {
  kit::Kit& k = kit::the();
  for (;;) {
    const auto chosen = k.open_file(kit::string(xyz_filter9), "Find the XYZ Input File", {}, true);
    if (!chosen) return false;
    const std::string path = lower_case(*chosen);
    const std::string t = trim_end(path);
    if (!t.ends_with("xyz")) continue;
    const size_t p = t.find_last_of("/\\");
    const std::string file = p == std::string::npos ? t : t.substr(p + 1);
    job = file.size() >= 4 ? file.substr(0, file.size() - 4) : std::string();
    if (const std::string why = job_name_problem(job); !why.empty()) {
      show_message(why);
      continue;
    }
    write_dir_def(instance - '0', host::current_folder());
    return true;
  }
}

// The end without a successor, or with the launcher when a job was given.
[[noreturn]] void finish(const Args9& a, const std::string& job) {
  kit::Kit& k = kit::the();
  if (const auto argv = successor9(0, false, false, a.drive, job, a.instance, a.given > 0))
    k.hand_over(*argv);
  k.close_window();
  std::exit(0);
}

void refuse(const std::string& text) {
  kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text, " ");
}

}  // namespace

int main_program9(int argc, char** argv) {
  host::set_root_from_argv0(argc > 0 ? argv[0] : "tavrek9");
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  notify_through_kit();
  use_palette9();
  k.open_window(800, 600, "Tavrek-9  -  two-dimensional modeller, release 6.1.60 for Linux");
  k.install_menu(menu9);
  k.set_units(0.0f, 0.0f, 14.0f, 10.5f);
  k.status_parts(status_widths);
  k.status(1, "Job");
  k.status(3, "Atoms");
  k.status(5, "Bonds");
  k.install_toolbar(toolbar9);
  k.clear({255, 255, 255});
  view.Wf = 17.0f;
  view.Hf = 11.0f;
  view.x0 = 8.5f;
  view.y0 = 5.5f;
  view.S = 1.0f;
  view.d = 0.0f;
  ccpr9_defaults();

  Args9 a = parse_args9(k.args());
  std::string job = a.job;
  session9.drive = a.drive;
  ccpr[t9w::drive_code] = static_cast<float>(a.drive);
  if (a.given > 0) {
    about_box();
    std::string folder;
    if (!read_dir_def(a.instance - '0', folder)) {
      refuse("The working-folder file " + settings_file("dir" + std::string(1, a.instance) + ".def") +
             " is missing.");
      finish(a, job);
    }
    host::change_folder(host::map_path(folder));
    // The library folder: tavrek.def's, else the working folder.
    if (!read_settings_folders()) linep.set_library(folder);
  } else {
    a.instance = '1';
    about_box();
    session9.drive = 'c';
    std::string folder;
    if (read_dir_def(1, folder)) host::change_folder(host::map_path(folder));
  }
  if (const std::string why = job_name_problem(job); !why.empty()) {
    if (!job.empty()) show_message(why);
    if (!choose_job(job, a.instance)) finish(a, job);
  }
  rot.drive = session9.drive;
  set_job_name(job);
  int result = 0;
  ckfile(rot.job, rot.job_length, result);
  if (result > 9) {
    refuse("Tavrek will not start \\Library is in dir path");
    finish(a, job);
  }
  if (result == 2) {
    refuse("Current jobname INS file exists Choose a different dir");
    finish(a, job);
  }
  if (k.os_family() == 4) ccpr[t9w::os_class] = 4.0f;

  // The model is read before the job log and the key file are touched, so that a job refused
  // here keeps all its files as they were.
  srelim();
  mdata();
  Label any = make_label("C");
  float unused = 0;
  arad(any, unused, 2);
  k.status(2, job);
  ccpr[t9w::keep_orientation] = 0.0f;
  if (lower_case(job).starts_with("nos")) ccpr[t9w::aty_list] = 1.0f;
  // Atom lines beyond the title's count: the job is opened, and its file rewritten with the atoms
  // read, only on Yes; the question comes before the first drawing writes the bond list file.
  if (ofile() == 1 && ofile_lines_beyond().held > 0) {
    if (k.message(kit::Icon::Question, kit::Buttons::YesNo, shorten_question(), " ",
                  kit::answer_no) != kit::answer_yes)
      finish(a, job);
    agree_to_shorten();
  }
  take_read9();

  open_job_log(a.mode == 1 || a.mode == 2);
  open_err_dat();
  if (!host::exists(job_file(".KEY"))) write_default_key(job_file(".KEY"));

  srot.cont = 10;
  while (srot.cont > 0) {
    srot.cont = 10;
    if (srot.NATOMS > 1) {
      if (ccpr[t9w::molecule_atoms] < 0.5f) ccpr[t9w::molecule_atoms] = static_cast<float>(srot.NATOMS);
      if (ccpr[t9w::molecule_bonds] < 0.5f) ccpr[t9w::molecule_bonds] = static_cast<float>(srot.NBONDS);
    }
    sspare();
  }

  // Shut-down: the job's files, with the viewer's copy and the view matrices, all or none.
  const int n = srot.NATOMS;
  bool saved = true;
  if (n > 1)
    saved = save_job9();
  else
    copy_ins_to_agl();
  close_job_log();
  host::remove("ERR.DAT");
  if (is_on(ccpr[t9w::aty_list])) write_aty();
  leave_files9(job, n, is_on(ccpr[t9w::view_coordinates]));
  if (const auto next = successor9(a.mode, is_on(ccpr[t9w::switch_to]), is_on(ccpr[t9w::fitted]),
                                   a.drive, job, a.instance, a.given > 0))
    k.hand_over(*next);
  k.close_window();
  return saved ? 0 : 1;
}
