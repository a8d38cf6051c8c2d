// Suite root, drive paths and file access without regard to case.
#include "platform/host/host.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace host {

namespace {

std::string& root_store() {
  static std::string r;
  return r;
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool same_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

bool starts_ci(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && same_ci(s.substr(0, p.size()), p);
}

bool ends_ci(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && same_ci(s.substr(s.size() - p.size()), p);
}

// The root for a program at `exe`: the folder above its folder's parent, stopping at "/".
std::string root_for(const fs::path& exe) {
  std::error_code ec;
  fs::path p = fs::absolute(exe, ec);
  if (ec) p = exe;
  p = p.lexically_normal();
  for (int i = 0; i < 3 && p.has_relative_path(); ++i) p = p.parent_path();
  std::string s = p.string();
  if (s.empty()) s = "/";
  return s;
}

std::string self_exe() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

bool present(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

}  // namespace

std::string write_cause(int error) {
  switch (error) {
  case ELOOP: return "a link is in the way";
  case EACCES:
  case EPERM: return "no permission to write there";
  case EROFS: return "the folder is on a read-only file system";
  case ENOSPC:
  case EDQUOT: return "the disk is full";
  case EFBIG: return "the file grew beyond its size limit";
  case EISDIR: return "a folder is in the way";
  case ENOENT:
  case ENOTDIR: return "the folder does not exist";
  default: return std::strerror(error);
  }
}

namespace {

std::string cause(int error) { return write_cause(error); }

// The entry of `folder` named `name` without regard to case; the first in byte order when
// several differ only in case. Empty when there is none.
std::string find_ci(const fs::path& folder, std::string_view name) {
  std::error_code ec;
  std::string best;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (same_ci(n, name) && (best.empty() || n < best)) best = std::move(n);
  }
  return best;
}

}  // namespace

void set_root(std::string r) {
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  root_store() = r.empty() ? std::string("/") : std::move(r);
}

void set_root_from_argv0(const char* argv0) {
  std::string a = argv0 ? argv0 : "";
  if (a.find('/') == std::string::npos) a = self_exe();
  set_root(a.empty() ? std::string("/") : root_for(a));
}

const std::string& root() {
  if (root_store().empty()) {
    std::string exe = self_exe();
    set_root(exe.empty() ? std::string("/") : root_for(exe));
  }
  return root_store();
}

std::string map_path(std::string_view path) {
  std::string s(path);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':') {
    std::string rest = s.substr(2);
    s = root();
    if (!rest.empty()) s += '/' + rest;
  }
  // One separator where several follow each other.
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '/' || out.empty() || out.back() != '/') out += c;
  return out;
}

std::string resolve(std::string_view path) {
  std::string mapped = map_path(path);
  if (mapped.empty()) return mapped;
  bool absolute = mapped.front() == '/';
  bool trailing = mapped.size() > 1 && mapped.back() == '/';

  std::vector<std::string> parts;
  for (size_t i = 0; i < mapped.size();) {
    size_t j = mapped.find('/', i);
    if (j == std::string::npos) j = mapped.size();
    if (j > i) parts.emplace_back(mapped.substr(i, j - i));
    i = j + 1;
  }

  fs::path at = absolute ? fs::path("/") : fs::path();
  std::string out = absolute ? "/" : "";
  bool searching = true;
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string name = parts[k];
    // Once a component is missing, nothing below it can exist: the rest keeps its spelling.
    if (searching && name != "." && name != ".." && !present(at / name)) {
      std::string found = find_ci(at, name);
      if (found.empty())
        searching = false;
      else
        name = found;
    }
    at /= name;
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
  }
  if (trailing && !out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string target(std::string_view path) { return resolve(path); }

namespace {

// The path with its folders found without regard to case and its last component as given.
std::string folders_resolved(std::string_view path) {
  const std::string mapped = map_path(path);
  const size_t slash = mapped.rfind('/');
  if (slash == std::string::npos) return mapped;
  return resolve(mapped.substr(0, slash + 1)) + mapped.substr(slash + 1);
}

}  // namespace

FileReplacer::FileReplacer(std::string_view path) : FileReplacer(path, Name::Existing) {}

namespace {

// The recent failed replacements of this thread, (file, cause), so that a group finding a staged
// file missing can say why it was not written.
thread_local std::vector<std::pair<std::string, std::string>> failures;

std::string normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

void forget_failure(const std::string& file) {
  std::erase_if(failures, [&](const auto& f) { return f.first == file; });
}

// A name beside `base` that nobody else chose: "<base>.<6 random letters and digits><suffix>".
std::string fresh_name(const std::string& base, const char* suffix) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::string name = base + ".";
  for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
  return name + suffix;
}

}  // namespace

