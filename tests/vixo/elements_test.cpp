// The viewer's element keys, radii, case rule and legend, and the crystal geometry helpers.
#include "tests/vixo/reader_fixture.h"
#include "vixo/cell_geometry.h"
#include "vixo/elements.h"
#include "vixo/records.h"

#include <gtest/gtest.h>

namespace {

using namespace vixo;

// Element properties are looked up from labels built by make_label, and the legend is gathered
// from a label array into the global vlegend, largest radius first. The geometry helpers are
// checked on axis-aligned input whose results can be worked out by hand. Most results come back
// through reference arguments, some of which are also inputs.
TEST(ViewerElements, RadiiOfLabels) {
  struct Case {
    const char* label;
    float covalent, vdw;
  };
  // The lookup depends on case: "Cl3" gets 0.99 and 1.75, while "CL3" gets 0.74 for both radii.
  const Case cases[] = {
      {"Cl3", 0.99f, 1.75f}, {"CL3", 0.74f, 0.74f}, {"Cn1", 0.2f, 0.2f},  {"Q12", 0.77f, 0.77f},
      {"CEN", 0.0f, 0.0f},   {" x", 0.77f, 0.77f},  {"C12", 0.77f, 1.7f}, {"U", 1.14f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    float r = -1;
    covalent_radius(make_label(c.label), r);
    EXPECT_FLOAT_EQ(r, c.covalent);
    vdw_radius(make_label(c.label), r);
    EXPECT_FLOAT_EQ(r, c.vdw);
  }
}

TEST(ViewerElements, CaseRuleAndHydrogenTest) {
  struct Case {
    const char* in;
    const char* out;
  };
  // ulcase edits the label in place. "CL" becomes "Cl", but "Vx1" goes to "VX1", so a second
  // letter is not simply lowered.
  for (const Case c :
       {Case{"cl", "Cl  "}, Case{"CL", "Cl  "}, Case{"Vx1", "VX1 "}, Case{"VX1", "VX1 "},
        Case{"CEN1", "CEN1"}, Case{"BX2", "BX2 "}, Case{"c12", "C12 "}}) {
    Label l = make_label(c.in);
    ulcase(l);
    EXPECT_EQ(label_text(l), c.out) << c.in;
  }
  for (const auto& [label, h] : std::vector<std::pair<const char*, int>>{
           {"H1", 1}, {"H", 1}, {"He", 0}, {"Hg2", 0}, {"C1", 0}}) {
    int r = -1;
    haid(r, make_label(label));
    EXPECT_EQ(r, h) << label;
  }
}

TEST(ViewerElements, LegendSortedByRadius) {
  Arr1<Label, max_records> labels;
  auto keys = [] {
    std::string s;
    for (int k = 1; k <= vlegend.n; ++k) s += std::string(label_text(vlegend.key[k])) + "|";
    return s;
  };
  const char* four[] = {"C1", "C2", "H1", "O1"};
  for (int i = 1; i <= 4; ++i) labels[i] = make_label(four[i - 1]);
  // C1 and C2 share one key, so four labels give three entries, ordered 0.77 for C down to 0.46
  // for H.
  list_element_types(4, labels);
  EXPECT_EQ(keys(), "C   |O   |H   |");
  EXPECT_FLOAT_EQ(vlegend.radius[1], 0.77f);
  EXPECT_FLOAT_EQ(vlegend.radius[3], 0.46f);

  // 21 distinct elements: the 21st replaces the 20th before sorting.
  const char* symbols[] = {"Li", "Be", "B",  "C", "N",  "O",  "F",  "Na", "Mg", "Al", "Si",
                           "P",  "S",  "Cl", "K", "Ca", "Sc", "Ti", "V",  "Cr", "Mn"};
  for (int i = 1; i <= 21; ++i) labels[i] = make_label(symbols[i - 1]);
  list_element_types(21, labels);
  EXPECT_EQ(vlegend.n, 20);
  EXPECT_EQ(keys().find("Cr  "), std::string::npos);
  EXPECT_NE(keys().find("Mn  "), std::string::npos);
  // K was entered fifteenth, so finding it first shows that the full table is sorted too.
  EXPECT_EQ(label_text(vlegend.key[1]), "K   ");  // 1.52, the largest
}

TEST(ViewerGeometry, Helpers) {
  CellMatrix e;
  orthogonalisation({0.71069f, 10, 10, 10, 90, 90, 90}, e);
  Point p = {0.5f, 0.25f, 0.1f}, copy{};
  // The point is converted in place and also copied out: 0.5 of a 10 long edge gives 5.
  frac_to_cart(p, copy, e);
  EXPECT_NEAR(p[0], 5.0f, 1e-5);
  EXPECT_NEAR(p[1], 2.5f, 1e-5);
  EXPECT_NEAR(p[2], 1.0f, 1e-5);
  EXPECT_EQ(p, copy);

  reciprocal_cell_matrix({0.71069f, 10, 10, 10, 90, 90, 90}, e);
  EXPECT_NEAR(e[1], 0.1f, 1e-6);
  EXPECT_NEAR(e[5], 0.1f, 1e-6);
  EXPECT_NEAR(e[9], 0.1f, 1e-6);
  EXPECT_NEAR(e[4], 0.0f, 1e-6);

  Point n{};
  // The return value is the length of the edge cross product, twice the triangle's area, while n
  // has unit length. Swapping two corners flips its sign.
  EXPECT_FLOAT_EQ(triangle_normal(n, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}), 1.0f);
  EXPECT_EQ(n, (Point{0, 0, 1}));
  triangle_normal(n, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});
  EXPECT_EQ(n, (Point{0, 0, -1}));
  // A degenerate triangle gives the zero normal, never a division by zero.
  EXPECT_FLOAT_EQ(triangle_normal(n, {1, 1, 1}, {1, 1, 1}, {2, 2, 2}), 0.0f);
  EXPECT_EQ(n, (Point{0, 0, 0}));

  Point w{};
  cross_product({1, 0, 0}, {0, 1, 0}, w);
  EXPECT_EQ(w, (Point{0, 0, 1}));
  // Unlike triangle_normal, this result keeps its length: edges 1 and 2 from the middle point give
  // (0, 0, 2).
  normal_of_three({1, 0, 0}, {0, 0, 0}, {0, 2, 0}, w);
  EXPECT_EQ(w, (Point{0, 0, 2}));

  Point p1 = {1, 0, 0};
  Plane plane;
  // p1 goes in as the first point and comes out as the normal, so its coordinates are lost.
  plane_through_points(p1, plane, {0, 0, 0}, {0, 1, 0});
  EXPECT_EQ(p1, (Point{0, 0, 1}));
  EXPECT_FLOAT_EQ(plane.d, 0.0f);
  EXPECT_FLOAT_EQ(plane.length12, 1.0f);

  Point a = {0, 0, 1}, b = {1, 0, 0}, d = {0, 1, 0};
  float v = 0;
  // The expected 1 is the plain triple product; the tetrahedron on these points has a volume of
  // one sixth.
  signed_volume4(v, a, b, {0, 0, 0}, d);
  EXPECT_FLOAT_EQ(v, 1.0f);

  Arr1<Point, 12> slots;
  copy_axis_vectors(slots);
  EXPECT_EQ(slots[7], (Point{1, 1, 1}));
  EXPECT_EQ(slots[4], (Point{0, 1, 0}));
}

}  // namespace
