#pragma once
// The host layer: the suite root and its drive paths, file access without regard to case,
// wildcard deletes by literal prefix, and starting programs from argument vectors.
#include <cstdio>
#include <cstring>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// --- Suite root and paths -------------------------------------------------------------------
// The root from a program's own path: <root>/vurnel/bin/<program> gives <root>. A program
// elsewhere takes the folder above its own folder's parent, as far as there is one. An argv0
// without a '/' (found on PATH) is replaced by /proc/self/exe. Until one of these is called,
// root() takes it from /proc/self/exe.
void set_root_from_argv0(const char* argv0);
void set_root(std::string root);
const std::string& root();

// Drive paths ("x:\vurnel\PALDIR\tavrek.def", "c:\tavrek\scratch", any letter) become
// <root>/vurnel/PALDIR/tavrek.def; '\' and '/' both separate; host paths (leading '/') and
// relative names pass unchanged apart from the separators. Repeated separators become one and
// trailing blanks are dropped, as the suite's fixed-length path fields are blank padded.
std::string map_path(std::string_view path);

// --- Files, without regard to case ----------------------------------------------------------
// The existing spelling of a path whose components match without regard to case (exact match
// preferred); the mapped path itself when nothing matches. Every routine below maps and
// resolves its paths this way, so "pppdens.BGL" finds "pppdens.bgl". Folder names keep the
// case they have on disk, or the case given where they do not exist yet.
std::string resolve(std::string_view path);
bool exists(std::string_view path);
bool is_folder(std::string_view path);
long long size(std::string_view path);  // bytes; -1 when absent, 0 for a folder
// The whole regular file at `path` into `text`; false (text untouched) when there is no such
// file or it cannot be read.
bool read_file(std::string_view path, std::string& text);
// read_file for a file of our own: only a regular file that is neither a link nor has other
// names (hard links) is read.
bool read_own_file(std::string_view path, std::string& text);
// When the file at `path` was last modified, in nanoseconds since 1970; -1 when it is absent.
long long modified(std::string_view path);
// Replacing writes over the existing spelling; a new file takes the case given. Copying a file
// onto itself leaves it untouched. False when the source is missing or the write fails. The
// copy replaces `to` through replace_file: a link there is replaced, never written through.
bool copy(std::string_view from, std::string_view to);
bool copy(std::string_view from, std::string_view to, std::string& problem);  // problem: why not
// Writes the files of `from` one after the other into `to` (the "copy a+b c" of a command
// interpreter), through replace_file. All sources are read first, so `to` may be one of them;
// when one is missing nothing is written and the result is false.
bool join(const std::vector<std::string>& from, std::string_view to);
// Replaces an existing `to` (across file systems by a copy through replace_file). Renaming a
// file to another case of its own name changes the case.
bool rename(std::string_view from, std::string_view to);
bool remove(std::string_view path);  // a file (never a folder); false when there was none
// Path to create or replace a file at: the existing spelling when one exists, else the
// mapped name (its folder resolved without regard to case).
std::string target(std::string_view path);
// Replaces the file at `path` (the spelling target() gives) with `content`: the bytes go to a
// new temporary file beside it ("<that path>.<6 random characters>.tmp", created exclusively, so
// nothing that lies at any name, a link too, is ever written through), every write checked, and
// that file is renamed over it, so a failed write leaves the old file as it was and no temporary
// file behind. The rename is what makes the replacement whole; nothing is synced to disk. On
// failure `problem` names the file and the cause (no permission, a read-only file system, a full
// disk, ...).
bool replace_file(std::string_view path, std::string_view content, std::string& problem);
bool replace_file(std::string_view path, std::string_view content);
// replace_file under the name exactly as given, for a file an outside program opens by that
// name (a deck): once it is in place every other spelling of it in its folder is deleted, so
// the file lies on disk only as `path` spells it. A failed write leaves every file as it was.
bool replace_file_exact(std::string_view path, std::string_view content, std::string& problem);
// replace_file for content made piece by piece, so that a writer never holds all of it: each
// piece goes to the new temporary file at once, every write checked, and commit() renames that
// file over the old one. Dropped before commit, or after a failed write, it removes the
// temporary file and the old file stays as it was.
class FileReplacer {
public:
  explicit FileReplacer(std::string_view path);
  // Name::AsGiven: the file takes its name exactly as given (no other spelling is written over);
  // only its folders are found without regard to case.
  enum class Name { Existing, AsGiven };
  FileReplacer(std::string_view path, Name spelling);
  ~FileReplacer();
  FileReplacer(const FileReplacer&) = delete;
  FileReplacer& operator=(const FileReplacer&) = delete;
  // False once the temporary file could not be created or a write failed; later pieces are
  // then dropped.
  bool write(std::string_view piece);
  // Puts the file in place; false with `problem` when it could not be written whole or renamed.
  bool commit(std::string& problem);
  // The cause of a failure ("the disk is full", ...); empty while there is none.
  const std::string& why() const { return why_; }

private:
  void drop();
  void fail(const char* what, int error);
  std::string dest_, tmp_, problem_, why_;
  int fd_ = -1;
};
// Files that change together: each new file is first written whole under a staged name of its
// own ("<its spelling>.<6 random characters>.new", through replace_file or any writer given that
// name that replaces it so), and commit puts them all in place by renames only (which need no
// room on the disk), so a failed write leaves every file of the group as it was. A group
// dropped before commit removes what it staged.
class FileGroup {
public:
  FileGroup() = default;
  ~FileGroup();
  FileGroup(const FileGroup&) = delete;
  FileGroup& operator=(const FileGroup&) = delete;
  // The staged name of `path`, for a writer of its own.
  std::string stage(std::string_view path);
  // Stages `content` for `path`; false with `problem` when it could not be written.
  bool put(std::string_view path, std::string_view content, std::string& problem);
  // Whether every file is staged whole and may be put in place; else false with `problem`
  // naming the first that may not and why (the cause of its failed write, as "the disk is full").
  bool ready(std::string& problem) const;
  // Renames every staged file over its own; false with `problem` as ready() says, or naming the
  // first one that could not be put in place.
  bool commit(std::string& problem);
  // Removes the staged files.
  void discard();

private:
  std::vector<std::pair<std::string, std::string>> files_;  // (staged, destination)
};
// A file read in blocks by bare reads, for the line readers of large files. The path is taken
// as given (resolve() it first).
class BlockReader {
public:
  explicit BlockReader(const std::string& path);
  ~BlockReader();
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;
  bool is_open() const { return fd_ >= 0; }
  // Up to n bytes into buf: the count read, 0 at the end of the file, -1 on a read error.
  long read(char* buf, size_t n);
  bool seek(long long offset);  // the next read starts `offset` bytes into the file

private:
  int fd_;
};
// The lines of a file in one pass over a buffer of blocks read by BlockReader. The caller may
// keep the buffer from file to file (a fresh buffer of megabytes costs page faults at every
// read); it grows only for a line longer than itself. The path is taken as given.
class LineSource {
public:
  // The file from `offset` bytes in (a later part of a file that grows).
  LineSource(const std::string& path, std::string& buffer, long long offset = 0);
  explicit LineSource(const std::string& path) : LineSource(path, own_) {}
  // The rest of a stream, read in the same blocks (a reader handed an open listing).
  explicit LineSource(std::istream& in);
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;
  bool is_open() const { return in_ || file_.is_open(); }
  // The next line without its line end (LF or CR LF; a last line may have none), valid until the
  // next call. False at the end of the file or on a read error, which failed() tells apart.
  bool next(std::string_view& line) { return took(line) || next_slow(line); }
  bool failed() const { return failed_; }
  long line_number() const { return line_no_; }  // lines taken so far

private:
  // The next whole line of the buffer, when it holds one.
  bool took(std::string_view& line) {
    const char* const first = buf_.data() + begin_;
    const void* nl = std::memchr(first, '\n', end_ - begin_);
    if (!nl) return false;
    line = std::string_view(first, static_cast<size_t>(static_cast<const char*>(nl) - first));
    begin_ += line.size() + 1;
    return cut_cr(line);
  }
  bool cut_cr(std::string_view& line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++line_no_;
    return true;
  }
  bool next_slow(std::string_view& line);  // reads more when the buffer holds no whole line
  bool fill();  // moves the unread part to the front, makes room and reads more