FileReplacer::FileReplacer(std::string_view path, Name spelling)
    : dest_(spelling == Name::Existing ? target(path) : folders_resolved(path)) {
  // Always a new file under a fresh name (O_EXCL, O_NOFOLLOW): whatever lies at any name, a
  // link too, is never written through, and two writers of one file never share a temporary.
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    tmp_ = fresh_name(dest_, ".tmp");
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) fail("cannot create ", errno);
}

void FileReplacer::fail(const char* what, int error) {
  why_ = cause(error);
  problem_ = what + dest_ + ": " + why_;
  const std::string file = normal(dest_);
  forget_failure(file);
  if (failures.size() >= 32) failures.erase(failures.begin());
  failures.emplace_back(file, why_);
}

FileReplacer::~FileReplacer() { drop(); }

void FileReplacer::drop() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(tmp_.c_str());
  fd_ = -1;
}

bool FileReplacer::write(std::string_view piece) {
  if (fd_ < 0) return false;
  for (const char* p = piece.data(); p < piece.data() + piece.size();) {
    const ssize_t n = ::write(fd_, p, static_cast<size_t>(piece.data() + piece.size() - p));
    if (n > 0) {
      p += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      const int error = n < 0 ? errno : ENOSPC;
      drop();
      fail("cannot write ", error);
      return false;
    }
  }
  return true;
}

bool FileReplacer::commit(std::string& problem) {
  if (fd_ < 0) {
    problem = problem_.empty() ? "cannot write " + dest_ : problem_;
    return false;
  }
  // Some file systems report a failed write only when the file is closed.
  const int closed = ::close(fd_);
  const int close_error = errno;
  fd_ = -1;
  if (closed != 0) {
    ::unlink(tmp_.c_str());
    fail("cannot write ", close_error);
    problem = problem_;
    return false;
  }
  // The destination is already the resolved spelling; a folder there makes the rename fail.
  if (::rename(tmp_.c_str(), dest_.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp_.c_str());
    fail("cannot replace ", error);
    problem = problem_;
    return false;
  }
  forget_failure(normal(dest_));
  return true;
}

bool replace_file(std::string_view path, std::string_view content, std::string& problem) {
  FileReplacer file(path);
  file.write(content);
  return file.commit(problem);
}

bool replace_file(std::string_view path, std::string_view content) {
  std::string problem;
  return replace_file(path, content, problem);
}

bool replace_file_exact(std::string_view path, std::string_view content, std::string& problem) {
  FileReplacer file(path, FileReplacer::Name::AsGiven);
  file.write(content);
  if (!file.commit(problem)) return false;
  // Only once the file is in place do the other spellings go: a failed write keeps them.
  const std::string dest = folders_resolved(path);
  const size_t slash = dest.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : dest.substr(0, slash + 1);
  const std::string name = dest.substr(folder.size());
  for (const Entry& e : list_folder(folder))
    if (!e.folder && e.name != name && same_ci(e.name, name)) ::unlink((folder + e.name).c_str());
  return true;
}

FileGroup::~FileGroup() { discard(); }

std::string FileGroup::stage(std::string_view path) {
  const std::string dest = target(path);
  // A fresh name, never one that lies there: its writer renames a new file of its own to it.
  std::string staged = fresh_name(dest, ".new");
  for (int attempt = 0; attempt < 100 && present(staged); ++attempt) staged = fresh_name(dest, ".new");
  files_.emplace_back(staged, dest);
  return staged;
}

bool FileGroup::put(std::string_view path, std::string_view content, std::string& problem) {
  FileReplacer file(stage(path));
  file.write(content);
  if (file.commit(problem)) return true;
  problem = "cannot write " + files_.back().second + ": " + file.why();
  return false;
}

bool FileGroup::ready(std::string& problem) const {
  for (const auto& [staged, dest] : files_) {
    if (is_dir(dest)) {
      problem = "cannot write " + dest + ": " + cause(EISDIR);
      return false;
    }
    if (!present(staged)) {
      problem = "cannot write " + dest;
      for (const auto& [file, why] : failures)
        if (file == normal(staged)) problem += ": " + why;
      return false;
    }
  }
  return true;
}

bool FileGroup::commit(std::string& problem) {
  if (!ready(problem)) {
    discard();
    return false;
  }
  for (const auto& [staged, dest] : files_)
    if (::rename(staged.c_str(), dest.c_str()) != 0) {
      problem = "cannot replace " + dest + ": " + cause(errno);
      discard();
      return false;
    }
  files_.clear();
  return true;
}

void FileGroup::discard() {
  for (const auto& f : files_) ::unlink(f.first.c_str());
  files_.clear();
}

bool exists(std::string_view path) { return present(resolve(path)); }

bool is_folder(std::string_view path) { return is_dir(resolve(path)); }

long long size(std::string_view path) {
  std::error_code ec;
  fs::path p = resolve(path);
  fs::file_status st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return -1;
  if (fs::is_directory(st)) return 0;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<long long>(n);
}

