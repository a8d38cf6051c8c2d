#pragma once
// Lines of a large file, read in blocks by bare reads into a buffer that the caller keeps from
// file to file (a fresh buffer of megabytes costs page faults at every read).
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <string>
#include <string_view>

class LineFile {
public:
  // `path` is taken as given (resolve() it first); `buffer` grows as needed and is reused.
  LineFile(const std::string& path, std::string& buffer);
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  bool is_open() const { return file_.is_open(); }
  int line_number() const { return line_no_; }
  // The next line without its line end (LF or CR LF), valid until the next call. End at the
  // end of the file, Err when it cannot be read.
  textio::Rd next(std::string_view& line);

private:
  textio::Rd took(std::string_view& line);
  // Moves the unread part to the front, makes room and reads more; false on a read error.
  bool fill();

  static constexpr size_t block = 1 << 18;
  host::BlockReader file_;
  std::string& buf_;
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  int line_no_ = 0;
};
