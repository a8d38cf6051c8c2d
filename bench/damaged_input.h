#pragma once
// What the damaged-input drivers share: the values a number is damaged to, the listings of a
// folder, the offsets of a line's numbers, the look for nan, inf or asterisks in our own text,
// the tally and the command line (a folder, or a seed for random damages).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace damaged {

namespace fs = std::filesystem;

inline const char* const values[] = {"nan", "-inf", "1e309", "1e39", "1e30", "123456789012.5"};

struct Tally {
  int refused = 0, taken = 0, faults = 0;
};

// The *.out files of the folder, sorted.
inline std::vector<fs::path> listings(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".out") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The offsets of the numbers of a line from column `from` on (a digit or '-' after a blank).
inline std::vector<size_t> number_starts(std::string_view line, size_t from = 1) {
  std::vector<size_t> at;
  for (size_t i = std::max<size_t>(from, 1); i < line.size(); ++i)
    if ((std::isdigit(static_cast<unsigned char>(line[i])) || line[i] == '-') && line[i - 1] == ' ')
      at.push_back(i);
  return at;
}

// The first line of our own texts that holds nan, inf or asterisks; empty when none does. The
// deck's echoed cards, the listing's equilibrium line and the unit cm**-1 are the engine's.
inline std::string bad_text(const std::vector<std::string>& texts) {
  for (const std::string& text : texts)
    for (size_t p = 0, e; p < text.size(); p = e + 1) {
      e = text.find('\n', p);
      if (e == std::string::npos) e = text.size();
      std::string line = text.substr(p, e - p);
      if (line.starts_with(" INPUT CARD>") || line.find("*****") != std::string::npos) continue;
      if (const size_t unit = line.find("cm**-1"); unit != std::string::npos) line.erase(unit, 6);
      std::string lower = line;
      std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
      if (lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos ||
          line.find("**") != std::string::npos)
        return text.substr(p, e - p);
    }
  return {};
}

// The driver: every listing of the folder given (default `samples`) through `each`, or, for a
// number, `random` with that seed; then `after`. Prints the tally; 1 when a fault was found.
inline int run(int argc, char** argv, const fs::path& samples,
               const std::function<void(const fs::path&, Tally&)>& each,
               const std::function<void(const fs::path&, unsigned, Tally&)>& random,
               const std::function<void(Tally&)>& after = {}) {
  const std::string arg = argc > 1 ? argv[1] : samples.string();
  Tally t;
  if (!arg.empty() && std::all_of(arg.begin(), arg.end(), ::isdigit))
    random(samples, static_cast<unsigned>(std::stoul(arg)), t);
  else
    for (const fs::path& f : listings(arg)) each(f, t);
  if (after) after(t);
  std::printf("%d refused, %d taken, %d faults\n", t.refused, t.taken, t.faults);
  return t.faults == 0 ? 0 : 1;
}

}  // namespace damaged
