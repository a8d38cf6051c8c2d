#pragma once
// Lines of a large file, read in blocks into a buffer that the caller keeps from file to file
// (host::LineSource, with the textio read status).
#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <string>
#include <string_view>

class LineFile {
public:
  // `path` is taken as given (resolve() it first); `buffer` grows as needed and is reused.
  LineFile(const std::string& path, std::string& buffer) : src_(path, buffer) {}
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;
  bool is_open() const { return src_.is_open(); }
  int line_number() const { return static_cast<int>(src_.line_number()); }
  // The next line without its line end (LF or CR LF), valid until the next call. End at the
  // end of the file, Err when it cannot be read.
  textio::Rd next(std::string_view& line) {
    if (src_.next(line)) return textio::Rd::Ok;
    return src_.failed() ? textio::Rd::Err : textio::Rd::End;
  }

private:
  host::LineSource src_;
};
