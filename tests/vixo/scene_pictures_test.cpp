// Hard copies of a small structure and a small density map in the viewer's ways of drawing them,
// compared byte for byte with the pictures in tests/data/vixo-pictures: a change in how the scene
// is drawn must leave every pixel as it was. With VIXO_PICTURES_OUT set to a folder, the pictures
// are written there instead (to make the reference).
#include "tests/vixo/gl_fixture.h"
#include "vixo/crystal.h"
#include "vixo/hardcopy.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

using namespace vixo;
namespace fs = std::filesystem;

// Methanol and an ammonia, a dashed bond between them: spheres of four elements, bonds at every
// slant once turned.
const char* const structure = "TITL methanol\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                              "C1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
                              "O1    1     1.4100   0.0000   0.0000 11.0   0.037\n"
                              "H1    1    -0.3600   1.0200   0.0000 11.0   0.023\n"
                              "H2    1    -0.3600  -0.5100   0.8800 11.0   0.023\n"
                              "H3    1    -0.3600  -0.5100  -0.8800 11.0   0.023\n"
                              "H4    1     1.7300   0.9000   0.3000 11.0   0.023\n"
                              "N1    1    -1.2000   2.4000   1.0000 11.0   0.037\n"
                              "H5    1    -1.7000   3.2000   1.4000 11.0   0.023\n"
                              "H6    1    -0.4000   2.7000   1.5000 11.0   0.023\nHKLF 4\n";
const char* const bonds = " 1 2\n 1 3\n 1 4\n 1 5\n 2 6\n 7 8\n 7 9\n 10003 10007\n";

// Two lobes of opposite sign, each the points where z columns enter and leave a sphere, and the
// map's three atoms: outline bonds in both lobe colours.
std::string lobes() {
  std::string records = "O    2      0.00000   0.00000   0.00000  .05\n"
                        "H    2      0.95000   0.00000   0.00000  .05\n"
                        "H    2     -0.24000   0.93000   0.00000  .05\n";
  const int r = 6;
  for (int blob = 0; blob < 2; ++blob)
    for (int i = -r; i <= r; ++i)
      for (int j = -r; j <= r; ++j) {
        const int h2 = r * r - i * i - j * j;
        if (h2 <= 0) continue;
        const float h = std::sqrt(static_cast<float>(h2)) * 0.1f;
        const float x = (blob == 0 ? -1.0f : 1.0f) + 0.1f * static_cast<float>(i);
        const float y = 0.1f * static_cast<float>(j);
        for (float z : {-h, h}) records += point(x, y, z, blob == 0 ? 0.5f : -0.5f);
      }
  return map_file(1, records);
}

struct Style {
  const char* name;
  std::function<void()> set;
};

class Pictures : public ViewerGl {
protected:
  // Read, then turned about x and y, so that no bond lies along an axis; drawn at `zoom`.
  void read_turned(float zoom = 1.0f) {
    read_structure(vview.reader_scale);
    vview.zoom = zoom;
    vview.sign = 1.0f;
    for (int axis : {1, 2}) {
      vview.axis = axis;
      vview.step = axis == 1 ? 35.0f : 20.0f;
      draw_scene();
    }
    vview.axis = 0;
  }
  // The hard copy's steps: a 640 x 480 bitmap, the context set up, the scene, saved as PNG.
  std::string picture(const std::string& name) {
    const kit::Target bitmap = draw_into_bitmap({640, 480});
    if (bitmap == 0) return {};
    const std::string file = (files.tree.root / (name + ".png")).string();
    const bool saved = kit::the().save_image(file);
    back_to_window(bitmap);
    return saved ? file : std::string();
  }
  void compare(const std::vector<Style>& styles) {
    const char* out = std::getenv("VIXO_PICTURES_OUT");
    const fs::path reference = fs::path(SOURCE_ROOT) / "tests/data/vixo-pictures";
    const Vview start = vview;
    for (const Style& s : styles) {
      SCOPED_TRACE(s.name);
      vview = start;
      s.set();
      const std::string file = picture(s.name);
      ASSERT_FALSE(file.empty()) << transcript();
      test_support::check_picture(file, reference, s.name, out, "vixo-picture-");
    }
    vview = start;
    if (out) GTEST_SKIP() << "pictures written to " << out;
  }
};

