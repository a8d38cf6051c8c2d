#include "model/units.h"

#include "model/jobfile.h"
#include "platform/host/host.h"

OutUnit unit56;

// The file is first replaced through a temporary file of its folder (empty, or holding the old
// records), so that a link in its place is replaced and never written through; the records
// then go to that new file.
bool OutUnit::open_replace(std::string_view path, std::string_view first) {
  close();
  path_ = host::target(path);
  if (!replace_file(path_, first.empty() ? std::string() : std::string(first) + '\n')) return false;
  return open_written();
}

bool OutUnit::open_append(std::string_view path) {
  close();
  path_ = host::target(path);
  if (!append_job_file(path_, "")) return false;
  return open_written();
}

bool OutUnit::open_written() {
  file_.open(path_, std::ios::binary | std::ios::app);
  if (!file_.is_open()) return false;
  note_written(path_);
  return true;
}

void OutUnit::close() {
  if (file_.is_open()) file_.close();
  file_.clear();
}

void OutUnit::write(std::string_view record) {
  if (!file_.is_open()) return;
  file_.write(record.data(), static_cast<std::streamsize>(record.size()));
  file_.put('\n');
  file_.flush();  // the log is read by the user while the program runs
}
