#pragma once
// Shared by the tests: temporary folders and suite trees, whole-file reads and writes, the water
// job, and running a program of the staged suite tree or under the script backend.
#include "platform/host/host.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// A bound against a hang, never a measure of speed: `seconds`, far above what the wait takes on a
// busy machine, times SUITE_TEST_TIME_SCALE (a whole number from 1 to 100, 1 when unset) for
// machines busier still. A factor that is no such number fails the test and counts as 1.
std::chrono::milliseconds hang_bound(int seconds);
int time_scale();
// Polls `done` every 20 ms until it holds or hang_bound(seconds) has passed; whether it holds.
bool wait_until(const std::function<bool()>& done, int seconds = 120);

// A fresh empty folder under the system's temporary folder, named after the running test and
// removed with everything in it at the end.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `rel` below the folder, as a string for host calls and argument vectors.
  std::string at(const std::string& rel) const;
  // Writes `text` to `rel`, making any missing folders on the way.
  void write(const std::string& rel, const std::string& text) const;
  std::string read(const std::string& rel) const;
  // Anything by that name, a dangling link included.
  bool has(const std::string& rel) const;

private:
  std::filesystem::path path_;
  int owner_;  // the process that made it: a forked child (a death test) leaves it alone
};

// A TempFolder made the current folder; the old current folder comes back at the end.
class CurrentFolder : public TempFolder {
public:
  CurrentFolder();
  ~CurrentFolder();

private:
  std::filesystem::path old_;
};

// Whether a suite tree gets copies of the colour files the suite ships.
enum class Colours { Copied, None };

// A suite tree in a TempFolder: <root>/vurnel/PALDIR, with RASCOL.DEF and RASMAP1.DEF copied from
// the source tree unless asked otherwise, and an empty job folder <root>/work. host::root()
// points at it and the job folder is current; both come back at the end.
class SuiteTree : public TempFolder {
public:
  explicit SuiteTree(Colours colours = Colours::Copied);
  ~SuiteTree();

  const std::filesystem::path root, work, paldir;

private:
  std::string old_root_;
  std::filesystem::path old_folder_;
};

