#pragma once
// Small graphics files made in the test: atoms, exponents, coefficients, transformation block.
#include <Eigen/Core>

#include <random>
#include <string>
#include <vector>

namespace korvup_test {

struct FixAtom {
  double x, y, z;
  int count;  // basis functions
  double zs, zp, zd;
  int Z;
};

// graph.dat text: c is NORBS x NORBS (column m = orbital m); T written square or as the lower
// triangle, the first value of the triangle followed by "INV" as the converter writes it.
std::string graph_text(const std::vector<FixAtom>& atoms, int nelecs, int F, int R,
                       const Eigen::MatrixXd& c, const Eigen::MatrixXd& T, bool triangle);

// Random coefficients in [-1, 1].
Eigen::MatrixXd random_matrix(int n, std::mt19937& rng);

}  // namespace korvup_test
