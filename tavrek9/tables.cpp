/*
 * Keeps the element data and prepares the start-up state of the view. srelim copies symbols and
 * radii from the constant table into atmrad9 and mdata copies the MM3 types, so each has to run
 * before its values are read; arad9 looks labels up in that shared copy. srelim also fills the
 * global view: the cell gives the metric matrix, axeqb inverts it, and axes and mm build the first
 * orientation from the two.
 */
#include "tavrek9/tables.h"

#include "model/geometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Indexed by atomic number; slot 0 is unused, which lets arad9 take 0 as not found.
Atmrad9 atmrad9;

namespace {

struct Element {
  const char* sym;
  float cov, vdw;
  int mm3;
};

// H to U in atomic-number order: covalent and van der Waals radii (Angstrom), MM3 type.
const Element elements[elements9] = {
    {"H", 0.46f, 1.2f, 5},      {"He", 1.1f, 1.4f, 51},    {"Li", 0.79f, 1.81f, 999},
    {"Be", 0.41f, 1.53f, 999},  {"B", 0.82f, 1.92f, 26},   {"C", 0.77f, 1.7f, 1},
    {"N", 0.75f, 1.55f, 8},     {"O", 0.73f, 1.52f, 6},    {"F", 0.72f, 1.47f, 11},
    {"Ne", 1.2f, 1.54f, 52},    {"Na", 1.16f, 2.27f, 999}, {"Mg", 0.86f, 1.73f, 59},
    {"Al", 1.18f, 1.84f, 999},  {"Si", 1.17f, 2.1f, 19},   {"P", 1.06f, 1.8f, 25},
    {"S", 1.02f, 1.8f, 15},     {"Cl", 0.99f, 1.75f, 12},  {"Ar", 1.2f, 1.88f, 53},
    {"K", 1.52f, 2.75f, 999},   {"Ca", 1.14f, 2.31f, 125}, {"Sc", 1.44f, 2.3f, 999},
    {"Ti", 1.32f, 2.15f, 999},  {"V", 1.25f, 2.05f, 999},  {"Cr", 1.27f, 2.05f, 999},
    {"Mn", 1.46f, 2.05f, 999},  {"Fe", 1.2f, 2.05f, 61},   {"Co", 1.26f, 2.0f, 65},
    {"Ni", 1.2f, 2.0f, 63},     {"Cu", 1.38f, 2.0f, 999},  {"Zn", 1.31f, 2.1f, 999},
    {"Ga", 1.26f, 2.1f, 999},   {"Ge", 1.22f, 2.1f, 31},   {"As", 1.2f, 2.05f, 999},
    {"Se", 1.16f, 1.9f, 34},    {"Br", 1.14f, 1.9f, 13},   {"Kr", 1.5f, 2.02f, 54},
    {"Rb", 1.75f, 2.9f, 999},   {"Sr", 1.32f, 2.55f, 126}, {"Y", 1.62f, 2.4f, 999},
    {"Zr", 1.48f, 2.3f, 999},   {"Nb", 1.37f, 2.15f, 999}, {"Mo", 1.45f, 2.1f, 999},
    {"Tc", 1.56f, 2.05f, 999},  {"Ru", 1.26f, 2.05f, 999}, {"Rh", 1.35f, 2.0f, 999},
    {"Pd", 1.31f, 2.05f, 999},  {"Ag", 1.53f, 2.1f, 999},  {"Cd", 1.48f, 2.2f, 999},
    {"In", 1.44f, 2.2f, 999},   {"Sn", 1.41f, 2.25f, 32},  {"Sb", 1.4f, 2.2f, 999},
    {"Te", 1.36f, 2.1f, 35},    {"I", 1.33f, 2.1f, 14},    {"Xe", 1.25f, 2.16f, 55},
    {"Cs", 1.88f, 3.0f, 999},   {"Ba", 1.49f, 2.7f, 127},  {"La", 1.17f, 2.5f, 128},
    {"Ce", 1.15f, 2.0f, 129},   {"Pr", 1.13f, 2.0f, 130},  {"Nd", 1.12f, 2.0f, 131},
    {"Pm", 1.12f, 2.0f, 132},   {"Sm", 1.1f, 2.0f, 133},   {"Eu", 1.09f, 2.0f, 134},
    {"Gd", 1.08f, 2.0f, 135},   {"Tb", 1.06f, 2.0f, 136},  {"Dy", 1.05f, 2.0f, 137},
    {"Ho", 1.04f, 2.0f, 138},   {"Er", 1.03f, 2.0f, 139},  {"Tm", 1.02f, 2.0f, 140},
    {"Yb", 1.01f, 2.0f, 141},   {"Lu", 1.0f, 2.0f, 142},   {"Hf", 1.49f, 2.25f, 999},
    {"Ta", 1.38f, 2.2f, 999},   {"W", 1.46f, 2.1f, 999},   {"Re", 1.59f, 2.05f, 999},
    {"Os", 1.28f, 2.0f, 999},   {"Ir", 1.37f, 2.0f, 999},  {"Pt", 1.28f, 2.05f, 999},
    {"Au", 1.43f, 2.1f, 999},   {"Hg", 1.51f, 2.05f, 999}, {"Tl", 1.52f, 2.2f, 999},
    {"Pb", 1.47f, 2.3f, 999},   {"Bi", 1.46f, 2.3f, 999},  {"Po", 1.46f, 2.0f, 999},
    {"At", 1.45f, 2.0f, 999},   {"Rn", 1.6f, 2.0f, 999},   {"Fr", 1.94f, 2.0f, 999},
    {"Ra", 1.62f, 2.0f, 999},   {"Ac", 1.26f, 2.0f, 999},  {"Th", 1.19f, 2.4f, 999},
    {"Pa", 1.15f, 2.0f, 999},   {"U", 1.59f, 2.3f, 999},
};

float arccos_deg(float c) { return arccos(c); }

}  // namespace

