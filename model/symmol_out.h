#pragma once
// The result file SYMMOL.OUT of the point-group program, as both modellers read it.
#include <string>
#include <string_view>

// The first line of SYMMOL.OUT in the current folder with two or more characters; false when the
// file is missing or has none.
bool symmol_result_line(std::string& line);

// One result line of SYMMOL.OUT: leading blanks dropped, columns 1-7 the symbol, then one real.
// False when the line holds no number after the symbol.
bool read_symmol_line(std::string_view line, std::string& symbol, float& value);

// True when the symbol is the trivial group: "C1" and nothing more.
bool is_c1(std::string_view symbol);
