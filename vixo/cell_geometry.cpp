/*
 * Vector arithmetic for unit cells and triangles: fractional to Cartesian conversion, normals,
 * planes, a signed volume and a depth key per face. The functions share no state and return most
 * results through reference arguments, some of which are also inputs and lose their old value.
 * Cell matrices are 1-based and stored by columns, the layout frac_to_cart multiplies by.
 */
#include "vixo/cell_geometry.h"

#include <cmath>

namespace vixo {

namespace {

constexpr float degree = 57.29578f;

Point minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void cross_product(const Point& u, const Point& v, Point& w) {
  w = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Returns twice the triangle's area; points in one line give 0 and a zero normal. The direction is
// opposite to normal_of_three for the same point order.
float triangle_normal(Point& normal, const Point& a, const Point& b, const Point& c) {
  cross_product(minus(a, b), minus(b, c), normal);
  const float length = std::sqrt(dot(normal, normal));
  if (length > 0.0f)
    for (float& v : normal) v /= length;
  return length;
}

void frac_to_cart(Point& p, Point& copy, const CellMatrix& e) {
  const Point q = {e[1] * p[0] + e[4] * p[1] + e[7] * p[2], e[2] * p[0] + e[5] * p[1] + e[8] * p[2],
                   e[3] * p[0] + e[6] * p[1] + e[9] * p[2]};
  p = q;
  copy = q;
}

void plane_through_points(Point& p1, Plane& plane, const Point& p2, const Point& p3) {
  const Point a = minus(p1, p2), b = minus(p3, p2);
  Point n;
  cross_product(a, b, n);
  const float length = std::sqrt(dot(n, n));
  if (length > 0.0f)
    for (float& v : n) v /= length;
  // Needs p1 while it is still a point, since the normal replaces it below; points on the plane
  // satisfy n.x + d = 0.
  plane.d = -dot(p1, n);
  plane.length12 = std::sqrt(dot(a, a));
  const Point c = minus(p2, p3);
  plane.length23 = std::sqrt(dot(c, c));
  p1 = n;
}

// Cartesian to fractional with a along x and b in the xy plane. orthogonalisation puts c along z
// instead, so for an oblique cell the two are not inverses.
void reciprocal_cell_matrix(const CellRecord& cell, CellMatrix& e) {
  const float a = cell[1], b = cell[2], c = cell[3];
  const float ca = std::cos(cell[4] / degree), cb = std::cos(cell[5] / degree);
  const float cg = std::cos(cell[6] / degree), sg = std::sin(cell[6] / degree);
  const float v = a * b * c * std::sqrt(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg);
  e[1] = 1.0f / a;
  e[2] = e[3] = e[6] = 0.0f;
  e[4] = -cg / (a * sg);
  e[5] = 1.0f / (b * sg);
  e[7] = b * c * (ca * cg - cb) / (v * sg);
  e[8] = a * c * (cb * cg - ca) / (v * sg);
  e[9] = a * b * sg / v;
}

void copy_axis_vectors(Arr1<Point, 12>& slots) {
  constexpr Point corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Slots 9 to 12 keep their contents.
  for (int k = 1; k <= 8; ++k) slots[k] = corners[k - 1];
}

// Six times the tetrahedron's volume, 0 for coplanar points; p1, p2 and p4 are left relative to
// p3.
void signed_volume4(float& result, Point& p1, Point& p2, const Point& p3, Point& p4) {
  p1 = minus(p1, p3);
  p2 = minus(p2, p3);
  p4 = minus(p4, p3);
  Point n;
  cross_product(p2, p4, n);
  result = dot(p1, n);
}

void face_depth_key(const Point& p1, const Point& p2, const Point& p3, DepthKey& key) {
  Point m;
  for (int i = 0; i < 3; ++i) m[i] = (p1[i] + p2[i] + p3[i]) / 3.0f;
  Point n;
  cross_product(minus(p2, p1), minus(p3, p1), n);
  // Reversing the winding flips both n and w, so w * n[i] and the key stay the same.
  const float w = 10.0f * (n[0] + n[1] + n[2]);
  key.centroid = m;
  for (int i = 0; i < 3; ++i) {
    const float q = 10.0f - w * n[i] - m[i];
    key.key[i] = std::fabs(std::fabs(10.0f - m[i]) / std::fabs(q));
  }
}

void normal_of_three(const Point& p1, const Point& p2, const Point& p3, Point& normal) {
  cross_product(minus(p1, p2), minus(p3, p2), normal);
}

void orthogonalisation(const CellRecord& cell, CellMatrix& e) {
  const float a = cell[1], b = cell[2], c = cell[3];
  const float al = cell[4] / degree, be = cell[5] / degree, ga = cell[6] / degree;
  // Cosine of the reciprocal gamma angle: three 90 degree angles give about 0, leaving a, b, c on
  // the diagonal.
  const float cgs = (std::cos(al) * std::cos(be) - std::cos(ga)) / (std::sin(al) * std::sin(be));
  e[1] = a * std::sin(be) * std::sqrt(1.0f - cgs * cgs);
  e[2] = -a * std::sin(be) * cgs;
  e[3] = a * std::cos(be);
  e[4] = 0.0f;
  e[5] = b * std::sin(al);
  e[6] = b * std::cos(al);
  e[7] = e[8] = 0.0f;
  e[9] = c;
}

}  // namespace vixo