void srelim() {
  for (int z = 1; z <= elements9; ++z) {
    const Element& e = elements[z - 1];
    // A one-letter symbol gets a blank in place of its terminator, because arad9 compares both
    // characters: hydrogen is 'H', ' '.
    atmrad9.sym[static_cast<size_t>(z)] = {e.sym[0], e.sym[1] ? e.sym[1] : ' '};
    atmrad9.cov[static_cast<size_t>(z)] = e.cov;
    atmrad9.vdw[static_cast<size_t>(z)] = e.vdw;
  }
  View& v = view;
  v.cell = {1.000001f, 1.000001f, 1.000001f, 90.0001f, 90.0001f, 90.0001f};
  // The factor turns degrees into radians. The cosine of 90.0001 degrees is about -1.7E-6, so the
  // off-diagonal terms of G are tiny but not zero.
  for (int a = 0; a < 3; ++a)
    v.cosines[static_cast<size_t>(a)] = std::cos(v.cell[static_cast<size_t>(3 + a)] * 0.017453292f);
  const float a = v.cell[0], b = v.cell[1], c = v.cell[2];
  const float ca = v.cosines[0], cb = v.cosines[1], cg = v.cosines[2];
  v.G = {a * a, a * b * cg, a * c * cb, a * b * cg, b * b, b * c * ca, a * c * cb, b * c * ca, c * c};
  v.I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Solving against the identity inverts G. The roots of the diagonal of Gs are the reciprocal
  // edges, and its off-diagonal terms divided by two of those edges are the cosines of the
  // reciprocal angles.
  axeqb(v.G, v.Gs, v.I, 3);
  const float as = std::sqrt(at(v.Gs, 1, 1)), bs = std::sqrt(at(v.Gs, 2, 2)),
              cs = std::sqrt(at(v.Gs, 3, 3));
  v.reciprocal = {as, bs, cs, arccos_deg(at(v.Gs, 2, 3) / (bs * cs)),
                  arccos_deg(at(v.Gs, 1, 3) / (as * cs)), arccos_deg(at(v.Gs, 1, 2) / (as * bs))};
  // Mode -1 measures with view.G and view.Gs, so both must be filled by now.
  axes({1, 0, 0}, {0, 1, 0}, v.R, -1);
  mm(v.G, v.R, v.Q);
  v.Rs = v.R;
  v.Qs = v.Q;
}

