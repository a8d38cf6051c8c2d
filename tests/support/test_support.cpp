#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>  // setenv, unsetenv
#include <fstream>
#include <iterator>  // std::istreambuf_iterator
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>  // getpid

namespace fs = std::filesystem;

namespace test_support {

namespace {

// "<suite>-<test>", with whatever is no letter or digit (the '/' of parameterised names) as '_'.
std::string test_name() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // There is no current test outside a running one, hence the fallback. Suite "Sizes/Run" with
  // test "Copies/3" gives "Sizes_Run-Copies_3", which is a single path component.
  std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  return name;
}

}  // namespace

int time_scale() {
  const char* text = std::getenv("SUITE_TEST_TIME_SCALE");
  if (!text || !*text) return 1;
  const std::string t = text;
  // The length and digit checks come first so that std::stoi can neither throw nor overflow:
  // "1000" falls to the length, "-5" to the digits, "0" and "101" to the range. "007" passes as 7.
  if (t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos || std::stoi(t) < 1 ||
      std::stoi(t) > 100) {
    ADD_FAILURE() << "SUITE_TEST_TIME_SCALE \"" << t << "\" is no whole number from 1 to 100";
    return 1;
  }
  return std::stoi(t);
}

std::chrono::milliseconds hang_bound(int seconds) {
  // The product is formed in 64 bits by 1000LL; 120 seconds at a factor of 3 give 360000 ms.
  return std::chrono::milliseconds(1000LL * seconds * time_scale());
}

