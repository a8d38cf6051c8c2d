/*
 * Measures distances, angles and dihedrals between picked atoms, builds cell and rotation
 * matrices, and moves points and atoms. The measuring functions read picks 1 to 4 from gvari,
 * which must be filled beforehand, and their logging forms share the arithmetic of the silent
 * ones. Results leave through reference arguments, and an undefined angle or dihedral leaves the
 * old value standing. Two functions change shared state: bextn overwrites pick 3, and
 * rotate_about_bond rewrites the coordinates in srot of the atoms marked in sdevic.
 */
#include "model/geometry.h"

#include "model/ccpr.h"
#include "model/units.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float deg_factor = 57.29578f;

std::string_view lab(int pick) { return label_text(gvari.label[pick]); }
float px(int pick, int c) { return gvari.XYZP(pick, c); }

// Left squared, so that pick_angle can put it straight into the cosine rule and test it for zero.
float dist2(int p, int q) {
  float s = 0.0f;
  for (int c = 1; c <= 3; ++c) {
    const float d = px(p, c) - px(q, c);
    s += d * d;
  }
  return s;
}

// "(5X,A4,1X,3(F9.5),3X,I5,'.')" with only the label and x, y, z: the record ends before the
// integer field, for which no item is left.
void write_pick(int pick) {
  job_log().write(textio::fmt("(5X,A4,1X,3(F9.5),3X,I5,'.')",
                              {lab(pick), px(pick, 1), px(pick, 2), px(pick, 3)}));
}

struct V3 {
  float x, y, z;
};
V3 sub(int p, int q) { return {px(p, 1) - px(q, 1), px(p, 2) - px(q, 2), px(p, 3) - px(q, 3)}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float norm(V3 a) { return std::sqrt(dot(a, a)); }
V3 scaled(V3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }

}  // namespace

void dist(float& d, int list) {
  d = std::sqrt(dist2(1, 2));
  if (list == 0) return;
  for (int p = 1; p <= 2; ++p)
    job_log().write(textio::fmt("(5X,A4,1X,3(F9.5))", {lab(p), px(p, 1), px(p, 2), px(p, 3)}));
  job_log().write(textio::fmt("(5X,'Distance  ',A4,'-',A4,F9.5)", {lab(1), lab(2), d}));
  job_log().write(" ");
}

bool pick_angle(float& a) {
  const float a2 = dist2(1, 2), b2 = dist2(2, 3), c2 = dist2(1, 3);
  if (a2 == 0.0f || b2 == 0.0f || c2 == 0.0f) return false;
  // Cosine rule at pick 2: sides 3 and 4 with 5 opposite give (9 + 16 - 25) / 24 = 0, a right
  // angle. For picks on a line rounding can push the quotient just past 1, where acos would return
  // NaN, hence the clamp.
  const float c = std::clamp((a2 + b2 - c2) / (2.0f * std::sqrt(a2) * std::sqrt(b2)), -1.0f, 1.0f);
  // gvari.degree must already hold the degrees per radian; the dihedral uses the constant of this
  // file instead.
  a = std::acos(c) * gvari.degree;
  return true;
}

void angle(float& a, int list) {
  if (!pick_angle(a) || list == 0) return;
  for (int p = 1; p <= 3; ++p) write_pick(p);
  job_log().write(
      textio::fmt("(5X,'Angle     ',A4,'-',A4,'-',A4,F8.3)", {lab(1), lab(2), lab(3), a}));
  job_log().write(" ");
}

