#include "vixo/polyhedra.h"

#include "vixo/records.h"
#include "vixo/scene.h"

#include <array>
#include <utility>

namespace vixo {

namespace {

const Label none = make_label("pppp");

Point at(int i) { return {vmodel.x[i], vmodel.y[i], vmodel.z[i]}; }

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// (A x B) . C with A = a - o, B = b - o, C = c - o.
float handedness(const Point& a, const Point& b, const Point& c, const Point& o) {
  const Point A = minus(a, o), B = minus(b, o), C = minus(c, o);
  const Point n = {A[1] * B[2] - A[2] * B[1], A[2] * B[0] - A[0] * B[2], A[0] * B[1] - A[1] * B[0]};
  return n[0] * C[0] + n[1] * C[1] + n[2] * C[2];
}

float distance2(int i, int j) {
  const Point d = minus(at(i), at(j));
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// The first `keep` neighbours of atom i in bond-list order; returns how many it has in all.
template <size_t keep>
int neighbours(int i, std::array<int, keep>& found) {
  int count = 0;
  auto take = [&](int other) {
    if (count < static_cast<int>(keep)) found[static_cast<size_t>(count)] = other;
    ++count;
  };
  for (int k = 1; k <= vmodel.nbonds; ++k) {
    if (vmodel.b1[k] == i) take(vmodel.b2[k]);
    if (vmodel.b2[k] == i) take(vmodel.b1[k]);
  }
  return count;
}

bool usable(const int* atoms, int n) {
  for (int k = 0; k < n; ++k)
    if (atoms[k] < 1 || atoms[k] > vmodel.N) return false;
  return true;
}

// The index of the next polyhedron of a kind: count + 1, at most 40.
int next_slot(int& count) {
  if (count < max_polyhedra) ++count;
  return count;
}

// f(atom, neighbours) for every atom named `name` with exactly `corners` bonded neighbours, all
// of them atoms of the model; the name "pppp" empties the kind (count := 0) instead.
template <size_t corners, typename F>
void each_centre(const Label& name, int& count, F f) {
  if (name == none) {
    count = 0;
    return;
  }
  for (int i = 1; i <= vmodel.N; ++i) {
    if (vmodel.label[i] != name) continue;
    std::array<int, corners> n{};
    if (neighbours(i, n) != static_cast<int>(corners) || !usable(n.data(), corners)) continue;
    f(i, n);
  }
}

}  // namespace

void add_tetrahedra(const Label& name) {
  each_centre<4>(name, vpolyhedra.ntet, [](int i, std::array<int, 4> t) {
    if (handedness(at(t[0]), at(t[2]), at(i), at(t[1])) < 0) std::swap(t[2], t[3]);
    vpolyhedra.tet[next_slot(vpolyhedra.ntet)] = t;
  });
}

void add_octahedra(const Label& name) {
  each_centre<6>(name, vpolyhedra.noct, [](int i, const std::array<int, 6>& n) {
    // c[1] is the central atom, c[2]..c[7] the corners.
    std::array<int, 8> c = {0, i, n[0], n[1], n[2], n[3], n[4], n[5]};
    int far = 3;
    for (int j = 4; j <= 7; ++j)
      if (distance2(c[2], c[static_cast<size_t>(j)]) > distance2(c[2], c[static_cast<size_t>(far)]))
        far = j;
    std::swap(c[static_cast<size_t>(far)], c[7]);
    far = 4;
    for (int j = 5; j <= 6; ++j)
      if (distance2(c[3], c[static_cast<size_t>(j)]) > distance2(c[3], c[static_cast<size_t>(far)]))
        far = j;
    std::swap(c[static_cast<size_t>(far)], c[4]);
    if (handedness(at(c[2]), at(c[5]), at(i), at(c[3])) > 0) std::swap(c[5], c[6]);
    vpolyhedra.oct[next_slot(vpolyhedra.noct)] = {c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
  });
}

}  // namespace vixo
