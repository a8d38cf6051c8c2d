/*
 * Splits a file into lines through a window, begin_ to end_, over the caller's buffer. Lines are
 * handed out as views into that buffer, and when the window holds no line feed, fill slides the
 * unread bytes to the front and reads more behind them.
 */
#include "model/linefile.h"

#include <cstring>

LineFile::LineFile(const std::string& path, std::string& buffer) : file_(path), buf_(buffer) {
  if (buf_.size() < block) buf_.resize(block);
}

textio::Rd LineFile::next(std::string_view& line) {
  for (;;) {
    const char* const first = buf_.data() + begin_;
    if (const void* nl = std::memchr(first, '\n', end_ - begin_)) {
      const size_t len = static_cast<size_t>(static_cast<const char*>(nl) - first);
      line = std::string_view(first, len);
      begin_ += len + 1;
      return took(line);
    }
    if (eof_) {
      if (begin_ == end_) return textio::Rd::End;
      line = std::string_view(first, end_ - begin_);  // a last line without its line end
      begin_ = end_;
      return took(line);
    }
    if (!fill()) return textio::Rd::Err;
  }
}

textio::Rd LineFile::took(std::string_view& line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++line_no_;
  return textio::Rd::Ok;
}

bool LineFile::fill() {
  if (begin_ > 0) {
    std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // After the slide a full buffer holds one unfinished line; without growing, the read would ask
  // for zero bytes, and a result of 0 would count as end of file.
  if (end_ == buf_.size()) buf_.resize(2 * buf_.size());  // a line longer than the buffer
  const long n = file_.read(buf_.data() + end_, buf_.size() - end_);
  if (n < 0) return false;
  if (n == 0) eof_ = true;
  end_ += static_cast<size_t>(n);
  return true;
}
