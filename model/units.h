#pragma once
// Fortran-style output units shared by the modeller's parts. Unit 56 is the job log <job>.GEO:
// the job-log code opens and closes it, the modes write measurements and results to it, and
// lines written while it is closed are dropped.
#include <fstream>
#include <string>
#include <string_view>

class OutUnit {
public:
  // Opens the file, replacing it or positioned after its last record (a last record without
  // its line end is ended first); false when it cannot be opened. Either way the file is first
  // replaced through a temporary file, so a symbolic link in its place is replaced, never
  // followed, and a file that cannot be replaced is left as it was. A new file takes its `first`
  // record(s) in that replacement, so that a full disk leaves the old file whole, never empty.
  // The name is found without regard to case. An opened file counts as written by this run
  // (note_written).
  bool open_replace(std::string_view path, std::string_view first = {});
  bool open_append(std::string_view path);
  void close();
  bool is_open() const { return file_.is_open(); }
  // One record: the text and a line end. Several records may be given at once, separated by
  // '\n' (as textio::fmt returns them).
  void write(std::string_view record);
  const std::string& path() const { return path_; }

private:
  bool open_written();
  std::ofstream file_;
  std::string path_;
};

extern OutUnit unit56;  // the job log <job>.GEO
inline OutUnit& job_log() { return unit56; }
