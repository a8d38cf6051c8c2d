// The Lewis picture: where atoms, lone pairs and labels are placed, and the pixels the script
// backend renders for them (read back from a saved BMP).
#include "platform/kit/kit.h"
#include "standins/pelgo/lewis_file.h"
#include "standins/pelgo/lewis_view.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

pelgo::LewisFile water() {
  std::ifstream in(std::string(SOURCE_ROOT) + "/tests/model/data/lewis/water.brt");
  pelgo::LewisFile f;
  std::string error;
  EXPECT_TRUE(pelgo::read_lewis(in, f, error)) << error;
  return f;
}

// Two atoms side by side joined by one bond of the given order.
pelgo::LewisFile diatomic(int Z1, int Z2, int order, int lone1, int lone2) {
  pelgo::LewisFile f;
  f.atoms = {pelgo::Atom{"A1", -0.6f, 0, 0, lone1, 0, 0, Z1, 1},
             pelgo::Atom{"B1", 0.6f, 0, 0, lone2, 0, 0, Z2, 1}};
  f.bonds = {pelgo::Bond{1, 2, order}};
  return f;
}

float angle_between(pelgo::Point from, pelgo::Point a, pelgo::Point b) {
  const float ax = a.x - from.x, ay = a.y - from.y, bx = b.x - from.x, by = b.y - from.y;
  return std::acos((ax * bx + ay * by) / (std::hypot(ax, ay) * std::hypot(bx, by))) * 57.29578f;
}

TEST(LewisLayout, WaterLonePairsLieAwayFromTheBonds) {
  const pelgo::LewisFile f = water();
  const pelgo::Layout l = pelgo::lay_out(f, 640, 480);
  ASSERT_EQ(l.atoms.size(), 3u);
  const pelgo::AtomPlace& o = l.atoms[0];
  ASSERT_EQ(o.dots.size(), 4u);  // two pairs
  EXPECT_TRUE(l.atoms[1].dots.empty());
  for (const pelgo::Point& d : o.dots) {
    EXPECT_GT(angle_between(o.at, d, l.atoms[1].at), 60.0f);
    EXPECT_GT(angle_between(o.at, d, l.atoms[2].at), 60.0f);
  }
  // The hydrogens sit to the right and the left of the oxygen, above it, as in the file.
  EXPECT_GT(l.atoms[1].at.x, o.at.x + 50);
  EXPECT_LT(l.atoms[2].at.x, o.at.x - 50);
  EXPECT_GT(l.atoms[1].at.y, o.at.y);
  for (const pelgo::AtomPlace& a : l.atoms)
    for (pelgo::Point p : {a.at, a.os}) {
      EXPECT_GT(p.x, 0);
      EXPECT_LT(p.x, 640);
      EXPECT_GT(p.y, 28);  // above the legend
      EXPECT_LT(p.y, 480);
    }
}

TEST(LewisLayout, AtomsOnOnePointAreSpreadAndOddElectronsGetOneDot) {
  pelgo::LewisFile f = diatomic(7, 8, 2, 3, 4);  // nitric oxide: N keeps a lone electron
  f.atoms[1].x = f.atoms[0].x;                   // no drawing coordinates: both at one point
  const pelgo::Layout l = pelgo::lay_out(f, 640, 480);
  EXPECT_GT(std::hypot(l.atoms[0].at.x - l.atoms[1].at.x, l.atoms[0].at.y - l.atoms[1].at.y),
            50.0f);
  EXPECT_EQ(l.atoms[0].dots.size(), 3u);  // one pair and one single electron
  EXPECT_EQ(l.atoms[1].dots.size(), 4u);
}

// A molecule of single bonds from its atoms (atomic number and place) and bonds.
struct Site {
  int Z;
  float x, y, z;
};
pelgo::LewisFile molecule(const std::vector<Site>& sites, const std::vector<pelgo::Bond>& bonds) {
  pelgo::LewisFile f;
  for (const Site& s : sites)
    f.atoms.push_back(pelgo::Atom{pelgo::element_symbol(s.Z) + std::to_string(f.atoms.size() + 1),
                                  s.x, s.y, s.z, 0, 0, 0, s.Z, 0});
  f.bonds = bonds;
  for (pelgo::Bond& b : f.bonds) {
    if (b.order == 0) b.order = 1;
    ++f.atoms[static_cast<size_t>(b.a - 1)].coord;
    ++f.atoms[static_cast<size_t>(b.b - 1)].coord;
  }
  return f;
}

