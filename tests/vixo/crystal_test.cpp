// Crystal morphology files: faces shifted past the structure in the morphology mode, their
// planes and the inside test, the "q1X" marker with the face labels, crystal bonds, the
// capacities, and the face file asked for once.
#include "model/notify.h"
#include "platform/kit/kit.h"
#include "tests/vixo/reader_fixture.h"
#include "vixo/crystal.h"
#include "vixo/reader.h"
#include "vixo/scene.h"

#include <gtest/gtest.h>

namespace {

using namespace vixo;
using test_support::read_file;
using test_support::write_file;

std::string atom(const std::string& label, float x, float y, float z) {
  char line[80];
  std::snprintf(line, sizeof line, "%-4s  1 %9.4f %9.4f %9.4f  11.000\n", label.c_str(), x, y, z);
  return line;
}

class Crystal : public testing::Test {
protected:
  ViewerFiles files;
  void SetUp() override {
    vcrystal = Vcrystal();
    vfaces.n = 0;
    install_crystal_files();
  }
  void TearDown() override { crystal_hooks = CrystalHooks(); }
  void write(const std::string& name, const std::string& text) const {
    write_file(files.tree.work / name, text);
  }
  // Twenty structure atoms along x, 0..19, so the centre is x = 9.5.
  void twenty_atoms() const {
    std::string agl = "TITL mol\nFVAR 1\n";
    for (int i = 0; i < 20; ++i) agl += atom("C" + std::to_string(i + 1), float(i), 0, 0);
    files.agl(agl + "HKLF 4\n");
  }
  // The crystal cryst.*: four atoms, "q1X" fifth, two more.
  void crystal_files() const {
    std::string agl = "TITL xtal\nCELL 0.7 1 1 1 90 90 90\nFVAR 1\nREM corners\n";
    agl += atom("C1", 0, 0, 0) + atom("C2", 1, 0, 0) + atom("C3", 0, 1, 0) + atom("C4", 0, 0, 1);
    agl += atom("q1X1", 1, 1, 1) + atom("Na1", 0.5f, 0.5f, 0.5f) + atom("Cl1", 0, 0.5f, 0);
    write("cryst.AGL", agl + "HKLF 4\n");
    write("cryst.BGL", "1 2\n3,4\n");
    write("cryst.NGL", "(100)\n(010) x\n");
  }
  void plus_xtl() const {
    vview.xtl = 1;
    vview.crystal_bonds_on = 1;
  }
};

TEST_F(Crystal, MorphologyFacesFollowTheStructureAndTheInsideTestMarksOutsideAtoms) {
  // The job's own file is both the structure and the crystal: a tetrahedron's corners 1-4, an
  // atom inside, one outside, and 7, 8 on a line through corner 1.
  files.agl("TITL morph\nFVAR 1\n" + atom("C1", 0, 0, 0) + atom("C2", 1, 0, 0) +
            atom("C3", 0, 1, 0) + atom("C4", 0, 0, 1) + atom("O5", 0.25f, 0.25f, 0.25f) +
            atom("O6", 2, 2, 2) + atom("C7", 0.1f, 0.3f, 0.7f) + atom("C8", 0.3f, 0.9f, 2.1f) +
            "HKLF 4\n");
  write("job.TGL", "1 2 3\n1 4 2\n1 3 4\n2 4 3\n1 7 8\n");
  vstart.morphology = 1;
  vview.xtl = 1;
  vview.reader_scale = 1.0f;
  vcrystal.inside_test = 1;
  read_structure(vview.reader_scale);

  ASSERT_EQ(vmodel.N, 16);
  EXPECT_EQ(vcrystal.atoms_before, 8.0f);
  EXPECT_EQ(vcrystal.atoms, 8.0f);
  ASSERT_EQ(vfaces.n, 5);
  EXPECT_EQ(vfaces.corner[1], (std::array<int, 3>{9, 10, 11}));
  EXPECT_EQ(vfaces.corner[5], (std::array<int, 3>{9, 15, 16}));
  EXPECT_EQ(vfile.crystal, 0);  // cleared by the morphology mode's faces
  // The crystal copy is moved by the centre that the structure itself keeps; face 1 lies in
  // its z = -centre plane, scaled by 1/2.1, with the normal outwards.
  const float centre_z = (1 + 0.25f + 2 + 0.7f + 2.1f) / 8;
  EXPECT_NEAR(vmodel.z[9], -centre_z / 2.1f, 1e-6f);
  EXPECT_NEAR(vcrystal.normal[1][2], -1.0f, 1e-6f);
  EXPECT_NEAR(vcrystal.d[1], -centre_z / 2.1f, 1e-6f);
  // Collinear corners: no plane.
  EXPECT_EQ(vcrystal.normal[5], (Point{0, 0, 0}));
  EXPECT_EQ(vcrystal.d[5], 0.0f);
  // The crystal copies of the inner and the far atom: inside and outside.
  EXPECT_EQ(vmodel.emphasis[13], 0.0f);
  EXPECT_EQ(vmodel.emphasis[14], 1.0f);
  EXPECT_EQ(vview.emphasis_in_use, 1);
  EXPECT_EQ(message_count(), 0) << last_message();
}

TEST_F(Crystal, ChosenCrystalFollowsTwentyAtomsWithMarkerLabelsAndBonds) {
  twenty_atoms();
  crystal_files();
  write("cryst.TGL", "CELL 0.7 10 10 10 90 90 90\n1 2 3\n");
  vcrystal.chosen = 1;
  vcrystal.name = "cryst.TGL";
  plus_xtl();
  read_structure(vview.reader_scale);

  ASSERT_EQ(vmodel.N, 27);
  EXPECT_EQ(vfile.marker_offset, 24);  // q1X is the fifth crystal atom after 20
  ASSERT_EQ(vcrystal.nlabels, 2);
  EXPECT_EQ(vcrystal.label[1], "(100) ");  // names atom 25
  EXPECT_EQ(vcrystal.label[2], "(010) ");
  // Crystal atoms: five times the file's x less the structure's centre, then scaled by 1/9.5.
  EXPECT_NEAR(vmodel.x[21], -1.0f, 1e-6f);
  EXPECT_NEAR(vmodel.x[22], (5.0f - 9.5f) / 9.5f, 1e-6f);
  EXPECT_NEAR(vmodel.y[23], 5.0f / 9.5f, 1e-6f);
  EXPECT_EQ(label_text(vmodel.label[26]), "Na1 ");
  ASSERT_EQ(vmodel.ncrystal, 2);
  EXPECT_EQ(vmodel.c1[1], 21);
  EXPECT_EQ(vmodel.c2[2], 24);
  EXPECT_EQ(vmodel.nbonds, 0);
  // Faces outside the morphology mode keep their numbers; the CELL record sets the
  // reciprocal matrix.
  ASSERT_EQ(vfaces.n, 1);
  EXPECT_EQ(vfaces.corner[1], (std::array<int, 3>{1, 2, 3}));
  EXPECT_EQ(vcell.fractional, 1);
  EXPECT_NEAR(vcell.e[1], 0.1f, 1e-6f);
  EXPECT_EQ(vview.emphasis_in_use, 0);  // the inside test is off
}

TEST_F(Crystal, TablesStopAtTheirCapacitiesWithOneMessage) {
  twenty_atoms();
  crystal_files();
  std::string faces, labels;
  for (int f = 0; f < 1005; ++f) faces += "1 2 3\n";
  for (int l = 0; l < 103; ++l) labels += "(111)\n";
  write("cryst.TGL", faces);
  write("cryst.NGL", labels);
  vcrystal.chosen = 1;
  vcrystal.name = "cryst.TGL";
  plus_xtl();
  read_structure(vview.reader_scale);

  EXPECT_EQ(vfaces.n, 1000);
  EXPECT_EQ(vcrystal.nlabels, 100);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("1005 faces, at most 1000"), std::string::npos) << last_message();
  EXPECT_NE(last_message().find("103 labels, at most 100"), std::string::npos) << last_message();
}

