// The view record of the flat drawing: orientation steps, the window fit, projection and picking,
// and the element tables with the cell metrics and the 3 x 3 solver.
#include "model/ccpr.h"
#include "model/model.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Fills the global srot from index 1, so atoms[0] becomes atom 1. NATOMS follows the length of the
// list, so records left by a longer list lie beyond the count.
void put_atoms(const std::vector<Vec3>& atoms) {
  srot.NATOMS = static_cast<int>(atoms.size());
  for (int i = 1; i <= srot.NATOMS; ++i) {
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = atoms[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)];
    srot.LABEL[i] = make_label("C1");
  }
}

// Window position of atom k in the saved view.
std::array<float, 2> window_of(int k) {
  Vec3 V;
  xyz(k, V, 2);
  std::array<float, 2> w{};
  pltxy(V, w[0], w[1]);
  return w;
}

class ViewTest : public ::testing::Test {
protected:
  // view is a global that outlives a test, so it is reset here. The assignment comes before the
  // two calls so that it cannot wipe what they store.
  void SetUp() override {
    view = View();
    srelim();
    mdata();
  }
};

TEST_F(ViewTest, StartCellGivesIdentityMetricsAndRightAngles) {
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) {
      EXPECT_NEAR(at(view.G, r, c), r == c ? 1.0f : 0.0f, 1e-5f);
      EXPECT_NEAR(at(view.Gs, r, c), r == c ? 1.0f : 0.0f, 1e-5f);
    }
  for (int a = 3; a < 6; ++a) EXPECT_NEAR(view.reciprocal[static_cast<size_t>(a)], 90.0f, 0.001f);
}

TEST_F(ViewTest, ElementTableIsTavrek9sOwn) {
  EXPECT_EQ(atmrad9.sym[53][0], 'I');
  EXPECT_EQ(atmrad9.sym[53][1], ' ');
  EXPECT_EQ(atmrad9.mm3[53], 14);
  // The mode picks the kind of radius: carbon is 0.77 with 0 and 1.7 with -1. Q1 and Xx are no
  // elements and still get a radius.
  struct Case {
    const char* label;
    int mode;
    float radius;
  } cases[] = {{"H1", 0, 0.46f},  {"C12", 0, 0.77f}, {"Cl3", 0, 0.99f}, {"C1", -1, 1.7f},
               {"Cl", -1, 1.75f}, {"CEN", 0, 0.0f},  {"Q1", 0, 0.77f},  {"D1", 0, 0.74f},
               {"Xx", -1, 0.74f}};
  for (const Case& c : cases) {
    Label l = make_label(c.label);
    EXPECT_FLOAT_EQ(arad9(l, c.mode), c.radius) << c.label << " mode " << c.mode;
  }
  Label l = make_label("CL4");
  // Mode -6 gives 17, the atomic number of chlorine, instead of a radius.
  EXPECT_FLOAT_EQ(arad9(l, -6), 17.0f);
  EXPECT_EQ(std::string(label_text(l)), "Cl4 ");
}