namespace {

// Compares atom numbers, not positions. A repeated atom ends dangle with nothing logged, whereas
// two different atoms at one place go on to the Coincident case, which is logged.
bool same_atom_picked() {
  for (int p = 1; p <= 4; ++p)
    for (int q = p + 1; q <= 4; ++q)
      if (gvari.atom[p] == gvari.atom[q]) return true;
  return false;
}

enum class Dihedral { Measured, Coincident, OnALine };

// The dihedral of picks 1-4 into phi; phi stays when two picks coincide or three lie on a line.
Dihedral measure_dihedral(float& phi) {
  const V3 r1 = sub(2, 1), r2 = sub(2, 3), r3 = sub(4, 3);
  const float l1 = norm(r1), l2 = norm(r2), l3 = norm(r3);
  if (l1 < 1.0e-5f || l2 < 1.0e-5f || l3 < 1.0e-5f) return Dihedral::Coincident;
  const V3 u1 = scaled(r1, 1.0f / l1), u2 = scaled(r2, 1.0f / l2), u3 = scaled(r3, 1.0f / l3);
  const float c1 = dot(u1, u2), c2 = dot(u2, u3);
  // The limit treats a bond angle within about 0.26 degrees of 0 or 180 as a line, where the
  // direction of the normal would be mostly rounding error.
  if (std::fabs(c1) > 0.99999f || std::fabs(c2) > 0.99999f) return Dihedral::OnALine;
  const float s = std::sqrt(1.0f - c1 * c1) * std::sqrt(1.0f - c2 * c2);
  if (s < 1.0e-5f) return Dihedral::OnALine;
  // The normals have the sines of the two bond angles as lengths, so dividing by s leaves the sine
  // and cosine of the dihedral. Picks (1,0,0), (0,0,0), (0,0,1), (0,1,1) give n = (0,1,0) and k =
  // (-1,0,0), so atan2(1, 0) makes +90 degrees.
  const V3 n = cross(u2, u1), k = cross(u3, u2);
  float v = std::atan2(dot(u3, n) / s, dot(n, k) / s) * deg_factor;
  if (v > 180.0f) v -= 360.0f;
  phi = v;
  return Dihedral::Measured;
}

}  // namespace

bool pick_dihedral(float& phi) {
  return !same_atom_picked() && measure_dihedral(phi) == Dihedral::Measured;
}

void dangle(float& phi, int list) {
  if (same_atom_picked()) return;
  if (list == 1)
    for (int p = 1; p <= 4; ++p) write_pick(p);
  // Two picks at one place: the old value stands and is logged whatever list holds; three on a
  // line leave it standing too.
  if (measure_dihedral(phi) != Dihedral::Coincident && list == 0) return;
  job_log().write(textio::fmt("(5X,'Dihedral  ',A4,'-',A4,'-',A4,'-',A4,F8.3)",
                              {lab(1), lab(2), lab(3), lab(4), phi}));
  job_log().write(" ");
}

void matl(const Arr1<float, 9>& cell, Arr2<float, 3, 3>& m) {
  const float a = cell[1], b = cell[2], c = cell[3];
  const float al = cell[7] / deg_factor, be = cell[8] / deg_factor, ga = cell[9] / deg_factor;
  // Cosine of the reciprocal angle gamma. With three right angles it is 0 and the matrix is
  // diagonal with a, b, c, apart from rounding. Alpha and beta must not be 0 or 180, since their
  // sines are divisors.
  const float cgs = (std::cos(al) * std::cos(be) - std::cos(ga)) / (std::sin(al) * std::sin(be));
  m(1, 1) = a * std::sin(be) * std::sqrt(1.0f - cgs * cgs);
  m(2, 1) = -a * std::sin(be) * cgs;
  m(3, 1) = a * std::cos(be);
  m(1, 2) = 0.0f;
  m(2, 2) = b * std::sin(al);
  m(3, 2) = b * std::cos(al);
  m(1, 3) = 0.0f;
  m(2, 3) = 0.0f;
  m(3, 3) = c;
}

float arccos(float& x) {
  if (std::fabs(x) > 1.0f) x = x < 0.0f ? -1.0f : 1.0f;
  if (x == 0.0f) return 90.0f;
  const float t = std::atan(std::sqrt(1.0f - x * x) / x) * deg_factor;
  // atan gives a negative angle for negative x, so half a turn is added: x = -0.5 gives -60, then
  // 120.
  return x > 0.0f ? t : t + 180.0f;
}

