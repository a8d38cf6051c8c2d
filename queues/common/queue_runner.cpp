#include "queues/common/queue_runner.h"

#include "platform/textio/textio.h"

#include <cctype>
#include <csignal>
#include <ctime>

namespace queues {

namespace {

constexpr size_t max_job = 50;
constexpr int max_atoms = 2500;

volatile std::sig_atomic_t caught = 0;

extern "C" void on_signal(int) { caught = 1; }

void put(std::FILE* f, std::string_view text) {
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

std::string rtrim(std::string_view s) { return std::string(s.substr(0, textio::trimmed_length(s))); }

}  // namespace

QueueLine split_line(std::string_view raw) {
  QueueLine q;
  const std::string line = rtrim(raw);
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

namespace {

// The lines of a file, carriage returns before line ends dropped and a last line without an end
// kept; false when it cannot be opened.
bool file_lines(const std::string& path, std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(host::resolve(path).c_str(), "rb");
  if (!f) return false;
  lines.clear();
  std::string cur;
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c == '\n') {
      textio::chop_cr(cur);
      lines.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(static_cast<char>(c));
    }
  }
  if (!cur.empty()) {
    textio::chop_cr(cur);
    lines.push_back(cur);
  }
  std::fclose(f);
  return true;
}

}  // namespace

bool read_queue(const std::string& path, std::vector<std::string>& lines) {
  return file_lines(path, lines);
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

std::string free_text(std::string_view text) { return " " + rtrim(text); }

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

XyzRead read_job_atoms(const std::string& job, JobAtoms& out, std::string& problem) {
  out = {};
  const std::string name = job + ".XYZ";
  if (!host::exists(name) || host::is_folder(name)) return XyzRead::Missing;
  std::vector<std::string> lines;
  if (!file_lines(name, lines)) return XyzRead::Missing;
  auto bad = [&](size_t line, const std::string& why) {
    problem = "Bad " + name + " (line " + std::to_string(line) + "): " + why;
    out = {};
    return XyzRead::Bad;
  };
  int n = 0;
  if (lines.empty() || textio::field_int(lines[0], 1, 6, n) != textio::Rd::Ok || n < 0)
    return bad(1, "no atom count");
  if (n > max_atoms)
    return bad(1, std::to_string(n) + " atoms; at most " + std::to_string(max_atoms) +
                      " can be read");
  const std::string title = rtrim(lines[0]);
  if (title.size() >= 20 && title.compare(title.size() - 14, 6, "chamul") == 0)
    out.chamul = title.substr(title.size() - 14);
  if (lines.size() < static_cast<size_t>(n) + 1) return bad(lines.size() + 1, "fewer atoms than counted");
  for (int i = 1; i <= n; ++i) {
    const std::string& r = lines[static_cast<size_t>(i)];
    JobAtom a;
    if (textio::read_fmt(r, "(I6,2X,A4,F11.6,2F12.6)",
                         {&a.number, &a.label, &a.x, &a.y, &a.z}) != textio::Rd::Ok)
      return bad(static_cast<size_t>(i) + 1, "an atom record that cannot be read");
    a.label.resize(4, ' ');
    if (a.label.compare(0, 2, "BX") != 0 && a.label.compare(0, 3, "CEN") != 0) {
      a.label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(a.label[0])));
      a.label[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(a.label[1])));
    }
    std::string rest = r.size() > 47 ? r.substr(47) : std::string();
    for (char& c : rest)
      if (c == ',') c = ' ';
    std::vector<int> ints;
    size_t p = 0;
    while (p < rest.size()) {
      while (p < rest.size() && rest[p] == ' ') ++p;
      if (p >= rest.size()) break;
      size_t e = rest.find(' ', p);
      if (e == std::string::npos) e = rest.size();
      int v = 0;
      if (textio::list_read(rest.substr(p, e - p), {&v}) != textio::Rd::Ok)
        return bad(static_cast<size_t>(i) + 1, "a type or neighbour that is no number");
      ints.push_back(v);
      p = e;
    }
    if (!ints.empty()) {
      a.type = ints[0];
      for (size_t k = 1; k < ints.size(); ++k)
        if (ints[k] != 0) a.neighbours.push_back(ints[k] > max_atoms ? 0 : ints[k]);
      std::erase(a.neighbours, 0);
    }
    if (a.neighbours.size() > 8) return bad(static_cast<size_t>(i) + 1, "more than 8 neighbours");
    out.atoms.push_back(std::move(a));
  }
  return XyzRead::Ok;
}

std::string job_xyz_text(std::string_view job, const JobAtoms& a) {
  std::string title = textio::fmt("(I6)", {static_cast<int>(a.atoms.size())}) + "  " + rtrim(job);
  if (!a.chamul.empty()) title += " " + a.chamul;
  std::string text = title + "\n";
  for (const JobAtom& at : a.atoms) {
    text += textio::fmt("(I6,2X,A4,F11.6,2F12.6,I6)",
                        {at.number, std::string_view(at.label), at.x, at.y, at.z, at.type});
    for (int nb : at.neighbours) text += textio::fmt("(I6)", {nb});
    text += "\n";
  }
  return text;
}

std::string job_ins_text(std::string_view job, const JobAtoms& a) {
  std::string text = "TITL  " + rtrim(job) + "\nCELL 0.71069 1. 1. 1. 90. 90. 90.\n    QDXML\nFVAR\n";
  for (const JobAtom& at : a.atoms) {
    std::string label = at.label;
    if (label.size() >= 4 && label[0] == 'C' && label[1] == 'n') label = std::string("CEN") + label[3];
    text += textio::fmt("(A4,'  1  ',3F9.4,' 11.0 ',F7.3)",
                        {std::string_view(label), at.x, at.y, at.z, 0.0f}) +
            "\n";
  }
  return text + "HKLF 4\n";
}

bool write_job_files(const std::string& job, const JobAtoms& a, std::string& problem) {
  if (!host::exists(job + ".KEY")) {
    const std::string key = "parameters c:\\tovb\\mm3\n#verbose\n";
    if (!host::replace_file(job + ".KEY", key, problem)) return false;
  }
  if (!host::replace_file(job + ".XYZ", job_xyz_text(job, a), problem)) return false;
  return host::replace_file(job + ".INS", job_ins_text(job, a), problem);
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