TEST_F(ViewTest, AxeqbSolvesAndStaysFiniteOnAZeroColumn) {
  // The rows are (2, 1, 0), (0, 3, 1) and (1, 0, 4), so x = (1, -2, 3) gives b = (0, -3, 13).
  const Mat3 A = {2, 0, 1, 1, 3, 0, 0, 1, 4};  // column by column
  const std::array<float, 3> x = {1, -2, 3};
  std::array<float, 3> b{}, got{};
  for (int r = 1; r <= 3; ++r) b[static_cast<size_t>(r - 1)] = at(A, r, 1) * x[0] + at(A, r, 2) * x[1] + at(A, r, 3) * x[2];
  axeqb(A, got, b, 1);
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], x[i], 1e-5f);

  const Mat3 singular = {1, 2, 3, 0, 0, 0, 4, 5, 7};
  std::array<float, 9> X{};
  const Mat3 I = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  axeqb(singular, X, I, 3);
  for (float v : X) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(ViewTest, OrientationSteps) {
  put_atoms({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}});
  default_view(0.0f);
  // Default view: model x to the right, z up.
  const auto c = std::array<float, 2>{view.x0, view.y0};
  EXPECT_GT(window_of(1)[0], c[0]);
  EXPECT_NEAR(window_of(1)[1], c[1], 1e-4f);
  EXPECT_GT(window_of(2)[1], c[1]);
  // 90 degrees about x gives the identity: y up.
  view_turn(1, 90.0f);
  for (int r = 1; r <= 3; ++r)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(at(view.R, r, k), r == k ? 1.0f : 0.0f, 1e-5f);
  EXPECT_GT(window_of(3)[1], view.y0);
  // 360 degrees about z, and a turn without axes, change nothing.
  const Mat3 before = view.R;
  view_turn(3, 360.0f);
  view.p.fill(0);
  view.number = 2;
  sf500();
  for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(view.R[i], before[i], 1e-5f);
  // The saved matrices must equal the current ones exactly, while R may differ from before by the
  // rounding of a full turn.
  EXPECT_EQ(view.R, view.Rs);
  EXPECT_EQ(view.Q, view.Qs);
}

TEST_F(ViewTest, WindowFitPlacesAtomsInTheStandardFrame) {
  // Both distances expect the same positions because the atoms all have y = 0, so none is nearer
  // to the viewer. The scale is 5.883 window units per model unit: x runs 2 units from 0.867 to
  // 12.633, z 1 unit from 2.1585 to 8.0415, centred on (6.75, 5.1).
  struct Case {
    float d;
    std::vector<std::array<float, 2>> expected;
  } cases[] = {{0.0f, {{0.867f, 2.1585f}, {12.633f, 2.1585f}, {0.867f, 8.0415f}}},
               {300.0f, {{0.867f, 2.1585f}, {12.633f, 2.1585f}, {0.867f, 8.0415f}}}};
  for (const Case& c : cases) {
    put_atoms({{0, 0, 0}, {2, 0, 0}, {0, 0, 1}});
    default_view(c.d);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(window_of(k)[0], c.expected[static_cast<size_t>(k - 1)][0], 1e-3f) << "d " << c.d << " atom " << k;
      EXPECT_NEAR(window_of(k)[1], c.expected[static_cast<size_t>(k - 1)][1], 1e-3f) << "d " << c.d << " atom " << k;
    }
  }
}

TEST_F(ViewTest, ParallelFitIsOnePassAndNearAtomDoublesTheDistance) {
  put_atoms({{0, 0, 0}, {2, 0, 0}, {0, -3, 1}});  // model -y comes towards the viewer
  default_view(0.0f);
  EXPECT_FLOAT_EQ(view.d, 0.0f);
  // A viewing distance of 1 window unit is far closer than half the nearest atom's depth.
  put_atoms({{0, 0, 0}, {2, 0, 0}, {0, -3, 1}});
  default_view(1.0f);
  // S turns model units into window units, so atom 3 stands S * 3 in front of the other two. The
  // distance asked for, 1, has to be raised to nearly twice that or more.
  const float nearest = view.S * 3.0f;
  EXPECT_GT(view.d, nearest * 1.9f);
  for (int k = 1; k <= 3; ++k) {
    const auto w = window_of(k);
    EXPECT_TRUE(std::isfinite(w[0]) && std::isfinite(w[1]));
    EXPECT_GE(w[0], 0.0f);
    EXPECT_LE(w[0], 13.5f);
  }
}

TEST_F(ViewTest, DegenerateModelsAreDrawnFiniteAtTheFrameCentre) {
  // Neither model has any width or height in the window, so a scale found by dividing by the
  // extent would be infinite.
  const std::vector<std::vector<Vec3>> models = {{{1.5f, 2.0f, -1.0f}},
                                                 {{0, 0, 0}, {0, 1.2f, 0}}};  // end-on along y
  for (const auto& m : models) {
    put_atoms(m);
    default_view(300.0f);
    EXPECT_TRUE(std::isfinite(view.S) && view.S > 0);
    for (int k = 1; k <= srot.NATOMS; ++k) {
      const auto w = window_of(k);
      EXPECT_NEAR(w[0], 13.5f / 2, 1e-3f);
      EXPECT_NEAR(w[1], 10.2f / 2, 1e-3f);
    }
  }
}

