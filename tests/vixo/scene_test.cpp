// The viewer's frames through the script backend's off-screen frame: atom colours where the
// atoms are projected, bonds in the screen plane, dashed bonds and density maps.
#include "tests/vixo/gl_fixture.h"

namespace {

using namespace vixo;

const char* const water_agl = "TITL  water\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
                              "O1    1     0.0000   0.0000   0.0000 11.0   0.037\n"
                              "H1    1     0.9572   0.0000   0.0000 11.0   0.023\n"
                              "H2    1    -0.2400   0.9266   0.0000 11.0   0.023\nHKLF 4\n";

Pixel projected(int atom, float t = 0.0f, int other = 0) {
  Point p = {vmodel.x[atom], vmodel.y[atom], vmodel.z[atom]};
  if (other != 0)
    for (int c = 0; c < 3; ++c) {
      const float q[3] = {vmodel.x[other], vmodel.y[other], vmodel.z[other]};
      p[static_cast<size_t>(c)] += t * (q[c] - p[static_cast<size_t>(c)]);
    }
  float fx = 0, fy = 0;
  project_point(p, fx, fy);
  return pixel_at(fx, fy);
}

class ViewerScene : public ViewerGl {};

TEST_F(ViewerScene, AtomsInTheirColoursWhereTheyAreProjected) {
  files.agl(water_agl);
  files.bgl(" 1 2\n 1 3\n");
  START_GL();
  read_structure(vview.reader_scale);
  draw_scene();
  const Pixel o = projected(1);
  EXPECT_GT(o.r, 120);  // oxygen: red
  EXPECT_LT(o.g, o.r / 3);
  for (int h = 2; h <= 3; ++h) {
    SCOPED_TRACE(h);
    const Pixel p = projected(h);
    EXPECT_GT(p.r, 120);  // hydrogen: white, lit
    EXPECT_NEAR(p.g, p.r, 10);
  }
  EXPECT_EQ(pixel_at(0.02f, 0.02f).sum(), 0);  // background of colour map 1: black
}

// Two atoms at one depth, spheres off: only the bond can cover its midpoint.
TEST_F(ViewerScene, BondInTheScreenPlaneCoversItsMidpoint) {
  files.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
            "C1    1    -1.0000   0.0000   0.0000 11.0   0.037\n"
            "C2    1     1.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n");
  files.bgl(" 1 2\n");
  START_GL();
  read_structure(vview.reader_scale);
  vview.no_atoms = 1;
  ASSERT_EQ(vmodel.z[1], vmodel.z[2]);
  draw_scene();
  EXPECT_GT(projected(1, 0.5f, 2).sum(), 60);
  EXPECT_GT(projected(1, 0.25f, 2).sum(), 60);
  EXPECT_EQ(pixel_at(0.5f, 0.8f).sum(), 0);
}

// A dashed bond five dash lengths long shows its pieces 1-2 and 3-4 of five.
TEST_F(ViewerScene, DashedBondOfFiveDashLengths) {
  files.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
            "C1    1    -1.0000   0.0000   0.0000 11.0   0.037\n"
            "C2    1     1.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n");
  files.bgl(" 10001 10002\n");
  START_GL();
  read_structure(vview.reader_scale);
  vview.no_atoms = 1;
  vview.dash_length = 0.4f;  // the atoms are 2 apart after scaling: five dash lengths
  draw_scene();
  struct Case {
    float t;
    bool covered;
  };
  for (const Case c : {Case{0.1f, false}, Case{0.3f, true}, Case{0.5f, false}, Case{0.7f, true},
                       Case{0.9f, false}}) {
    SCOPED_TRACE(c.t);
    EXPECT_EQ(projected(1, c.t, 2).sum() > 60, c.covered);
  }
}

