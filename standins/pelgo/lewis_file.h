#pragma once
// The Lewis file lewis.brt as the Lewis viewer reads it: the SHELX-shaped head gives the atoms'
// labels and drawing coordinates; the ATOM and BOND blocks give the lone-pair electrons, formal
// charges, oxidation states, atomic numbers and bond orders. What follows ENDBOND is not read.
#include <istream>
#include <string>
#include <vector>

namespace pelgo {

constexpr int max_atoms = 300, max_bonds = 300;

struct Atom {
  std::string label;  // as in the file, trailing blanks removed
  float x = 0, y = 0, z = 0;
  int lone = 0;    // non-bonding electrons (LPe)
  int charge = 0;  // formal charge
  int os = 0;      // oxidation state
  int Z = 0;       // atomic number
  int coord = 0;   // neighbour count
};
struct Bond {
  int a = 0, b = 0;  // atom numbers from 1
  int order = 0;
};
struct LewisFile {
  bool octet_exception = false;  // "IEXCPT" heads the file
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
};

// Reads a Lewis file. False with `error` set ("line 12: ...") when the file is short or a record
// does not hold what its place in the file asks for.
bool read_lewis(std::istream& in, LewisFile& out, std::string& error);

// The element symbol of atomic number Z (1 to 103), else "".
std::string element_symbol(int Z);

}  // namespace pelgo
