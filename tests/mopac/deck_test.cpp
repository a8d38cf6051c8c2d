// The MOPAC deck: keyword lines, geometry lines, element symbols, the join and the choice of
// the engine.
#include "engines/mopac/deck.h"
#include "engines/mopac/run.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace mopac;

TEST(MopacDeck, KeywordLines) {
  struct Case {
    DeckChoice c;
    const char* line;
  };
  // The values are method, charge, multiplicity, run type, GEO-OK, MMOK and engine. The charge
  // fills three columns, multiplicities 2 and 3 add ESR, and the graphics keyword is GRAPH for
  // MOPAC 6 but GRAPHF for MOPAC 2016.
  const Case cases[] = {
      {{5, 0, 1, run_energy, true, true, mopac6},
       " PM3  CHARGE=  0 SINGLET GRAPH DENSITY GEO-OK MMOK VECTORS XYZ"},
      {{5, -1, 1, run_energy, true, true, mopac6},
       " PM3  CHARGE= -1 SINGLET GRAPH DENSITY GEO-OK MMOK VECTORS XYZ"},
      {{4, 0, 2, run_optimise, false, false, mopac6},
       " AM1  CHARGE=  0 DOUBLET GRAPH DENSITY ESR VECTORS XYZ"},
      {{7, 0, 3, run_hessian, true, true, mopac2016},
       " PM7  CHARGE=  0 TRIPLET ALLVEC GRAPHF DENSITY GEO-OK ESR MMOK FORCE VECTORS XYZ"},
      {{10, 2, 1, run_energy, false, true, mopac2016_x86},
       " PM6-DH2X  CHARGE=  2 SINGLET GRAPHF DENSITY MMOK VECTORS XYZ"},
      // Multiplicity 0 leaves the spin state to the engine.
      {{7, 1, 0, run_energy, false, false, mopac2016},
       " PM7  CHARGE=  1MULT=    GRAPHF DENSITY VECTORS XYZ"},
  };
  for (const Case& c : cases) EXPECT_EQ(keyword_line(c.c), c.line);
  // Elements 1 and 2 are the title and comment lines that MOPAC expects between the keywords and
  // the geometry.
  EXPECT_EQ(keyword_part(cases[0].c, "WATER")[1], " Mopac run for WATER");
  EXPECT_EQ(keyword_part(cases[0].c, "WATER")[2], " *********************");
}

TEST(MopacDeck, DialogValuesOutsideTheWordTableOrTheChargeFieldAreRefused) {
  for (int m : {0, 1, 2, 3}) EXPECT_EQ(deck_values_problem(0, m), "") << m;
  for (int m : {-1, 4, 7}) EXPECT_NE(deck_values_problem(0, m), "") << m;
  // The limits follow from the three-column charge field: -99 and 999 just fit, while -100 and
  // 1000 need a fourth column.
  for (int q : {-99, 999}) EXPECT_EQ(deck_values_problem(q, 1), "") << q;
  for (int q : {-100, 1000}) EXPECT_NE(deck_values_problem(q, 1), "") << q;
}

class Geometry : public testing::Test {
protected:
  void SetUp() override { fresh_model(); }
  void atoms(std::initializer_list<std::tuple<const char*, float, float, float>> list) {
    int i = 0;
    for (const auto& [label, x, y, z] : list) store_new_atom(++i, make_label(label), x, y, z, 0.5f);
    // A second call in the same test overwrites from slot 1, and the count set here hides what is
    // left of a longer list.
    srot.NATOMS = i;
  }
  void water() {
    atoms({{"O1", 0.0f, 0.0f, 0.119262f},
           {"H1", 0.0f, 0.763239f, -0.477047f},
           {"H2", 0.0f, -0.763239f, -0.477047f}});
  }
};

TEST_F(Geometry, Mopac6DecksOfOneToThreeAtomsUseInternalCoordinates) {
  atoms({{"Ne1", 0.0f, 0.0f, 0.5f}});
  EXPECT_EQ(geometry_lines(mopac6, run_energy),
            std::vector<std::string>{"Ne1      0.00000  0     0.00000  0     0.50000  0"});
  atoms({{"H1", 0.0f, 0.0f, 0.0f}, {"H2", 0.0f, 0.0f, 0.74f}});
  // Two atoms are given by their distance alone. The flag after a value is 0 to hold it in an
  // energy run and 1 to optimise it.
  EXPECT_EQ(geometry_lines(mopac6, run_energy),
            (std::vector<std::string>{"H1  ", "H2       0.74000  0"}));
  EXPECT_EQ(geometry_lines(mopac6, run_optimise),
            (std::vector<std::string>{"H1  ", "H2       0.74000  1"}));
  water();
  // H2 is placed from H1, not from O: 1.52648 is the H-H distance, 2 x 0.763239, and 38 degrees is
  // the angle at H1 between H2 and O.
  EXPECT_EQ(geometry_lines(mopac6, run_optimise),
            (std::vector<std::string>{"O1  ", "H1       0.96857  1",
                                      "H2       1.52648  1    38.00006  1"}));
}

