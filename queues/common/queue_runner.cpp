/*
 * Turns queue lines into jobs, records how far a queue got, logs it, and moves each job between
 * its files and the model. A pass begins in start_logs: the lines done that Progress::load reports
 * decide whether the logs go on or start afresh. Progress::done needs that load first, because it
 * rewrites the whole record from the lines and stamps held in memory. Logs remembers its first
 * failed write instead of returning it, so callers have to ask failed(). The job functions share
 * one global model and use file names without a folder, so they handle one job at a time in the
 * current folder.
 */
#include "queues/common/queue_runner.h"

#include "engines/common/queue_file.h"
#include "model/ccpr.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/textio/textio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <sstream>

namespace queues {

using engines_common::queue_records;

namespace {

constexpr size_t max_job = 50;

}  // namespace

// The fields are filled only after all checks pass. "C:\q\ABC.INO  " gives folder "C:\q\", deck
// "ABC.INO" and job "ABC"; the folder keeps its separator, so folder + deck is a path.
QueueLine split_line(std::string_view raw) {
  QueueLine q;
  const std::string line = trim_end(raw);
  const size_t cut = line.find_last_of("\\/");
  // A line whose only separator is its first character, such as "/ABC.INO", counts as having no
  // folder.
  if (cut == std::string::npos || cut == 0) {
    q.problem = "Bad queue line: no folder";
    return q;
  }
  const std::string deck = line.substr(cut + 1);
  // Five characters are the least that hold a name, a dot and a three-character extension: "A.INO"
  // passes, ".INO" does not.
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
  // Only a name of the queued length is taken from the disk; with any other length the queued
  // spelling stands.
  return name.size() == q.deck.size() ? name.substr(0, name.size() - 4) : q.job;
}

bool read_queue(const std::string& path, std::vector<std::string>& lines) {
  std::string text;
  if (!host::read_file(path, text)) return false;
  lines = queue_records(text);
  return true;
}

namespace {

// The first line of a record of progress, naming the runner's record.
std::string progress_head(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1) + ": how far the queue got, written by its runner";
}

// A check sum of the record's text (64-bit FNV-1a), so that a record is taken only as written.
std::string check_sum(std::string_view text) {
  // The product wraps modulo 2^64, which unsigned arithmetic guarantees. The cast keeps bytes
  // above 127 from being sign-extended, which would change the sum.
  unsigned long long h = 14695981039346656037ULL;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return fmt::format("{:016x}", h);
}

// When the deck and the structure file of a queue line were last changed ("-1" for one absent).
std::string job_stamp(const std::string& line) {
  const QueueLine q = split_line(line);
  // A line that cannot be split gets a fixed stamp, so once recorded as done it compares equal at
  // the next load.
  if (!q.problem.empty()) return "-1 -1";
  return std::to_string(host::modified(q.folder + q.deck)) + " " +
         std::to_string(host::modified(q.folder + q.job + ".XYZ"));
}

// A count written by the runner: digits only, at most `most`.
bool read_count(std::string_view text, size_t most, size_t& n) {
  // Nine digits at most keep std::stoul within range, and the digits-only test keeps it from
  // throwing.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  n = std::stoul(std::string(text));
  return n <= most;
}

}  // namespace

