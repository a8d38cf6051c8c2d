// tavrek9's drawing and Setup dialog under the script backend: a saved picture of water, and
// Setup's controls filled from the settings and read back.
#include "model/ccpr.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/extras.h"
#include "tavrek9/lines9.h"
#include "tavrek9/loop.h"
#include "model/linep.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/session.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"
#include "tests/tavrek9/kit9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<std::uint8_t> bgr;  // top row first, 3 bytes a pixel
  int bpp = 0;
  NumberedColour at(float x, float y) const {  // window units
    const int col = static_cast<int>(x / 14.0f * static_cast<float>(w));
    const int row = h - 1 - static_cast<int>(y / 10.5f * static_cast<float>(h));
    const size_t p = (static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)) * 3;
    return {bgr[p + 2], bgr[p + 1], bgr[p]};
  }
};

// A BMP file of 24 or 32 bits a pixel.
Picture read_bmp(const std::string& path) {
  const std::string f = test_support::read_file(path);
  auto u32 = [&](size_t o) { return static_cast<std::uint32_t>(static_cast<unsigned char>(f[o]) | static_cast<unsigned char>(f[o + 1]) << 8 |
                                                             static_cast<unsigned char>(f[o + 2]) << 16 | static_cast<unsigned char>(f[o + 3]) << 24); };
  Picture p;
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') return p;
  const std::uint32_t off = u32(10);
  p.w = static_cast<int>(u32(18));
  const auto sh = static_cast<std::int32_t>(u32(22));
  p.h = sh < 0 ? -sh : sh;
  p.bpp = static_cast<unsigned char>(f[28]);
  const int bytes = p.bpp / 8;
  const size_t stride = (static_cast<size_t>(p.w) * static_cast<size_t>(bytes) + 3) / 4 * 4;
  p.bgr.resize(static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 3);
  for (int r = 0; r < p.h; ++r) {
    const int src = sh < 0 ? r : p.h - 1 - r;
    for (int c = 0; c < p.w; ++c)
      for (int k = 0; k < 3; ++k)
        p.bgr[(static_cast<size_t>(r) * static_cast<size_t>(p.w) + static_cast<size_t>(c)) * 3 + static_cast<size_t>(k)] =
            static_cast<std::uint8_t>(f[off + static_cast<size_t>(src) * stride + static_cast<size_t>(c * bytes + k)]);
  }
  return p;
}

class Tavrek9Gui : public ::testing::Test {
protected:
  void start(const std::string& script) {
    kit9_test::start_kit(tree, script);
    kit9_test::fresh_session();
  }
  test_support::SuiteTree tree;
};

TEST_F(Tavrek9Gui, WaterIsDrawnAsDiscsInTheirColours) {
  start("");
  tree.write("work/water.xyz", test_support::water_xyz);
  set_job_name("water");
  ASSERT_EQ(ofile9(), 1);
  EXPECT_TRUE(tree.has("work/water.BGL"));  // the first redraw writes the bond list
  kit::the().select(kit::main_window);
  ASSERT_TRUE(kit::the().save_image(tree.at("water.bmp")));
  const Picture pic = read_bmp(tree.at("water.bmp"));
  ASSERT_GT(pic.w, 0);
  EXPECT_EQ(pic.w, 800);
  EXPECT_EQ(pic.h, 600);
  const NumberedColour oxygen = colour9(24), hydrogen = colour9(208);
  struct Case {
    int atom;
    NumberedColour colour;
  } cases[] = {{1, oxygen}, {3, hydrogen}};  // water seen edge-on: H2 is nearer and covers H1
  for (const Case& c : cases) {
    const auto& w = screen.at[static_cast<size_t>(c.atom)];
    ASSERT_TRUE(w[0] > 0 && w[0] < 14 && w[1] > 0 && w[1] < 10.5) << c.atom;
    const NumberedColour got = pic.at(w[0], w[1]);
    EXPECT_NEAR(got.r, c.colour.r, 2) << "atom " << c.atom;
    EXPECT_NEAR(got.g, c.colour.g, 2) << "atom " << c.atom;
    EXPECT_NEAR(got.b, c.colour.b, 2) << "atom " << c.atom;
  }
  // Far from the molecule the window is white.
  const NumberedColour corner = pic.at(0.2f, 0.2f);
  EXPECT_EQ(corner.r + corner.g + corner.b, 3 * 255);
  // Seen edge-on (model y away from the viewer) the hydrogens lie below the oxygen, the nearer
  // one lower in the perspective.
  EXPECT_LT(screen.at[2][1], screen.at[1][1]);
  EXPECT_LT(screen.at[3][1], screen.at[2][1]);
  EXPECT_NEAR(screen.at[2][0], screen.at[1][0], 1e-3f);
}

