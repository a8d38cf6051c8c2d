#pragma once
// What the queue runners lumbrik and varno share: the split of a queue line, the queue log and
// the per-job log, the job read into the model and its files written back as the modeller
// writes them, and the signals that end a queue.
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace queues {

// A queue line "<folder>\<JOB>.<ext>": the folder (a drive or host path), the deck's file name
// and the job name. `problem` says why a line cannot be run (no folder, no extension, a job
// name longer than 50 characters); the other fields are then empty.
struct QueueLine {
  std::string folder, deck, job, problem;
};
QueueLine split_line(std::string_view line);
// The job name as the deck is spelt in the current folder; the queued name when there is none.
std::string job_on_disk(const QueueLine& q);

// The queue's records (engines_common::queue_records); false when the file cannot be read.
bool read_queue(const std::string& path, std::vector<std::string>& lines);

// How far a pass over a queue got, kept in a file of the queue folder (<program>.done) from its
// first finished job until the queue reaches its end: the queue's lines, the job count and, for
// each line done, when its deck and its structure file were last changed. A runner killed or
// stopped goes on, at its next start, from the first line not done, but only on the same queue
// whose jobs done are unchanged since; anything else is a new pass. The file is replaced whole
// after each job (never written through a link).
class Progress {
public:
  explicit Progress(std::string path) : path_(std::move(path)) {}
  // The number of leading lines of `lines` recorded as done, and the job count then. 0 for a new
  // pass: no record, or one not taken (why() says why): a link or a file with other names in its
  // place, a file the runner did not write (damaged, made by hand or by another version), another
  // queue, or a job done whose deck or structure file changed after it was recorded.
  size_t load(const std::vector<std::string>& lines, int& count);
  const std::string& why() const { return why_; }
  // Records the next line of the queue loaded as done, with the job count; false with `problem`
  // when the record cannot be written.
  bool done(const std::string& line, int count, std::string& problem);
  void clear();  // the queue reached its end

private:
  std::string path_, why_;
  std::vector<std::string> lines_;
  std::vector<std::string> stamps_;  // per line done: its deck's and structure file's times
};

// The decks of a queue met so far: a deck queued twice runs once.
class Decks {
public:
  // False when the deck the line runs was met before; a line that cannot be split is always new.
  // `run_extension`: the extension of the deck the runner runs in place of the queued one (the
  // job name and it, as varno runs "<job>.ino" whatever the line's extension); empty: the deck
  // named.
  bool first(const std::string& line, std::string_view run_extension = {});

private:
  std::set<std::string> seen_;
};

// "job" + the job number "(I2)" with a leading blank as "_" + ".log": job_1.log ... job99.log.
std::string job_log_name(int number);
// text + the current time " hh mm ss on  dd mm yyyy" as "(A,3I3,A4,2I3,I5)".
std::string time_line(std::string_view text);
// A free-format text record: one blank, then the text without trailing blanks.
std::string free_text(std::string_view text);

// The queue log and the log of the current job. Every line goes to both (the job log only while
// one is open) and is flushed as it is written, so a runner that dies leaves its logs whole.
// Every write is checked: the first that fails (a full disk, ...) is kept in failed().
class Logs {
public:
  Logs() = default;
  ~Logs();
  Logs(const Logs&) = delete;
  Logs& operator=(const Logs&) = delete;
  // Never through a link (host::open_log). The queue log is replaced, or appended when a queue
  // goes on after a restart; false with `problem` when it cannot be opened.
  bool open_queue(const std::string& path, bool append, std::string& problem);
  // Replaced; a job log that cannot be opened is named in the queue log and left out, and is a
  // failed write.
  void open_job(const std::string& path);
  void close_job();
  void close();
  std::FILE* queue_file() const { return queue_; }
  void line(std::string_view text);        // both logs
  void queue_line(std::string_view text);  // the queue log only
  // The closing records of a job that did not finish: "Structure NOT updated", the time, the
  // reason and a blank line; the job log is closed.
  void not_finished(std::string_view reason);
  // "Finished Successfully at" with the time and a blank line; the job log is closed.
  void finished();
  // The first write of a log that failed: "cannot write <file>: <cause>"; empty while none did.
  const std::string& failed() const { return failed_; }

private:
  void put(std::FILE* f, const std::string& path, std::string_view text);
  void close_file(std::FILE*& f, const std::string& path);
  std::FILE* queue_ = nullptr;
  std::FILE* job_ = nullptr;
  std::string queue_path_, job_path_, failed_;
};

// The start of a pass over the queue `lines` with its logs in the folder `qdir`. A queue that
// goes on after a restart (`progress` records its first lines as done) keeps its job logs and
// appends to the queue log `log_name`, noting from which line it goes on; a new pass deletes the
// job logs and replaces the queue log, noting why a record of progress found was not taken.
// done: the lines done before (0 for a new pass); count: the job count then. False with
// `problem` when the queue log cannot be opened.
bool start_logs(Logs& logs, Progress& progress, const std::string& qdir, const std::string& log_name,
                const std::vector<std::string>& lines, size_t& done, int& count, std::string& problem);

// The model of the runner: settings at their start values and the element tables filled.
void start_model();
enum class XyzRead { Ok, Missing, Bad };
// Makes `job` the current job and reads its <job>.XYZ of the current folder into the model by
// the modeller's reader (the settings' charge and multiplicity from its title). Missing: no
// file (the model is then empty); Bad: a file the reader refuses, `problem` says why.
XyzRead read_job(const std::string& job, std::string& problem);
// Stages in `group` the job files of a converged run from the model, as the modeller writes
// them: <job>.KEY when absent (the default key), <job>.XYZ and <job>.INS. False with `problem`
// when one could not be written (the group then holds nothing).
bool stage_job_files(host::FileGroup& group, std::string& problem);

// The reason line of a run that left no usable listing: its exit status or signal.
std::string run_end(const host::RunResult& r);

// The end of a queue whose log or progress record could not be written (`failed` names the file
// and why): said on standard error and in a box, the progress kept for the next start; returns
// the runner's exit code, 1.
int end_on_failed_write(kit::Kit& k, const std::string& failed);

}  // namespace queues