TEST_F(Geometry, CartesianDecksFixThePickedAtomsAndMopac2016DecksNameElements) {
  water();
  // MOPAC 2016 reads "H2" as deuterium and "O1" as oxygen of mass 1.
  EXPECT_EQ(geometry_lines(mopac2016, run_energy),
            (std::vector<std::string>{"O        0.00000  1     0.00000  1     0.11926  1",
                                      "H        0.00000  1     0.76324  1    -0.47705  1",
                                      "H        0.00000  1    -0.76324  1    -0.47705  1"}));
  atoms({{"C1", 0, 0, 0}, {"Cl2", 1, 0, 0}, {"H3", 2, 0, 0}, {"HA", 3, 0, 0}, {"C5", 4, 0, 0},
         {"Xq", 5, 0, 0}});
  // Picked atoms 2 and 5 get flag 0 and the others 1, even though this is an energy run.
  gvari.atom[1] = 2;
  gvari.atom[2] = 5;
  std::vector<std::string> flags, names;
  for (const auto& l : geometry_lines(mopac6, run_energy)) {
    // Four columns of label and twelve of x come first, so the flag of x starts at column 16,
    // counted from 0.
    flags.push_back(l.substr(16, 3));
    names.push_back(l.substr(0, 4));
  }
  EXPECT_EQ(flags, (std::vector<std::string>{"  1", "  0", "  1", "  1", "  0", "  1"}));
  EXPECT_EQ(names, (std::vector<std::string>{"C1  ", "Cl2 ", "H3  ", "HA  ", "C5  ", "Xq  "}));
  names.clear();
  for (const auto& l : geometry_lines(mopac2016, run_energy)) names.push_back(l.substr(0, 4));
  // A label that names no element stays as it is.
  EXPECT_EQ(names, (std::vector<std::string>{"C   ", "Cl  ", "H   ", "HA  ", "C   ", "Xq  "}));
}

TEST(MopacDeck, JoinDropsOnlyLinesThatBeginWithCtrlZ) {
  // A line starting with Ctrl-Z goes with its tail, and one inside a line stays. Trailing blanks
  // and the CR are dropped, and the last line gains a newline.
  EXPECT_EQ(drop_eof_marks("a  \n\x1a\nb\x1a c\r\n\x1a tail\nend"), "a\nb\x1a c\nend\n");
  test_support::CurrentFolder f;
  f.write("mopac.inp", " PM3\n title\n stars\n");
  f.write("pppbot.inp", "O1       0.00000  1\n\x1a");
  ASSERT_TRUE(join_deck("WATER"));
  EXPECT_EQ(f.read("WATER.INP"), " PM3\n title\n stars\nO1       0.00000  1\n");
  EXPECT_TRUE(f.has("pppall.inp"));
  // The joined files of the first call still exist, so the failure must come from the missing
  // part.
  fs::remove(f.path() / "pppbot.inp");
  EXPECT_FALSE(join_deck("WATER"));
}

// MOPAC 2016 in a suite tree, with a PATH that holds no MOPAC.
class EngineChoice : public testing::Test {
protected:
  test_support::SuiteTree tree{test_support::Colours::None};
  // Read while the fixture is being built, before SetUp replaces PATH. PATH belongs to the whole
  // process, so TearDown has to put it back for later tests.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  void SetUp() override { setenv("PATH", (tree.root / "empty").c_str(), 1); }
  void TearDown() override { setenv("PATH", old_path.c_str(), 1); }
  void program(const std::string& rel) {
    test_support::write_program(tree.root / rel, "#!/bin/sh\nexit 0\n");
  }
};

TEST_F(EngineChoice, TheFolderThatHoldsMopac2016GivesTheVersionCode) {
  // Finding no MOPAC 2016 gives the MOPAC 6 code, not an error value.
  EXPECT_EQ(mopac2016_code(find_mopac2016()), mopac6);
  const std::string missing = host::engine_missing("MOPAC 2016", find_mopac2016());
  EXPECT_NE(missing.find("PROGRAM FILES (x86)/MOPAC/MOPAC2016.EXE"), std::string::npos) << missing;
  EXPECT_NE(missing.find("mopac on PATH"), std::string::npos) << missing;

  test_support::write_file(tree.paldir / "hostprogs.def", "mopac /bin/true\n");
  EXPECT_EQ(mopac2016_code(find_mopac2016()), mopac2016);  // the role
  program("PROGRAM FILES (x86)/MOPAC/MOPAC2016.EXE");
  // The programs are added one at a time to show the precedence: the x86 folder wins over the role
  // in hostprogs.def and, below, over the plain folder too.
  EXPECT_EQ(mopac2016_code(find_mopac2016()), mopac2016_x86);
  program("PROGRAM FILES/MOPAC/MOPAC2016.EXE");
  EXPECT_EQ(mopac2016_code(find_mopac2016()), mopac2016_x86);
  fs::remove_all(tree.root / "PROGRAM FILES (x86)");
  EXPECT_EQ(mopac2016_code(find_mopac2016()), mopac2016);
  EXPECT_EQ(find_mopac2016().place, 1 + 1);

  EXPECT_TRUE(find_mopac6().command.empty());
  program("vurnel/bin/mopac6");
  // MOPAC 6 is started without arguments, while MOPAC 2016 gets the deck's name as its last one.
  EXPECT_EQ(engine_argv(find_mopac6(), mopac6, "W"),
            std::vector<std::string>{(tree.root / "vurnel/bin/mopac6").string()});
  EXPECT_EQ(engine_argv(find_mopac2016(), mopac2016, "W").back(), "W.MOP");
}

}  // namespace