size_t Progress::load(const std::vector<std::string>& lines, int& count) {
  // Kept before any return, because done() writes these lines even when no earlier record was
  // taken.
  lines_ = lines;
  stamps_.clear();
  why_.clear();
  std::string text;
  // With no record, why() stays empty and start_logs has nothing to explain.
  if (!host::exists(path_)) return 0;
  if (!host::read_own_file(path_, text)) {
    why_ = "it is a link, or a file with other names";
    return 0;
  }
  // Head, "<lines> <done> <count>", the queue's lines, one stamp per line done, the check sum.
  std::vector<std::string> record;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    record.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const auto not_written = [&] {
    why_ = "it was not written by this runner";
    return size_t{0};
  };
  // The size test comes before the records are indexed. The sum covers all text before the last
  // record: the subtraction takes off that record and its line end.
  if (text.empty() || text.back() != '\n' || record.size() < 3 || record[0] != progress_head(path_) ||
      record.back() != check_sum(std::string_view(text).substr(0, text.size() - record.back().size() - 1)))
    return not_written();
  // For a queue of 3 lines with 2 done and 1 job counted, this record is "3 2 1" and the file has
  // 3 + 3 + 2 = 8 records: head, sizes and check sum, then the lines and the stamps.
  std::istringstream sizes(record[1]);
  std::string n_text, done_text, count_text, rest;
  size_t n = 0, done = 0, jobs = 0;
  sizes >> n_text >> done_text >> count_text;
  // The job count never exceeds the lines done, nor these the queue's lines.
  if (sizes >> rest || !read_count(n_text, record.size(), n) || !read_count(done_text, n, done) ||
      !read_count(count_text, done, jobs) || record.size() != 3 + n + done)
    return not_written();
  if (n != lines.size() || !std::equal(lines.begin(), lines.end(), record.begin() + 2)) {
    why_ = "the queue is not the one that was running";
    return 0;
  }
  // Stamp i belongs to line i. One changed job rejects the whole record, so the pass restarts from
  // the first line and not from the changed one.
  for (size_t i = 0; i < done; ++i)
    if (record[2 + n + i] != job_stamp(lines[i])) {
      why_ = "the deck or structure file of " + trim_end(lines[i]) + " changed after it was done";
      return 0;
    }
  // The old stamps are carried over since done() appends to them and writes them all again.
  stamps_.assign(record.begin() + 2 + static_cast<long>(n), record.begin() + 2 + static_cast<long>(n + done));
  count = static_cast<int>(jobs);
  return done;
}

// The number of stamps is the number of lines done, so this must be called once for each line, in
// queue order, lines that were not run included. The stamp is taken now, so call it after the
// job's files are written; a later change makes the next load reject the record.
bool Progress::done(const std::string& line, int count, std::string& problem) {
  stamps_.push_back(job_stamp(line));
  std::string text = progress_head(path_) + "\n" + std::to_string(lines_.size()) + " " +
                     std::to_string(stamps_.size()) + " " + std::to_string(count) + "\n";
  for (const std::string& l : lines_) text += l + "\n";
  for (const std::string& s : stamps_) text += s + "\n";
  // The sum is taken before it is appended, over the same text that load() checks.
  text += check_sum(text) + "\n";
  return host::replace_file(path_, text, problem);
}

// lines_ and why_ stay, so start_logs can clear the file and still log the reason, and done() can
// still write.
void Progress::clear() {
  stamps_.clear();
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
  // Opened before the notes below, since queue_line drops its text while no file is open.
  if (!logs.open_queue(qdir + "/" + log_name, done > 0, problem)) return false;
  if (!progress.why().empty())
    logs.queue_line(" The record of an earlier pass was not taken (" + progress.why() +
                    "): the queue runs from its first line");
  if (done > 0) {
    logs.queue_line(time_line(" Restarted at "));
    logs.queue_line(" The first " + std::to_string(done) +
                    " queue line(s) were done before the restart: the queue goes on after them");
  }
  return true;
}

// The key is the mapped folder and the deck in upper case, so "abc.ino" and "ABC.INO" in one
// folder are one deck. A line with a problem is never entered in seen_.
bool Decks::first(const std::string& line, std::string_view run_extension) {
  const QueueLine q = split_line(line);
  const std::string deck = run_extension.empty() ? q.deck : q.job + std::string(run_extension);
  return !q.problem.empty() || seen_.insert(upper_case(host::map_path(q.folder) + "/" + deck)).second;
}

// 7 gives "job_7.log" and 12 gives "job12.log". The number must not exceed 99, as I2 fills a wider
// one with asterisks.
std::string job_log_name(int number) {
  std::string nn = textio::fmt("(I2)", {number});
  if (nn[0] == ' ') nn[0] = '_';
  return "job" + nn + ".log";
}

std::string time_line(std::string_view text) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  // tm_mon counts from 0 and tm_year from 1900, hence the additions. Numbers are blank padded:
  // 9:05:07 prints as "  9  5  7".
  return textio::fmt("(A,3I3,A4,2I3,I5)", {text, t.tm_hour, t.tm_min, t.tm_sec,
                                           std::string_view(" on "), t.tm_mday, t.tm_mon + 1,
                                           t.tm_year + 1900});
}

