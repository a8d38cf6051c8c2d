/*
 * Loads a whole file as bytes and cuts it into views that share those bytes, so no line is copied.
 */
#include "engines/firefly/text_lines.h"

#include <cstring>
#include <fstream>

namespace firefly {

std::optional<std::string> read_text(const std::string& path) {
  // Opened at its end, so that tellg gives the size; binary mode keeps that size equal to the
  // bytes read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string text(static_cast<size_t>(size), '\0');
  in.seekg(0);
  if (!in.read(text.data(), size)) return std::nullopt;
  return text;
}

Lines split_lines(std::string_view text) {
  Lines lines;
  lines.reserve(text.size() / 48 + 1);
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* e = nl ? static_cast<const char*>(nl) : end;
    // One CR before the LF is dropped; `e > p` keeps an empty line from looking at the byte before
    // it.
    const char* stop = e > p && e[-1] == '\r' ? e - 1 : e;
    lines.emplace_back(p, static_cast<size_t>(stop - p));
    p = nl ? e + 1 : end;
  }
  return lines;
}

}  // namespace firefly
