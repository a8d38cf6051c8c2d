// Built without fast-math and without contraction (see CMakeLists.txt): the Jacobi sweeps stop
// only when the off-diagonal sum divided by the diagonal sum is not above zero, which relies on
// IEEE division (0 / 0 is NaN, x / 0 is infinite).
#include "tavrek9/superpose.h"

#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek9/rules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
constexpr int fit_count = 79;  // ccpr: fits made
}

void identm(DMat3& U) {
  U = {};
  for (int i = 1; i <= 3; ++i) U[i][i] = 1.0;
}

// The sense of this matrix is shared with rotmol and the signs of K in qtrfit, so the three must
// change together: q = (0.7071, 0, 0, 0.7071) gives U[2][1] = -1, and rotmol takes (1, 0, 0) to
// (0, -1, 0). q must have unit length, because the entries grow with its square.
void q2mat(const Quat& q, DMat3& U) {
  const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
  U = {};
  U[1][1] = q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3;
  U[2][2] = q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3;
  U[3][3] = q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3;
  U[2][1] = 2.0 * (q1 * q2 - q0 * q3);
  U[3][1] = 2.0 * (q1 * q3 + q0 * q2);
  U[1][2] = 2.0 * (q1 * q2 + q0 * q3);
  U[3][2] = 2.0 * (q2 * q3 - q0 * q1);
  U[1][3] = 2.0 * (q1 * q3 - q0 * q2);
  U[2][3] = 2.0 * (q2 * q3 + q0 * q1);
}

// d carries the running diagonal, since K's own diagonal is read only at the start, and V gathers
// the rotations from the identity. A sweep zeroes the upper entries one at a time; a later
// rotation can bring weight back, hence the repeated sweeps.
void jacobi(DMat4& K, std::array<double, 5>& d, DMat4& V, int& nrot) {
  constexpr int n = 4;
  const int limit = nrot;
  V = {};
  for (int i = 1; i <= n; ++i) {
    V[i][i] = 1.0;
    d[static_cast<size_t>(i)] = K[i][i];
  }
  // Stands if no sweep start finds the matrix diagonal; otherwise the break path stores l, which
  // is 1 for a K that is diagonal on entry.
  nrot = limit + 1;
  for (int l = 1; l <= limit; ++l) {
    double dnorm = 0.0, onorm = 0.0;
    for (int j = 1; j <= n; ++j) {
      dnorm += std::fabs(d[static_cast<size_t>(j)]);
      for (int i = 1; i < j; ++i) onorm += std::fabs(K[i][j]);
    }
    // Diagonal: exactly no off-diagonal weight left (0 / 0 is NaN and ends the sweeps too).
    if (!(onorm / dnorm > 0.0)) {
      nrot = l;
      break;
    }
    for (int j = 2; j <= n; ++j)
      for (int i = 1; i < j; ++i) {
        const double b = K[i][j];
        // With b zero and equal diagonal entries the next branch would compute t = 0 / 0 and
        // spread NaN through K and V.
        if (std::fabs(b) == 0.0) continue;
        double& di = d[static_cast<size_t>(i)];
        double& dj = d[static_cast<size_t>(j)];
        const double dma = dj - di;
        double t;
        // b is too small here to change dma in double precision, so t takes its limit b / dma and
        // squaring a huge theta is avoided.
        if (std::fabs(dma) + std::fabs(b) == std::fabs(dma)) {
          t = b / dma;
        } else {
          // Takes the smaller root, so the angle is at most 45 degrees. For di = dj = 2 and b = 1:
          // theta = 0, t = 1, co = si = 0.7071, and the new entries are di = 1 and dj = 3.
          const double theta = 0.5 * dma / b;
          t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
          if (theta < 0.0) t = -t;
        }
        const double co = 1.0 / std::sqrt(t * t + 1.0);
        const double si = t * co;
        K[i][j] = 0.0;
        // Only the upper triangle is kept, so where an entry is stored depends on whether k lies
        // before i, between i and j, or after j.
        for (int k = 1; k < i; ++k) {
          const double a = K[k][i], c = K[k][j];
          K[k][i] = co * a - si * c;
          K[k][j] = si * a + co * c;
        }
        for (int k = i + 1; k < j; ++k) {
          const double a = K[i][k], c = K[k][j];
          K[i][k] = co * a - si * c;
          K[k][j] = si * a + co * c;
        }
        for (int k = j + 1; k <= n; ++k) {
          const double a = K[i][k], c = K[j][k];
          K[i][k] = co * a - si * c;
          K[j][k] = si * a + co * c;
        }
        for (int k = 1; k <= n; ++k) {
          const double a = V[k][i], c = V[k][j];
          V[k][i] = co * a - si * c;
          V[k][j] = si * a + co * c;
        }
        // di and dj are references into d; without these copies the second formula would read the
        // new di.
        const double old_i = di, old_j = dj;
        di = co * co * old_i + si * si * old_j - 2.0 * co * si * b;
        dj = si * si * old_i + co * co * old_j + 2.0 * co * si * b;
      }
  }
  // Ascending order; a later value replaces the smallest only when strictly smaller.
  for (int j = 1; j < n; ++j) {
    int k = j;
    for (int i = j + 1; i <= n; ++i)
      if (d[static_cast<size_t>(i)] < d[static_cast<size_t>(k)]) k = i;
    if (k > j) {
      std::swap(d[static_cast<size_t>(j)], d[static_cast<size_t>(k)]);
      // Each eigenvector column moves with its eigenvalue; qtrfit relies on column 4 belonging to
      // the largest.
      for (int r = 1; r <= n; ++r) std::swap(V[r][j], V[r][k]);
    }
  }
}

