#pragma once
// A text read once into memory, seen as its lines: each without its line end (LF or CR LF), in
// order, so a reader can go back to any earlier line as a Fortran rewind would.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace firefly {

using Lines = std::vector<std::string_view>;

// The bytes of the file at `path` (a host path) in one read; nothing when it cannot be read.
std::optional<std::string> read_text(const std::string& path);

// The lines of `text`; a last line without a line end counts, an empty text has none. The views
// point into `text`, which must outlive them.
Lines split_lines(std::string_view text);

// The line begins with `head`. Its last and middle characters are compared first: most lines
// differ there, and a listing reader asks this of every line.
inline bool begins(std::string_view line, std::string_view head) {
  const size_t n = head.size();
  return n == 0 || (line.size() >= n && line[n - 1] == head[n - 1] && line[n / 2] == head[n / 2] &&
                    line.compare(0, n, head) == 0);
}

}  // namespace firefly
