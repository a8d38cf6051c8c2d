#pragma once
// The flat drawing's view record: the unit cell and its metric matrices, the view rotation R and
// the combined matrix Q = G R with their saved copies, the view origin, scale, frame, margin and
// viewing distance, the view instruction being carried out, the drawing items and the window
// positions of the drawn atoms. Matrices are kept column by column: m[r + 3 c], from 0.
#include <array>
#include <cstddef>

using Mat3 = std::array<float, 9>;
using Vec3 = std::array<float, 3>;

inline float& at(Mat3& m, int r, int c) { return m[static_cast<std::size_t>(r - 1 + 3 * (c - 1))]; }
inline float at(const Mat3& m, int r, int c) { return m[static_cast<std::size_t>(r - 1 + 3 * (c - 1))]; }

constexpr int axis_item = 5600;  // 5600 the origin, 5601..5603 the ends of the x, y and z axes
constexpr int view_params = 140;

struct DrawItem {
  float x = 0, y = 0, z = 0, r = 0;
  int idx = 0;  // the model point drawn as this item
};

struct View {
  int fault = 0;          // 52: a unit vector of a zero vector was asked for
  std::array<float, 6> cell{};  // a, b, c, alpha, beta, gamma (degrees)
  Vec3 cosines{};                // cos alpha, cos beta, cos gamma
  Mat3 G{}, Gs{};                // metric and reciprocal metric matrices
  std::array<float, 6> reciprocal{};  // a*, b*, c*, alpha*, beta*, gamma*
  Mat3 I{};
  Mat3 R{}, Rs{}, Q{}, Qs{};  // view rotation and combined matrix with their saved copies
  Vec3 O{};                    // view origin
  float S = 1.0f, Wf = 17.0f, Hf = 11.0f, x0 = 8.5f, y0 = 5.5f, m = 0.0f, d = 0.0f, F = 0.0f;
  float SF = 0.0f;  // scale times fit factor, kept with the view
  int series = 0, number = 0;                   // the instruction: 401, 501, 502, 604
  std::array<float, view_params + 1> p{}, p2{};  // its parameters, from 1
  std::array<DrawItem, axis_item + 4> item{};    // from 1
  std::array<Vec3, 4> axis_point{};              // model points 5600..5603
  int points = 0;                                // drawing items of the atoms
};
extern View view;

// Window positions of the drawn atoms (window units) and the cursor.
struct Screen {
  std::array<std::array<float, 2>, 2501> at{};  // from 1
  float cx = 0, cy = 0;
};
extern Screen screen;

// Vector and matrix helpers.
void mm(const Mat3& A, const Mat3& B, Mat3& C);   // C := A B
void tmm(const Mat3& A, const Mat3& B, Mat3& C);  // C := B^T A
void mv(const Mat3& M, const Vec3& v, Vec3& out);  // out := M v
void vm(const Vec3& v, const Mat3& M, Vec3& out);  // out := M^T v
void difv(const Vec3& a, const Vec3& b, Vec3& out);  // out := a - b
// out := a x b (mode above 0), G* (a x b) otherwise.
void norm(const Vec3& a, const Vec3& b, Vec3& out, int mode);
// out := e / |e| (plain length for mode above 0, sqrt(e^T G e) otherwise); a zero length leaves
// out as it was and sets the fault word to 52.
void ounit(const Vec3& e, Vec3& out, int mode);
// The orthonormal frame of two vectors as the columns of R.
void axes(Vec3 u, Vec3 v, Mat3& R, int mode);
// Turns a point about the x, y or z axis through the model origin; angle in radians.
void xrot(Vec3& p, float a);
void yrot(Vec3& p, float a);
void zrot(Vec3& p, float a);

// Instructions: 401 drawing arrays, 501 default orientation / 502 turns, 604 window fit.
void f400();
void sf500();
void sf600();
// Coordinates of drawing item k: mode 5 model, 6 Qs^T (P - O), 2 S Qs^T (P - O), 3 S Q^T (P - O).
void xyz(int k, Vec3& V, int mode);
// Window position of view coordinates.
void pltxy(const Vec3& V, float& wx, float& wy);
// Picks the first of atoms 1..n within 0.1 window units of the cursor in x and in y.
void sscreen(int& n, int& found);
// Projects the points i1, i1 + step, ... up to i2 of a 3 x n array after adding t.
void proj(float* pts, int i1, int i2, int step, const Vec3& t, float* wx, float* wy);

// The composite steps.
void standard_frame(float viewing_distance);
void default_view(float viewing_distance);
void reset_keeping_orientation(float viewing_distance);
void refit();
void view_turn(int axis, float degrees);
// The axis points from the model origin along x, y and z; length one Angstrom.
void set_axis_points();
// The view origin at `centre`, the ends of the x, y and z axes at 1.05 times hi's x, y and z.
void centre_view(const Vec3& centre, const Vec3& hi);