// The three hydrogens of a tetrahedral carbon at height z whose fourth bond runs along the view,
// the first at `turn` degrees.
std::vector<Site> hydrogens(float x, float y, float z, float turn) {
  std::vector<Site> out;
  for (float a : {turn, turn + 120, turn + 240})
    out.push_back({1, x + 1.03f * std::cos(a / 57.29578f), y + 1.03f * std::sin(a / 57.29578f), z});
  return out;
}
std::vector<Site> operator+(std::vector<Site> a, const std::vector<Site>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Views along z that put atoms on one place; the drawing spreads them, so that no symbol lies on
// another and all stay in the picture.
TEST(LewisLayout, AtomsThatTheViewPutsOnOnePlaceAreSpread) {
  struct Case {
    const char* name;
    pelgo::LewisFile f;
  };
  const std::vector<Case> cases = {
      // Acetate in the plane of its carboxylate group: two methyl hydrogens on one spot.
      {"acetate",
       molecule({{6, 0, 0, 0}, {6, 1.52f, 0, 0}, {8, 2.15f, 1.08f, 0}, {8, 2.15f, -1.08f, 0},
                 {1, -0.36f, 1.03f, 0}, {1, -0.36f, -0.51f, 0.89f}, {1, -0.36f, -0.51f, -0.89f}},
                {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}})},
      // Methane down a C-H bond: the hydrogen on its carbon.
      {"methane", molecule(std::vector<Site>{{6, 0, 0, 0}, {1, 0, 0, 1.09f}} +
                               hydrogens(0, 0, -0.36f, 90),
                           {{1, 2}, {1, 3}, {1, 4}, {1, 5}})},
      // Ethane down its C-C bond: the carbons on one place, the hydrogens between or on each other.
      {"staggered ethane", molecule(std::vector<Site>{{6, 0, 0, 0}, {6, 0, 0, 1.54f}} +
                                        hydrogens(0, 0, -0.36f, 90) + hydrogens(0, 0, 1.9f, 30),
                                    {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}})},
      {"eclipsed ethane", molecule(std::vector<Site>{{6, 0, 0, 0}, {6, 0, 0, 1.54f}} +
                                       hydrogens(0, 0, -0.36f, 90) + hydrogens(0, 0, 1.9f, 90),
                                   {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 6}, {2, 7}, {2, 8}})},
      // Water seen edge on: both hydrogens on one spot.
      {"water", molecule({{8, 0, 0, 0}, {1, 0, 0.59f, 0.76f}, {1, 0, 0.59f, -0.76f}},
                         {{1, 2}, {1, 3}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pelgo::Layout l = pelgo::lay_out(c.f, 640, 480);
    ASSERT_EQ(l.atoms.size(), c.f.atoms.size());
    for (size_t i = 0; i < l.atoms.size(); ++i) {
      const pelgo::Point a = l.atoms[i].at;
      EXPECT_GT(a.x, l.font);
      EXPECT_LT(a.x, 640 - l.font);
      EXPECT_GT(a.y, 28 + l.font);
      EXPECT_LT(a.y, 480 - l.font);
      for (size_t j = i + 1; j < l.atoms.size(); ++j)
        EXPECT_GT(std::hypot(a.x - l.atoms[j].at.x, a.y - l.atoms[j].at.y), l.font)
            << c.f.atoms[i].label << " and " << c.f.atoms[j].label;
    }
  }
  // What was not crowded keeps its place in the view: acetate's carbons and oxygens, and the
  // methyl hydrogen in the plane of the picture.
  const pelgo::Layout l = pelgo::lay_out(cases[0].f, 640, 480);
  const auto& at = l.atoms;
  EXPECT_NEAR(at[0].at.y, at[1].at.y, 0.5f);
  EXPECT_NEAR(angle_between(at[1].at, at[2].at, at[3].at), 119.6f, 1.0f);
  EXPECT_NEAR(angle_between(at[0].at, at[1].at, at[4].at), 109.3f, 1.0f);
  EXPECT_GT(at[4].at.y, at[0].at.y);
}

// The picture of the script backend's window, saved as BMP and read back.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;  // top row first
  struct Px {
    int r, g, b;
  };
  // (x, y) in the layout's pixels, y counted from the bottom.
  Px at(float x, float y) const {
    const int col = static_cast<int>(x), row = h - 1 - static_cast<int>(y);
    if (col < 0 || col >= w || row < 0 || row >= h) return {255, 255, 255};
    const size_t i = 3 * (static_cast<size_t>(row) * static_cast<size_t>(w) + col);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // Pixels in the square of half side r around (x, y) that pass `test`.
  template <class F>
  int count(float x, float y, int r, F test) const {
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) n += test(at(x + dx, y + dy)) ? 1 : 0;
    return n;
  }
};

bool read_bmp(const fs::path& path, Picture& p) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  auto u32 = [&](size_t o) { return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | b[o + 3] << 24; };
  const int offset = u32(10), w = u32(18), h = u32(22), bits = b[28] | b[29] << 8;
  if ((bits != 24 && bits != 32) || w <= 0 || h <= 0) return false;
  const int bpp = bits / 8, stride = (w * bpp + 3) / 4 * 4;
  if (b.size() < static_cast<size_t>(offset + stride * h)) return false;
  p.w = w, p.h = h;
  p.rgb.resize(static_cast<size_t>(3 * w * h));
  for (int row = 0; row < h; ++row)  // stored bottom row first, as BGR
    for (int col = 0; col < w; ++col) {
      const size_t s = static_cast<size_t>(offset + (h - 1 - row) * stride + col * bpp);
      const size_t d = static_cast<size_t>(3 * (row * w + col));
      p.rgb[d] = b[s + 2], p.rgb[d + 1] = b[s + 1], p.rgb[d + 2] = b[s];
    }
  return true;
}