TEST_F(ViewTest, PointsBehindTheEyeGoOffTheWindow) {
  view.d = 10.0f;
  view.x0 = view.y0 = 5.0f;
  float x = 0, y = 0;
  // A point level with the eye, z = d, already counts as behind it. At z = 5 the perspective
  // factor is 10 / (10 - 5) = 2, so x becomes 5 + 1 * 2 = 7.
  pltxy({1, 1, 10.0f}, x, y);
  EXPECT_FLOAT_EQ(x, -99.0f);
  EXPECT_FLOAT_EQ(y, -99.0f);
  pltxy({1, 1, 5.0f}, x, y);
  EXPECT_FLOAT_EQ(x, 7.0f);
}

TEST_F(ViewTest, PickIsStrictlyWithinATenthAndTakesTheLowerNumber) {
  srot.NATOMS = 3;
  screen.at[1] = {1.0f, 1.0f};
  screen.at[2] = {6.0f, 6.0f};
  screen.at[3] = {6.05f, 6.0f};
  struct Case {
    float cx, cy;
    int found, n;
  } cases[] = {{1.1f, 1.0f, 0, 3}, {1.099f, 1.0f, 1, 1}, {1.0f, 0.901f, 1, 1}, {1.0f, 0.9f, 0, 3},
               {6.02f, 6.0f, 1, 2}};
  for (const Case& c : cases) {
    screen.cx = c.cx;
    screen.cy = c.cy;
    // A miss must leave n at 3 and write 0 over the -1, which is neither answer.
    int n = 3, found = -1;
    sscreen(n, found);
    EXPECT_EQ(found, c.found) << c.cx << "," << c.cy;
    EXPECT_EQ(n, c.n) << c.cx << "," << c.cy;
  }
}

TEST_F(ViewTest, PointTurnsAndUnusedHelpers) {
  const float q = 1.5707963f;
  Vec3 p = {0, 1, 0};
  xrot(p, q);
  EXPECT_NEAR(p[2], 1.0f, 1e-6f);
  p = {0, 0, 1};
  yrot(p, q);
  EXPECT_NEAR(p[0], 1.0f, 1e-6f);
  p = {1, 0, 0};
  zrot(p, q);
  EXPECT_NEAR(p[1], 1.0f, 1e-6f);
  const Mat3 A = {1, 2, 3, 4, 5, 6, 7, 8, 10}, B = {2, 0, 0, 1, 1, 0, 0, 0, 3};
  Mat3 C{};
  tmm(A, B, C);  // B^T A
  // Column 2 of B times column 1 of A: 1 * 1 + 1 * 2 + 0 * 3 = 3.
  EXPECT_FLOAT_EQ(at(C, 2, 1), at(B, 1, 2) * at(A, 1, 1) + at(B, 2, 2) * at(A, 2, 1) + at(B, 3, 2) * at(A, 3, 1));
  Vec3 out{};
  vm({1, 1, 1}, A, out);
  // The vector multiplies from the left, so this is the sum of column 3, 7 + 8 + 10; row 3 would
  // give 19.
  EXPECT_FLOAT_EQ(out[2], 25.0f);
  difv({3, 2, 1}, {1, 1, 1}, out);
  EXPECT_EQ(out, (Vec3{2, 1, 0}));
  Vec3 kept = {9, 9, 9};
  // Cleared first, so that the 52 can only come from this call. A zero vector has no direction,
  // and the output must stay untouched.
  view.fault = 0;
  ounit({0, 0, 0}, kept, 1);
  EXPECT_EQ(view.fault, 52);
  EXPECT_EQ(kept, (Vec3{9, 9, 9}));
}

}  // namespace