// The whole file, bytes as they are; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// The lines of a file without their '\n' (a CR stays).
std::vector<std::string> read_lines(const std::filesystem::path& p);
// The same for a text in memory.
std::vector<std::string> split_lines(const std::string& text);
// Writes the bytes of `text`, replacing the file and making any missing folders on the way.
void write_file(const std::filesystem::path& p, const std::string& text);
// `text` as the hard case of a streaming reader: every line end CR LF (as Firefly writes them), a
// line of 700 '*' after the first line (longer than the blocks a test sets) and no line end
// after the last line.
std::string messy_listing(const std::string& text);
// What `read()` gives with listings read in blocks of `bytes` (a few: every line crosses a block
// boundary).
template <class Read>
auto in_small_blocks(Read read, size_t bytes = 7) {
  const size_t before = host::set_line_block(bytes);
  auto result = read();
  host::set_line_block(before);
  return result;
}
// While it lives, a write that would make a file larger than `bytes` fails (SIGXFSZ ignored):
// a full disk for the process.
class FileSizeLimit {
public:
  explicit FileSizeLimit(long long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  unsigned long long old_ = 0;
  void (*old_handler_)(int) = nullptr;
};
// The picture `file` against the reference picture <reference>/<name>.png, byte for byte: a
// picture that differs fails the test and is kept as <temporary folder>/<kept_prefix><name>.png.
// With `out` given, the picture is copied to <out>/<name>.png instead (new reference pictures).
void check_picture(const std::string& file, const std::filesystem::path& reference,
                   const std::string& name, const char* out, const std::string& kept_prefix);
// Writes `text` and makes the file executable by its owner: a fake program for a suite tree.
void write_program(const std::filesystem::path& p, const std::string& text);
// A fake program that writes its arguments, one line, into `record`: through a temporary file
// renamed into place, so that a test waiting for the record never reads it half written.
void write_recording_program(const std::filesystem::path& p, const std::filesystem::path& record);

// The water job as a structure file (.XYZ), the same as data/samples/water.xyz.
extern const char* const water_xyz;
// The same atoms and bonds under another title (what follows the atom count on line 1).
std::string water_xyz_titled(const std::string& title);
// Water with a bond between the two hydrogens made by hand (1.53 A, far beyond their radii).
extern const char* const water_hh_xyz;

// Whether every other process working in `folder` (its current folder, or one below it) has
// ended, waited for up to hang_bound(120); the pids of those left (not zombies) are killed and
// named in `left`.
bool processes_end_in(const std::filesystem::path& folder, std::string* left = nullptr);

// A stand-in for a program the user works in (an editor, a viewer), written at `program`: it
// kills the program that started it (its parent, SIGKILL), then stays until it is let go by
// outlived_its_program() and records in `folder` that it lived on, or that SIGTERM or SIGHUP
// ended it first.
void write_parent_killer(const std::filesystem::path& program, const std::filesystem::path& folder);
// After the program that started such a stand-in was killed by it: waits until no other process
// of the stand-in's process group is left (whatever would end it with its program is done by
// then), lets it go and tells whether it lived on; what went wrong in `why`. Each wait is
// bounded by hang_bound(60); the stand-in is killed at the end if it is still there.
bool outlived_its_program(const std::filesystem::path& folder, std::string* why);

// Where a program lies in the staged suite tree: <suite>/vurnel/bin/<name>.
std::string staged(const std::string& program);

enum class Output { Stdout, StdoutAndStderr };
// Runs in `folder`, standard output (and, if asked, standard error) into `folder`/out.txt.
host::RunOptions output_to_file(const std::filesystem::path& folder,
                                Output output = Output::StdoutAndStderr);

// What a program run under the script backend left.
struct ScriptRun {
  int exit_code = -1;
  std::string transcript;
};
// Runs `argv` in `folder` under the script backend on `script`: the script, the transcript
// (KIT_LOG) and the program's output with its errors go to script.txt, transcript.txt and
// output.txt in `files`. A run that does not start, or does not end within hang_bound(600)
// (the longest, the modeller's scans of the fake MOPAC 6, take 8 s at load 9 and 60 to 80 s
// beside two programs that write and flush large files), fails the test.
ScriptRun run_on_script(const std::vector<std::string>& argv, const std::string& script,
                        const std::filesystem::path& folder, const std::filesystem::path& files);

// A suite tree for the modeller run as a process: <root>/vurnel/bin/tavrek links to the built
// `program`, and the scratch and library folders of tavrek are there.
class ModellerTree : public SuiteTree {
public:
  explicit ModellerTree(const std::string& program);

  // tavrek9, vixo and vurnel in vurnel/bin as programs that only exit.
  void add_fake_successors() const;
  // dir<N>.def holding a host folder.
  void working_folder(int n, const std::filesystem::path& folder) const;
  // The modeller started again by a hand-back (ITVX, MOPA.. or T9 as its third or fourth
  // argument) runs on `script`, its transcript kept for hand_back_log; any other start of
  // vurnel/bin/tavrek runs the modeller as before.
  void script_hand_back(const std::string& script) const;
  // The transcript of that modeller once it has ended (waited for up to hang_bound(300)); empty when
  // no hand-back came.
  std::string hand_back_log() const;
  // Runs tavrek with `args` in `folder` on the script; keeps and returns the transcript.
  const std::string& run(const std::vector<std::string>& args, const std::string& script,
                         const std::filesystem::path& folder);
  bool shows(const std::string& text) const { return log.find(text) != std::string::npos; }

  const std::filesystem::path scratch, library;
  std::string log;
  int exit_code = -1;
};

}  // namespace test_support