  std::string own_;
  BlockReader file_;
  std::istream* in_ = nullptr;
  std::string& buf_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
  long line_no_ = 0;
};
// The size of the blocks LineSource reads (256 KiB); tests make it small to read files in many
// pieces. Returns the size before.
size_t set_line_block(size_t bytes);
// Deletes the files of `folder` whose names begin with `prefix` and end with `suffix`, both
// compared literally and without regard to case (no glob: "*" in a job name is a character).
// "<job>.*" is (folder, "<job>.", ""), "MV*.INS" is (folder, "MV", ".INS"). Subfolders and
// what lies in them are never touched. An empty folder is the current one. Returns the count.
int remove_matching(std::string_view folder, std::string_view prefix, std::string_view suffix = {});

// A log written line by line, opened without following a link. Replaced (append false): what
// lies at the name, a link too, is removed and the log is a new file. Appended: an existing file
// is written on; a link there is replaced by a new empty file, and a file that has other names
// (hard links) by a copy of its own, so no write lands outside. nullptr with `problem` when it
// cannot be opened.
std::FILE* open_log(std::string_view path, bool append, std::string& problem);

// An exclusive lock on the file at `path` (created when absent; a link there is replaced by a
// file of our own, never followed), held while the object lives and by the guard of a run bound
// to us (RunOptions::end_with_caller) until that run's engine is gone; the system frees it when
// they die. held() is false when another process holds it, or when the file cannot be made
// (problem() then names it and the cause, as a read-only folder).
class FileLock {
public:
  explicit FileLock(std::string_view path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  const std::string& problem() const { return problem_; }

private:
  int fd_;
  std::string problem_;
};

// Removes from `folder` the files that a writer killed while it wrote left at temporary names of
// replace_file, FileReplacer and FileGroup ("<name>.<6 letters or digits>.tmp" or ".new"), and
// nothing else; the number removed.
int remove_temporaries(std::string_view folder);
// Why a file could not be made or written, from the system's error number ("the disk is full").
std::string write_cause(int error);

std::string current_folder();
bool change_folder(std::string_view path);
bool make_folders(std::string_view path);  // with every missing parent
struct Entry {
  std::string name;
  bool folder = false;
  long long size = 0;
};
// Sorted by name without regard to case (then bytewise); empty when absent.
std::vector<Entry> list_folder(std::string_view path);

// --- Programs --------------------------------------------------------------------------------
// The files that the runs of one engine for one job produced, kept in their folder as
// ".<key>.made" (name, and the file's identity when it was taken). A result of an earlier run is
// never taken as this run's: before the next run of that engine for the job, clear() removes the
// files of the previous set that are still as that run left them (a file the user has since
// replaced or changed is never touched), so a later command finds this run's files or none.
class RunRecord {
public:
  // Fresh folders of runs whose program has died go first (their second names of the folder's
  // files would leave them not the folder's own).
  RunRecord(std::string_view folder, std::string_view key);
  // Removes the previous set's files that are still as they were taken, and forgets the set.
  void clear();
  // Takes a file of the folder that this run produced (written by the engine, or made by us
  // from what it wrote); nothing when it is absent.
  void add(std::string_view name);
  // Whether the set holds `name` (without regard to case) as it is on disk now.
  bool has(std::string_view name) const;
  std::vector<std::string> names() const;

private:
  struct Made {
    std::string name;
    unsigned long long dev = 0, ino = 0;
    long long size = 0, mtime = 0;
  };
  void save();
  std::string folder_, file_;
  std::vector<Made> made_;
};

struct RunOptions {
  bool wait = true;
  int timeout_ms = 0;       // with wait: kill the child's process group after this; 0 = never
  std::string folder;       // working folder of the child; empty = ours
  std::string stdin_file;   // fed to the child's standard input ("< file"); else it is empty
  std::string stdout_file;  // receives its standard output ("> file"): a new file in place of
                            // whatever lies at the name (a link too), never written through
  bool append_stdout = false;
  bool stderr_to_stdout = false;
  // Without wait: watch the child this long at most for an end at once (a viewer that finds
  // nothing to show it with). When it ends in that time its exit code is reported; a child that
  // still runs goes on beside us, and exit_code stays -1.
  int watch_ms = 0;
  // Entries "NAME=value" of the child's environment, in place of ours of the same name.
  std::vector<std::string> environment;
  // Called about every 100 ms while waiting or watching, so a window can keep painting.
  std::function<void()> poll;
  // With wait: asked about every 20 ms; when it answers true the child's process group is
  // ended (SIGTERM, then SIGKILL after a second) and the run reports `stopped`. A stop asked for
  // before the child started is kept (it is not started, and `stopped` is set); a child that
  // ended by itself before the stop took hold reports its end, not `stopped`.
  std::function<bool()> stop;
  // With wait: nothing the child starts outlives the run. A guard process, made first and
  // bound to our death, starts the child and takes in every orphan of the run (a descendant in
  // a session of its own too); when the child ends, is stopped or timed out, or when we die, even
  // killed (SIGKILL), it ends what is left of the run (SIGTERM, SIGKILL a second later) before
  // the run returns. A guard killed from outside ends the run, and one that cannot stand (no
  // child subreaper, pipe or fork) starts nothing; `problem` says so. Off only for
  // a program the user works in (an editor, a terminal, a viewer), whose unsaved work our death
  // should not take with it.
  bool end_with_caller = true;
  // With wait: the child works in a fresh folder of its own made inside `folder` (so on the same
  // file system), that holds every file of `folder` (a second name of it, or a copy of a file
  // that is a link or has names elsewhere); what it writes there under any name is moved into
  // `folder` by rename when it ends (a link at that name is replaced, never written through; an
  // existing file keeps its spelling), a file it deletes is deleted there too, and the fresh
  // folder goes. Nothing the child writes reaches a file outside `folder` through a link. Its
  // redirection files and relative names are taken in the fresh folder. Subfolders of `folder`
  // are not given to it.
  bool own_folder = false;
  // With own_folder: names the child opens exactly as spelt here; a file of `folder` under
  // another spelling of one is given to it under this one and keeps its own spelling.
  std::vector<std::string> spelt;
  // With own_folder: every file the run wrote that it did not find (a new file, or one it
  // replaced) is added to this record, but those named in `carried` (without regard to case):
  // files the engine appends to or reads again at its next run (an archive, a restart file).
  RunRecord* record = nullptr;
  std::vector<std::string> carried;
};
struct RunResult {
  bool started = false;
  bool timed_out = false;
  bool stopped = false;
  int exit_code = -1;  // exit status, or 128 + signal
  // What went wrong with the run itself (its guard could not be made, failed a step of its own or
  // was killed), also written to our standard error; empty otherwise.
  std::string problem;
  // Why the program was not started (none found, no folder, an input or output file, the cause
  // its start failed); empty when it was started or when `problem` says why.
  std::string not_started;
  // With own_folder: the files of the folder the run wrote (new, replaced or changed), under
  // their spelling in the folder.
  std::vector<std::string> written;
  bool wrote(std::string_view name) const;  // without regard to case
};
// Starts argv[0] (mapped, resolved) with the given arguments, never through a shell. A program
// path ending in ".exe" that does not exist runs the file without it. A bare name is looked up
// on PATH, then in <root>/vurnel/bin. A file without a "#!" line that the system cannot execute
// is run by /bin/sh. The child gets its own process group, and of our open files only its
// standard input, output and error. Redirection files and a relative
// program path are taken in `folder` when one is given. Not started (started false) when the
// program, the folder or the input file is missing or the output file cannot be created.
// A child not waited for is reaped at a later call.
RunResult run(const std::vector<std::string>& argv, const RunOptions& options = {});

// A file (not a folder) that we may execute; the path is mapped and resolved.
bool is_program(std::string_view path);

// The file that run() and hand_over() start for a program name (found as run() says, with no
// working folder given); empty when there is none.
std::string find_program(std::string_view name);

// Starts the successor in its own session without waiting and ends this process with exit
// code 0. When it cannot be started, `report` gets "Failed to execute program" (stderr when no
// report is given) and the process ends with exit code 2. The process ends through exit(), so
// static objects are destroyed and open files flushed; nothing else of the caller runs.
[[noreturn]] void hand_over(const std::vector<std::string>& argv,
                            const std::function<void(const std::string&)>& report = {});

// --- Signals that end a program --------------------------------------------------------------
// SIGTERM, SIGINT and SIGHUP set the flag end_requested() reports (a program then stops at its
// next step); SIGXFSZ is ignored, so a file grown beyond its limit is a failed write.
void catch_end_signals();
bool end_requested();
// While it lives (the program waits for its user, as at a question) such a signal ends the
// program at once with exit code `code`, after `line` is written to `log` (flushed here; none
// when null). A signal that came before makes the constructor end the program so.
class EndAtSignal {
public:
  EndAtSignal(std::FILE* log, std::string line, int code);
  ~EndAtSignal();
  EndAtSignal(const EndAtSignal&) = delete;
  EndAtSignal& operator=(const EndAtSignal&) = delete;

private:
  std::string line_;
};

// --- Host programs ---------------------------------------------------------------------------
// The argument vector that opens `file` with a host program of a role: "editor" (waited for),
// "image_viewer", "html_viewer", "terminal" (file is then the folder to open in). Empty when
// the role is unknown or no program of the role is found.
//
// Defaults, the first whose programs are on PATH:
//   editor        gedit --wait, kate --block, mousepad --disable-server, featherpad --standalone,
//                 pluma, gvim -f; then sensible-editor, editor, nano, vim or vi in the first of
//                 the terminals below (x-terminal-emulator -e, xterm -e, gnome-terminal --wait --,
//                 konsole --separate -e, xfce4-terminal --disable-server -x)
//   image_viewer  xdg-open, eog, ristretto, feh
//   html_viewer   xdg-open, sensible-browser, x-www-browser, firefox
//   terminal      one of those terminals running $SHELL (else /bin/sh) in the folder, or
//                 lxterminal --no-remote --working-directory=<folder>
//
// <root>/vurnel/PALDIR/hostprogs.def overrides them, read at every call. Each line is
//   role program args...
// split at blanks, with "double quotes" around an argument that holds blanks; "%f" stands for
// the file, also inside an argument ("--working-directory=%f"); without "%f" the file is added
// as the last argument. The program may be a drive path, a host path or a bare name. Lines
// that are empty or begin with '#' are comments; the first line of a role wins. For example
//   editor xterm -e nano %f
//   terminal xfce4-terminal --working-directory=%f
std::vector<std::string> host_program(std::string_view role, std::string_view file);
// The lines a message that found no program of `role` ends with: the file to name one in
// (<root>/vurnel/PALDIR/hostprogs.def, as a host path), the form of its line and an example.
std::string host_program_hint(std::string_view role);

// --- Outside engines -------------------------------------------------------------------------
// Where an outside engine (MOPAC, Tinker's programs, Firefly, ORCA, ICONC, ...) was found.
struct EngineLookup {
  std::vector<std::string> command;  // the program (a host path) and any fixed arguments; empty
                                     // when it was found nowhere
  int place = 0;                     // 1-based: which of the places below found it
  std::vector<std::string> looked;   // every place looked at, in order, for the message
};
// Looks for an engine where the suite puts it: each drive path of `paths` in turn (mapped under
// the root, without regard to case, ".exe" dropped where the file lacks it), then the first line
// of `role` in PALDIR/hostprogs.def (its program and arguments, as for the host programs), then
// each bare name of `names` on PATH. A place counts only when it holds a runnable file; places
// are numbered in that order (paths, the role, then names).
EngineLookup find_engine(const std::vector<std::string>& paths, std::string_view role,
                         const std::vector<std::string>& names);
// "<engine> was not found. Looked for: <place>, <place>, ..." for a lookup that found nothing.
std::string engine_missing(std::string_view engine, const EngineLookup& lookup);

}  // namespace host
