#pragma once
// Molecular point groups: the symmetry operations that map every atom onto an atom of the same
// element within a distance tolerance, the Schoenflies symbol of the group they form, and the
// coordinates averaged over the group so that they carry the symmetry exactly.
#include <Eigen/Core>

#include <string>
#include <vector>

namespace symmol {

struct Atom {
  std::string label;  // as in the job structure file, e.g. "C12", "Cl3", "H1"
  double x = 0, y = 0, z = 0;
};

// Element key of a label: the first two characters, or the first and a blank when the second
// is a blank, a digit or punctuation; first letter upper case, second lower case ("CL1" is
// chlorine). Labels that begin with "CEN" are centroids and get the key "CEN".
std::string element_key(const std::string& label);
// Standard atomic weight of an element key; 0 for centroids and symbols outside the table, so
// they do not move the centre.
double atomic_mass(const std::string& key);

struct Operation {
  std::string name;      // "E", "C3", "S4", "sigma", "i"
  Eigen::Matrix3d m;     // in the symmetry frame
  Eigen::Vector3d axis;  // rotation axis or plane normal in the symmetry frame; zero for E and i
  double deviation = 0;  // largest distance between an atom's image and its partner (Angstrom)
};

struct Result {
  std::string symbol;  // "C2v", "D6h", "Td", "C(inf)v", "D(inf)h", ...
  bool linear = false;
  Eigen::Vector3d centre = Eigen::Vector3d::Zero();  // centre of mass of the input
  // Columns are the symmetry frame's x, y, z in input coordinates; z is the principal axis
  // (for Cs the plane normal, for a linear molecule the line).
  Eigen::Matrix3d frame = Eigen::Matrix3d::Identity();
  std::vector<Operation> operations;         // the whole group (for linear groups E, and i)
  std::vector<Eigen::Vector3d> symmetrised;  // per atom, input order, frame coordinates
  double displacement = 0;  // largest distance an atom moved on symmetrising (Angstrom)
};

// Finds the point group of at least two atoms. `tolerance`: largest distance (Angstrom) between
// an atom's image under an operation and the atom it is taken to; `set_tolerance`: atoms whose
// distances from the centre differ by more are never taken as images of one another.
Result find_point_group(const std::vector<Atom>& atoms, double tolerance, double set_tolerance);

}  // namespace symmol
