#pragma once
// Small vector routines of the viewer: cell transformations, triangle normals and planes, and
// the helpers of crystal drawing. A cell matrix e1..e9 is applied as x' = e1 x + e4 y + e7 z,
// y' = e2 x + e5 y + e8 z, z' = e3 x + e6 y + e9 z; a cell record is wavelength, a, b, c and
// alpha, beta, gamma in degrees.
#include "model/arr1.h"
#include "vixo/records.h"

#include <array>

namespace vixo {

using CellMatrix = Arr1<float, 9>;
using CellRecord = std::array<float, 7>;

// normal := ((A - B) x (B - C)) / its length; returns the length. A degenerate triangle (length
// 0) gives the zero normal.
float triangle_normal(Point& normal, const Point& a, const Point& b, const Point& c);
// Applies the cell matrix to the point in place and writes the result to copy as well.
void frac_to_cart(Point& p, Point& copy, const CellMatrix& e);
// p1 becomes the unit normal of the plane through p1, p2, p3 ((p1 - p2) x (p3 - p2));
// plane receives the offset d (n.p + d = 0) and the lengths |p1 - p2| and |p2 - p3|.
struct Plane {
  float d = 0, length12 = 0, length23 = 0;
};
void plane_through_points(Point& p1, Plane& plane, const Point& p2, const Point& p3);
// The matrix that turns Cartesian coordinates into fractional ones.
void reciprocal_cell_matrix(const CellRecord& cell, CellMatrix& e);
// The unit-cube corners into slots 1..8.
void copy_axis_vectors(Arr1<Point, 12>& slots);
// (P1 - P3) . ((P2 - P3) x (P4 - P3)); P1, P2 and P4 are replaced by their differences from P3.
void signed_volume4(float& result, Point& p1, Point& p2, const Point& p3, Point& p4);
struct DepthKey {
  Point centroid{};
  Point key{};
};
void face_depth_key(const Point& p1, const Point& p2, const Point& p3, DepthKey& key);
// (P1 - P2) x (P3 - P2), not normalised.
void normal_of_three(const Point& p1, const Point& p2, const Point& p3, Point& normal);
void cross_product(const Point& u, const Point& v, Point& w);
// The orthogonalisation of a cell record (c along z, b in the y-z plane).
void orthogonalisation(const CellRecord& cell, CellMatrix& e);

}  // namespace vixo
