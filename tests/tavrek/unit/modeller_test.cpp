// The modeller's command line, its successors, the drawing copy, the turn of the drawing and the
// files the display mode deletes when it is left; everything here runs without a window.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/drawing.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "tavrek/display_mode.h"
#include "tavrek/main_program.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// One command line with everything the parser must make of it. The first argument is the program
// itself. The flags that must stay off are listed too, so a mode word that sets one flag too many
// fails the case. The variant is 0 for MOPAC, 1 for MOPAS and 2 for MOPAD.
struct ArgCase {
  std::vector<std::string> args;
  bool plain, path_start, standalone, viewer_return, mopac_return, t9_return, fit;
  int instance, variant;
  float orbital;
  const char* job;
};

// clang-format off
const ArgCase arg_cases[] = {
    {{"t"},                                 true,  false, false, false, false, false, false, 1, 0, 0, ""},
    {{"t", "   "},                          true,  false, false, false, false, false, false, 1, 0, 0, ""},
    {{"t", "water", "2"},                   false, false, false, false, false, false, false, 2, 0, 0, "water"},
    {{"t", "water", "2", "ITX"},            false, false, true,  false, false, false, false, 2, 0, 0, "water"},
    // The viewer's hand-back: the colon after the digit keeps the instance.
    {{"t", "water", "2:", "ITVX"},          false, false, false, true,  false, false, false, 2, 0, 0, "water"},
    {{"t", "water", "1", "MOPAC", "7"},     false, false, false, false, true,  false, false, 1, 0, 7, "water"},
    {{"t", "water", "3", "MOPAS", "12"},    false, false, false, false, true,  false, false, 3, 1, 12, "water"},
    {{"t", "water", "1", "MOPAD", "5", "ITX"}, false, false, true, false, true, false, false, 1, 2, 5, "water"},
    // An orbital that is no finite number, or none, is 0.
    {{"t", "water", "1", "MOPAC", "nan"},   false, false, false, false, true,  false, false, 1, 0, 0, "water"},
    {{"t", "water", "1", "MOPAC", "-inf"},  false, false, false, false, true,  false, false, 1, 0, 0, "water"},
    {{"t", "water", "1", "MOPAC", "1e39"},  false, false, false, false, true,  false, false, 1, 0, 0, "water"},
    {{"t", "water", "1", "MOPAC", "0x10"},  false, false, false, false, true,  false, false, 1, 0, 0, "water"},
    {{"t", "water", "1", "MOPAC", "7.5"},   false, false, false, false, true,  false, false, 1, 0, 7.5f, "water"},
    {{"t", "water", "1", "T9"},             false, false, false, false, false, true,  false, 1, 0, 0, "water"},
    {{"t", "water", "1", "ITX", "T9", "FIT"}, false, false, true, false, false, true,  true,  1, 0, 0, "water"},
    {{"t", "water", "1", "ITX", "FIT"},     false, false, true,  false, false, false, true,  1, 0, 0, "water"},
    // Mode words are compared case-sensitively by their leading characters.
    {{"t", "water", "1", "itx"},            false, false, false, false, false, false, false, 1, 0, 0, "water"},
    {{"t", "water", "12"},                  false, false, false, false, false, false, false, 1, 0, 0, "water"},
    {{"t", "water", "x"},                   false, false, false, false, false, false, false, 1, 0, 0, "water"},
};
// clang-format on

TEST(CommandLine, Forms) {
  for (const ArgCase& c : arg_cases) {
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const StartArgs s = parse_command_line(c.args);
    EXPECT_EQ(s.plain, c.plain);
    EXPECT_EQ(s.path_start, c.path_start);
    EXPECT_EQ(s.standalone, c.standalone);
    EXPECT_EQ(s.viewer_return, c.viewer_return);
    EXPECT_EQ(s.mopac_return, c.mopac_return);
    EXPECT_EQ(s.t9_return, c.t9_return);
    EXPECT_EQ(s.fit, c.fit);
    EXPECT_EQ(s.instance, c.instance);
    EXPECT_EQ(s.plot_variant, c.variant);
    EXPECT_FLOAT_EQ(s.orbital, c.orbital);
    EXPECT_EQ(s.job, c.job);
  }
}

