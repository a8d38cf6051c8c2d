/*
 * Turns model coordinates into positions in the drawing frame. A point goes through xyz, which
 * subtracts view.O, applies the orientation and in modes 2 and 3 the scale; pltxy or proj then
 * adds perspective and the frame's centre. sf500 changes the orientation, and sf600 afterwards
 * measures the turned atoms to set scale and centre. They share the global view, so its matrices G
 * and Gs and the item list from f400 must be filled first.
 */
#include "tavrek9/view.h"

#include "model/model.h"

#include <cmath>

View view;
Screen screen;

void mm(const Mat3& A, const Mat3& B, Mat3& C) {
  // The temporary lets C be the same matrix as A or B, as sf500 needs when it updates view.R.
  Mat3 t{};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      float s = 0;
      for (int k = 1; k <= 3; ++k) s += at(A, r, k) * at(B, k, c);
      at(t, r, c) = s;
    }
  C = t;
}

// Gives the transpose of B times A, not a product in argument order.
void tmm(const Mat3& A, const Mat3& B, Mat3& C) {
  Mat3 t{};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      float s = 0;
      for (int k = 1; k <= 3; ++k) s += at(B, k, r) * at(A, k, c);
      at(t, r, c) = s;
    }
  C = t;
}

void mv(const Mat3& M, const Vec3& v, Vec3& out) {
  Vec3 t{};
  for (int r = 1; r <= 3; ++r)
    t[r - 1] = at(M, r, 1) * v[0] + at(M, r, 2) * v[1] + at(M, r, 3) * v[2];
  out = t;
}

void vm(const Vec3& v, const Mat3& M, Vec3& out) {
  Vec3 t{};
  for (int c = 1; c <= 3; ++c)
    t[c - 1] = at(M, 1, c) * v[0] + at(M, 2, c) * v[1] + at(M, 3, c) * v[2];
  out = t;
}

