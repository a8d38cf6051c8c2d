#pragma once
// The "parameters" line of the Tinker key file <job>.KEY, put on the suite's own tree.
#include <string>
#include <string_view>

namespace tinker {

// The key text with its "parameters" line fixed: a drive path after the keyword ("c:\tovb\mm3",
// any letter) becomes the host path under the suite root that drive `drive` maps to; a host
// path, a relative path or a word such as NONE stays. Every line is written once, keeping its
// case (Tinker reads keywords in any case); a line of fewer than two characters becomes blank,
// and trailing blanks go.
std::string fixed_key(std::string_view text, char drive);

// Replaces <job>.KEY of the current folder whole with fixed_key of it. False, the file left as
// it was, when it is missing or cannot be replaced; `problem` then says why.
bool key_fix_drive(std::string_view job, char drive, std::string& problem);

}  // namespace tinker