// A crystal atom or cell value in exponent form is read; one that is no finite number leaves
// that atom (or the cell) out, and the message names the file and the line.
TEST_F(Crystal, ValuesNotFiniteAreLeftOutWithTheirLine) {
  struct Case {
    const char* x;   // the second crystal atom's x (line 6 of cryst.AGL)
    const char* a;   // the cell's a (line 1 of cryst.TGL)
    bool refused;
  };
  const Case cases[] = {{"1.0E+00", "1.0D+01", false}, {"nan", "NaN", true},
                        {"-Infinity", "inf", true},     {"1e39", "1.0E+309", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    reset_notify();
    vcell.fractional = 0;
    twenty_atoms();
    crystal_files();
    std::string agl = read_file(files.tree.work / "cryst.AGL");
    const size_t at = agl.find("   1.0000 ");
    ASSERT_NE(at, std::string::npos);
    agl.replace(at, 9, std::string(" ") + c.x);
    write("cryst.AGL", agl);
    write("cryst.TGL", std::string("CELL 0.7 ") + c.a + " 10 10 90 90 90\n1 2 3\n");
    vcrystal.chosen = 1;
    vcrystal.name = "cryst.TGL";
    plus_xtl();
    read_structure(vview.reader_scale);
    if (!c.refused) {
      ASSERT_EQ(vmodel.N, 27);
      EXPECT_NEAR(vmodel.x[22], (5.0f - 9.5f) / 9.5f, 1e-6f);
      EXPECT_EQ(vcell.fractional, 1);
      EXPECT_EQ(message_count(), 0) << last_message();
      continue;
    }
    EXPECT_EQ(vmodel.N, 26);
    EXPECT_EQ(vcell.fractional, 0);
    EXPECT_NE(last_message().find("cryst.AGL line 6: the value \"" + std::string(c.x) +
                                  "\" is not a finite number; its atom is not added"),
              std::string::npos)
        << last_message();
    EXPECT_NE(last_message().find("cryst.TGL line 1: the cell value \"" + std::string(c.a) +
                                  "\" is not a finite number; the cell is not used"),
              std::string::npos)
        << last_message();
  }
}

TEST_F(Crystal, CrystalEndingBeforeHklfEndsTheRead) {
  twenty_atoms();
  write("cryst.AGL", "FVAR 1\n" + atom("C1", 0, 0, 0));
  vcrystal.chosen = 1;
  vcrystal.name = "cryst.TGL";
  plus_xtl();
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 20);              // the crystal atom is not counted
  EXPECT_FLOAT_EQ(vmodel.x[20], 9.5f);  // centred, not scaled
}

