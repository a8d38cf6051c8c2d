// lumbrik, the Firefly queue runner: runs the decks queued in tavrek/firefly/lumbrik.txt one
// after the other, unattended, and leaves in each job's folder what the Firefly mode's Update
// leaves (charges log, listing summary, IR list of a Hessian run, optimised job files, ELF
// inputs), all of them or none, with a queue log and one log per job.
// "lumbrik 1": argument 1 must be given.
#include "platform/textio/numbers.h"
#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "engines/firefly/vibrations.h"
#include "engines/firefly/text_lines.h"
#include "platform/host/host.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "queues/common/queue_runner.h"
#include "queues/lumbrik/scan.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int cores_dialog = 102;
constexpr int cores_spin = 1002;
const std::string queue_folder = "c:\\tavrek\\firefly";

void resources() {
  kit::add_dialog(cores_dialog, {"1", {
      kit::label(1001, "Firefly Queue"),
      kit::with_value(kit::spin(cores_spin, "Physical Cores", 1, 64), "1"),
      kit::button(1, "OK", true),
  }});
}

enum class JobEnd { Next, Raman, Interrupted };

struct Runner {
  kit::Kit& k;
  queues::Logs logs;
  host::EngineLookup firefly;
  int cores = 1;

  JobEnd job(const std::string& line, int number);
};