// With defau word 14 set the same picture has no colour: every pixel is a grey, the discs dark.
TEST_F(Tavrek9Gui, MonochromeDrawingHasNoColour) {
  start("");
  defau[defau_word::monochrome] = 1.0f;
  tree.write("work/water.xyz", test_support::water_xyz);
  set_job_name("water");
  ASSERT_EQ(ofile9(), 1);
  kit::the().select(kit::main_window);
  ASSERT_TRUE(kit::the().save_image(tree.at("mono.bmp")));
  const Picture pic = read_bmp(tree.at("mono.bmp"));
  ASSERT_EQ(pic.w, 800);
  int coloured = 0, dark = 0;
  for (size_t p = 0; p + 2 < pic.bgr.size(); p += 3) {
    if (pic.bgr[p] != pic.bgr[p + 1] || pic.bgr[p] != pic.bgr[p + 2]) ++coloured;
    if (pic.bgr[p] < 64) ++dark;
  }
  EXPECT_EQ(coloured, 0);
  EXPECT_GT(dark, 100);  // the discs are drawn
  const NumberedColour oxygen = pic.at(screen.at[1][0], screen.at[1][1]);
  EXPECT_LT(oxygen.r, 64);
}

// Update Files: a quarter turn about x, the job files written in the view frame and read back:
// the atoms stay where they were drawn.
TEST_F(Tavrek9Gui, UpdateFilesBakesTheViewIntoTheCoordinates) {
  start("");
  tree.write("work/water.xyz", test_support::water_xyz);
  set_job_name("water");
  ASSERT_EQ(ofile9(), 1);
  view_turn(2, 35.0f);
  view_turn(1, -20.0f);
  redraw();
  const auto before = screen.at;
  view_turn(1, 90.0f);
  ccpr[t9w::view_coordinates] = 1.0f;
  update9();
  ccpr[t9w::view_coordinates] = 0.0f;
  for (int a = 1; a <= 3; ++a) {
    EXPECT_NEAR(screen.at[static_cast<size_t>(a)][0], before[static_cast<size_t>(a)][0], 1e-4f) << a;
    EXPECT_NEAR(screen.at[static_cast<size_t>(a)][1], before[static_cast<size_t>(a)][1], 1e-4f) << a;
  }
}

TEST_F(Tavrek9Gui, SingleAtomIsDrawnFinite) {
  start("");
  tree.write("work/one.xyz", "     1 one\n     1  C1     1.000000    2.000000    3.000000     1\n");
  set_job_name("one");
  ASSERT_EQ(ofile9(), 1);
  EXPECT_NEAR(screen.at[1][0], 6.75f, 1e-3f);
  EXPECT_NEAR(screen.at[1][1], 5.1f, 1e-3f);
  EXPECT_TRUE(std::isfinite(ccpr[t9w::disc_radius]));
}

TEST_F(Tavrek9Gui, SetupFillsEveryControlAndReadsThemBack) {
  start("dialog 106\nok\n"
        "dialog 106\nset 1011 s\nset 1014 75\nset 1013 30\nset 1012 0\nset 1021 \"V\"\nok\n"
        "dialog 106\nset 1011 X\nset 1078 0.0\ncancel\n");
  ccpr[t9w::draw_axes] = 1.0f;
  ccpr[t9w::delete_dyn] = 1.0f;
  ccpr[t9w::cooling] = 3.0f;
  std::string qualifier;
  mdefault(qualifier);  // OK without a change keeps every setting
  EXPECT_FLOAT_EQ(ccpr[t9w::draw_axes], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::delete_dyn], 1.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::cooling], 3.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::view_distance], 300.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::atom_size], 0.75f);
  EXPECT_FLOAT_EQ(ccpr[t9w::bond_width], 3.0f);
  EXPECT_EQ(qualifier, "E");
  mdefault(qualifier);
  EXPECT_FLOAT_EQ(ccpr[t9w::cooling], 2.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::atom_size], 0.75f);
  EXPECT_FLOAT_EQ(ccpr[t9w::bond_width], 3.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::draw_axes], 0.0f);
  EXPECT_EQ(qualifier, "V");
  mdefault(qualifier);  // Cancel changes nothing
  EXPECT_FLOAT_EQ(ccpr[t9w::view_distance], 300.0f);
  EXPECT_FLOAT_EQ(ccpr[t9w::cooling], 2.0f);
}

