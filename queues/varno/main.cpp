// varno, the ORCA queue runner: runs the decks queued in tavrek/orca/varno.txt one after the
// other, unattended, and leaves in each job's folder what the ORCA mode's Update leaves (charges
// log, IR, Raman and UV-visible lists, summary, rewritten deck, <job>_orca.pdb, job files,
// molden file, vibration frames), all of them or none, with a queue log and one log per job. "varno 1": argument 1 must be given.
#include "platform/textio/numbers.h"
#include "engines/orca/deck.h"
#include "engines/orca/geometry.h"
#include "engines/orca/listing.h"
#include "engines/orca/run.h"
#include "platform/host/host.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "queues/common/queue_runner.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

const std::string queue_folder = "c:\\tavrek\\orca";

enum class JobEnd { Counted, NotCounted, Interrupted };

struct Runner {
  kit::Kit& k;
  queues::Logs logs;
  host::EngineLookup orca;
  std::optional<host::RunRecord> record;  // of the job being run
  std::string current;                    // that job

  JobEnd job(const std::string& line);
  void helper(const std::string& name, const std::vector<std::string>& args);
  void scan(const std::string& job, const host::RunResult& r);
};

JobEnd Runner::job(const std::string& line) {
  const queues::QueueLine q = queues::split_line(line);
  if (!q.problem.empty()) {
    logs.not_finished(q.problem);
    return JobEnd::NotCounted;
  }
  k.status(2, q.job);
  if (!host::change_folder(q.folder)) {
    logs.not_finished("No job folder " + q.folder);
    return JobEnd::NotCounted;
  }
  host::remove_temporaries("");  // left by a runner killed while it wrote here
  // The job's files take the spelling of its deck on disk ("DVB.INO" queued, dvb.ino there).
  const std::string job = queues::job_on_disk(q);
  // The record first: what a killed runner's run left of the job's files goes with it.
  current = job;
  record = orca::run_record(job);
  // A structure renamed out of ORCA's way by a runner that was killed gets its spelling back.
  orca::put_back_structure(job);
  // Runs never move the structure aside: an "old_<job>.xyz" here is an earlier version's stale
  // copy and is left as it is, never taken over the job's structure file.
  std::string problem;
  if (queues::read_job(job, problem) == queues::XyzRead::Bad) {
    logs.not_finished(problem);
    return JobEnd::NotCounted;
  }
  host::remove(job + ".LST");
  host::remove(job + ".47");
  if (!host::exists(job + ".ino")) {
    logs.not_finished("No deck " + job + ".ino");
    return JobEnd::NotCounted;
  }
  // The listing is made here, a new file, so that a folder where it cannot be made is named as
  // the cause before anything is renamed or run.
  const std::string listing = orca::listing_file(job);
  if (std::string why; !host::replace_file(listing, "", why)) {
    logs.not_finished("Failed write: the listing " + listing + " cannot be created in " +
                      host::current_folder() + " (" + why + "): the job is skipped");
    return JobEnd::NotCounted;
  }
  // The results of the job's last ORCA run (the runner's or the mode's) go: none of them is
  // ever taken as this run's.
  record->clear();
  std::string structure;
  if (!orca::before_run(job, structure)) {
    logs.not_finished("Failed write: " + structure + " cannot be renamed out of ORCA's way");
    return JobEnd::NotCounted;
  }
  k.status(5, "Orca running");
  host::RunOptions o = orca::run_options(job, *record);
  o.stdout_file = listing;
  o.stop = host::end_requested;
  const host::RunResult r = k.run(orca::orca_argv(orca, job), o);
  orca::record_written(r, o);
  orca::after_run(job, structure, r, *record);
  k.status(5, "");
  if (r.stopped) {
    logs.not_finished("Interrupted: the engine was ended and the queue stops");
    return JobEnd::Interrupted;
  }
  if (!r.wrote(listing) || host::size(listing) == 0) {
    logs.not_finished("No listing " + job + ".lst: " + queues::run_end(r));
    return JobEnd::NotCounted;
  }
  scan(job, r);
  return JobEnd::Counted;
}