void difv(const Vec3& a, const Vec3& b, Vec3& out) {
  out = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// Outside the positive modes a and b are components along the cell axes; their cross product comes
// out in reciprocal components and Gs brings it back. The length is left uncorrected, so axes
// passes the results through ounit.
void norm(const Vec3& a, const Vec3& b, Vec3& out, int mode) {
  const Vec3 c = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  if (mode > 0)
    out = c;
  else
    mv(view.Gs, c, out);
}

void ounit(const Vec3& e, Vec3& out, int mode) {
  float len2 = 0;
  if (mode > 0) {
    len2 = e[0] * e[0] + e[1] * e[1] + e[2] * e[2];
  } else {
    Vec3 ge;
    mv(view.G, e, ge);
    len2 = e[0] * ge[0] + e[1] * ge[1] + e[2] * ge[2];
  }
  // Written as a negation so that NaN is caught as well. out keeps its old value, which in axes
  // means a zero column in R.
  if (!(len2 > 0.0f)) {
    view.fault = 52;
    return;
  }
  const float len = std::sqrt(len2);
  out = {e[0] / len, e[1] / len, e[2] / len};
}

void axes(Vec3 u, Vec3 v, Mat3& R, int mode) {
  if (mode == 0) {
    u = {1, 0, 0};
    v = {0, 1, 0};
  }
  Vec3 second{}, third{};
  // For u = x and v = y on a nearly cubic cell, mode -1 gives the columns x, z, -y, so view y is
  // model z. Parallel u and v have no cross product and end in fault 52.
  if (mode == 1 || mode == -1) {
    norm(u, v, second, mode);
    norm(u, second, third, mode);
  } else {
    norm(u, v, third, mode);
    norm(third, u, second, mode);
  }
  Vec3 c1{}, c2{}, c3{};
  ounit(u, c1, mode);
  ounit(second, c2, mode);
  ounit(third, c3, mode);
  for (int r = 1; r <= 3; ++r) {
    at(R, r, 1) = c1[r - 1];
    at(R, r, 2) = c2[r - 1];
    at(R, r, 3) = c3[r - 1];
  }
}

// The three turns take radians and copy both inputs first, since p changes in place. A quarter
// turn takes y to z here, z to x in yrot and x to y in zrot.
void xrot(Vec3& p, float a) {
  const float y = p[1], z = p[2];
  p[1] = y * std::cos(a) - z * std::sin(a);
  p[2] = y * std::sin(a) + z * std::cos(a);
}

void yrot(Vec3& p, float a) {
  const float x = p[0], z = p[2];
  p[0] = x * std::cos(a) + z * std::sin(a);
  p[2] = z * std::cos(a) - x * std::sin(a);
}

void zrot(Vec3& p, float a) {
  const float x = p[0], y = p[1];
  p[0] = x * std::cos(a) - y * std::sin(a);
  p[1] = x * std::sin(a) + y * std::cos(a);
}

namespace {

Vec3 model_point(int idx) {
  if (idx >= axis_item) return view.axis_point[static_cast<size_t>(idx - axis_item)];
  return {srot.REC(idx, rec_col::x), srot.REC(idx, rec_col::y), srot.REC(idx, rec_col::z)};
}

void orientation_done() {
  // Including G in Q lets xyz reach view coordinates with one product. A change of R has to end
  // here, or xyz would go on using the old Q and Qs.
  mm(view.G, view.R, view.Q);
  view.Rs = view.R;
  view.Qs = view.Q;
}

}  // namespace

void xyz(int k, Vec3& V, int mode) {
  const Vec3 P = model_point(view.item[static_cast<size_t>(k)].idx);
  if (mode == 5) {
    V = P;
    return;
  }
  Vec3 e;
  difv(P, view.O, e);
  if (std::fabs(e[0]) + std::fabs(e[1]) + std::fabs(e[2]) <= 1.0e-4f) {
    V = {0, 0, 0};
    return;
  }
  vm(e, mode == 3 ? view.Q : view.Qs, V);
  if (mode == 2 || mode == 3)
    for (float& c : V) c *= view.S;
}

void pltxy(const Vec3& V, float& wx, float& wy) {
  float f = 1.0f;
  if (view.d > 0.0f) {
    // A point level with the eye or behind it gets -99 twice. With d = 10, a point at depth 5 is
    // doubled: 10 / (10 - 5) = 2.
    if (view.d - V[2] <= 0.0f) {
      wx = wy = -99.0f;
      return;
    }
    f = view.d / (view.d - V[2]);
  }
  wx = view.x0 + f * V[0];
  wy = view.y0 + f * V[1];
}

// n comes in as the number of positions to search and leaves as the first one within 0.1 of (cx,
// cy); without a hit it is unchanged.
void sscreen(int& n, int& found) {
  found = 0;
  for (int k = 1; k <= n && k <= 2500; ++k) {
    const auto& w = screen.at[static_cast<size_t>(k)];
    if (std::fabs(w[0] - screen.cx) < 0.1f && std::fabs(w[1] - screen.cy) < 0.1f) {
      n = k;
      found = 1;
      return;
    }
  }
}

// Points are packed triples counted from 1. With perspective on, z + t[2] must stay below view.d,
// where the divisor is zero.
void proj(float* pts, int i1, int i2, int step, const Vec3& t, float* wx, float* wy) {
  if (step == 0) return;
  for (int i = i1; step > 0 ? i <= i2 : i >= i2; i += step) {
    float* p = pts + 3 * (i - 1);
    const float x = p[0] + t[0], y = p[1] + t[1], z = p[2] + t[2];
    float f = 1.0f;
    if (view.d > 0.0f) f = view.d / ((view.d - t[2]) - z);
    wx[i - 1] = view.x0 + f * x;
    wy[i - 1] = view.y0 + f * y;
  }
}

void f400() {
  for (int k = 1; k <= srot.NATOMS; ++k) {
    DrawItem& it = view.item[static_cast<size_t>(k)];
    it.idx = k;
    it.x = srot.REC(k, rec_col::x);
    it.y = srot.REC(k, rec_col::y);
    it.z = srot.REC(k, rec_col::z);
  }
  for (int k = axis_item; k <= axis_item + 3; ++k) {
    DrawItem& it = view.item[static_cast<size_t>(k)];
    it.idx = k;
    const Vec3& P = view.axis_point[static_cast<size_t>(k - axis_item)];
    it.x = P[0];
    it.y = P[1];
    it.z = P[2];
  }
  view.points = srot.NATOMS;
  for (int a = 0; a < 3; ++a) view.cosines[static_cast<size_t>(a)] =
      std::cos(view.cell[static_cast<size_t>(3 + a)] * 0.017453292f);
}

void sf500() {
  if (view.number == 1) {
    axes({1, 0, 0}, {0, 1, 0}, view.R, -1);
  } else {
    for (int pair = 0; pair < 3; ++pair) {
      const int i = static_cast<int>(std::lround(view.p[static_cast<size_t>(1 + 2 * pair)]));
      if (i < 1 || i > 3) continue;
      const float theta = view.p[static_cast<size_t>(2 + 2 * pair)] * 0.017453292f;
      const int j = i % 3 + 1, k = j % 3 + 1;
      Mat3 M{};
      at(M, i, i) = 1.0f;
      at(M, j, j) = at(M, k, k) = std::cos(theta);
      at(M, j, k) = std::sin(theta);
      at(M, k, j) = -std::sin(theta);
      // M multiplies from the right, so each turn is about the axes of the view as it stands, on
      // top of earlier turns.
      mm(view.R, M, view.R);
    }
  }
  orientation_done();
}

void sf600() {
  View& v = view;
  v.F = v.p[4];
  v.x0 = v.Wf / 2;
  v.y0 = v.Hf / 2;
  // xyz multiplies by S in mode 3, so the extent is measured at scale 1.
  v.S = 1.0f;
  float xmax = -100000.0f, ymax = -100000.0f, zmax = -100000.0f;
  float xmin = 100000.0f, ymin = 100000.0f, zmin = 100000.0f;
  int kz = 0;
  for (int k = 1; k <= srot.NATOMS; ++k) {
    Vec3 V;
    xyz(k, V, 3);
    DrawItem& it = v.item[static_cast<size_t>(k)];
    it.x = V[0];
    it.y = V[1];
    it.z = V[2];
    if (V[0] > xmax) xmax = V[0];
    if (V[0] < xmin) xmin = V[0];
    if (V[1] > ymax) ymax = V[1];
    if (V[1] < ymin) ymin = V[1];
    if (V[2] > zmax) {
      zmax = V[2];
      kz = k;
    }
    if (V[2] < zmin) zmin = V[2];
  }
  if (srot.NATOMS == 0) return;
  // A model without extent in one direction (atoms on one line across the view, within 1.0E-4
  // Angstrom) is fitted by the other; one without any extent (one atom, atoms seen end-on) keeps
  // the scale it has and sits in the middle of the frame.
  const bool fx = xmax - xmin > 1.0e-4f, fy = ymax - ymin > 1.0e-4f;
  float l = 1.0f, B = 1.0f;
  // With perspective the magnification depends on the scale itself, so the fit is repeated; a
  // parallel view needs one pass.
  const int passes = v.d > 0.0f ? 5 : 1;
  for (int pass = 1; pass <= passes; ++pass) {
    if (pass > 1) {
      if (kz > 0) {
        const float f = l * v.item[static_cast<size_t>(kz)].z;
        // Keeps the eye at least twice as far out as the nearest atom: at f = 6, d = 10 becomes 12
        // and that atom is magnified 12 / (12 - 6) = 2 times.
        if (f > v.d / 2) v.d = 2 * f;
      }
      xmax = ymax = -100000.0f;
      xmin = ymin = 100000.0f;
      for (int k = 1; k <= srot.NATOMS; ++k) {
        const DrawItem& it = v.item[static_cast<size_t>(k)];
        const float f = v.d / (v.d - l * it.z);
        const float x = l * it.x * f, y = l * it.y * f;
        if (x > xmax) xmax = x;
        if (x < xmin) xmin = x;
        if (y > ymax) ymax = y;
        if (y < ymin) ymin = y;
      }
    }
    const float sx = xmax - xmin, sy = ymax - ymin;
    // The tighter side decides: in the standard frame, sx = 4 and sy = 3 give 11.766 / 4 = 2.94
    // and 8.466 / 3 = 2.82, so B = 2.82.
    if (fx && fy)
      B = std::min((v.Wf - 2 * v.m) / sx, (v.Hf - 2 * v.m) / sy);
    else if (fx)
      B = (v.Wf - 2 * v.m) / sx;
    else if (fy)
      B = (v.Hf - 2 * v.m) / sy;
    else
      B = 1.0f;
    v.x0 = (v.Wf - B * (xmax + xmin)) / 2;
    v.y0 = (v.Hf - B * (ymax + ymin)) / 2;
    l *= B;
  }
  // l has just grown by B, so d must too: the ratio d / (d - l z) then stays the one last
  // measured, and the fit holds.
  if (v.d > 0.0f) v.d *= B;
  v.S = l;
  v.SF = v.S * v.F;
}

namespace {

void instruction(int series, int number) {
  view.series = series;
  view.number = number;
}

void clear_params() {
  view.p.fill(0.0f);
  view.p2.fill(0.0f);
}

void fit(float factor) {
  instruction(6, 4);
  // p[4] is also the second turn's angle in sf500, so the turning functions clear the parameters
  // first; a leftover 0.867 could be taken as degrees.
  view.p[4] = factor;
  sf600();
}

void turn_by_zero() {
  clear_params();
  instruction(5, 2);
  // Three turns of 0 degrees about axis 1 leave the orientation alone but refresh Q and the saved
  // copies.
  for (int pair = 0; pair < 3; ++pair) view.p[static_cast<size_t>(1 + 2 * pair)] = 1.0f;
  sf500();
}

}  // namespace

void standard_frame(float viewing_distance) {
  view.Wf = 13.5f;
  view.Hf = 10.2f;
  view.m = 0.867f;
  view.d = viewing_distance;
  fit(0.867f);
}

void default_view(float viewing_distance) {
  clear_params();
  instruction(4, 1);
  f400();
  instruction(5, 1);
  sf500();
  standard_frame(viewing_distance);
}

void reset_keeping_orientation(float viewing_distance) {
  instruction(4, 1);
  f400();
  turn_by_zero();
  standard_frame(viewing_distance);
}

void refit() {
  turn_by_zero();
  fit(0.55f);
}

void view_turn(int axis, float degrees) {
  clear_params();
  instruction(5, 2);
  view.p[1] = static_cast<float>(axis);
  view.p[2] = degrees;
  sf500();
  fit(0.55f);
}

void centre_view(const Vec3& centre, const Vec3& hi) {
  view.O = centre;
  // Each axis point gets just its own component, 5 percent beyond hi: 10 becomes 10.5.
  for (size_t c = 0; c < 3; ++c) view.axis_point[c + 1][c] = 1.05f * hi[c];
}

void set_axis_points() {
  view.axis_point[0] = {0, 0, 0};
  view.axis_point[1] = {1, 0, 0};
  view.axis_point[2] = {0, 1, 0};
  view.axis_point[3] = {0, 0, 1};
}
