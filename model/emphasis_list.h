#pragma once
// The emphasis list <job>.FSA, which the viewer writes and both the viewer and the modeller
// read: records upper-cased (letters a-z) before they are tested; "REM" comments; a record
// "EMPHASISE THE FIRST n" (n free format after column 19); any other record names atoms, by
// number in the viewer and by label in the modeller.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records of the list at `path`, each cut to `width` characters and upper-cased; empty
// when the file cannot be opened.
std::optional<std::vector<std::string>> emphasis_records(std::string_view path, size_t width);

// For a record beginning "EMPHASISE THE FIRST": true, and n the count that follows (0 when no
// number can be read). False for any other record.
bool emphasis_first_n(std::string_view record, int& n);

// A comment: "REM", a blank in column 1, or an empty record.
bool emphasis_comment(std::string_view record);
