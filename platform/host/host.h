#pragma once
// The host layer: the suite root and its drive paths, file access without regard to case,
// wildcard deletes by literal prefix, and starting programs from argument vectors.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// --- Suite root and paths -------------------------------------------------------------------
// The root from a program's own path: <root>/vurnel/bin/<program> gives <root>. A program
// elsewhere takes the folder above its own folder's parent, as far as there is one.
void set_root_from_argv0(const char* argv0);
void set_root(std::string root);
const std::string& root();

// Drive paths ("x:\vurnel\PALDIR\tavrek.def", "c:\tavrek\scratch", any letter) become
// <root>/vurnel/PALDIR/tavrek.def; '\' and '/' both separate; host paths (leading '/') and
// relative names pass unchanged apart from the separators.
std::string map_path(std::string_view path);

// --- Files, without regard to case ----------------------------------------------------------
// The existing spelling of a path whose components match without regard to case (exact match
// preferred); the mapped path itself when nothing matches. Every routine below maps and
// resolves its paths this way, so "pppdens.BGL" finds "pppdens.bgl".
std::string resolve(std::string_view path);
bool exists(std::string_view path);
bool is_folder(std::string_view path);
long long size(std::string_view path);  // -1 when absent
// Replacing writes over the existing spelling; a new file takes the case given.
bool copy(std::string_view from, std::string_view to);
bool rename(std::string_view from, std::string_view to);
bool remove(std::string_view path);
// Path to create or replace a file at: the existing spelling when one exists, else the
// mapped name (its folder resolved without regard to case).
std::string target(std::string_view path);
// Deletes the files of `folder` whose names begin with `prefix` and end with `suffix`, both
// compared literally and without regard to case (no glob: "*" in a job name is a character).
// "<job>.*" is (folder, "<job>.", ""), "MV*.INS" is (folder, "MV", ".INS"). Returns the count.
int remove_matching(std::string_view folder, std::string_view prefix, std::string_view suffix = {});

std::string current_folder();
bool change_folder(std::string_view path);
bool make_folders(std::string_view path);  // with every missing parent
struct Entry {
  std::string name;
  bool folder = false;
  long long size = 0;
};
std::vector<Entry> list_folder(std::string_view path);  // sorted by name; empty when absent

// --- Programs --------------------------------------------------------------------------------
struct RunOptions {
  bool wait = true;
  int timeout_ms = 0;        // with wait: kill the child's process group after this; 0 = never
  std::string folder;        // working folder of the child; empty = ours
  std::string stdin_file;    // fed to the child's standard input ("< file")
  std::string stdout_file;   // receives its standard output ("> file"), replaced
  bool append_stdout = false;
  bool stderr_to_stdout = false;
  // Called about every 100 ms while waiting, so a window can keep painting.
  std::function<void()> poll;
};
struct RunResult {
  bool started = false;
  bool timed_out = false;
  int exit_code = -1;  // exit status, or 128 + signal
};
// Starts argv[0] (mapped, resolved; a bare name is looked up on PATH) with the given arguments,
// never through a shell.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// Starts the successor in its own session without waiting and ends this process with exit
// code 0. When it cannot be started, `report` gets "Failed to execute program" (stderr when no
// report is given) and the process ends with exit code 2.
[[noreturn]] void hand_over(const std::vector<std::string>& argv,
                            const std::function<void(const std::string&)>& report = {});

// --- Host programs ---------------------------------------------------------------------------
// The argument vector that opens `file` with a host program of a role: "editor" (waited for),
// "image_viewer", "html_viewer", "terminal" (file is then the folder to open in). Defaults suit
// a Linux desktop; <root>/vurnel/PALDIR/hostprogs.def overrides them, one "role program args"
// line each, with "%f" standing for the file.
std::vector<std::string> host_program(std::string_view role, std::string_view file);

}  // namespace host
