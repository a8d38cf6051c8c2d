#pragma once
// korvu, our own density map program for MOPAC plots: the grid that korvup computes for the
// request in pppdens.KEW from graph.dat, written as the density map file pppdens.AGL that the
// viewer shows (lobe outlines, Angstrom), with the "REM  NELECS IPSI" record from which the
// viewer takes the electron count.
#include <iosfwd>
#include <string>

namespace korvu {

constexpr const char* title = "TITL Orbital/Density MAP Korvu";

// The program in `folder`: the old pppdens.AGL is removed first, so a failed run leaves none.
// 0 when the map is written; otherwise one line on `err` and 1.
int run(const std::string& folder, std::ostream& err);

}  // namespace korvu