// Find atom: a name that matches no label rings the bell at every pass while the search stays on
// (here its own pass and the one of a rotation key); a name that matches rings none.
TEST_F(Tavrek9Gui, AtomSearchWithoutAMatchRingsTheBell) {
  start("menu 40045\nkey X\nkey 13\nkey 258\nmenu 40045\nkey O\nkey *\nkey 13\nkey 258\n");
  mdata();
  tree.write("work/water.xyz", test_support::water_xyz);
  set_job_name("water");
  ASSERT_TRUE(open_job_log(false));
  ASSERT_EQ(ofile9(), 1);
  srot.cont = 10;
  const int rung = kit::the().bells();
  sspare();
  close_job_log();
  // The bell itself rang twice, and its transcript lines say when: both in the first search.
  EXPECT_EQ(kit::the().bells() - rung, 2);
  const std::string t = test_support::read_file(tree.root / "log.txt");
  const size_t second = t.rfind("event menu 40045");
  ASSERT_NE(second, std::string::npos) << t;
  size_t bells = 0;
  for (size_t at = t.find("\nbell\n"); at < second; at = t.find("\nbell\n", at + 1)) ++bells;
  EXPECT_EQ(bells, 2u) << t;
  EXPECT_EQ(t.find("\nbell\n", second), std::string::npos) << t;
}

// Align refuses symmetrised coordinates that are no finite number, naming the file and line:
// the model keeps its atoms where they were.
TEST_F(Tavrek9Gui, AlignRefusesACoordinateThatIsNoFiniteNumber) {
  start("menu 40029\nanswer ok\n");
  mdata();
  tree.write("work/water.xyz", test_support::water_xyz);
  set_job_name("water");
  ASSERT_EQ(ofile9(), 1);
  ccpr[t9w::not_c1] = 1.0f;
  tree.write("work/SYMMETRZ.OUT", "O1     0.0 0.0 0.1\nH1     0.0 NaN 0.5\nH2     0.0 -0.7 0.5\n");
  host::RunRecord(tree.at("work"), "symmol").add("SYMMETRZ.OUT");  // as the point group left it
  const std::string before = tree.read("work/water.xyz");
  const float x2 = srot.REC(2, 1), y2 = srot.REC(2, 2);
  srot.cont = 10;
  sspare();
  EXPECT_FLOAT_EQ(srot.REC(2, 1), x2);
  EXPECT_FLOAT_EQ(srot.REC(2, 2), y2);
  EXPECT_EQ(tree.read("work/water.xyz"), before);
  const std::string t = test_support::read_file(tree.root / "log.txt");
  EXPECT_NE(t.find("SYMMETRZ.OUT line 2: the coordinate \"NaN\" is not a finite number."),
            std::string::npos)
      << t;
}

// unique fills the element types and waits for one event.
TEST_F(Tavrek9Gui, UniqueTypesWaitForOneEvent) {
  start("key 65 1 2\nkey 66 1 2\n");
  const std::vector<Label> labels = {make_label("O1"), make_label("H1"), make_label("H2")};
  unique(labels);
  EXPECT_EQ(uniq.count, 2);
  EXPECT_EQ(uniq.slots, (std::vector<int>{1, 0}));
  EXPECT_EQ(uniq.line, " There are     2 unique atom types   3");
  EXPECT_EQ(kit::the().peek_event().id, 66);
}

TEST_F(Tavrek9Gui, SmallRoutinesWithoutACaller) {
  start("key 65 1 2\nexpose\nclick 1 3 4\n");
  int key = 0, flag = 0, command = 0;
  float x = 0, y = 0;
  smread(key, flag, x, y, command);
  EXPECT_EQ(key, 65);
  EXPECT_EQ(flag, 0);
  EXPECT_FLOAT_EQ(x, 1.0f);
  smread(key, flag, x, y, command);
  EXPECT_EQ(flag, 1);  // expose
  smread(key, flag, x, y, command);
  EXPECT_EQ(key, 1);
  EXPECT_EQ(flag, 1);

  view.fault = 52;
  erpnt(3.0f, 7);
  EXPECT_EQ(view.fault, 0);
  EXPECT_EQ(std::string(linep.line_text()), "          FAULT  52        3.          7");
  view.fault = 14;
  linep.set_line("kept");
  erpnt(0, 0);  // messages off
  EXPECT_EQ(std::string(linep.line_text()), "kept");
  view.fault = 14;
  defau[defau_word::messages] = 1.0f;
  erpnt(2.0f, 1);
  EXPECT_EQ(std::string(linep.line_text()), "          FAULT  14        2.          1");

  test_support::write_file(tree.paldir / "PALWCOL.DEF", "REM colours\n\nBOND 5\nBACK 16\nCl   7\nO    2\n");
  std::vector<Label> symbols = {make_label("C"), make_label("Cl"), make_label("O")};
  std::vector<int> colours(3, 0);
  int bond = 0, back = 0;
  coldef(symbols, colours, bond, back);
  EXPECT_EQ(colours, (std::vector<int>{1, 7, 2}));
  EXPECT_EQ(bond, 5);
  EXPECT_EQ(back, 16);

  for (int i = 0; i < 11; ++i) test_support::write_program(tree.root / "tovb" / ("p" + std::to_string(i)), "");
  int many = 0;
  stinker('c', many);
  EXPECT_EQ(many, 1);
}

}  // namespace
