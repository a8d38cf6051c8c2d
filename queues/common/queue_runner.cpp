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

#include <cctype>
#include <csignal>
#include <ctime>

namespace queues {

namespace {

constexpr size_t max_job = 50;

volatile std::sig_atomic_t caught = 0;

extern "C" void on_signal(int) { caught = 1; }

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
  lines = engines_common::queue_records(text);
  return true;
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

bool Logs::open_queue(const std::string& path) {
  if (queue_) std::fclose(queue_);
  queue_ = std::fopen(host::target(path).c_str(), "wb");
  return queue_ != nullptr;
}

void Logs::open_job(const std::string& path) {
  close_job();
  job_ = std::fopen(host::target(path).c_str(), "wb");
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
  case 1: return XyzRead::Ok;
  case 2: return XyzRead::Missing;
  default: problem = "Bad " + ofile_problem(); return XyzRead::Bad;
  }
}

bool stage_job_files(host::FileGroup& group, std::string& problem) {
  const std::string job = job_name();
  const auto failed = [&](const std::string& file) {
    problem = "cannot write " + file + (last_message().empty() ? "" : ": " + last_message());
    group.discard();
    return false;
  };
  reset_notify();
  if (!host::exists(job + ".KEY") && !write_default_key(group.stage(job + ".KEY")))
    return failed(job + ".KEY");
  if (!write_xyz(group.stage(job + ".XYZ"), xyz_title())) return failed(job + ".XYZ");
  if (!write_job_ins(group.stage(job + ".INS"))) return failed(job + ".INS");
  return true;
}

void catch_signals() {
  for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, on_signal);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool interrupted() { return caught != 0; }

std::string run_end(const host::RunResult& r) {
  if (!r.started) return "the engine could not be started";
  if (r.exit_code > 128) return "the engine was ended by signal " + std::to_string(r.exit_code - 128);
  return "the engine's exit status was " + std::to_string(r.exit_code);
}

}  // namespace queues
