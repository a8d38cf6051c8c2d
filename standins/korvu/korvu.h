#pragma once
// korvu, our own density map program for MOPAC plots: the grid that korvup computes for the
// request in pppdens.KEW from graph.dat, written as the density map file pppdens.AGL that the
// viewer shows (lobe outlines, Angstrom), with the "REM  NELECS IPSI" record from which the
// viewer takes the electron count. The request's plot kind chooses the values: the orbital, or
// for the graphics file of a MOPAC 2016 run the spin density (kind 1) or the electron density
// (kind 2) of its occupied orbitals; a request the file cannot answer makes no map.
#include <iosfwd>
#include <string>

namespace korvu {

constexpr const char* title = "TITL Orbital/Density MAP Korvu";

// The program in `folder`: the old pppdens.AGL is removed first, so a failed run leaves none.
// 0 when the map is written; otherwise one line on `err` and 1.
int run(const std::string& folder, std::ostream& err);

}  // namespace korvu
