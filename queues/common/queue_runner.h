#pragma once
// What the queue runners lumbrik and varno share: the split of a queue line, the queue log and
// the per-job log, the job read into the model and its files written back as the modeller
// writes them, and the signals that end a queue.
#include "platform/host/host.h"

#include <cstdio>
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

// "job" + the job number "(I2)" with a leading blank as "_" + ".log": job_1.log ... job99.log.
std::string job_log_name(int number);
// text + the current time " hh mm ss on  dd mm yyyy" as "(A,3I3,A4,2I3,I5)".
std::string time_line(std::string_view text);
// A free-format text record: one blank, then the text without trailing blanks.
std::string free_text(std::string_view text);

// The queue log and the log of the current job. Every line goes to both (the job log only while
// one is open) and is flushed as it is written, so a runner that dies leaves its logs whole.
class Logs {
public:
  Logs() = default;
  ~Logs();
  Logs(const Logs&) = delete;
  Logs& operator=(const Logs&) = delete;
  bool open_queue(const std::string& path);  // replaced
  void open_job(const std::string& path);    // replaced
  void close_job();
  void close();
  void line(std::string_view text);        // both logs
  void queue_line(std::string_view text);  // the queue log only
  // The closing records of a job that did not finish: "Structure NOT updated", the time, the
  // reason and a blank line; the job log is closed.
  void not_finished(std::string_view reason);
  // "Finished Successfully at" with the time and a blank line; the job log is closed.
  void finished();

private:
  std::FILE* queue_ = nullptr;
  std::FILE* job_ = nullptr;
};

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

// SIGTERM, SIGINT and SIGHUP set the interrupted flag (the runner then ends the engine's process
// group and stops after the job); SIGXFSZ is ignored, so a file grown beyond its limit is a
// failed write, not a dead runner.
void catch_signals();
bool interrupted();

// The reason line of a run that left no usable listing: its exit status or signal.
std::string run_end(const host::RunResult& r);

}  // namespace queues