void mdata() {
  for (int z = 1; z <= elements9; ++z) atmrad9.mm3[static_cast<size_t>(z)] = elements[z - 1].mm3;
}

// Eliminates on copies, so A and B are not altered by it. X and B need 3 * m values, with row r of
// column c at r - 1 + 3 * (c - 1).
void axeqb(const Mat3& A, std::span<float> X, std::span<const float> B, int m) {
  Mat3 a = A;
  std::vector<float> b(B.begin(), B.begin() + 3 * m);
  auto bb = [&](int r, int c) -> float& { return b[static_cast<size_t>(r - 1 + 3 * (c - 1))]; };
  for (int k = 1; k <= 3; ++k) {
    int p = k;
    for (int r = k + 1; r <= 3; ++r)
      if (std::fabs(at(a, r, k)) >= std::fabs(at(a, p, k))) p = r;
    if (p != k) {
      for (int c = 1; c <= 3; ++c) std::swap(at(a, p, c), at(a, k, c));
      for (int c = 1; c <= m; ++c) std::swap(bb(p, c), bb(k, c));
    }
    const float piv = at(a, k, k);
    // The pivot has the largest magnitude left in its column, so a zero means nothing below needs
    // eliminating; the diagonal entry is replaced after the loop.
    if (piv == 0.0f) continue;
    for (int r = k + 1; r <= 3; ++r) {
      const float f = at(a, r, k) / piv;
      for (int c = k; c <= 3; ++c) at(a, r, c) -= f * at(a, k, c);
      at(a, r, k) = 0.0f;
      for (int c = 1; c <= m; ++c) bb(r, c) -= f * bb(k, c);
    }
  }
  const float big = std::max({at(a, 1, 1), at(a, 2, 2), at(a, 3, 3)});
  // With big = 4 a zero pivot becomes 4.0E-15; when big is zero or negative it becomes 1.0E-25, so
  // the back-substitution can divide by it.
  for (int k = 1; k <= 3; ++k)
    if (at(a, k, k) == 0.0f) at(a, k, k) = std::max(big * 1.0e-15f, 1.0e-25f);
  for (int c = 1; c <= m; ++c)
    for (int r = 3; r >= 1; --r) {
      float s = bb(r, c);
      for (int j = r + 1; j <= 3; ++j) s -= at(a, r, j) * X[static_cast<size_t>(j - 1 + 3 * (c - 1))];
      X[static_cast<size_t>(r - 1 + 3 * (c - 1))] = s / at(a, r, r);
    }
}

float arad9(Label& label, int mode) {
  const auto up = [](char ch) { return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch; };
  const auto low = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
  // Comes before the lookup, where "CEN" would read as Ce. This return and the next ignore the
  // mode, so mode -6 leaves such labels unchanged.
  if (up(label[0]) == 'C' && up(label[1]) == 'E' && up(label[2]) == 'N') return 0.0f;
  if (up(label[0]) == 'Q') return 0.77f;
  const char first = up(label[0]);
  // Digits sort below ':', so "C1" is searched as plain C; a letter is kept in lower case.
  const char second = label[1] >= ':' ? low(label[1]) : ' ';
  int found = 0;
  // The two-letter search goes first: "CA" gives Ca, entry 20, while "CX" matches nothing and
  // falls back to C, entry 6.
  for (int z = 1; z <= elements9 && !found; ++z)
    if (atmrad9.sym[static_cast<size_t>(z)] == std::array<char, 2>{first, second}) found = z;
  // A second letter that makes no element ("CA" for a carbon named A) leaves the first alone.
  if (!found && second != ' ')
    for (int z = 1; z <= elements9 && !found; ++z)
      if (atmrad9.sym[static_cast<size_t>(z)] == std::array<char, 2>{first, ' '}) found = z;
  // Has to be tested before the sign of the mode, which would take -6 as a van der Waals request.
  // Positions start at 1, so 0.74 still marks an unknown element.
  if (mode == -6) {
    label[0] = first;
    label[1] = second;
    return found ? static_cast<float>(found) : 0.74f;
  }
  if (!found) return 0.74f;
  return mode < 0 ? atmrad9.vdw[static_cast<size_t>(found)] : atmrad9.cov[static_cast<size_t>(found)];
}
