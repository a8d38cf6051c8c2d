/*
 * Builds graph.dat text from atoms and matrices, one block after another in a fixed order. The
 * atoms' counts must add up to the rows of c, as the header's size comes from c but the ranges
 * from the counts.
 */
#include "tests/korvup/fixtures.h"

#include <fmt/format.h>

namespace korvup_test {

std::string graph_text(const std::vector<FixAtom>& atoms, int nelecs, int F, int R,
                       const Eigen::MatrixXd& c, const Eigen::MatrixXd& T, bool triangle) {
  const int no = static_cast<int>(c.rows());
  std::string s = fmt::format(" {} {} {} {} {}\n", atoms.size(), no, nelecs, F, R);
  for (const auto& a : atoms) s += fmt::format(" {:.10f} {:.10f} {:.10f}\n", a.x, a.y, a.z);
  int first = 1;
  for (const auto& a : atoms) {
    // Last function first, counted from 1: atoms with 4 and 1 functions give "4 1" and "5 5".
    s += fmt::format(" {} {}\n", first + a.count - 1, first);
    first += a.count;
  }
  for (const auto& a : atoms) s += fmt::format(" {} {} {} {}\n", a.zs, a.zp, a.zd, a.Z);
  // Seventeen digits let every double read back exactly.
  for (int m = 0; m < no; ++m)
    for (int i = 0; i < no; ++i) s += fmt::format(" {:.17g}\n", c(i, m));
  if (triangle) {
    // Only the lower half is written, 6 values for n = 3, so T must be symmetric.
    for (int i = 0; i < no; ++i)
      for (int j = 0; j <= i; ++j)
        s += fmt::format(" {:.17g}{}\n", T(i, j), i == 0 && j == 0 ? "  INV" : "");
  } else {
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < no; ++i) s += fmt::format(" {:.17g}\n", T(i, j));
  }
  return s;
}

Eigen::MatrixXd random_matrix(int n, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Eigen::MatrixXd m(n, n);
  // Changing this fill order changes the matrix a seed gives.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) m(i, j) = u(rng);
  return m;
}

}  // namespace korvup_test
