#include "tavrek/job_commands.h"

#include "model/ccpr.h"
#include "model/drawing.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/linep.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/mru.h"
#include "model/notify.h"
#include "model/settings.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/display_mode.h"
#include "tavrek/main_program.h"
#include "tavrek/refresh.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

bool ends_with_xyz(std::string_view path) {
  return path.size() >= 4 && lower_case(path.substr(path.size() - 4)) == ".xyz";
}

size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

// The text between the last separator and the extension ".xyz".
std::string name_of(std::string_view path) {
  const size_t p = last_separator(path);
  const size_t from = p == std::string_view::npos ? 0 : p + 1;
  const size_t end = path.size() >= 4 ? path.size() - 4 : 0;
  return end > from ? std::string(path.substr(from, end - from)) : std::string();
}

bool same_folder(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(host::resolve(a), host::resolve(b), ec);
  return !ec && same;
}

void show_job(char instance) { kit::the().status(2, job_name() + " " + instance); }

// The new job's folder where the next start and every hand-back of this instance read it.
void record_folder(char instance, const std::string& folder) {
  record_job_folder(instance - '0', folder);
}

void back_to(const std::string& folder) { host::change_folder(folder); }

// What reading another job's structure file changes, kept so that a job that does not read can
// be refused with the current job untouched.
struct Kept {
  Srot model = srot;
  Sdevic table = sdevic;
  Bonds bond_list = bonds;
  Drawing copy = drawing;
  Display switches = display;
  Workspace work = workspace;
  Arr1<float, ccpr_words> settings = ccpr;
  Rot view = rot;

  void restore() const {
    srot = model;
    sdevic = table;
    bonds = bond_list;
    drawing = copy;
    display = switches;
    workspace = work;
    ccpr = settings;
    rot = view;
  }
};

// Reads <name>.XYZ of the current folder as the new job. When it does not read whole, says why
// and puts the current job back; the caller restores the folder.
bool read_new_job(const std::string& name) {
  auto kept = std::make_unique<Kept>();
  set_job_name(name);
  // The display-only connections belong to the model being left.
  workspace.marked_bond_count = 0;
  if (ofile() == 1) {
    if (agree_to_lines_beyond()) return true;
    kept->restore();
    return false;
  }
  const std::string why = ofile_problem();
  kept->restore();
  show_message({name + ".xyz cannot be read" + (why.empty() ? std::string() : ":"), why,
                "The current job stays open."});
  return false;
}

// A new job log holding one line (none when line is empty).
void new_job_log(std::string_view line) {
  close_job_log();
  job_log().open_replace(job_file(".GEO"), line.empty() ? std::string() : log_record(line));
}

// The job of the current folder at the top of the recent-jobs list.
void list_first() {
  linep.set_line(host::current_folder());
  update_mru_list(job_name(), rot.job_length);
}

// The chosen file of a Save As, copied under the new name with the source's extension case.
void copy_companion(const std::string& old_folder, const std::string& old_job,
                    const std::string& suffix, const std::string& new_job) {
  const std::string from = host::resolve(old_folder + "/" + old_job + suffix);
  if (!host::exists(from)) return;
  const std::string ext = from.substr(from.size() - suffix.size());
  copy_job_file(from, new_job + ext);
}

}  // namespace

std::string save_as_name(std::string_view path) {
  std::string p = trim_end(path);
  if (ends_with_xyz(p)) p.resize(p.size() - 4);
  const size_t s = last_separator(p);
  std::string name = lower_case(s == std::string::npos ? p : p.substr(s + 1));
  if (name.size() > static_cast<size_t>(max_job_name)) name.resize(20);
  return name;
}

bool recent_entry(std::string_view entry, std::string& folder, std::string& job) {
  const std::string e = trim_end(entry);
  if (e.size() < 3 || !ends_with_xyz(e)) return false;
  const size_t p = last_separator(e);
  if (p == std::string::npos) return false;
  folder = e.substr(0, p + 1);
  job = name_of(e);
  return !job.empty();
}

bool open_job(char& drive, std::string& folder, char instance) {
  kit::Kit& k = kit::the();
  if (is_on(ccpr[ccpr_word::write_aty]) && srot.NATOMS > 1) write_aty();
  const std::string old_folder = host::current_folder();
  const std::string proposed = old_folder + "/" + job_name();
  for (;;) {
    const auto chosen =
        k.open_file(kit::string(xyz_filter_string), "Find the XYZ Input File", proposed, true);
    if (!chosen || !ends_with_xyz(*chosen)) {
      back_to(old_folder);
      return false;
    }
    const std::string name = lower_case(name_of(*chosen));
    if (!acceptable_job_name(name)) {
      refuse_job_name(name);
      back_to(old_folder);
      continue;
    }
    std::array<char, max_job_name> probe{};
    set_field(probe, name);
    int result = 0;
    ckfile(probe, static_cast<int>(name.size()), result);
    if (result >= 10 && ccpr[ccpr_word::user_level] < 2.5f) {
      show_message({"Tavrek will not open files in the Library",
                    "Choose a folder outside the Library path and",
                    "and Load from the library using Build Mode"});
      back_to(old_folder);
      continue;
    }
    if (result == 2) {
      show_message("Current jobname INS file exists Choose a different Job");
      back_to(old_folder);
      continue;
    }
    if (result == -5) host::remove("ptest.ins");
    if (!read_new_job(name)) {
      back_to(old_folder);
      return false;
    }

    drive = drive_of(*chosen);
    rot.drive = drive;
    ccpr[ccpr_word::drive_code] = static_cast<float>(drive);
    record_folder(instance, host::current_folder());
    read_settings_folders();  // a missing settings file keeps the folders in use
    update();
    show_job(instance);
    folder = host::current_folder();
    list_first();
    new_job_log(job_name() + " Opened");
    return true;
  }
}