// The face file is asked for at the first read only; a cancel asks again at the next one.
TEST_F(Crystal, FaceFileAskedOnceAcrossReReads) {
  twenty_atoms();
  crystal_files();
  write("cryst.TGL", "1 2 3\n");
  static char arg0[] = "vixo";
  static char* argv0[] = {arg0, nullptr};
  const auto script = files.tree.root / "script.txt", log = files.tree.root / "transcript.txt";
  write_file(script, "file cancel\nfile cryst.tgl\n");
  kit::init_script(1, argv0, script.string(), log.string());
  plus_xtl();

  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 20);  // cancelled: the molecule alone
  for (int read = 0; read < 3; ++read) {
    read_structure(vview.reader_scale);
    EXPECT_EQ(vmodel.N, 27) << read;
    EXPECT_EQ(vfaces.n, 1) << read;
  }
  EXPECT_EQ(vcrystal.chosen, 1);
  EXPECT_EQ(host::current_folder(), files.tree.work.string());

  write_file(files.tree.root / "empty.txt", "");
  kit::init_script(1, argv0, (files.tree.root / "empty.txt").string(),
                   (files.tree.root / "after.txt").string());
  const std::string t = read_file(log);
  size_t asked = 0;
  for (size_t p = t.find("Find the crystal TGL file"); p != std::string::npos;
       p = t.find("Find the crystal TGL file", p + 1))
    ++asked;
  EXPECT_EQ(asked, 2u) << t;
}

}  // namespace
