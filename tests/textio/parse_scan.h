#pragma once
// Finds floating-point parses in C++ sources: the suite reads every floating value through
// platform/textio, whose readers refuse values that are no finite number, so a parse anywhere
// else could let one in.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace parse_scan {

struct Finding {
  std::string file;  // as given, or relative to the root scanned
  int line = 0;      // from 1
  std::string what;  // the form found, e.g. "std::stod"
};

// The text with comments blanked and the contents of string and character literals blanked
// (their quotes kept); line ends stay, so offsets and lines are those of the text.
std::string code_only(std::string_view text);

// The floating-point parses of one source: strtod, strtof, strtold, atof, the wide forms,
// std::stod, stof, stold, the scanf family with a floating conversion (or a format that is no
// literal), from_chars into a value not declared as a whole number, and a stream read (>>) into
// a value declared float or double (a name of the source, or a member declared so in any of
// `all_code`, the code_only text of every source scanned).
std::vector<Finding> scan_source(const std::string& file, std::string_view text,
                                 const std::vector<std::string>& all_code = {});

// scan_source on every .cpp and .h under `root` but tests/, bench/, build*/, hidden folders and
// platform/textio/ (the readers themselves).
std::vector<Finding> scan_tree(const std::filesystem::path& root);

}  // namespace parse_scan