namespace {
// The whole regular file at the resolved path `from`; false (text untouched) when it is not one
// or cannot be read.
bool read_regular(const fs::path& from, std::string& text) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::string all(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  if (in.bad()) return false;
  text = std::move(all);
  return true;
}
}  // namespace

bool read_file(std::string_view path, std::string& text) { return read_regular(resolve(path), text); }

bool read_own_file(std::string_view path, std::string& text) {
  const int fd = ::open(resolve(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  std::string all;
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
  for (char buf[65536]; whole;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0)
      all.append(buf, static_cast<size_t>(n));
    else if (n == 0)
      break;
    else if (errno != EINTR)
      whole = false;
  }
  ::close(fd);
  if (whole) text = std::move(all);
  return whole;
}

long long modified(std::string_view path) {
  struct stat st {};
  if (::stat(resolve(path).c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

bool copy(std::string_view from, std::string_view to, std::string& problem) {
  std::error_code ec;
  fs::path src = resolve(from), dst = target(to);
  if (!fs::is_regular_file(src, ec)) {
    problem = "there is no file " + src.string();
    return false;
  }
  if (is_dir(dst)) {
    problem = "cannot write " + dst.string() + ": " + cause(EISDIR);
    return false;
  }
  // Copying onto itself (another case of the same name) would truncate the file first.
  if (present(dst) && fs::equivalent(src, dst, ec)) return true;
  std::string text;
  if (!read_regular(src, text)) {
    problem = "cannot read " + src.string();
    return false;
  }
  return replace_file(dst.string(), text, problem);
}

bool copy(std::string_view from, std::string_view to) {
  std::string problem;
  return copy(from, to, problem);
}

bool join(const std::vector<std::string>& from, std::string_view to) {
  std::string all, one;
  for (const auto& f : from) {
    if (!read_regular(resolve(f), one)) return false;
    all += one;
  }
  return replace_file(to, all);
}

bool rename(std::string_view from, std::string_view to) {
  std::error_code ec;
  fs::path src = resolve(from);
  if (!present(src)) return false;
  fs::path dst = target(to);
  if (present(dst) && fs::equivalent(src, dst, ec)) {
    // The same file: only the case of its name can change.
    fs::path wanted = fs::path(map_path(to)).filename();
    if (wanted.empty() || wanted == src.filename()) return true;
    dst = src.parent_path() / wanted;
  } else if (is_dir(dst) && !is_dir(src)) {
    return false;
  }
  fs::rename(src, dst, ec);
  if (ec == std::errc::cross_device_link && fs::is_regular_file(src)) {
    // Another file system: copy, then remove the original once the copy is whole.
    ec.clear();
    std::string text;
    if (!read_regular(src, text) || !replace_file(dst.string(), text)) return false;
    fs::remove(src, ec);
  }
  return !ec;
}

bool remove(std::string_view path) {
  std::error_code ec;
  fs::path p = resolve(path);
  if (!present(p) || fs::is_directory(fs::symlink_status(p, ec))) return false;
  return fs::remove(p, ec) && !ec;
}

namespace {

// Removes the files of `folder` (the current one when empty; never a folder, nor what lies in
// one) whose names `doomed` takes; the count removed.
int remove_files_where(std::string_view folder, const std::function<bool(const std::string&)>& doomed) {
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(resolve(folder));
  std::vector<fs::path> found;
  std::error_code ec;
  fs::directory_iterator it(dir, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    if (it->is_directory(ec2)) continue;  // also a link to a folder
    if (doomed(it->path().filename().string())) found.push_back(it->path());
  }
  int count = 0;
  for (const auto& p : found) {
    std::error_code ec2;
    if (fs::remove(p, ec2) && !ec2) ++count;
  }
  return count;
}

// "<name>.<6 letters or digits>.tmp" or ".new": a temporary name of replace_file or FileGroup.
bool temporary_name(std::string_view name) {
  constexpr size_t tail = 1 + 6 + 4;
  if (name.size() <= tail) return false;
  const std::string_view end = name.substr(name.size() - 4);
  if (end != ".tmp" && end != ".new") return false;
  const std::string_view mid = name.substr(name.size() - tail, 7);
  if (mid[0] != '.') return false;
  return std::all_of(mid.begin() + 1, mid.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

int remove_matching(std::string_view folder, std::string_view prefix, std::string_view suffix) {
  // Names are compared literally: a job called "*" deletes only files that begin with "*.".
  return remove_files_where(folder, [&](const std::string& name) {
    return name.size() >= prefix.size() + suffix.size() && starts_ci(name, prefix) &&
           ends_ci(name, suffix);
  });
}

int remove_temporaries(std::string_view folder) { return remove_files_where(folder, temporary_name); }

std::string current_folder() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

bool change_folder(std::string_view path) {
  std::error_code ec;
  fs::current_path(resolve(path), ec);
  return !ec;
}

bool make_folders(std::string_view path) {
  std::error_code ec;
  fs::path p = resolve(path);
  if (is_dir(p)) return true;
  fs::create_directories(p, ec);
  return !ec && is_dir(p);
}

std::vector<Entry> list_folder(std::string_view path) {
  std::vector<Entry> list;
  std::error_code ec;
  fs::directory_iterator it(path.empty() ? fs::path(".") : fs::path(resolve(path)), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code ec2;
    Entry e;
    e.name = it->path().filename().string();
    e.folder = it->is_directory(ec2);
    if (!e.folder) {
      auto n = it->file_size(ec2);
      e.size = ec2 ? 0 : static_cast<long long>(n);
    }
    list.push_back(std::move(e));
  }
  std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    auto la = a.name, lb = b.name;
    std::transform(la.begin(), la.end(), la.begin(), lower);
    std::transform(lb.begin(), lb.end(), lb.begin(), lower);
    return la != lb ? la < lb : a.name < b.name;
  });
  return list;
}

BlockReader::BlockReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}

BlockReader::~BlockReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool BlockReader::seek(long long offset) {
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

long BlockReader::read(char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, buf, n);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

namespace {
size_t line_block = size_t{1} << 18;
}

size_t set_line_block(size_t bytes) {
  const size_t before = line_block;
  line_block = std::max<size_t>(bytes, 1);
  return before;
}

LineSource::LineSource(const std::string& path, std::string& buffer, long long offset)
    : file_(path), buf_(buffer) {
  if (buf_.size() != line_block) buf_.resize(line_block);
  if (offset > 0 && !file_.seek(offset)) failed_ = true;
}

LineSource::LineSource(std::istream& in) : file_(std::string()), in_(&in), buf_(own_) {
  buf_.resize(line_block);
}

bool LineSource::next_slow(std::string_view& line) {
  for (;;) {
    if (took(line)) return true;
    if (eof_ || failed_) {
      if (begin_ == end_ || failed_) return false;
      line = std::string_view(buf_.data() + begin_, end_ - begin_);  // no line end after it
      begin_ = end_;
      return cut_cr(line);
    }
    fill();
  }
}

bool LineSource::fill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buf_.size()) buf_.resize(2 * buf_.size());  // a line longer than the buffer
  long n = -1;
  if (in_) {
    in_->read(buf_.data() + end_, static_cast<std::streamsize>(buf_.size() - end_));
    n = in_->bad() ? -1 : static_cast<long>(in_->gcount());
  } else if (file_.is_open()) {
    n = file_.read(buf_.data() + end_, buf_.size() - end_);
  }
  if (n < 0) failed_ = true;
  if (n == 0) eof_ = true;
  if (n > 0) end_ += static_cast<size_t>(n);
  return n >= 0;
}

}  // namespace host

namespace host {

FileLock::FileLock(std::string_view path) {
  const std::string p = target(path);
  // Never through a link: one in its place is replaced by a file of our own.
  fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0 && errno == ELOOP && ::unlink(p.c_str()) == 0)
    fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) problem_ = "cannot create " + p + ": " + cause(errno);
  if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::FILE* open_log(std::string_view path, bool append, std::string& problem) {
  const std::string p = target(path);
  constexpr int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = -1;
  if (append) {
    fd = ::open(p.c_str(), flags | O_APPEND, 0666);
    struct stat st {};
    if (fd < 0 && errno == ELOOP && ::unlink(p.c_str()) == 0) {
      fd = ::open(p.c_str(), flags | O_EXCL, 0666);  // a link there: a new log of our own
    } else if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      problem = "cannot write " + p + ": it is not a file";
      return nullptr;
    } else if (fd >= 0 && st.st_nlink > 1) {
      // A file that has other names too: the log goes on in a copy of its own.
      ::close(fd);
      std::string text;
      if (!read_regular(p, text) || !replace_file(p, text, problem)) {
        if (problem.empty()) problem = "cannot read " + p;
        return nullptr;
      }
      fd = ::open(p.c_str(), flags | O_APPEND, 0666);
    }
  } else {
    // Replaced: whatever lies at the name goes, and the log is a new file (O_EXCL: nothing that
    // appears there in between is written through).
    if (::unlink(p.c_str()) != 0 && errno != ENOENT) {
      problem = "cannot replace " + p + ": " + cause(errno);
      return nullptr;
    }
    fd = ::open(p.c_str(), flags | O_EXCL, 0666);
  }
  if (fd < 0) {
    if (problem.empty()) problem = "cannot write " + p + ": " + cause(errno);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
  if (!f) {
    problem = "cannot write " + p;
    ::close(fd);
  }
  return f;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace host
