// A run in a folder of its own inside the job folder, and the record of what runs produced.
#include "platform/host/run_folder.h"

#include "platform/host/host.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

namespace fs = std::filesystem;

// The fresh folders of runs: ".suite-run.<pid of the program that made it>.XXXXXX".
constexpr std::string_view run_prefix = ".suite-run.";

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  return names;
}

bool stat_of(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

long long mtime_ns(const struct stat& st) {
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// The spelling of `name` in `folder`: the exact one, else another spelling, else empty.
std::string spelling_in(const std::string& folder, const std::string& name) {
  struct stat st {};
  if (stat_of(folder + "/" + name, st)) return name;
  for (const std::string& n : names_in(folder))
    if (same_name(n, name)) return n;
  return {};
}

// A new file `to` with the bytes of the regular file `from` (a link followed) and its mode.
bool copy_new(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) ::unlink(to.c_str());
  return ok;
}

// What the fresh folder was given of a file of the job folder.
struct Given {
  std::string name;          // its name in the job folder
  dev_t job_dev = 0;         // the job folder's entry as it was (a link there too)
  ino_t job_ino = 0;
  ino_t ino = 0;             // the file in the fresh folder as given
  off_t size = 0;
  long long mtime = 0;
  bool linked = false;       // a second name of the job folder's file; else a copy
};

void say(RunResult& r, const std::string& text) {
  if (!r.problem.empty()) r.problem += "\n";
  r.problem += text;
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool alive(const std::string& pid_text) {
  char* end = nullptr;
  const long pid = std::strtol(pid_text.c_str(), &end, 10);
  if (end == pid_text.c_str() || *end != '\0' || pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Fresh folders that a program which has since died left behind: what its run wrote there was
// never taken into the job folder, and goes.
void remove_stale_run_folders(const std::string& folder) {
  for (const std::string& n : names_in(folder)) {
    if (n.compare(0, run_prefix.size(), run_prefix) != 0) continue;
    const size_t dot = n.find('.', run_prefix.size());
    if (dot == std::string::npos || alive(n.substr(run_prefix.size(), dot - run_prefix.size())))
      continue;
    std::error_code ec;
    fs::remove_all(folder + "/" + n, ec);
  }
}

class Mover {
public:
  Mover(const std::map<std::string, Given>& given, RunResult& r) : given_(given), r_(r) {}

  // Takes what the run left at `name` in the fresh folder `from` into `to`; `shown` is the
  // name as the caller sees it (a path below the job folder for a subfolder's files).
  void take(const std::string& from, const std::string& to, const std::string& name,
            const std::string& shown, bool top) {
    const std::string src = from + "/" + name;
    struct stat st {};
    if (!stat_of(src, st)) return;
    const auto g = top ? given_.find(name) : given_.end();
    if (g != given_.end() && S_ISREG(st.st_mode) && st.st_ino == g->second.ino) {
      if (st.st_size == g->second.size && mtime_ns(st) == g->second.mtime) return;  // as given
      if (g->second.linked) {  // written in place: the job folder's own file
        r_.written.push_back(g->second.name);
        return;
      }
      // A copy of a link (or of a file with other names), changed: the run's file replaces the
      // link, a new file of the folder that the record takes like any other the run made.
      put(src, to, g->second.name, true);
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      const std::string dest = spelling_in(to, name);
      struct stat dt {};
      if (!dest.empty() && stat_of(to + "/" + dest, dt) && S_ISDIR(dt.st_mode)) {
        for (const std::string& n : names_in(src)) take(src, to + "/" + dest, n, shown + dest + "/", false);
        return;
      }
      if (!dest.empty()) ::unlink((to + "/" + dest).c_str());
      const std::string d = dest.empty() ? name : dest;
      if (::rename(src.c_str(), (to + "/" + d).c_str()) != 0)
        return say(r_, "The folder " + shown + d + " the run wrote could not be put in place: " +
                           std::strerror(errno) + ".");
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(to + "/" + d, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_directory(ec)) {
          new_files_.push_back(shown + d + "/" + fs::relative(it->path(), to + "/" + d).string());
          r_.written.push_back(new_files_.back());
        }
      return;
    }
    // A file beside which the run kept another spelling of its name in its folder is a file of
    // its own (ORCA's <job>.xyz beside the job's <job>.XYZ): it takes its exact name, and the
    // other spelling stays.
    bool beside = false;
    for (const std::string& n : names_in(from)) beside = beside || (n != name && same_name(n, name));
    const std::string dest = beside ? name : spelling_in(to, name);
    put(src, to, dest.empty() ? name : dest, g == given_.end() || st.st_ino != g->second.ino,
        shown, !beside);
  }

  std::vector<std::string> new_files_;

private:
  // Renames `src` over `dest` of `to` (a link there is replaced) and, with `only_spelling`,
  // removes every other spelling of it, so that the run's file is the one found by name.
  void put(const std::string& src, const std::string& to, const std::string& dest, bool made,
           const std::string& shown = {}, bool only_spelling = true) {
    struct stat dt {};
    if (stat_of(to + "/" + dest, dt) && S_ISDIR(dt.st_mode))
      return say(r_, "The file " + shown + dest + " the run wrote could not be put in place: a folder "
                     "has its name.");
    if (::rename(src.c_str(), (to + "/" + dest).c_str()) != 0)
      return say(r_, "The file " + shown + dest + " the run wrote could not be put in place: " +
                         std::strerror(errno) + ".");
    for (const std::string& n : only_spelling ? names_in(to) : std::vector<std::string>{}) {
      struct stat ot {};
      if (n != dest && same_name(n, dest) && stat_of(to + "/" + n, ot) && !S_ISDIR(ot.st_mode))
        ::unlink((to + "/" + n).c_str());
    }
    r_.written.push_back(shown + dest);
    if (made) new_files_.push_back(shown + dest);
  }

  const std::map<std::string, Given>& given_;
  RunResult& r_;
};

}  // namespace

bool RunResult::wrote(std::string_view name) const {
  for (const std::string& w : written)
    if (same_name(w, name)) return true;
  return false;
}

RunResult run_in_own_folder(const std::vector<std::string>& argv, const RunOptions& options) {
  RunResult r;
  const std::string folder = resolve(options.folder.empty() ? current_folder() : options.folder);
  if (!is_folder(folder)) return r;
  remove_stale_run_folders(folder);

  std::string tmpl = folder + "/" + std::string(run_prefix) + std::to_string(::getpid()) + ".XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    say(r, "No folder for the run of " + argv[0] + " could be made in " + folder + ": " +
               std::strerror(errno) + ".");
    return r;
  }
  const std::string own = tmpl;
  const auto drop = [&] {
    std::error_code ec;
    fs::remove_all(own, ec);
  };

  // The job folder's files: a second name where the file has no other, a copy of a link or of
  // a file with names elsewhere (so the run cannot write through to them).
  std::map<std::string, Given> given;  // by the name in the fresh folder
  const std::vector<std::string> present = names_in(folder);
  for (const std::string& n : present) {
    if (n.compare(0, run_prefix.size(), run_prefix) == 0) continue;
    struct stat lt {};
    if (!stat_of(folder + "/" + n, lt) || S_ISDIR(lt.st_mode)) continue;
    std::string as = n;
    for (const std::string& s : options.spelt)
      if (same_name(s, n) && s != n && spelling_in(folder, s) != s) as = s;
    const std::string src = folder + "/" + n, dst = own + "/" + as;
    Given g;
    g.name = n;
    g.job_dev = lt.st_dev;
    g.job_ino = lt.st_ino;
    g.linked = S_ISREG(lt.st_mode) && lt.st_nlink == 1 && ::link(src.c_str(), dst.c_str()) == 0;
    if (!g.linked && !copy_new(src, dst)) {
      struct stat ft {};
      if (::stat(src.c_str(), &ft) != 0 || !S_ISREG(ft.st_mode)) continue;  // a dangling link, a device
      say(r, "The file " + n + " could not be given to the run of " + argv[0] + ": " +
                 std::strerror(errno) + ".");
      drop();
      return r;
    }
    struct stat st {};
    if (!stat_of(dst, st)) continue;
    g.ino = st.st_ino;
    g.size = st.st_size;
    g.mtime = mtime_ns(st);
    given[as] = g;
  }

  RunOptions inner = options;
  inner.own_folder = false;
  inner.folder = own;
  inner.record = nullptr;
  r = run(argv, inner);

  // What the run left, into the job folder.
  Mover mover(given, r);
  for (const std::string& n : names_in(own)) mover.take(own, folder, n, "", true);
  // A file the run deleted is deleted in the job folder too, unless the job folder's entry has
  // changed since.
  for (const auto& [as, g] : given) {
    struct stat st {}, jt {};
    if (stat_of(own + "/" + as, st)) continue;
    if (stat_of(folder + "/" + g.name, jt) && jt.st_dev == g.job_dev && jt.st_ino == g.job_ino &&
        !r.wrote(g.name))
      ::unlink((folder + "/" + g.name).c_str());
  }
  drop();

  if (options.record)
    for (const std::string& n : mover.new_files_) {
      bool carried = false;
      for (const std::string& c : options.carried) carried = carried || same_name(c, n);
      if (!carried) options.record->add(n);
    }
  return r;
}

// --- RunRecord --------------------------------------------------------------------------------

RunRecord::RunRecord(std::string_view folder, std::string_view key)
    : folder_(resolve(folder.empty() ? current_folder() : std::string(folder))),
      file_(folder_ + "/." + std::string(key) + ".made") {
  // A run killed with its program left second names of the folder's files (this record among
  // them) in its fresh folder: they go first, so that the files are the folder's own again.
  remove_stale_run_folders(folder_);
  std::string text;
  if (!read_own_file(file_, text)) return;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    Made m;
    int used = 0;
    if (std::sscanf(line.c_str(), "%llu %llu %lld %lld %n", &m.dev, &m.ino, &m.size, &m.mtime,
                    &used) == 4 && used > 0 && static_cast<size_t>(used) < line.size()) {
      m.name = line.substr(static_cast<size_t>(used));
      made_.push_back(m);
    }
  }
}

