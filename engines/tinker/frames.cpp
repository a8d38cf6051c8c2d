#include "engines/tinker/frames.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>

namespace tinker {

std::string frame_name(std::string_view job, int k) {
  std::string n = std::to_string(k);
  return std::string(job) + "." + std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
}

bool is_frame(std::string_view name, std::string_view job) {
  if (name.size() != job.size() + 4 || name[job.size()] != '.') return false;
  for (size_t i = 0; i < job.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(job[i])))
      return false;
  for (size_t i = job.size() + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::vector<std::string> frame_files(std::string_view job) {
  std::vector<std::string> names;
  for (const host::Entry& e : host::list_folder(host::current_folder()))
    if (!e.folder && is_frame(e.name, job) && names.size() < max_frames) names.push_back(e.name);
  return names;
}

int remove_frames(std::string_view job) {
  int n = 0;
  for (const host::Entry& e : host::list_folder(host::current_folder()))
    if (!e.folder && is_frame(e.name, job) && host::remove(e.name)) ++n;
  return n;
}

long long archive_mark(std::string_view job) {
  const long long n = host::size(std::string(job) + ".arc");
  return n < 0 ? 0 : n;
}

int split_archive(std::string_view job, long long from, int atoms) {
  const std::string arc = std::string(job) + ".arc";
  if (!host::exists(arc) || atoms <= 0) return 0;
  const long long size = host::size(arc);
  if (size < from) from = 0;  // a new archive
  // What the run appended, read whole (into a buffer left unfilled until the read).
  const std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(size - from)]);
  std::ifstream in(host::resolve(arc), std::ios::binary);
  in.seekg(from);
  in.read(buffer.get(), size - from);
  const std::string_view text(buffer.get(), static_cast<size_t>(in.gcount()));
  int written = 0;
  size_t at = 0;
  std::string trimmed;
  while (written < max_frames && at < text.size()) {
    // The frame's end, and whether a line of it ends in blanks or a CR.
    size_t end = at;
    int lines = 0;
    bool clean = true;
    for (; lines <= atoms && end < text.size(); ++lines) {
      const size_t nl = text.find('\n', end);
      const size_t stop = nl == std::string_view::npos ? text.size() : nl;
      if (stop > end && (text[stop - 1] == ' ' || text[stop - 1] == '\r')) clean = false;
      if (nl == std::string_view::npos) clean = false;  // the last line gets its newline
      end = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    if (lines <= atoms) break;  // the archive ends inside this frame
    std::string_view frame = text.substr(at, end - at);
    if (!clean) {
      trimmed.clear();
      for (size_t p = at; p < end;) {
        const size_t nl = text.find('\n', p);
        const size_t stop = nl == std::string_view::npos || nl > end ? end : nl;
        size_t last = stop;
        while (last > p && (text[last - 1] == ' ' || text[last - 1] == '\r')) --last;
        trimmed.append(text.substr(p, last - p));
        trimmed += '\n';
        p = stop + 1;
      }
      frame = trimmed;
    }
    at = end;
    if (!host::replace_file(frame_name(job, written + 1), frame)) break;
    ++written;
  }
  return written;
}

}  // namespace tinker