// A dashed bond shorter than half a dash has no dash count: it is drawn as one stick.
TEST_F(ViewerScene, ShortDashedBondIsOneStick) {
  files.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
            "C1    1    -1.0000   0.0000   0.0000 11.0   0.037\n"
            "C2    1     1.0000   0.0000   0.0000 11.0   0.037\nHKLF 4\n");
  files.bgl(" 10001 10002\n");
  START_GL();
  read_structure(vview.reader_scale);
  vview.no_atoms = 1;
  vview.dash_length = 5.0f;
  draw_scene();
  EXPECT_GT(projected(1, 0.5f, 2).sum(), 60);
  EXPECT_GT(projected(1, 0.1f, 2).sum(), 60);
}

// Colours by residue are the group number + 3, kept within the 16 colours.
TEST_F(ViewerScene, ResidueColoursStayInThePalette) {
  files.agl(water_agl);
  START_GL();
  read_structure(vview.reader_scale);
  vview.by_residue = 1;
  vmodel.group[1] = 100;  // colour 16: magenta
  draw_scene();
  const Pixel o = projected(1);
  EXPECT_GT(o.r, 120);
  EXPECT_GT(o.b, 120);
  EXPECT_LT(o.g, o.r / 3);
}

// A tetrahedron's faces cover the middle of its corners in the "Td/Plane/Crystal" colour.
TEST_F(ViewerScene, TetrahedronFaces) {
  files.agl("TITL x\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n"
            "C1    1     1.0000   1.0000   1.0000 11.0   0.037\n"
            "C2    1    -1.0000  -1.0000   1.0000 11.0   0.037\n"
            "C3    1    -1.0000   1.0000  -1.0000 11.0   0.037\n"
            "C4    1     1.0000  -1.0000  -1.0000 11.0   0.037\nHKLF 4\n");
  START_GL();
  read_structure(vview.reader_scale);
  vview.no_atoms = 1;
  vview.td_colour = 9;  // green
  vpolyhedra.ntet = 1;
  vpolyhedra.tet[1] = {1, 2, 3, 4};
  draw_scene();
  vpolyhedra.ntet = 0;
  const Pixel middle = pixel_at(0.5f, 0.5f);
  EXPECT_GT(middle.g, 60);
  EXPECT_LT(middle.r, middle.g);
}

// A bond list naming atoms that are not in the model is kept and never drawn.
TEST_F(ViewerScene, PairsOutsideTheModelAreNotDrawn) {
  files.agl(water_agl);
  files.bgl(" 1 7\n 0 1\n -3 2\n");
  START_GL();
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.nbonds, 2);
  draw_scene();
  EXPECT_GT(projected(1).r, 120);
}

// Map points are never drawn as spheres: only the map's atom shows.
TEST_F(ViewerScene, MapPointsGetNoSphere) {
  files.agl(map_file(0, "C    2     -3.00000   0.00000   0.00000  .05\n" + point(3, 0, 0, 0.9f) +
                            point(3, 1, 0, 0.9f)));
  START_GL();
  read_structure(vview.reader_scale);
  ASSERT_EQ(vmodel.last_atom, 1);
  vview.detail = 12;
  draw_scene();
  EXPECT_GT(projected(1).sum(), 60);
  EXPECT_EQ(projected(2).sum(), 0);
  EXPECT_EQ(projected(3).sum(), 0);
}

// Lobe outlines leave the atom-label switch as it was.
TEST_F(ViewerScene, LobeOutlinesKeepTheLabelSwitch) {
  std::string records = "C    2     -3.00000   0.00000   0.00000  .05\n";
  const float z[5] = {0, 0.1f, 0.1f, 0, 0};
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 5; ++k)
      records += point(0.1f * static_cast<float>(c), 0.1f * static_cast<float>(k), z[k], 0.5f);
  files.agl(map_file(1, records, 0.1f));
  START_GL();
  read_structure(vview.reader_scale);
  ASSERT_GT(vmodel.noutline, 0);
  vview.atom_labels = 1;
  draw_scene();
  EXPECT_EQ(vview.atom_labels, 1);
}

}  // namespace