// A helper of ORCA, run and waited for; one that is missing is logged.
void Runner::helper(const std::string& name, const std::vector<std::string>& args) {
  const std::string program = orca::helper(orca, name);
  if (program.empty()) {
    logs.line(" " + name + " was not found beside ORCA: " +
              (name == "orca_2mkl" ? "no molden file" : "no vibration frames"));
    return;
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  const host::RunOptions o = orca::run_options(current, *record);
  orca::record_written(k.run(argv, o), o);
}

// The model's atoms as deck records.
std::vector<orca::DeckAtom> deck_atoms() {
  std::vector<orca::DeckAtom> atoms;
  for (int i = 1; i <= srot.NATOMS; ++i)
    atoms.push_back({std::string(label_text(srot.LABEL[i])), srot.REC(i, rec_col::x),
                     srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  return atoms;
}

void Runner::scan(const std::string& job, const host::RunResult& r) {
  const int natoms = srot.NATOMS;
  orca::Scan s;
  if (!orca::scan_listing(host::resolve(job + ".lst"), natoms, s)) {
    logs.not_finished("The listing " + job + ".lst cannot be read");
    return;
  }
  if (s.refused) {
    logs.not_finished(s.refused.message(job + ".lst") + "; the job's files are left as they were");
    return;
  }
  // The files Update leaves for this listing, all put in place together at the end.
  host::FileGroup files;
  std::string why;
  const auto failed = [&] {
    logs.not_finished("Failed write: " + why + "; the job's files are left as they were");
  };
  // The files derived from the listing join the run's record once they are in place.
  std::vector<std::string> derived;
  const auto put = [&](const std::string& name, const std::string& text) {
    derived.push_back(name);
    return files.put(name, text, why);
  };
  const auto commit = [&] {
    if (!files.commit(why)) return false;
    for (const std::string& d : derived) record->add(d);
    return true;
  };
  const std::string charges = s.charges_log.empty() ? std::string("#Orca mulliken charges\n") : s.charges_log;
  if (!put(job + "_chg.log", charges) || (s.ir_list && !put(job + "_IR.LST", *s.ir_list)) ||
      (s.raman_list && !put(job + "_RA.LST", *s.raman_list)) ||
      (s.uv_list && !put(job + "_UV.LST", *s.uv_list)))
    return failed();
  const float energy = s.energy;
  const bool converged = s.geometry_convergence, normal = s.normal_end;
  // The helpers and the trajectory go as they do after Update, but every run that ended
  // normally gets its molden file, whatever its deck and whether its geometry is taken.
  const auto follow_up = [&](orca::RunEnd end) {
    orca::follow_up(job, s, end, false,
                    [this](const std::string& name, const std::vector<std::string>& args) {
                      helper(name, args);
                    },
                    orca::Molden::EveryNormalEnd);
  };
  for (const std::string& line : s.summary_log) logs.line(line);
  if (!normal) {
    if (!commit()) return failed();
    follow_up(orca::RunEnd::Failed);
    std::string reason = "ORCA did not terminate normally";
    if (r.exit_code != 0) reason += "; " + queues::run_end(r);
    logs.not_finished(reason);
    return;
  }
  if (converged && !put(job + "_SUMMARY.LST", orca::summary_text(s, job))) return failed();
  if (!converged) {
    if (!commit()) return failed();
    follow_up(orca::RunEnd::NotOptimisation);
    logs.finished();
    return;
  }
  logs.line("FINAL SINGLE POINT ENERGY = " + numbers::f_field(energy, 20, 10) + " HARTREES");
  logs.line("           " + numbers::f_field(static_cast<double>(energy) * 2625.4998, 20, 5) +
            " kJ/mol");
  logs.queue_line(" ");
  // The property file of the listing's release, read as Update reads it.
  const std::string property_name = orca::property_file(job, s.version);
  std::vector<std::string> property;
  std::string reason;
  orca::PropertyGeometry g;
  if (!record->has(property_name) || !orca::read_lines(host::resolve(property_name), property))
    reason = "No property file " + property_name + ": no geometry taken";
  else if (natoms == 0)
    reason = "No atoms in " + job + ".XYZ: no geometry taken";
  else if (g = orca::property_geometry(property, natoms); g.blocks == 0)
    reason = "The property file " + property_name + " was not read: " + g.problem +
             "; no geometry taken";
  if (!reason.empty()) {
    if (!commit()) return failed();
    follow_up(orca::RunEnd::GeometryNotTaken);
    logs.not_finished(reason);
    return;
  }
  std::vector<std::string> symbols;
  for (int i = 1; i <= natoms; ++i) {
    const orca::PropertyAtom& p = g.atoms[static_cast<size_t>(i - 1)];
    srot.REC(i, rec_col::x) = p.x, srot.REC(i, rec_col::y) = p.y, srot.REC(i, rec_col::z) = p.z;
    symbols.push_back(p.symbol);
  }
  std::vector<std::string> old_deck;
  if (!orca::read_lines(host::resolve(job + ".ino"), old_deck)) {
    why = "the deck " + job + ".ino cannot be read";
    return failed();
  }
  if (!files.put(job + ".ino", orca::rewritten_deck(old_deck, deck_atoms()), why) ||
      !put(job + "_orca.pdb", orca::pdb_text(deck_atoms(), symbols)) ||
      !queues::stage_job_files(files, why) || !commit())
    return failed();
  follow_up(orca::RunEnd::GeometryTaken);
  logs.finished();
}

}  // namespace

int main(int argc, char** argv) {
  host::set_root_from_argv0(argv[0]);
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  queues::start_model();
  host::catch_end_signals();
  k.open_window(640, 10, "Varno - the ORCA queue runner");
  k.status_parts({400, 3100, 650, 700, 3200});
  k.status(1, "Job");
  k.status(3, "Job no.");
  if (argc < 2 || textio::trimmed_length(argv[1]) == 0) {
    k.close_window();
    return 0;
  }
  const std::string qdir = host::resolve(queue_folder);
  std::vector<std::string> lines;
  if (!queues::read_queue(qdir + "/varno.txt", lines)) {
    k.close_window();
    return 0;
  }
  Runner run{k, {}, orca::find_orca(), {}, {}};
  if (run.orca.command.empty()) {
    k.message(kit::Icon::Warning, kit::Buttons::Ok, host::engine_missing("ORCA", run.orca));
    k.close_window();
    return 1;
  }
  host::FileLock lock(qdir + "/varno.lock");
  if (!lock.held()) {
    const std::string text = lock.problem().empty()
                                 ? "Another varno is running this queue:\r" + qdir + "/varno.txt"
                                 : "varno cannot run this queue: its lock " + lock.problem();
    if (!lock.problem().empty()) std::fprintf(stderr, "%s\n", text.c_str());
    k.message(kit::Icon::Warning, kit::Buttons::Ok, text);
    k.close_window();
    return 1;
  }
  host::remove_temporaries(qdir);  // left by a runner killed while it wrote here
  queues::Progress progress(qdir + "/varno.done");
  size_t next = 0;
  int count = 0;
  if (std::string problem; !queues::start_logs(run.logs, progress, qdir, "varno.log", lines, next, count, problem)) {
    k.message(kit::Icon::Error, kit::Buttons::Ok, "varno.log cannot be written: " + problem);
    k.close_window();
    return 1;
  }
  // Every deck runs as <job>.ino, whatever the extension queued.
  queues::Decks decks;
  for (size_t i = 0; i < next; ++i) decks.first(lines[i], ".ino");
  bool stopped = false;
  std::string write_failed;  // a log or record that could not be written: no job runs unrecorded
  for (; next < lines.size(); ++next) {
    if (host::end_requested()) {  // a signal between two engine runs
      stopped = true;
      break;
    }
    if (!run.logs.failed().empty()) {
      write_failed = run.logs.failed();
      break;
    }
    host::change_folder(qdir);
    const std::string& line = lines[next];
    const int number = count + 1;
    if (number < 99) run.logs.open_job(qdir + "/" + queues::job_log_name(number));
    run.logs.line(std::string(line.substr(0, textio::trimmed_length(line))));
    run.logs.line(queues::time_line("Started at "));
    if (!run.logs.failed().empty()) {
      write_failed = run.logs.failed();
      break;
    }
    k.status(4, textio::fmt("(I4)", {number}));
    if (!decks.first(line, ".ino")) {
      run.logs.not_finished("This deck was met before in this queue: not run twice");
    } else {
      const JobEnd end = run.job(line);
      if (end == JobEnd::Counted) ++count;
      if (end == JobEnd::Interrupted) {
        stopped = true;
        ++next;
        break;
      }
    }
    if (std::string why; !progress.done(line, count, why)) {
      run.logs.queue_line(" The queue's progress cannot be recorded (" + why + ")");
      write_failed = why;
      ++next;
      break;
    }
  }
  host::change_folder(qdir);
  if (next < lines.size()) {
    run.logs.queue_line(write_failed.empty() ? " Jobs left unrun after the interruption:"
                                             : " Jobs left unrun after a failed write:");
    for (; next < lines.size(); ++next) run.logs.queue_line(" " + lines[next]);
  }
  run.logs.close();
  if (write_failed.empty()) write_failed = run.logs.failed();
  host::remove(qdir + "/back.log");
  if (std::string why; !host::copy(qdir + "/varno.log", qdir + "/back.log", why) && write_failed.empty())
    write_failed = why;
  if (stopped) {  // the progress stays: the next start goes on from here
    k.close_window();
    return 1;
  }
  if (!write_failed.empty()) {  // the progress stays too
    return queues::end_on_failed_write(k, write_failed);
  }
  progress.clear();
  {
    const host::EndAtSignal at_once(nullptr, {}, 1);  // a signal ends the box and the runner
    k.message(kit::Icon::None, kit::Buttons::Ok, textio::fmt("(I4)", {count}) + " Orca Job(s) Run");
  }
  if (host::exists("c:\\vurnel\\bin\\vaq_back.bat")) {
    host::RunOptions bg;
    bg.wait = false;
    k.run({host::resolve("c:\\vurnel\\bin\\vaq_back.bat")}, bg);
  }
  const std::vector<std::string> editor = host::host_program("editor", qdir + "/varno.log");
  if (!editor.empty()) {
    host::RunOptions bg;
    bg.wait = false;
    k.run(editor, bg);
  }
  k.close_window();
  return 0;
}
