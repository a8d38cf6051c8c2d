#include "engines/tinker/frames.h"

#include "model/lines.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace tinker {

std::string frame_name(std::string_view job, int k) {
  std::string n = std::to_string(k);
  return std::string(job) + "." + std::string(3 - std::min<size_t>(3, n.size()), '0') + n;
}

bool is_frame(std::string_view name, std::string_view job) {
  if (name.size() != job.size() + 4 || name[job.size()] != '.') return false;
  if (lower_case(name.substr(0, job.size())) != lower_case(job)) return false;
  for (size_t i = job.size() + 1; i < name.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

std::vector<std::string> frame_files(std::string_view job, const host::RunRecord* made) {
  std::vector<std::string> names;
  for (const host::Entry& e : host::list_folder(host::current_folder()))
    if (!e.folder && is_frame(e.name, job) && names.size() < max_frames &&
        (!made || made->has(e.name)))
      names.push_back(e.name);
  return names;
}

int remove_frames(std::string_view job) {
  int n = 0;
  for (const host::Entry& e : host::list_folder(host::current_folder()))
    if (!e.folder && is_frame(e.name, job) && host::remove(e.name)) ++n;
  return n;
}

namespace {

// Kept from split to split: a fresh buffer costs page faults at every read.
std::string& frame_buffer() {
  static std::string buffer;
  return buffer;
}

}  // namespace

long long archive_mark(std::string_view job) {
  // A link there is given to the run as a copy of what it leads to, which the run appends to.
  const long long n = host::size(std::string(job) + ".arc");
  return n < 0 ? 0 : n;
}

int split_archive(std::string_view job, long long from, int atoms, host::RunRecord* record) {
  const std::string arc = std::string(job) + ".arc";
  if (!host::exists(arc) || atoms <= 0) return 0;
  if (host::size(arc) < from) from = 0;  // a new archive
  // What the run appended, streamed frame by frame: a frame is the title line and one line per
  // atom, each written without trailing blanks or CR and ending in a newline; a frame the
  // archive ends inside is left out.
  host::LineSource in(host::resolve(arc), frame_buffer(), from);
  std::string frame;
  int written = 0, lines = 0;
  for (std::string_view line; written < max_frames && in.next(line);) {
    const size_t last = line.find_last_not_of(" \r");
    frame.append(line.substr(0, last == std::string_view::npos ? 0 : last + 1));
    frame += '\n';
    if (++lines <= atoms) continue;
    if (!host::replace_file(frame_name(job, written + 1), frame)) break;
    if (record) record->add(frame_name(job, written + 1));
    ++written;
    frame.clear();
    lines = 0;
  }
  return written;
}

}  // namespace tinker
