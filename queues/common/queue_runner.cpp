#include "queues/common/queue_runner.h"

#include "engines/common/queue_file.h"
#include "model/ccpr.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/lines.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace queues {

using engines_common::queue_records;

namespace {

constexpr size_t max_job = 50;

void put(std::FILE* f, std::string_view text) {
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

}  // namespace

QueueLine split_line(std::string_view raw) {
  QueueLine q;
  const std::string line = trim_end(raw);
  const size_t cut = line.find_last_of("\\/");
  if (cut == std::string::npos || cut == 0) {
    q.problem = "Bad queue line: no folder";
    return q;
  }
  const std::string deck = line.substr(cut + 1);
  if (deck.size() < 5 || deck[deck.size() - 4] != '.') {
    q.problem = "Bad queue line: no deck name with its extension";
    return q;
  }
  if (deck.size() - 4 > max_job) {
    q.problem = "Bad queue line: the job name is longer than 50 characters";
    return q;
  }
  q.folder = line.substr(0, cut + 1);
  q.deck = deck;
  q.job = deck.substr(0, deck.size() - 4);
  return q;
}

std::string job_on_disk(const QueueLine& q) {
  if (!host::exists(q.deck)) return q.job;
  const std::string deck = host::resolve(q.deck);
  const std::string name = deck.substr(deck.find_last_of('/') + 1);
  return name.size() == q.deck.size() ? name.substr(0, name.size() - 4) : q.job;
}

bool read_queue(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!host::read_file(path, text)) return false;
  lines = queue_records(text);
  return true;
}

size_t Progress::load(const std::vector<std::string>& lines, int& count) {
  done_.clear();
  std::string text;
  if (!host::read_file(path_, text)) return 0;
  std::vector<std::string> record = queue_records(text);
  if (record.empty() || textio::list_read(record[0], {&count}) != textio::Rd::Ok || count < 0) return 0;
  record.erase(record.begin());
  if (record.size() > lines.size() || !std::equal(record.begin(), record.end(), lines.begin())) return 0;
  done_ = std::move(record);
  return done_.size();
}

bool Progress::done(const std::string& line, int count, std::string& problem) {
  done_.push_back(line);
  std::string text = textio::fmt("(I6)", {count}) + "\n";
  for (const std::string& l : done_) text += l + "\n";
  return host::replace_file(path_, text, problem);
}

void Progress::clear() {
  done_.clear();
  host::remove(path_);
}

bool start_logs(Logs& logs, Progress& progress, const std::string& qdir, const std::string& log_name,
                const std::vector<std::string>& lines, size_t& done, int& count, std::string& problem) {
  count = 0;
  done = progress.load(lines, count);
  if (done == 0) {
    count = 0;
    progress.clear();
    host::remove_matching(qdir, "job", ".log");
  }
  if (!logs.open_queue(qdir + "/" + log_name, done > 0, problem)) return false;
  if (done > 0) {
    logs.queue_line(time_line(" Restarted at "));
    logs.queue_line(" The first " + std::to_string(done) +
                    " queue line(s) were done before the restart: the queue goes on after them");
  }
  return true;
}

bool Decks::first(const std::string& line) {
  const QueueLine q = split_line(line);
  return !q.problem.empty() || seen_.insert(upper_case(host::map_path(q.folder) + "/" + q.deck)).second;
}

std::string job_log_name(int number) {
  std::string nn = textio::fmt("(I2)", {number});
  if (nn[0] == ' ') nn[0] = '_';
  return "job" + nn + ".log";
}

std::string time_line(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return textio::fmt("(A,3I3,A4,2I3,I5)", {text, t.tm_hour, t.tm_min, t.tm_sec,
                                           std::string_view(" on "), t.tm_mday, t.tm_mon + 1,
                                           t.tm_year + 1900});
}

std::string free_text(std::string_view text) { return " " + trim_end(text); }

Logs::~Logs() { close(); }

bool Logs::open_queue(const std::string& path, bool append, std::string& problem) {
  if (queue_) std::fclose(queue_);
  queue_ = host::open_log(path, append, problem);
  return queue_ != nullptr;
}

void Logs::open_job(const std::string& path) {
  close_job();
  std::string problem;
  job_ = host::open_log(path, false, problem);
  if (!job_) queue_line(" No job log: " + problem);
}

void Logs::close_job() {
  if (job_) std::fclose(job_);
  job_ = nullptr;
}

void Logs::close() {
  close_job();
  if (queue_) std::fclose(queue_);
  queue_ = nullptr;
}

void Logs::line(std::string_view text) {
  put(queue_, text);
  put(job_, text);
}

void Logs::queue_line(std::string_view text) { put(queue_, text); }

void Logs::not_finished(std::string_view reason) {
  line("Structure NOT updated");
  line(time_line("Time "));
  line(reason);
  line(" ");
  close_job();
}

void Logs::finished() {
  line(time_line("Finished Successfully at"));
  line(" ");
  close_job();
}

void start_model() {
  ccpr_start_values();
  element_init();
  mm3_tables();
  Label none = make_label("");
  float v = 0;
  arad(none, v, 2);  // no radius question without a window
}

XyzRead read_job(const std::string& job, std::string& problem) {
  ccpr_start_values();
  if (!set_job_name(job)) {
    problem = "Bad job name " + job;
    return XyzRead::Bad;
  }
  switch (ofile()) {
  case 1:
    // Rewritten with the atoms its title counts, the file would lose the others.
    if (ofile_lines_beyond().held > 0) {
      problem = lines_beyond_text() + ": the job is refused and its files are left as they are";
      return XyzRead::Bad;
    }
    return XyzRead::Ok;
  case 2: return XyzRead::Missing;
  default: problem = "Bad " + ofile_problem(); return XyzRead::Bad;
  }
}

bool stage_job_files(host::FileGroup& group, std::string& problem) {
  const std::string job = job_name();
  std::string why;
  const auto failed = [&](const std::string& file) {
    // The writer's reason, else its message without what it says of the modeller's model.
    if (why.empty())
      for (const std::string& l : queue_records(last_message())) {
        if (lower_case(l).rfind("the model is not saved", 0) == 0) break;
        why += (why.empty() ? "" : " ") + l;
      }
    problem = "cannot write " + file + (why.empty() ? "" : ": " + why);
    group.discard();
    return false;
  };
  reset_notify();
  if (!host::exists(job + ".KEY") && !write_default_key(group.stage(job + ".KEY")))
    return failed(job + ".KEY");
  if (!write_xyz(group.stage(job + ".XYZ"), xyz_title(), why)) return failed(job + ".XYZ");
  if (!write_job_ins(group.stage(job + ".INS"))) return failed(job + ".INS");
  return true;
}

std::string run_end(const host::RunResult& r) {
  if (!r.started) return "the engine could not be started";
  if (r.exit_code > 128) return "the engine was ended by signal " + std::to_string(r.exit_code - 128);
  return "the engine's exit status was " + std::to_string(r.exit_code);
}

}  // namespace queues