float sdist(const float p[3], const float q[3]) {
  const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float bextn(float d) {
  const float l = std::sqrt(dist2(1, 2));
  const float f = l > 0.0f ? d / l : 0.0f;
  for (int c = 1; c <= 3; ++c) {
    const float shift = f * (px(1, c) - px(2, c));
    gvari.q[c] = px(2, c) + shift;
    // Pick 3 now holds a shift, not an atom position, so an angle measured afterwards from picks 1
    // to 3 would be meaningless.
    gvari.XYZP(3, c) = shift;
  }
  return gvari.q[3];
}

void rotate_about_bond(int a, int b) {
  if (srot.NATOMS < 1 || a < 1 || b < 1 || a > max_atoms || b > max_atoms) return;
  const V3 centre{srot.REC(b, 1), srot.REC(b, 2), srot.REC(b, 3)};
  const V3 axis{centre.x - srot.REC(a, 1), centre.y - srot.REC(a, 2), centre.z - srot.REC(a, 3)};
  const float len = norm(axis);
  if (len == 0.0f) return;
  const V3 k = scaled(axis, 1.0f / len);
  // The negated step and the reversed product v x k cancel in the sine term: with k along z, a
  // step of 90 degrees carries a point from x to y.
  const float t = -ccpr[ccpr_word::bond_rot_step] / deg_factor;
  const float ct = std::cos(t), st = std::sin(t);
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (sdevic.CONN(i, conn_col::mark) != 1) continue;
    const V3 v{srot.REC(i, 1) - centre.x, srot.REC(i, 2) - centre.y, srot.REC(i, 3) - centre.z};
    const float kv = dot(k, v);
    const V3 vk = cross(v, k);
    srot.REC(i, 1) = centre.x + ct * v.x + (1.0f - ct) * kv * k.x + st * vk.x;
    srot.REC(i, 2) = centre.y + ct * v.y + (1.0f - ct) * kv * k.y + st * vk.y;
    srot.REC(i, 3) = centre.z + ct * v.z + (1.0f - ct) * kv * k.z + st * vk.z;
  }
}

void distd(float& d) { dist(d, 0); }

bool aextn(float degrees, Arr2<float, 3, 3>& m) {
  float u[3], w[3];
  for (int c = 0; c < 3; ++c) {
    u[c] = gvari.XYZP(1, c + 1) - gvari.XYZP(2, c + 1);
    w[c] = gvari.XYZP(3, c + 1) - gvari.XYZP(2, c + 1);
  }
  float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
  const float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  // The identity goes in before the test for a normal, so a caller that ignores the result still
  // applies no rotation.
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) m(r, c) = r == c ? 1.0f : 0.0f;
  // Three points on a line span no plane: there is no axis to turn about.
  if (!(l > 1.0e-12f)) return false;
  for (float& c : n) c /= l;
  const float t = degrees / gvari.degree;
  const float c = std::cos(t), s = std::sin(t), k = 1.0f - c;
  m(1, 1) = c + k * n[0] * n[0];
  m(1, 2) = k * n[0] * n[1] - s * n[2];
  m(1, 3) = k * n[0] * n[2] + s * n[1];
  m(2, 1) = k * n[1] * n[0] + s * n[2];
  m(2, 2) = c + k * n[1] * n[1];
  m(2, 3) = k * n[1] * n[2] - s * n[0];
  m(3, 1) = k * n[2] * n[0] - s * n[1];
  m(3, 2) = k * n[2] * n[1] + s * n[0];
  m(3, 3) = c + k * n[2] * n[2];
  return true;
}

// Each component is stored before the next is computed, so in and out must not be the same array.
void cartp(const Arr2<float, 3, 3>& m, const float in[3], float out[3]) {
  for (int r = 1; r <= 3; ++r) out[r - 1] = m(r, 1) * in[0] + m(r, 2) * in[1] + m(r, 3) * in[2];
}

float bextend(const float p1[3], float p2[3], float length) {
  const float v[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const float d = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // length is an increment, not the new distance: points 2 apart with length 0.5 end 2.5 apart,
  // and 2 is returned.
  if (d > 0.0f)
    for (int c = 0; c < 3; ++c) p2[c] += v[c] * length / d;
  return d;
}