bool dark(Picture::Px c) { return c.r + c.g + c.b < 250; }
bool red(Picture::Px c) { return c.r > 150 && c.g < 90 && c.b < 90; }
bool teal(Picture::Px c) { return c.r < 90 && c.g > 70 && c.b > 110; }
bool white(Picture::Px c) { return c.r + c.g + c.b > 740; }

class LewisPicture : public testing::Test {
protected:
  test_support::TempFolder temp;
  const fs::path dir = temp.path();
  void SetUp() override {
    std::ofstream(dir / "script.txt") << "";
    static char arg0[] = "pelgo_tests";
    static char* argv0[] = {arg0, nullptr};
    kit::init_script(1, argv0, (dir / "script.txt").string(), (dir / "transcript.txt").string());
    kit::the().open_window(640, 480, "pelgo");
  }
  Picture draw(const pelgo::LewisFile& f) {
    kit::Kit& k = kit::the();
    k.select(kit::main_window);
    pelgo::draw_lewis(k, f, 640, 480);
    const fs::path file = dir / "lewis.bmp";
    Picture p;
    EXPECT_TRUE(k.save_image(file.string()));
    EXPECT_TRUE(read_bmp(file, p));
    EXPECT_EQ(p.w, 640);
    EXPECT_EQ(p.h, 480);
    return p;
  }
};

TEST_F(LewisPicture, WaterShowsItsAtomsBondsLonePairsAndOxidationStates) {
  const pelgo::LewisFile f = water();
  const pelgo::Layout l = pelgo::lay_out(f, 640, 480);
  const Picture p = draw(f);
  const pelgo::AtomPlace &o = l.atoms[0], &h1 = l.atoms[1], &h2 = l.atoms[2];
  const int r = static_cast<int>(l.font / 2);
  EXPECT_GT(p.count(o.at.x, o.at.y, r, red), 10);  // the oxygen's symbol in red
  EXPECT_GT(p.count(h1.at.x, h1.at.y, r, dark), 10);
  EXPECT_GT(p.count(h2.at.x, h2.at.y, r, dark), 10);
  for (const pelgo::AtomPlace* h : {&h1, &h2}) {  // one line at each bond's midpoint
    const float mx = 0.5f * (o.at.x + h->at.x), my = 0.5f * (o.at.y + h->at.y);
    EXPECT_GT(p.count(mx, my, 2, dark), 0);
  }
  for (const pelgo::Point& d : o.dots) EXPECT_TRUE(dark(p.at(d.x, d.y)));
  EXPECT_GT(p.count(o.os.x, o.os.y, r, teal), 5);  // "(-2)"
  EXPECT_TRUE(white(p.at(5, 470)));
  EXPECT_TRUE(white(p.at(635, 200)));
}

// Across the middle of a horizontal bond, each line of its order is one dark run.
TEST_F(LewisPicture, BondsShowOneLinePerOrder) {
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    const pelgo::LewisFile f = diatomic(6, 6, order, 0, 0);
    const pelgo::Layout l = pelgo::lay_out(f, 640, 480);
    const Picture p = draw(f);
    const float x = 0.5f * (l.atoms[0].at.x + l.atoms[1].at.x), y = l.atoms[0].at.y;
    int runs = 0;
    bool in_run = false;
    for (int dy = -20; dy <= 20; ++dy) {
      const bool d = dark(p.at(x, y + static_cast<float>(dy)));
      if (d && !in_run) ++runs;
      in_run = d;
    }
    EXPECT_EQ(runs, order);
  }
}

TEST_F(LewisPicture, FormalChargesAreCircled) {
  pelgo::LewisFile f = diatomic(6, 8, 3, 2, 2);  // carbon monoxide
  f.atoms[0].charge = -1, f.atoms[1].charge = 1;
  const pelgo::Layout l = pelgo::lay_out(f, 640, 480);
  const Picture p = draw(f);
  for (const pelgo::AtomPlace& a : l.atoms)
    EXPECT_GT(p.count(a.charge.x, a.charge.y, static_cast<int>(l.font / 2), dark), 8);
  // Without charges nothing is drawn there.
  f.atoms[0].charge = f.atoms[1].charge = 0;
  const Picture q = draw(f);
  for (const pelgo::AtomPlace& a : l.atoms)
    EXPECT_EQ(q.count(a.charge.x, a.charge.y, static_cast<int>(l.font / 3), dark), 0);
}

}  // namespace