void qtrfit(int n, std::span<const DVec3> X, std::span<const DVec3> Y, std::span<const double> W,
            Quat& q, DMat3& U, int& nr) {
  // S[a][b]: the sum of w x(a) y(b), x moving and y fixed.
  double S[3][3] = {};
  for (int k = 0; k < n; ++k) {
    const auto kk = static_cast<size_t>(k);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b)
        S[a][b] += W[kk] * X[kk][static_cast<size_t>(a)] * Y[kk][static_cast<size_t>(b)];
  }
  const double sxx = S[0][0], sxy = S[0][1], sxz = S[0][2];
  const double syx = S[1][0], syy = S[1][1], syz = S[1][2];
  const double szx = S[2][0], szy = S[2][1], szz = S[2][2];
  // Only the diagonal and upper triangle are filled, which is all jacobi reads. If X equals Y and
  // the points are not all on one line, q comes out as (1, 0, 0, 0) up to sign, the identity.
  DMat4 K{};
  K[1][1] = sxx + syy + szz;
  K[2][2] = sxx - syy - szz;
  K[3][3] = syy - sxx - szz;
  K[4][4] = szz - sxx - syy;
  K[1][2] = szy - syz;
  K[1][3] = sxz - szx;
  K[1][4] = syx - sxy;
  K[2][3] = sxy + syx;
  K[2][4] = szx + sxz;
  K[3][4] = syz + szy;
  std::array<double, 5> d{};
  DMat4 V{};
  nr = 16;
  jacobi(K, d, V, nr);
  // q and -q give the same U, since q2mat uses only products of two components, so the sign jacobi
  // leaves does not matter.
  q = {V[1][4], V[2][4], V[3][4], V[4][4]};
  q2mat(q, U);
}

// X and Z must not overlap: x is read again after z has its first component.
void rotmol(int n, std::span<const DVec3> X, std::span<DVec3> Z, const DMat3& U) {
  for (int k = 0; k < n; ++k) {
    const DVec3& x = X[static_cast<size_t>(k)];
    DVec3& z = Z[static_cast<size_t>(k)];
    for (int i = 1; i <= 3; ++i)
      z[static_cast<size_t>(i - 1)] = U[i][1] * x[0] + U[i][2] * x[1] + U[i][3] * x[2];
  }
}

// Z must hold the moving set already rotated, and the weights need a positive sum because it
// divides. Squared distances 1 and 3 with unit weights give e = sqrt(4 / 2) = 1.414.
void analyz(int n, std::span<const DVec3> Z, std::span<const DVec3> Y, std::span<const double> W,
            float& e) {
  double sum = 0.0, weights = 0.0;
  for (int k = 0; k < n; ++k) {
    const auto kk = static_cast<size_t>(k);
    double d2 = 0.0;
    for (size_t c = 0; c < 3; ++c) d2 += (Z[kk][c] - Y[kk][c]) * (Z[kk][c] - Y[kk][c]);
    sum += W[kk] * d2;
    weights += W[kk];
  }
  e = static_cast<float>(std::sqrt(sum / weights));
  job_log_line("Quaterfit");
}

void fitest(int n, std::span<const Vec3> A, std::span<const Vec3> B, Mat3& R, float& e) {
  const auto count = static_cast<size_t>(std::max(n, 0));
  std::vector<DVec3> X(count), Y(count), Z(count);
  std::vector<double> W(count, 1.0);
  for (size_t k = 0; k < count; ++k)
    for (size_t c = 0; c < 3; ++c) {
      Y[k][c] = A[k][c];
      X[k][c] = B[k][c];
    }
  DMat3 U;
  identm(U);
  Quat q{};
  int nr = 0;
  qtrfit(n, X, Y, W, q, U, nr);
  rotmol(n, X, Z, U);
  analyz(n, Z, Y, W, e);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) at(R, i, j) = static_cast<float>(U[i][j]);
}

std::string fit_file_name(int nn) {
  std::string digits = textio::fmt("(I2)", {nn});
  if (nn >= 100 || nn < 0) digits = std::to_string(nn);  // the two-digit field cannot hold it
  // 7 is printed as " 7" and ends up in fit_07.XYZ.
  if (digits[0] == ' ') digits[0] = '0';
  return "fit_" + digits + ".XYZ";
}

bool wfilef() {
  const int nn = ccpr_int(ccpr[fit_count]);
  const int m1 = std::max(ccpr_int(ccpr[t9w::molecule_atoms]), 0);
  // With m1 = 10 and NATOMS = 25, m is 15 and atoms 11 to 25 are written.
  const int m = std::max(srot.NATOMS - m1, 0);
  const std::string name = fit_file_name(nn);
  const std::string tag = name.substr(0, name.size() - 4);  // fit_<nn>
  AtomPlace view_frame;
  if (is_on(ccpr[t9w::view_coordinates]))
    view_frame = [](int i, float& x, float& y, float& z) {
      Vec3 P = {x, y, z};
      // xyz ignores the incoming P and looks atom i up through view.item, so the item list must be
      // current; mode 6 gives the centred, turned position without the scale.
      xyz(i, P, 6);
      x = P[0];
      y = P[1];
      z = P[2];
    };
  // Molecule 2 as a job structure file of its own, by the model's writer.
  std::string out, why;
  return xyz_text(name, textio::fmt("(I6)", {m}) + "  " + tag, m1 + 1, srot.NATOMS, out, why,
                  view_frame) &&
         host::replace_file("./" + name, out);
}
