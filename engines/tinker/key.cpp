/*
 * The key file is read whole, rewritten line by line in memory and replaced in one step, so a
 * failure before the replacement leaves it untouched. key_fix_drive does the file work and
 * fixed_key the text, where only a drive path after "parameters" is changed beyond trimming.
 */
#include "engines/tinker/key.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

#include <cctype>
#include <sstream>

namespace tinker {

namespace {

// `word` must be given in lower case, since only the line's letters are lowered. A blank, a tab or
// the line's end must follow, so "parameters2" does not match.
bool is_keyword(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != word[i]) return false;
  return line.size() == word.size() || line[word.size()] == ' ' || line[word.size()] == '\t';
}

// The slash is required: "c:\mm3" passes, "c:mm3" does not.
bool is_drive_path(std::string_view p) {
  return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
         (p[2] == '\\' || p[2] == '/');
}

}  // namespace

std::string fixed_key(std::string_view text, char drive) {
  std::istringstream in{std::string(text)};
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Trimming comes before the length test, so a line of many blanks also ends up as the single
    // blank.
    line.resize(static_cast<size_t>(textio::trimmed_length(line)));
    if (line.size() < 2) {
      out += " \n";
      continue;
    }
    if (is_keyword(line, "parameters")) {
      // 10 is the length of "parameters"; a keyword with nothing after it gives npos and stays as
      // it is.
      const size_t start = line.find_first_not_of(" \t", 10);
      if (start != std::string::npos && is_drive_path(std::string_view(line).substr(start))) {
        std::string path = line.substr(start);
        // The letter is exchanged before map_path, which resolves the path by its drive.
        path[0] = drive;
        line = line.substr(0, start) + host::map_path(path);
      }
    }
    out += line + "\n";
  }
  return out;
}

bool key_fix_drive(std::string_view job, char drive, std::string& problem) {
  const std::string key = std::string(job) + ".KEY";
  if (!host::exists(key)) {
    problem = key + " was not found";
    return false;
  }
  std::string text;
  if (!host::read_file(key, text)) {
    problem = key + " could not be read";
    return false;
  }
  return host::replace_file(key, fixed_key(text, drive), problem);
}

}  // namespace tinker