JobEnd Runner::job(const std::string& line, int number) {
  const queues::QueueLine q = queues::split_line(line);
  if (!q.problem.empty()) {
    logs.not_finished(q.problem);
    return JobEnd::Next;
  }
  k.status(2, q.job);
  k.status(4, textio::fmt("(I4)", {number}));
  if (!host::change_folder(q.folder)) {
    logs.not_finished("No job folder " + q.folder);
    return JobEnd::Next;
  }
  host::remove_temporaries("");  // left by a runner killed while it wrote here
  // The job's files take the spelling of its deck on disk ("DVB.INO" queued, dvb.ino there).
  const std::string job = queues::job_on_disk(q);
  std::string problem;
  switch (queues::read_job(job, problem)) {
  case queues::XyzRead::Missing: logs.not_finished("No " + job + ".XYZ: the job is skipped"); return JobEnd::Next;
  case queues::XyzRead::Bad: logs.not_finished(problem); return JobEnd::Next;
  case queues::XyzRead::Ok: break;
  }
  if (!host::exists(q.deck)) {
    logs.not_finished("No deck " + q.deck);
    return JobEnd::Next;
  }
  const std::string deck = host::resolve(q.deck);
  for (const char* f : {"punch", "INPUT", "OUTPUT", "fort.26", "IRCDATA"}) host::remove(f);
  host::remove_matching("", "dictnry");
  // The results of the job's last Firefly run (the runner's or the mode's) go: none of them is
  // ever taken as this run's.
  host::RunRecord record("", job + ".firefly");
  record.clear();
  // The engine reads INPUT as well as the deck: without a whole copy the run is not made.
  if (std::string why; !host::copy(deck, "INPUT", why)) {
    host::remove("INPUT");
    logs.not_finished("Failed write: the deck cannot be copied to INPUT in " + host::current_folder() +
                      " (" + why + "): the job is skipped");
    return JobEnd::Next;
  }
  k.status(5, "Firefly_1 running");

  const std::string bin = "c:\\vurnel\\bin\\";
  firefly::place_mpi_binding('c', cores);
  std::vector<std::string> argv = firefly::run_argv(firefly.command, job, cores);
  for (size_t a = 0; a + 1 < argv.size(); ++a)
    if (argv[a] == "-i") argv[a + 1] = deck.substr(deck.find_last_of('/') + 1);
  // In a folder of its own: nothing it writes reaches a file outside the job folder.
  host::RunOptions o;
  o.stop = host::end_requested;
  o.own_folder = true;
  o.record = &record;
  o.carried = {"IRCDATA"};
  const host::RunResult r = k.run(argv, o);

  host::remove("dictnry");
  host::remove_matching("", "dictnry.");
  // Only this run's punch file is copied, and the WFN made only from that copy; one that cannot
  // be copied whole leaves none: the WFN is never made from a part.
  bool punched = false;
  if (std::string why; r.wrote("punch")) {
    punched = host::copy("punch", job + ".pun", why);
    if (punched) {
      record.add(job + ".pun");
    } else {
      host::remove(job + ".pun");
      logs.line(" The punch file cannot be copied to " + job + ".pun (" + why + ")");
    }
  }
  k.status(5, "Firefly finished");
  host::remove_matching("", "for01");
  host::remove("shutdown");
  host::remove("fort.26");
  if (r.stopped) {
    logs.not_finished("Interrupted: the engine was ended and the queue stops");
    return JobEnd::Interrupted;
  }

  lumbrik::Scan s;
  if (!r.wrote(job + ".LST") || !lumbrik::scan_listing(host::resolve(job + ".LST"), job, s)) {
    logs.not_finished("No listing " + job + ".LST: " + queues::run_end(r));
    return JobEnd::Next;
  }
  k.status(5, "Updating");
  logs.line(queues::free_text(job));
  for (const std::string& c : s.cards) logs.line(c);
  if (s.raman) {
    logs.not_finished("A RAMAN job: the queue ends after it");
    return JobEnd::Raman;
  }
  if (s.refused) {
    k.status(5, "");
    logs.not_finished(s.refused.message(job + ".LST") + "; the job's files are left as they were");
    return JobEnd::Next;
  }
  std::string reason = s.cut;
  if (reason.empty() && s.optimize && !s.located) reason = "The optimisation located no equilibrium geometry";
  k.status(5, "");

  // Every file of the job changes together or not at all: the charges log and the summary
  // whenever the charges were read (as Update writes them), the rest for a finished run.
  host::FileGroup files;
  std::string why;
  bool staged = true;
  if (s.charges)
    staged = files.put(job + "_chg.log", *s.charges, why) &&
             files.put(job + ".TXT", s.elf ? *s.elf : s.summary, why);
  bool vib_list = false, no_wfn = false;
  if (staged && reason.empty()) {
    const firefly::VibRead& vib = s.vib;
    if (vib.status == firefly::VibStatus::Read) {
      staged = files.put(job + "_IR.LST", firefly::spectrum_list(vib.v, false), why);
      vib_list = true;
    }
    if (staged && s.located && s.optimize) staged = queues::stage_job_files(files, why);
    if (staged && s.aimpac) {
      const std::optional<std::string> punch =
          punched ? firefly::read_text(host::resolve(job + ".PUN")) : std::nullopt;
      const std::optional<std::string> wfn = punch ? firefly::wfn_from_punch(*punch) : std::nullopt;
      if (wfn) staged = files.put(job + ".WFN", *wfn, why);
      no_wfn = !wfn;
    }
  }
  const bool committed = staged && files.commit(why);
  if (committed) {  // what the listing and punch gave joins the run's record
    if (s.charges)
      for (const char* suffix : {"_chg.log", ".TXT"}) record.add(job + suffix);
    if (vib_list) record.add(job + "_IR.LST");
    if (s.aimpac && !no_wfn) record.add(job + ".WFN");
  }
  // The outcome is logged once it is known: " Structure Updated" only with the files in place.
  for (const std::string& l : s.located_log) logs.line(l);
  if (committed && reason.empty() && s.located) logs.line(" Structure Updated");
  if (s.cut.empty()) {
    const double e = *s.energy;
    // Widened, never asterisks, for a finite energy however large.
    logs.line(" TOTAL ENERGY = " + numbers::f_field(e, 20, 10) + " HARTREES");
    logs.line("           " + numbers::f_field(e * 2625.4998, 20, 5) + " kJ/mol");
  }
  if (!committed) {
    logs.not_finished("Failed write: " + why + "; the job's files are left as they were");
    return JobEnd::Next;
  }
  if (vib_list) logs.line(" No animation frames here: Animate Vib. of the Firefly mode makes them");
  if (no_wfn) {
    // The wavefunction of an earlier run never stands as this one's.
    while (host::remove(job + ".WFN")) {
    }
    logs.line(" No wavefunction: the punch file holds no \"----- TOP OF INPUT FILE FOR BADER\" "
              "record, so no " + job + ".WFN was written");
  }
  if (!reason.empty()) {
    if (r.exit_code != 0) reason += "; " + queues::run_end(r);
    logs.not_finished(reason);
    return JobEnd::Next;
  }
  if (s.located && host::size(job + ".47") > 1000) {
    for (const char* nbo : {"c:\\NBO7W\\", "c:\\NBO6W\\"})
      if (host::size(std::string(nbo) + "GENNBO.BAT") > 100) {
        host::copy(job + ".47", std::string(nbo) + job + ".47");
        break;
      }
  }
  if (s.aimpac) {
    host::RunOptions p;
    p.own_folder = true;
    p.record = &record;
    k.run({bin + "pranik", job}, p);
  }
  logs.finished();
  return JobEnd::Next;
}

}  // namespace