std::string free_text(std::string_view text) { return " " + trim_end(text); }

// A failure while closing here can no longer be read; call close() and then failed() to see it.
Logs::~Logs() { close(); }

// A null file is skipped, which lets line() serve when no job log is open. errno is zeroed first
// so that an old value is not reported; EIO stands in when the failing call sets none.
void Logs::put(std::FILE* f, const std::string& path, std::string_view text) {
  if (!f) return;
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
                       std::fputc('\n', f) != EOF && std::fflush(f) == 0;
  if (!written && failed_.empty())
    failed_ = "cannot write " + path + ": " + host::write_cause(errno != 0 ? errno : EIO);
}

void Logs::close_file(std::FILE*& f, const std::string& path) {
  if (!f) return;
  errno = 0;
  if (std::fclose(f) != 0 && failed_.empty())
    failed_ = "cannot write " + path + ": " + host::write_cause(errno != 0 ? errno : EIO);
  // Cleared even when fclose fails, because the stream is gone either way; closing again then does
  // nothing.
  f = nullptr;
}

bool Logs::open_queue(const std::string& path, bool append, std::string& problem) {
  close_file(queue_, queue_path_);
  queue_ = host::open_log(path, append, problem);
  queue_path_ = host::target(path);
  return queue_ != nullptr;
}

void Logs::open_job(const std::string& path) {
  close_job();
  std::string problem;
  job_ = host::open_log(path, false, problem);
  job_path_ = host::target(path);
  if (!job_) {
    // Logged before failed_ is set, so if this write fails too, its own message is the one kept.
    queue_line(" No job log: " + problem);
    if (failed_.empty()) failed_ = problem;
  }
}

void Logs::close_job() { close_file(job_, job_path_); }

void Logs::close() {
  close_job();
  close_file(queue_, queue_path_);
}

void Logs::line(std::string_view text) {
  put(queue_, queue_path_, text);
  put(job_, job_path_, text);
}

void Logs::queue_line(std::string_view text) { put(queue_, queue_path_, text); }

void Logs::not_finished(std::string_view reason) {
  line("Structure NOT updated");
  line(time_line("Time "));
  line(reason);
  line(" ");
  // Closed last, so the closing records reach the job log as well.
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
  // Reset for each job, so that settings from the job before do not carry over.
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
  std::string xyz, why;
  // An existing .KEY is left alone. After the first failure the later steps are skipped, so
  // problem keeps that failure's reason.
  bool staged = host::exists(job + ".KEY") || group.put(job + ".KEY", key_parameter_line() + "\n#verbose\n", problem);
  if (staged && !xyz_text(job + ".XYZ", xyz_title(), 1, srot.NATOMS, xyz, why)) {
    problem = "cannot write " + job + ".XYZ: " + why;
    staged = false;
  }
  staged = staged && group.put(job + ".XYZ", xyz, problem) && group.put(job + ".INS", job_ins_text(), problem);
  if (!staged) group.discard();
  return staged;
}

std::string run_end(const host::RunResult& r) {
  if (!r.problem.empty()) return r.problem;
  if (!r.started)
    return "the engine could not be started" + (r.not_started.empty() ? std::string() : " (" + r.not_started + ")");
  // Statuses above 128 follow the shell convention of 128 plus the signal: 137 is signal 9.
  if (r.exit_code > 128) return "the engine was ended by signal " + std::to_string(r.exit_code - 128);
  return "the engine's exit status was " + std::to_string(r.exit_code);
}

// The progress record is not cleared here, which is what lets the next start go on with the jobs
// left.
int end_on_failed_write(kit::Kit& k, const std::string& failed) {
  const std::string text =
      "Failed write: " + failed + "\rThe queue stops: the jobs not done are left for the next start.";
  std::fprintf(stderr, "%s\n", text.c_str());
  {
    const host::EndAtSignal at_once(nullptr, {}, 1);
    k.message(kit::Icon::Error, kit::Buttons::Ok, text);
  }
  k.close_window();
  return 1;
}

}  // namespace queues