bool save_job_as(std::string& folder, char instance) {
  kit::Kit& k = kit::the();
  if (srot.NATOMS == 0) return false;
  wfile();
  const std::string old_folder = host::current_folder();
  const std::string old_job = job_name();
  const std::string proposed = old_folder + "/" + old_job;
  for (;;) {
    const auto chosen =
        k.save_file(kit::string(xyz_filter_string), "Find the Directory -and Give the New Jobname",
                    proposed, false);
    if (!chosen) return false;
    std::string path = *chosen;
    if (!path.empty() && path[0] != '/' && path.find(':') == std::string::npos)
      path = old_folder + "/" + path;
    const size_t p = last_separator(path);
    const std::string target = host::map_path(p == 0 ? "/" : path.substr(0, p));
    if (library_count(target) >= 10 && ccpr[ccpr_word::user_level] < 2.5f) {
      show_message({"You are attempting to save into the Library",
                    "Choose a folder outside the Library path"});
      return false;
    }
    const std::string name = save_as_name(path);
    if (!acceptable_job_name(name)) {
      refuse_job_name(name);
      continue;
    }
    if (!host::make_folders(target) || !host::change_folder(target)) {
      show_message(
          {"The folder " + target + " cannot be made or entered.", "The job is not saved."});
      back_to(old_folder);
      return false;
    }
    const bool itself = same_folder(target, old_folder) && lower_case(name) == lower_case(old_job);
    if (!itself && host::exists(name + ".XYZ")) {
      if (ccpr[ccpr_word::user_level] > 1.5f) {
        const int a = k.message(kit::Icon::Question, kit::Buttons::YesNo,
                                name + " job exists\rOverwrite ?", " ", kit::answer_no);
        if (a != kit::answer_yes) {
          back_to(old_folder);
          return false;
        }
      } else {
        const int a = k.message(kit::Icon::Info, kit::Buttons::OkCancel,
                                name + " job exists\rChoose another name", " ");
        back_to(old_folder);
        if (a == kit::answer_ok) continue;
        return false;
      }
    }

    folder = host::current_folder();
    // Saving a job onto itself keeps every file: the old files are the new ones.
    if (!itself) {
      for (const char* s : {".key", ".xyz", ".lst", ".pun"}) host::remove(name + s);
      for (const char* s : {".key", ".xyz", ".lst", ".ino"})
        copy_companion(old_folder, old_job, s, name);
    }
    record_folder(instance, folder);
    set_job_name(name);
    // A model that its old folder did not take is stored under the new name at once, over the
    // older copy of its file.
    if (model_unsaved()) wfile();
    list_first();
    show_job(instance);
    close_job_log();
    if (itself)
      open_job_log(true);
    else
      job_log().open_replace(job_file(".GEO"), log_record("Job Saved as " + job_name()));
    if (itself) job_log_line("Job Saved as " + job_name());
    return true;
  }
}

void scratch_job(std::string& folder, char instance) {
  if (job_name() == "ptest") return;
  wfile();
  close_job_log();
  set_job_name("ptest");
  const std::string scratch(linep.scratch_text());
  host::make_folders(host::map_path(scratch));
  host::change_folder(host::map_path(scratch));
  // The folder as the host names it, as a plain start shows it.
  folder = host::current_folder();
  record_folder(instance, folder);
  show_job(instance);
  host::remove("ptest.ins");
  workspace.marked_bond_count = 0;
  // On No the scratch job's file is kept from every save (the model is then not saved).
  if (ofile() == 1) agree_to_lines_beyond();
  update();
  new_job_log(" Ptest in " + scratch);
}

bool recent_job(int k, std::string& folder, char instance) {
  if (k < 1 || k > max_recent_jobs) return false;
  wfile();
  std::string dir, name;
  if (!recent_entry(workspace.MRU[k], dir, name)) return false;
  const std::string old_folder = host::current_folder();
  if (!host::change_folder(host::map_path(dir))) {
    show_message({"The folder " + dir + " cannot be entered.", "The current job stays open."});
    return false;
  }
  if (!acceptable_job_name(name)) {
    refuse_job_name(name);
    back_to(old_folder);
    return false;
  }
  if (!read_new_job(name)) {
    back_to(old_folder);
    return false;
  }
  folder = dir;
  record_folder(instance, host::current_folder());
  update();
  show_job(instance);
  list_first();
  new_job_log({});
  return true;
}