TEST_F(Pictures, StructureKeepsItsPixelsStillAndDragged) {
  files.agl(structure);
  files.bgl(bonds);
  START_GL();
  read_turned(2.0f);  // the thin bonds of the drag frame wide enough to show any change
  ASSERT_EQ(vmodel.nbonds, 8);
  auto emphasis = [] {
    vview.emphasis_in_use = 1;
    vview.emphasis_transparency = 0.4f;
    for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = i <= 3 ? 1.0f : 0.0f;
  };
  compare({
      {"still", [] {}},
      {"drag", [] { vview.drag = 1, vview.detail = 8; }},
      {"drag_emphasis", [&] { vview.drag = 1, vview.detail = 8, emphasis(); }},
      {"drag_no_bonds", [] { vview.drag = 1, vview.detail = 8, vmodel.nbonds = 0; }},  // last
  });
}

// The bonds' shapes made in an ended context (a kit started before) are made again in the new
// one, not taken from lists of the same numbers there. Before, the bonds came out with the
// spheres' 32 slices.
TEST_F(Pictures, ShapesOfAnEndedContextAreMadeAgain) {
  files.agl(structure);
  files.bgl(bonds);
  START_GL();
  read_structure(vview.reader_scale);
  for (int i = 1; i <= vmodel.N; ++i) vmodel.emphasis[i] = 0.0f;
  vview.no_atoms = 1;  // the bonds' lists only
  draw_scene();
  vview.no_atoms = 0;
  START_GL();
  read_turned(2.0f);
  compare({{"still", [] {}}});
}

TEST_F(Pictures, MapKeepsItsPixelsStillAndDragged) {
  files.agl(lobes());
  START_GL();
  read_turned();
  ASSERT_GT(vmodel.noutline, 20);
  compare({
      {"map", [] { vview.detail = 12; }},
      {"map_drag", [] { vview.drag = 1, vview.detail = 12; }},
  });
}

// A tetrahedral crystal chosen around a sodium chloride pair: the corners, then a marker atom
// "q1X" and three more q atoms at the faces' centres, which carry the labels of the label file.
class CrystalPictures : public Pictures {
protected:
  void SetUp() override {
    vcrystal = Vcrystal();
    vcrystal.chosen = 1;
    vcrystal.name = "cryst.TGL";
    vfaces.n = 0;
    install_crystal_files();
    vview.xtl = 1;
  }
  void TearDown() override { crystal_hooks = CrystalHooks(); }
  void write(const std::string& name, const std::string& text) const {
    test_support::write_file(files.tree.work / name, text);
  }
};

TEST_F(CrystalPictures, FacesCarryTheTextsOfTheLabelFile) {
  files.agl("TITL nacl\nFVAR 1\nNa1   1     0.0000   0.0000   0.0000 11.0\n"
            "Cl1   1     0.4000   0.2000   0.1000 11.0\nHKLF 4\n");
  write("cryst.AGL", "TITL xtal\nCELL 0.7 1 1 1 90 90 90\nFVAR 1\n"
                     "C1    1    -0.3000  -0.3000  -0.3000 11.0\n"
                     "C2    1     1.0000  -0.3000  -0.3000 11.0\n"
                     "C3    1    -0.3000   1.0000  -0.3000 11.0\n"
                     "C4    1    -0.3000  -0.3000   1.0000 11.0\n"
                     "q1X1  1     0.1300   0.1300  -0.3000 11.0\n"
                     "q2X   1     0.1300  -0.3000   0.1300 11.0\n"
                     "q3X   1    -0.3000   0.1300   0.1300 11.0\n"
                     "q4X   1     0.5700   0.5700   0.5700 11.0\nHKLF 4\n");
  write("cryst.TGL", "3 4 5\n3 4 6\n3 5 6\n4 5 6\n");  // model atoms: after the pair
  write("cryst.NGL", "(001)\n(010)\n(100)\nTop face, cut to six\n");
  START_GL();
  read_turned();
  ASSERT_EQ(vmodel.N, 10);
  ASSERT_EQ(vfile.marker_offset, 6);  // label 1 names atom 7, the marker itself
  ASSERT_EQ(vcrystal.nlabels, 4);
  EXPECT_EQ(vcrystal.label[4], "Top fa");
  // Blank labels draw nothing: the picture is the one without labels. Before, every atom from
  // the marker on was numbered, whatever the label file held.
  vview.atom_labels = 0;
  const std::string unlabelled = test_support::read_file(picture("unlabelled"));
  vview.atom_labels = 1;
  const Vcrystal kept = vcrystal;
  for (int m = 1; m <= 4; ++m) vcrystal.label[m] = "      ";
  EXPECT_EQ(test_support::read_file(picture("blank")), unlabelled);
  vcrystal = kept;
  vview.atom_labels = 0;
  compare({{"crystal_labels", [] { vview.atom_labels = 1; }}});
}

}  // namespace