// A single argument after the program is taken as a path, with either kind of separator. The
// folder comes without its last separator, and the name loses its extension but keeps its case, so
// Benzene.XYZ gives Benzene.
TEST(CommandLine, PathStartTakesFolderAndName) {
  StartArgs s = parse_command_line({"t", "C:\\work\\mol\\water.xyz"});
  EXPECT_TRUE(s.path_start);
  EXPECT_EQ(s.folder, "C:\\work\\mol");
  EXPECT_EQ(s.job, "water");
  EXPECT_EQ(s.instance, 1);
  s = parse_command_line({"t", "/home/chem/jobs/Benzene.XYZ"});
  EXPECT_EQ(s.folder, "/home/chem/jobs");
  EXPECT_EQ(s.job, "Benzene");
  s = parse_command_line({"t", "water"});  // no folder, no extension
  EXPECT_TRUE(s.path_start);
  EXPECT_EQ(s.folder, "");
  EXPECT_EQ(s.job, "water");
}

// The name is passed on between programs as one argument and is used in file names, so blanks,
// separators, colons and control characters are refused, as is an empty name. The longest name
// accepted has 50 characters.
TEST(StartJobName, RefusesWhatCannotBeOneArgument) {
  EXPECT_TRUE(acceptable_job_name("water"));
  EXPECT_TRUE(acceptable_job_name(std::string(50, 'a')));
  for (const char* bad : {"", "my mol", "a/b", "a\\b", "c:x", "tab\there", "bell\a"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(acceptable_job_name(bad));
  }
  EXPECT_FALSE(acceptable_job_name(std::string(51, 'a')));
}

// The drive letter starts the program path, and the job and the instance follow. The flag after
// the instance marks a standalone run: it turns TX into ITX, adds ITVX for Vixo and puts ITX after
// the orbital for VixoPlot, while the launcher's arguments do not change with it. The last two
// numbers, orbital and variant, matter only for VixoPlot.
TEST(Successors, ArgumentVectors) {
  using V = std::vector<std::string>;
  EXPECT_EQ(successor_argv(Successor::Tavrek9, 'd', "water", 2, false, 0, 0),
            (V{"d:\\vurnel\\bin\\tavrek9.exe", "water", "2", "TX"}));
  EXPECT_EQ(successor_argv(Successor::Tavrek9, 'd', "water", 2, true, 0, 0),
            (V{"d:\\vurnel\\bin\\tavrek9.exe", "water", "2", "ITX"}));
  EXPECT_EQ(successor_argv(Successor::Vixo, 'c', "water", 1, false, 0, 0),
            (V{"c:\\vurnel\\bin\\vixo.exe", "water", "1"}));
  EXPECT_EQ(successor_argv(Successor::Vixo, 'c', "water", 1, true, 0, 0),
            (V{"c:\\vurnel\\bin\\vixo.exe", "water", "1", "ITVX"}));
  EXPECT_EQ(successor_argv(Successor::VixoPlot, 'c', "water", 1, false, 5.0f, 0),
            (V{"c:\\vurnel\\bin\\vixo.exe", "water", "1", "MOPAC", "05"}));
  // Variant 1 selects MOPAS, the orbital 120 is held at 99, and the standalone word comes last,
  // where parse_command_line also finds it after a MOPAC word and its number.
  EXPECT_EQ(successor_argv(Successor::VixoPlot, 'c', "water", 1, true, 120.0f, 1),
            (V{"c:\\vurnel\\bin\\vixo.exe", "water", "1", "MOPAS", "99", "ITX"}));
  EXPECT_EQ(successor_argv(Successor::VixoPlot, 'c', "water", 1, false, 12.0f, 2)[3], "MOPAD");
  EXPECT_EQ(successor_argv(Successor::Launcher, 'c', "water", 3, true, 0, 0),
            (V{"c:\\VURNEL\\BIN\\vurnel.exe", "water", "3"}));
}

// The number is rounded to the nearest whole one, padded to two digits and held at 99: 7.4 gives
// 07 and 9.5 gives 10.
TEST(Successors, OrbitalDigits) {
  EXPECT_EQ(orbital_digits(5.0f), "05");
  EXPECT_EQ(orbital_digits(7.4f), "07");
  EXPECT_EQ(orbital_digits(9.5f), "10");
  EXPECT_EQ(orbital_digits(99.0f), "99");
  EXPECT_EQ(orbital_digits(120.0f), "99");
}

// The requests are set from the weakest to the strongest and none is cleared in between, so each
// check shows that the newly set one wins over those before it: Tavrek9, then Vixo, then VixoPlot.
TEST(Successors, FirstRequestWins) {
  ccpr_start_values();
  EXPECT_FALSE(requested_successor().has_value());
  ccpr[ccpr_word::to_vixo_plot] = 1.0f;
  EXPECT_EQ(requested_successor(), Successor::VixoPlot);
  ccpr[ccpr_word::to_vixo] = 1.0f;
  EXPECT_EQ(requested_successor(), Successor::Vixo);
  ccpr[ccpr_word::to_tavrek9] = 1.0f;
  EXPECT_EQ(requested_successor(), Successor::Tavrek9);
  // The words are global, so the requests are cleared again for the tests that follow.
  ccpr_start_values();
}

// A folder of its own with the suite's colour files, made current for the test.
struct JobFolder {
  // Declared before dir, which is taken from it. dir is the root of the tree, and the job's files
  // lie in its work folder.
  const test_support::SuiteTree tree;
  const fs::path dir = tree.root;
  // The name must fit the files the tests write, as the emphasis list is looked up as mol.FSA.
  JobFolder() { set_job_name("mol"); }
  void write(const std::string& name, const std::string& text) const {
    test_support::write_file(dir / "work" / name, text);
  }
  bool has(const std::string& name) const { return fs::exists(dir / "work" / name); }
};

// Replaces the model in srot with the given atoms, numbered from 1. The fourth column is the
// radius. The axis is set to 0 so that no turn or copy back left by an earlier test is carried out
// by the next prepare_drawing.
void model(std::initializer_list<std::tuple<const char*, float, float, float>> atoms) {
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  for (const auto& [label, x, y, z] : atoms) {
    const int i = ++srot.NATOMS;
    srot.LABEL[i] = make_label(label);
    srot.REC(i, 1) = x;
    srot.REC(i, 2) = y;
    srot.REC(i, 3) = z;
    srot.REC(i, 4) = 0.7f;
  }
  rot.axis = 0;
}

TEST(DrawingCopy, CentresAndScalesIntoTheUnitCube) {
  JobFolder f;
  ccpr_start_values();
  model({{"C1", 0.2f, 0.1f, 0.0f}, {"C2", 0.8f, 0.1f, 0.0f}});
  prepare_drawing();
  EXPECT_FLOAT_EQ(rot.scale, 1.0f);  // within 1 Angstrom of the mean: not enlarged
  EXPECT_FLOAT_EQ(drawing.x[1], -0.3f);
  EXPECT_FLOAT_EQ(drawing.x[2], 0.3f);

  model({{"C1", -10.0f, 0.0f, 0.0f}, {"C2", 30.0f, 0.0f, 0.0f}, {"C3", 10.0f, 0.0f, 0.0f}});
  prepare_drawing();
  EXPECT_FLOAT_EQ(rot.scale, 0.05f);  // centred -20..20
  EXPECT_FLOAT_EQ(drawing.x[1], -1.0f);
  EXPECT_FLOAT_EQ(drawing.x[2], 1.0f);
  EXPECT_EQ(drawing.count, 3);
}

// The turn acts on the drawing alone, and copy_back asks the next prepare_drawing to bring it into
// the model. The first atom is centred at x -20 and drawn at -1; the quarter turn moves it to y
// -1, and division by the scale 0.05 gives -20 in the model. Its old mean of 10 is not added back.
TEST(DrawingCopy, CopyBackTakesTheTurnedOrientationInAngstrom) {
  JobFolder f;
  ccpr_start_values();
  model({{"C1", -10.0f, 0.0f, 0.0f}, {"C2", 30.0f, 0.0f, 0.0f}});
  prepare_drawing();
  rot.axis = 3;  // a quarter turn about z in one step
  rot.sign = 1.0f;
  rot.step = 90.0f;
  turn_drawing();
  rot.axis = copy_back;
  prepare_drawing();
  // The request is used up by the copy, so the following prepare_drawing does not copy again.
  EXPECT_EQ(rot.axis, 0);
  EXPECT_NEAR(srot.REC(1, 1), 0.0f, 1e-4f);
  EXPECT_NEAR(srot.REC(1, 2), -20.0f, 1e-4f);  // re-centred on the mean, in Angstrom
  EXPECT_NEAR(srot.REC(2, 2), 20.0f, 1e-4f);
  EXPECT_FLOAT_EQ(srot.REC(1, 4), 0.7f);  // the radius stays
  // The step is global, and turns in other tests start from it.
  rot.step = 2.0f;
}

TEST(DrawingCopy, ColoursByElementUnlessColouredByMolecule) {
  JobFolder f;
  ccpr_start_values();
  model({{"O1", 0, 0, 0}, {"H1", 1, 0, 0}});
  prepare_drawing();
  EXPECT_FLOAT_EQ(drawing.colour[1], 6.0f);  // RASCOL.DEF: O 6, H 4
  EXPECT_FLOAT_EQ(drawing.colour[2], 4.0f);
  ccpr[ccpr_word::colour_by_molecule] = 1.0f;
  // A colour the element table would not give to oxygen. Were the colours filled in again, it
  // would go back to 6.
  drawing.colour[1] = 9.0f;
  prepare_drawing();
  EXPECT_FLOAT_EQ(drawing.colour[1], 9.0f);
  ccpr_start_values();
}

// The first list holds a REM line and an indented line that mark nothing, a label in another case
// than the model's, and a label after the line with the count, which must have no effect.
TEST(EmphasisList, LabelsThenTheFirstAtomsAndNothingAfter) {
  JobFolder f;
  ccpr_start_values();
  model({{"Cl1", 0, 0, 0},
         {"C1", 1, 0, 0},
         {"C2", 2, 0, 0},
         {"H1", 3, 0, 0},
         {"Cl1", 4, 0, 0},
         {"H2", 5, 0, 0}});
  f.write("mol.FSA", "REM a comment\n indented\ncl1\nEMPHASISE THE FIRST 3\nh2\n");
  prepare_drawing();
  EXPECT_EQ(emphasis.flag, 1);
  // cl1 marks atoms 1 and 5, which share that label, and the count adds atoms 1 to 3. Atom 6 stays
  // 0 although its label H2 is in the list, because it comes after the count line.
  const float want[] = {1, 1, 1, 0, 1, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(drawing.emphasis[i], want[i - 1]) << "atom " << i;

  // A count not below the atom count emphasises nothing; without a list the flag goes off, so
  // the model is drawn whole again.
  f.write("mol.FSA", "EMPHASISE THE FIRST 6\n");
  prepare_drawing();
  EXPECT_EQ(emphasis.flag, 0);
  fs::remove(f.dir / "work/mol.FSA");
  prepare_drawing();
  EXPECT_EQ(emphasis.flag, 0);
  for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(drawing.emphasis[i], 0.0f);
}

// A positive turn about y takes x towards negative z, so (1, 0, 0) becomes (cos t, 0, -sin t). The
// turned coordinates replace the old ones, so two calls of 2 degrees add up to 4.
TEST(SceneTurn, OneStepPerDrawingAboutTheAxis) {
  drawing.count = 1;
  drawing.x[1] = 1.0f, drawing.y[1] = 0.0f, drawing.z[1] = 0.0f;
  rot.axis = 2, rot.sign = 1.0f, rot.step = 2.0f;
  const float t = 2.0f / 57.295776f;
  turn_drawing();
  EXPECT_NEAR(drawing.x[1], std::cos(t), 1e-6f);
  EXPECT_NEAR(drawing.z[1], -std::sin(t), 1e-6f);
  turn_drawing();  // the axis is not reset: it turns again
  EXPECT_NEAR(drawing.x[1], std::cos(2 * t), 1e-6f);
  EXPECT_NEAR(drawing.z[1], -std::sin(2 * t), 1e-6f);
  rot.axis = copy_back;  // no turn for any other value
  turn_drawing();
  EXPECT_NEAR(drawing.x[1], std::cos(2 * t), 1e-6f);
  rot.axis = 0;
}

// The tolerance shrinks in steps, and the values 10 and 20 already belong to the smaller one.
TEST(SceneTurn, PickTolerance) {
  EXPECT_FLOAT_EQ(pick_tolerance(9), 0.05f);
  EXPECT_FLOAT_EQ(pick_tolerance(10), 0.02f);
  EXPECT_FLOAT_EQ(pick_tolerance(19), 0.02f);
  EXPECT_FLOAT_EQ(pick_tolerance(20), 0.01f);
}

// Forty calls are more than the way to either limit takes, so the zoom must also stay there once
// it has arrived. A code other than 39 and 41 gives 1 whatever the zoom was.
TEST(DisplayMode, ZoomStaysWithinItsLimits) {
  float zoom = 1.0f;
  for (int k = 0; k < 40; ++k) zoom = zoomed(39, zoom);
  EXPECT_NEAR(zoom, 3.8f, 1e-6f);
  for (int k = 0; k < 40; ++k) zoom = zoomed(41, zoom);
  EXPECT_NEAR(zoom, 0.2f, 1e-6f);
  EXPECT_FLOAT_EQ(zoomed(42, zoom), 1.0f);
  EXPECT_FLOAT_EQ(zoomed(60, 2.5f), 1.0f);
}

// A short folder is shown whole. The long one has 39 characters, and the added digit makes 40; the
// text shown keeps the first 16 and the last 17 with /../ between them, 37 in all, so both the
// start of the path and the run's own folder can be read.
TEST(DisplayMode, FolderShownInStatusPart) {
  EXPECT_EQ(folder_shown("/home/chem/jobs"), "/home/chem/jobs");
  const std::string forty = "/home/chemist/projects/zeolites/run0042";
  ASSERT_EQ(forty.size(), 39u);
  EXPECT_EQ(folder_shown(forty + "7"), "/home/chemist/pr/../zeolites/run00427");
}

// "Delete dynamics files on Exit" deletes the trajectory only when it is ticked.
TEST(DisplayMode, WipefDeletesTrajectoryOnlyWhenAskedAndFramesAfterYes) {
  // The files are chosen to mark the edges of what is deleted: mol.2x goes but mol.3a stays, so a
  // digit at the start of the extension is not enough, and other.001 belongs to another job.
  JobFolder f;
  const char* files[] = {"mol.001",   "mol.123", "mol.2x", "mol.dyn",
                         "MV001.INS", "mol.XYZ", "mol.3a", "other.001"};
  for (const char* n : files) f.write(n, "x");
  // With both flags 0 nothing may be deleted, which also proves that every file was there before
  // the next call.
  wipef("mol", 0, 0);
  for (const char* n : files) EXPECT_TRUE(f.has(n)) << n;
  wipef("mol", 1, 0);
  for (const char* n : {"mol.001", "mol.123", "mol.2x", "mol.dyn"}) EXPECT_FALSE(f.has(n)) << n;
  for (const char* n : {"MV001.INS", "mol.XYZ", "mol.3a", "other.001"}) EXPECT_TRUE(f.has(n)) << n;
  // The two flags work separately: the last one alone removes the MV file, which the call before
  // had to leave.
  wipef("mol", 0, 1);
  EXPECT_FALSE(f.has("MV001.INS"));
}

}  // namespace