int main(int argc, char** argv) {
  host::set_root_from_argv0(argv[0]);
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  resources();
  queues::start_model();
  host::catch_end_signals();
  k.open_window(640, 10, "Lumbrik_1 - the Firefly queue runner");
  k.status_parts({400, 3100, 650, 700, 3200});
  k.status(1, "Job");
  k.status(3, "Job no.");
  if (argc < 2 || textio::trimmed_length(argv[1]) == 0) {
    k.close_window();
    return 0;
  }
  const std::string queue_file = queue_folder + "\\lumbrik.txt";
  std::vector<std::string> lines;
  if (!queues::read_queue(queue_file, lines)) {
    k.close_window();
    return 0;
  }
  Runner run{k, {}, {}, 1};
  run.firefly = host::find_engine({"c:\\vurnel\\bin\\firefly"}, "firefly", {"firefly"});
  if (run.firefly.command.empty()) {
    k.message(kit::Icon::Warning, kit::Buttons::Ok, host::engine_missing("Firefly", run.firefly));
    k.close_window();
    return 1;
  }
  host::FileLock lock(queue_folder + "\\lumbrik.lock");
  if (!lock.held()) {
    const std::string text = lock.problem().empty()
                                 ? "Another lumbrik is running this queue:\r" + host::map_path(queue_file)
                                 : "lumbrik cannot run this queue: its lock " + lock.problem();
    if (!lock.problem().empty()) std::fprintf(stderr, "%s\n", text.c_str());
    k.message(kit::Icon::Warning, kit::Buttons::Ok, text);
    k.close_window();
    return 1;
  }
  host::remove_temporaries(queue_folder);  // left by a runner killed while it wrote here
  if (auto d = k.load_dialog(cores_dialog)) {
    const host::EndAtSignal at_once(nullptr, {}, 1);  // a signal ends the dialog and the runner
    d->show();
    run.cores = std::max(1, d->get_int(cores_spin));
  }
  const std::string qdir = host::resolve(queue_folder);
  queues::Progress progress(qdir + "/lumbrik.done");
  size_t next = 0;
  int number = 0;
  if (std::string problem; !queues::start_logs(run.logs, progress, qdir, "lumbrik.log", lines, next, number, problem)) {
    k.message(kit::Icon::Error, kit::Buttons::Ok, "lumbrik.log cannot be written: " + problem);
    k.close_window();
    return 1;
  }

  queues::Decks decks;
  for (size_t i = 0; i < next; ++i) decks.first(lines[i]);
  bool whole = true;
  JobEnd end = JobEnd::Next;
  std::string write_failed;  // a log or record that could not be written: no job runs unrecorded
  for (; next < lines.size(); ++next) {
    if (host::end_requested()) {  // a signal between two engine runs
      end = JobEnd::Interrupted;
      break;
    }
    if (!run.logs.failed().empty()) {
      write_failed = run.logs.failed();
      break;
    }
    host::change_folder(qdir);
    const std::string& line = lines[next];
    ++number;
    if (number < 100) run.logs.open_job(qdir + "/" + queues::job_log_name(number));
    run.logs.line(std::string(line.substr(0, textio::trimmed_length(line))));
    run.logs.line(queues::time_line("Started at "));
    if (!run.logs.failed().empty()) {
      write_failed = run.logs.failed();
      break;
    }
    if (!decks.first(line)) {
      run.logs.not_finished("This deck was met before in this queue: not run twice");
    } else {
      end = run.job(line, number);
      if (end == JobEnd::Interrupted) {
        ++next;
        break;
      }
    }
    if (std::string why; !progress.done(line, number, why)) {
      run.logs.queue_line(" The queue's progress cannot be recorded (" + why + ")");
      write_failed = why;
      ++next;
      break;
    }
    if (end == JobEnd::Raman) {
      ++next;
      break;
    }
  }
  host::change_folder(qdir);
  int count = number;
  if (end == JobEnd::Raman) count = number - 1;
  if (next < lines.size()) {
    whole = false;
    run.logs.queue_line(!write_failed.empty()   ? " Jobs left unrun after a failed write:"
                        : end == JobEnd::Raman ? " Jobs left unrun after the RAMAN job:"
                                               : " Jobs left unrun after the interruption:");
    for (; next < lines.size(); ++next) run.logs.queue_line(" " + lines[next]);
  }
  if (end == JobEnd::Interrupted) {  // the progress stays: the next start goes on from here
    run.logs.close();
    k.close_window();
    return 1;
  }
  if (write_failed.empty()) write_failed = run.logs.failed();
  if (!write_failed.empty()) {  // the progress stays too
    run.logs.close();
    return queues::end_on_failed_write(k, write_failed);
  }
  progress.clear();
  {
    // A signal while the user is asked ends the runner as at any other moment: the queue stays.
    const host::EndAtSignal at_once(
        run.logs.queue_file(), " A signal ended lumbrik at its last question: the queue file is kept\n", 1);
    k.message(kit::Icon::Info, kit::Buttons::Ok, textio::fmt("(I4)", {count}) + " Firefly Job(s) Run");
    if (whole && k.message(kit::Icon::Question, kit::Buttons::YesNo, "Delete Firefly Queue", " ", 2) == 1)
      host::remove(queue_file);
  }
  run.logs.close();
  k.close_window();
  return 0;
}