void RunRecord::clear() {
  for (const Made& m : made_) {
    const std::string path = folder_ + "/" + m.name;
    struct stat st {};
    if (stat_of(path, st) && S_ISREG(st.st_mode) && st.st_dev == m.dev && st.st_ino == m.ino &&
        st.st_size == m.size && mtime_ns(st) == m.mtime)
      ::unlink(path.c_str());
  }
  made_.clear();
  save();
}

void RunRecord::add(std::string_view name) {
  const std::string n(name);
  struct stat st {};
  if (!stat_of(folder_ + "/" + n, st) || !S_ISREG(st.st_mode)) return;
  std::erase_if(made_, [&](const Made& m) { return same_name(m.name, n); });
  made_.push_back({n, static_cast<unsigned long long>(st.st_dev),
                   static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                   mtime_ns(st)});
  save();
}

bool RunRecord::has(std::string_view name) const {
  for (const Made& m : made_) {
    struct stat st {};
    if (same_name(m.name, name) && stat_of(folder_ + "/" + m.name, st) && st.st_ino == m.ino &&
        st.st_size == m.size && mtime_ns(st) == m.mtime)
      return true;
  }
  return false;
}

std::vector<std::string> RunRecord::names() const {
  std::vector<std::string> v;
  for (const Made& m : made_) v.push_back(m.name);
  return v;
}

void RunRecord::save() {
  if (made_.empty()) {
    ::unlink(file_.c_str());
    return;
  }
  std::string text;
  for (const Made& m : made_)
    text += std::to_string(m.dev) + " " + std::to_string(m.ino) + " " + std::to_string(m.size) +
            " " + std::to_string(m.mtime) + " " + m.name + "\n";
  replace_file(file_, text);
}

}  // namespace host
