#pragma once
// The MOPAC graphics file "graph.dat" that Korvu and korvup read: made after every run from
// MOPAC 6's "for013" (with the spin or density vector in place of the orbitals for those plots)
// or from MOPAC 2016's <job>.mgf, and the tables of basis functions and valence electrons.
#include "platform/host/host.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace mopac {

// Basis functions per atom by atomic number.
int orbital_count(int z);
// Valence electrons by atomic number (above 103: 4).
int valence_electrons(int z);

// The conversion of a MOPAC 2016 graphics file. `log` gets the job-log records: " Mopac 2016"
// and the orbitals from the highest down, the H.O.M.O. marked. A file without its "MOPAC"
// header line, or one that ends before its atoms, exponents or inverse block are complete, is
// damaged: the walk stops at the first line and no graphics file is made.
struct MgfResult {
  bool ok = false;
  // A value that is not a finite number refuses the file: why and where ("line 9: ...").
  std::string refused;
  int orbitals = 0;  // K
  int homo = 0;
  std::string graph;  // graph.dat (the conversion in memory only)
  std::vector<std::string> log;
};
MgfResult mgf_to_graph_dat(const std::string& mgf_path, std::ostream& graph);
// The same on a text in memory: `graph` of the result holds the file.
MgfResult mgf_to_graph_dat(std::string_view mgf);

// The open-shell cut: the file up to and including its first " Keywords" line.
std::string cut_at_keywords(const std::string& mgf);

// The records that follow the inverse block in the graph.dat of a MOPAC 2016 run, from the
// whole <job>.mgf (read before the open-shell cut), K its orbital count: the occupation of each
// orbital of the first set (the digit in column 10 of its " ORB" line; K records, the first
// tagged "OCC"); then, for a UHF run whose file holds a second set after " Keywords", that set's
// K occupations (the first tagged "BETA") and its K x K coefficients, one a record. The density
// and spin-density plots need them. Empty when the first set does not hold K orbitals; the
// second set is left out when it is incomplete. A coefficient that is not a finite number gives
// nothing, with `refused` (when given) saying where.
std::string occupation_blocks(std::string_view mgf, int K, std::string* refused = nullptr);

// The MOPAC 6 rewrite for a spin-density (1) or density (2) plot: the orbital coefficients of
// "for013" replaced by n copies of the n values of the side file. `complete` is false when the
// graphics file or the side file ended early; `out` then holds what was written so far. A side
// value that is not a finite number ends it as well, with `refused` (when given) saying where.
std::string rewrite_with_vector(std::string_view graph, std::string_view side, bool& complete,
                                std::string* refused = nullptr);

// The conversion step after a run, in the working folder, of the files that run wrote (an
// earlier run's graphics or side file is never taken). For MOPAC 6: "for013" copied to
// "graph.dat" and rewritten for plot kinds 1 and 2. For MOPAC 2016 with fewer than 200 atoms:
// <job>.mgf (found without regard to case; cut after " Keywords" for an open shell) converted,
// the occupation blocks of the uncut file appended, its orbital list written to the job log,
// and "MOP2016.TXT" given the orbital count and the H.O.M.O. number.
struct Conversion {
  bool damaged = false;  // <job>.mgf could not be converted
  // A value that is not a finite number: the file, the line and the value; no graph.dat.
  std::string refused;
  int variant = -1;      // the plot variant after a complete MOPAC 6 rewrite, else -1
  int orbitals = 0, homo = 0;
};
Conversion convert_graphics(std::string_view job, int version, int plot_kind, int multiplicity,
                            int atoms, const host::RunResult& run);

}  // namespace mopac