bool wait_until(const std::function<bool()>& done, int seconds) {
  const auto end = std::chrono::steady_clock::now() + hang_bound(seconds);
  for (;;) {
    // The condition is tested before the clock, so it is tried at least once, and once more after
    // a sleep that runs past the end.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TempFolder::TempFolder() : owner_(getpid()) {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  const std::string name = test_name();
  // create_directory is false when the name is taken, so a folder is never shared.
  do {
    path_ = base / (name + "-" + std::to_string(rd()));
  } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
  // A forked child holds a copy of this object; without the check its exit would delete the folder
  // under the parent.
  if (getpid() != owner_) return;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempFolder::at(const std::string& rel) const { return (path_ / rel).string(); }

void TempFolder::write(const std::string& rel, const std::string& text) const {
  write_file(path_ / rel, text);
}

std::string TempFolder::read(const std::string& rel) const { return read_file(path_ / rel); }

bool TempFolder::has(const std::string& rel) const {
  std::error_code ec;
  // The status is that of the link itself; following it would report a dangling link as missing.
  return fs::symlink_status(path_ / rel, ec).type() != fs::file_type::not_found;
}

// The base has made the folder by now, and old_ is read before the body changes the current
// folder.
CurrentFolder::CurrentFolder() : old_(fs::current_path()) { fs::current_path(path()); }

CurrentFolder::~CurrentFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

// The old root and folder are taken in the initialiser list, before the body replaces them. The
// job folder must exist before it can become current.
SuiteTree::SuiteTree(Colours colours)
    : root(path()), work(path() / "work"), paldir(path() / "vurnel/PALDIR"),
      old_root_(host::root()), old_folder_(fs::current_path()) {
  fs::create_directories(paldir);
  fs::create_directories(work);
  if (colours == Colours::Copied)
    for (const char* f : {"RASCOL.DEF", "RASMAP1.DEF"})
      fs::copy_file(fs::path(SOURCE_ROOT) / "data/suite/vurnel/PALDIR" / f, paldir / f);
  host::set_root(root.string());
  fs::current_path(work);
}

SuiteTree::~SuiteTree() {
  std::error_code ec;
  // This runs before ~TempFolder, so the process has left the job folder when the tree is removed.
  fs::current_path(old_folder_, ec);
  host::set_root(old_root_);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A stream that failed to open yields no characters, so a missing file and an empty one look the
  // same to the caller.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

std::vector<std::string> lines_from(std::istream& in) {
  std::vector<std::string> lines;
  // A final '\n' adds no empty line, and a last line without one is kept: "a\n\nb\n" and "a\n\nb"
  // both give "a", "", "b".
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

}  // namespace

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return lines_from(in);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::istringstream in(text);
  return lines_from(in);
}

void write_file(const fs::path& p, const std::string& text) {
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  // The temporary stream is closed at the end of the statement, so the bytes have left its buffer
  // before a caller reads or runs the file.
  std::ofstream(p, std::ios::binary) << text;
}

std::string messy_listing(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 710);
  bool first = true;
  for (size_t i = 0; i < text.size(); ++i) {
    // The CR of an existing CR LF is dropped here because the '\n' branch writes a new one;
    // otherwise it would become CR CR LF. A lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] != '\n') {
      out += text[i];
      continue;
    }
    out += "\r\n";
    // "a\nb\n" becomes "a", the line of stars and "b", parted by CR LF; the loop below then strips
    // the end of the last line.
    if (first) out += std::string(700, '*') + "\r\n";
    first = false;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

void check_picture(const std::string& file, const fs::path& reference, const std::string& name,
                   const char* out, const std::string& kept_prefix) {
  if (out) {
    fs::copy_file(file, fs::path(out) / (name + ".png"), fs::copy_options::overwrite_existing);
    return;
  }
  const fs::path ref = reference / (name + ".png");
  // A failed ASSERT returns from this function only, so the calling test carries on with its next
  // picture.
  ASSERT_TRUE(fs::exists(ref)) << ref;
  if (read_file(file) != read_file(ref)) {
    const fs::path kept = fs::temp_directory_path() / (kept_prefix + name + ".png");
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << "the picture differs from " << ref << "; drawn now: " << kept;
  }
}

FileSizeLimit::FileSizeLimit(long long bytes) {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  old_ = limit.rlim_cur;
  // By default SIGXFSZ ends the process. It is ignored before the limit is lowered, so that an
  // oversized write returns an error instead.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays, which lets an unprivileged process raise
  // the soft one again in the destructor.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "the file size limit could not be set";
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(old_);
  // The limit goes back before the handler, so the low limit is never in force with the signal's
  // old action.
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, old_handler_);
}

void write_program(const fs::path& p, const std::string& text) {
  write_file(p, text);
  // The bits are added to those the file already has, so group and other permissions stay as they
  // were.
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

void write_recording_program(const fs::path& p, const fs::path& record) {
  // Single quotes keep spaces and '$' in the path literal for the shell; the path itself must hold
  // no single quote.
  const std::string to = "'" + record.string() + "'";
  write_program(p, "#!/bin/sh\necho \"$@\" > " + to + ".tmp && mv " + to + ".tmp " + to + "\n");
}

const char* const water_xyz = "     3 water chamul   0   1\n"
                              "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
                              "     2  H1     0.000000    0.763239   -0.477047    21     1\n"
                              "     3  H2     0.000000   -0.763239   -0.477047    21     1\n";

std::string water_xyz_titled(const std::string& title) {
  const std::string text = water_xyz;
  return "     3 " + title + text.substr(text.find('\n'));
}

// A bond is listed with both of its atoms: H1 gains a 3 and H2 a 2. The distance is 2 x 0.763239 =
// 1.526 A.
const char* const water_hh_xyz =
    "     3 water chamul   0   1\n"
    "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
    "     2  H1     0.000000    0.763239   -0.477047    21     1     3\n"
    "     3  H2     0.000000   -0.763239   -0.477047    21     1     2\n";

std::string staged(const std::string& program) {
  return std::string(SUITE_TREE) + "/vurnel/bin/" + program;
}

host::RunOptions output_to_file(const fs::path& folder, Output output) {
  host::RunOptions opt;
  opt.folder = folder.string();
  opt.stdout_file = (folder / "out.txt").string();
  opt.stderr_to_stdout = output == Output::StdoutAndStderr;
  return opt;
}

ScriptRun run_on_script(const std::vector<std::string>& argv, const std::string& script,
                        const fs::path& folder, const fs::path& files) {
  write_file(files / "script.txt", script);
  // The variables are set for the whole test process and removed after the run, so two such runs
  // must not overlap in threads.
  setenv("KIT_SCRIPT", (files / "script.txt").c_str(), 1);
  setenv("KIT_LOG", (files / "transcript.txt").c_str(), 1);
  host::RunOptions o;
  o.folder = folder.string();
  // At the largest time factor this is 600 x 100 x 1000 = 60,000,000 ms, which still fits an int.
  o.timeout_ms = static_cast<int>(hang_bound(600).count());
  o.stdout_file = (files / "output.txt").string();
  o.stderr_to_stdout = true;
  // Run as a user starts it: what it starts beside (a viewer, an editor, its successor) is not
  // ended with it.
  o.end_with_caller = false;
  const host::RunResult r = host::run(argv, o);
  unsetenv("KIT_SCRIPT");
  unsetenv("KIT_LOG");
  // EXPECT rather than ASSERT lets the function go on and return what the run left, even after a
  // failure.
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.timed_out) << read_file(files / "output.txt");
  return {r.exit_code, read_file(files / "transcript.txt")};
}

ModellerTree::ModellerTree(const std::string& program)
    : scratch(root / "tavrek/scratch"), library(root / "tavrek/library") {
  fs::create_directories(root / "vurnel/bin");
  fs::create_directories(scratch);
  fs::create_directories(library);
  fs::create_symlink(program, root / "vurnel/bin/tavrek");
}

void ModellerTree::add_fake_successors() const {
  for (const char* p : {"tavrek9", "vixo", "vurnel"})
    write_program(root / "vurnel/bin" / p, "#!/bin/sh\nexit 0\n");
}

void ModellerTree::working_folder(int n, const fs::path& folder) const {
  write_file(paldir / ("dir" + std::to_string(n) + ".def"), folder.string() + "\n");
}

void ModellerTree::script_hand_back(const std::string& script) const {
  const fs::path bin = root / "vurnel/bin";
  // This works only while bin/tavrek is still the link made by the constructor. A second call
  // would find the shell script there and throw.
  const fs::path program = fs::read_symlink(bin / "tavrek");
  // The link must go before the script is written at its name; writing through it would overwrite
  // the built program.
  fs::remove(bin / "tavrek");
  fs::create_symlink(program, bin / "tavrek.real");
  write_file(root / "back_script.txt", script);
  const std::string real = "'" + (bin / "tavrek.real").string() + "'";
  // The script joins arguments three and four with spaces around them, so ITVX and T9 match only
  // as whole words while MOPA matches as a beginning, as in "MOPAC". Other starts are handed on
  // with exec. The exit code goes to back.done after the modeller has ended, which marks its
  // transcript as complete.
  write_program(bin / "tavrek",
                "#!/bin/sh\n"
                "case \" $3 $4 \" in *\" ITVX \"*|*\" MOPA\"*|*\" T9 \"*) ;; *) exec " +
                    real + " \"$@\";; esac\n"
                    "KIT_SCRIPT='" + (root / "back_script.txt").string() + "' KIT_LOG='" +
                    (root / "back.txt").string() + "' " + real + " \"$@\" > '" +
                    (root / "back_output.txt").string() + "' 2>&1\n"
                    "echo $? > '" + (root / "back.done").string() + "'\n");
}

std::string ModellerTree::hand_back_log() const {
  // The outcome of the wait is not checked: after a timeout the transcript is returned as far as
  // it exists.
  wait_until([&] { return fs::exists(root / "back.done"); }, 300);
  return read_file(root / "back.txt");
}

const std::string& ModellerTree::run(const std::vector<std::string>& args,
                                     const std::string& script, const fs::path& folder) {
  std::vector<std::string> argv = {(root / "vurnel/bin/tavrek").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const ScriptRun r = run_on_script(argv, script, folder, root);
  // Both fields are overwritten by each run, and the returned reference is to `log`, so a caller
  // comparing two runs must copy the first transcript.
  exit_code = r.exit_code;
  log = r.transcript;
  return log;
}

namespace {

// Live processes (not zombies) whose current folder is `folder` or a folder below it (a run's own
// folder inside the job folder, also once it is removed).
std::vector<pid_t> processes_in(const fs::path& folder) {
  std::vector<pid_t> found;
  std::error_code ec;
  // The cwd links in /proc hold resolved paths, so the folder is resolved too before the strings
  // are compared.
  const fs::path want = fs::canonical(folder, ec);
  if (ec) return found;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    if (std::stoi(name) == ::getpid()) continue;  // the test itself may work there
    std::error_code link_ec;
    const std::string cwd = fs::read_symlink(e.path() / "cwd", link_ec).string();
    // The added "/" keeps /tmp/ab from counting as below /tmp/a. A removed subfolder reads as its
    // path with " (deleted)" behind it and still matches. Processes whose link cannot be read are
    // passed over.
    if (link_ec || (cwd != want.string() && !cwd.starts_with(want.string() + "/"))) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The line reads like "42 (name) S 1 ...". The name may itself hold a ')', so the last one is
    // sought; the state letter stands two characters on.
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z') continue;
    found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

}  // namespace

bool processes_end_in(const fs::path& folder, std::string* left) {
  std::vector<pid_t> live;
  // Each poll replaces `live`, so after a timeout it holds the processes seen last. Those are
  // killed below, yet the result is still false.
  wait_until([&] { return (live = processes_in(folder)).empty(); });
  if (left) left->clear();
  for (pid_t p : live) {
    ::kill(p, SIGKILL);
    if (left) *left += std::to_string(p) + " ";
  }
  return live.empty();
}

void write_parent_killer(const fs::path& program, const fs::path& folder) {
  const auto at = [&](const char* name) { return "\"" + (folder / name).string() + "\""; };
  std::string text = "#!/bin/sh\n";
  // The trap is set before the parent is killed, so a signal sent because of that death is
  // recorded rather than ending the script silently.
  text += "trap 'echo ended > " + at("stand_in_ended") + "; exit 0' TERM HUP\n";
  // The pid is renamed into place before the kill, so a waiting test finds it complete even though
  // the parent is gone.
  text += "echo $$ > " + at("stand_in.tmp") + "; mv " + at("stand_in.tmp") + " " +
          at("stand_in.pid") + "\n";
  text += "kill -9 $PPID\n";
  text += "while [ ! -e " + at("stand_in_go") + " ]; do sleep 0.02; done\n";
  text += "echo lived > " + at("stand_in_lived") + "\n";
  write_program(program, text);
}

namespace {

// Field `n` of a process's stat line (5: its process group); 0 when it is gone.
int stat_field(pid_t pid, int n) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 2));
  std::string value;
  // The text after the name starts at field 3, so n = 5 reads three words: "S 40 38" gives 38.
  for (int f = 3; f <= n; ++f) rest >> value;
  return std::atoi(value.c_str());
}

bool alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  const size_t close = line.rfind(')');
  // A killed process keeps its stat file until its parent collects it, so a zombie must count as
  // ended.
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

}  // namespace

bool outlived_its_program(const fs::path& folder, std::string* why) {
  const auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (!wait_until([&] { return fs::exists(folder / "stand_in.pid"); }, 60))
    return fail("the stand-in was never started");
  const pid_t stand_in = std::atoi(read_file(folder / "stand_in.pid").c_str());
  const int group = stat_field(stand_in, 5);
  const auto others_in_group = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      const pid_t p = std::atoi(name.c_str());
      if (p != stand_in && alive(p) && stat_field(p, 5) == group) return true;
    }
    return false;
  };
  wait_until([&] { return group <= 0 || !others_in_group(); }, 60);
  write_file(folder / "stand_in_go", "");
  wait_until([&] { return !alive(stand_in) || fs::exists(folder / "stand_in_lived"); }, 60);
  const bool lived = fs::exists(folder / "stand_in_lived");
  const bool ended = fs::exists(folder / "stand_in_ended");
  // The marker files are read before this kill, so it cannot change the verdict.
  if (alive(stand_in)) ::kill(stand_in, SIGKILL);
  if (ended) return fail("the stand-in was ended by a signal with its program");
  if (!lived) return fail("the stand-in ended with its program");
  return true;
}

}  // namespace test_support
