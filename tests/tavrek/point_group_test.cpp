// Point Group and Align with our point-group program and the flatness program installed in a
// temporary suite tree: through the display mode's toolbar, and the commands on their own for
// the cases that need the files or the model changed between them.
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/elements.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/display_mode.h"
#include "tavrek/point_group.h"
#include "tavrek/scene.h"
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/display_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

namespace {

namespace fs = std::filesystem;

char arg0[] = "tavrek_point_group";
char* argv0[] = {arg0, nullptr};

const char* co2 = "     3 co2   0   1\n"
                  "     1  C1     0.000000    0.000000    0.000000     1     2     3\n"
                  "     2  O1     0.000000    0.000000    1.160000     7     1\n"
                  "     3  O2     0.000000    0.000000   -1.160000     7     1\n";
// Bromochlorofluoromethane: no symmetry at all.
const char* chfclbr =
    "     5 chfclbr   0   1\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  H1     0.000000    0.000000    1.090000     5     1\n"
    "     3  F1     1.301000    0.000000   -0.460000    11     1\n"
    "     4  Cl1   -0.830000    1.440000   -0.590000    12     1\n"
    "     5  Br1   -0.980000   -1.700000   -0.650000    13     1\n";

using test_support::read_file;
using test_support::split_lines;

struct Xyz {
  double x, y, z;
};

class PointGroupCommand : public testing::Test {
protected:
  test_support::SuiteTree tree;
  const fs::path root = tree.root, work = tree.work;

  void SetUp() override {
    fs::create_directories(root / "vurnel/bin");
    fs::copy_file(fs::path(SOURCE_ROOT) / "data/samples/water.xyz", work / "water.XYZ");
  }
  void TearDown() override {
    close_job_log();
    ccpr_start_values();
    forget_point_group();
  }
  void install_programs() {
    fs::create_symlink(SYMMOL_BIN, root / "vurnel/bin/symmol");
    fs::create_symlink(TOBREL_BIN, root / "vurnel/bin/tobrel");
  }
  // Starts the script kit on the script and reads the job; false when there is no OpenGL.
  bool open(const std::string& job, const std::string& script) {
    std::ofstream(root / "script.txt") << script;
    kit::init_script(1, argv0, (root / "script.txt").string(), (root / "log.txt").string());
    kit::Kit& k = kit::the();
    k.open_window(800, 600, "point group");
    k.status_parts({400, 1500, 620, 700, 620, 700, 600, 600, 3200, 1000});
    if (!k.gl_bind(kit::main_window)) return false;
    start_display();
    set_job_name(job);
    EXPECT_EQ(ofile(), 1) << ofile_problem();
    EXPECT_TRUE(open_job_log(false));
    return true;
  }
  std::string transcript() const { return read_file(root / "log.txt"); }
  std::string job_log(const std::string& job) {
    close_job_log();
    return read_file(work / (job + ".GEO"));
  }
  static Xyz atom(int i) {
    return {srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)};
  }
};

double distance(const Xyz& a, const Xyz& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

TEST_F(PointGroupCommand, WaterThroughTheToolbarIsC2vAndAlignTurnsItIntoTheFrame) {
  install_programs();
  std::ofstream(work / "TOBREL.TXT") << "  The molecule is linear\n";  // left from elsewhere
  if (!open("water", "menu 40031\nmenu 40029\nmenu 40020\n")) GTEST_SKIP() << "no EGL";
  const double oh = distance(atom(1), atom(2));
  float x = 12, y = 10;
  char drive = 'c';
  std::string folder = work.string();
  srot.cont = 10;
  display_mode(x, y, 6001060, drive, folder, '1');

  const std::string log = transcript();
  EXPECT_NE(log.find("status 9 \"Calculating\""), std::string::npos) << log;
  EXPECT_NE(log.find("status 7 \"C2v    \""), std::string::npos) << log;
  EXPECT_NE(log.find("status 9 \"View down principal axis/symm op\""), std::string::npos);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
  EXPECT_TRUE(std::regex_search(job_log("water"),
                                std::regex("\n Point Group = C2v    \\.0\\d{3} SYMMOL, ")))
      << job_log("water");
  // The run files go; the listing is kept as TAVREK.LOG and the coordinates for Align.
  for (const char* gone : {"SYMMOL.OUT", "SYMMOL.LST", "TOBREL.TXT"})
    EXPECT_FALSE(fs::exists(work / gone)) << gone;
  EXPECT_TRUE(fs::exists(work / "TAVREK.LOG"));
  EXPECT_TRUE(fs::exists(work / "SYMMETRZ.OUT"));
  EXPECT_TRUE(fs::exists(work / "flatness.lst"));  // Tobrel ran

  // Aligned (and left with Exit, which keeps the model as it is): the centre of mass at the
  // origin, the molecule in the y-z plane with its two-fold axis along z, all turned by 2 degrees
  // about x; the bonds as they were.
  ASSERT_EQ(ofile(), 1);
  const Xyz o = atom(1), h1 = atom(2), h2 = atom(3);
  const double mo = 15.999, mh = 1.008, m = mo + 2 * mh;
  EXPECT_NEAR((mo * o.y + mh * (h1.y + h2.y)) / m, 0.0, 2e-4);
  EXPECT_NEAR((mo * o.z + mh * (h1.z + h2.z)) / m, 0.0, 2e-4);
  for (const Xyz& a : {o, h1, h2}) EXPECT_NEAR(a.x, 0.0, 1e-5);
  const double t = 2.0 * 3.14159265358979 / 180;
  const Xyz mid = {(h1.x + h2.x) / 2, (h1.y + h2.y) / 2, (h1.z + h2.z) / 2};
  const double axis = distance(o, mid);
  EXPECT_NEAR((mid.y - o.y) / axis, std::sin(t), 1e-4);
  EXPECT_NEAR((mid.z - o.z) / axis, -std::cos(t), 1e-4);
  EXPECT_NEAR(distance(o, h1), oh, 1e-4);
  EXPECT_NEAR(distance(o, h2), oh, 1e-4);
}

TEST_F(PointGroupCommand, AlignTwiceGivesTheSameModel) {
  install_programs();
  if (!open("water", "")) GTEST_SKIP() << "no EGL";
  point_group_command();
  align_command();
  const std::string first = read_file(work / "water.XYZ");
  align_command();
  EXPECT_EQ(read_file(work / "water.XYZ"), first);
}

TEST_F(PointGroupCommand, LinearMoleculeShowsTheInfiniteAxisInTheLog) {
  install_programs();
  std::ofstream(work / "co2.XYZ") << co2;
  if (!open("co2", "")) GTEST_SKIP() << "no EGL";
  point_group_command();
  EXPECT_EQ(held_point_group(), "D(inf)h");
  EXPECT_NE(transcript().find("status 7 \"D(inf)h\""), std::string::npos);
  EXPECT_NE(job_log("co2").find(" Point Group = D(inf)h  0.0000 SYMMOL, "), std::string::npos)
      << job_log("co2");
}

TEST_F(PointGroupCommand, C1MakesAlignDoNothing) {
  install_programs();
  std::ofstream(work / "chfclbr.XYZ") << chfclbr;
  if (!open("chfclbr", "")) GTEST_SKIP() << "no EGL";
  ccpr[ccpr_word::not_c1] = 1.0f;
  point_group_command();
  EXPECT_EQ(held_point_group(), "C1     ");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 0.0f);
  const std::string before = read_file(work / "chfclbr.XYZ");
  align_command();
  EXPECT_EQ(read_file(work / "chfclbr.XYZ"), before);
}

TEST_F(PointGroupCommand, TwoAtomsDoNothing) {
  install_programs();
  std::ofstream(work / "hf.XYZ") << "     2 hf   0   1\n"
                                    "     1  H1     0.000000    0.000000    0.000000     5     2\n"
                                    "     2  F1     0.000000    0.000000    0.920000    11     1\n";
  if (!open("hf", "")) GTEST_SKIP() << "no EGL";
  ccpr[ccpr_word::not_c1] = 1.0f;
  point_group_command();
  EXPECT_EQ(transcript().find("run"), std::string::npos);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
}

TEST_F(PointGroupCommand, ResultsOfAnEarlierRunAreNeverRead) {
  // No point-group program: the files of an earlier molecule are not read as this run's.
  std::ofstream(work / "SYMMOL.OUT") << "Oh      0.0000\n";
  std::ofstream(work / "SYMMETRZ.OUT") << "O1    0 0 0\nH1    0 0 1\nH2    0 1 0\n";
  std::ofstream(work / "SYMMOL.LST") << "an earlier molecule's listing\n";
  if (!open("water", "answer ok\n")) GTEST_SKIP() << "no EGL";
  point_group_command();
  EXPECT_NE(held_point_group().substr(0, 2), "Oh");
  std::string log;
  host::read_file((work / "TAVREK.LOG").string(), log);
  EXPECT_EQ(log.find("an earlier molecule"), std::string::npos) << log;
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 0.0f);
  EXPECT_EQ(job_log("water").find("Point Group"), std::string::npos);
  EXPECT_NE(transcript().find("\"Point Group found no result. | The point-group program " +
                              (root / "vurnel/bin/SYMMOL.EXE").string() +
                              " could not be started.\" -> ok"),
            std::string::npos)
      << transcript();
}

// Two atoms at one place: the point-group program refuses the model with its reason, which the
// command shows; the group found before stays held and the job log gets no line.
TEST_F(PointGroupCommand, RefusedModelShowsTheReasonAndKeepsTheHeldGroup) {
  install_programs();
  std::ofstream(work / "twin.XYZ") << "     4 twin   0   1\n"
                                      "     1  O1     0.000000    0.000000    0.119262     6\n"
                                      "     2  H1     0.000000    0.763239   -0.477047    21\n"
                                      "     3  H2     0.000000   -0.763239   -0.477047    21\n"
                                      "     4  H3     0.000000    0.763239   -0.477047    21\n";
  if (!open("water", "answer ok\n")) GTEST_SKIP() << "no EGL";
  point_group_command();
  ASSERT_EQ(held_point_group(), "C2v    ");
  close_job_log();
  set_job_name("twin");
  ASSERT_EQ(ofile(), 1) << ofile_problem();
  ASSERT_TRUE(open_job_log(false));
  point_group_command();
  EXPECT_NE(transcript().find("\"Point Group found no result. | symmol: SYMMOL.INP line 6: atom "
                              "H3 lies at the place of atom H1 (line 4)\" -> ok"),
            std::string::npos)
      << transcript();
  EXPECT_EQ(held_point_group(), "C2v    ");
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
  EXPECT_EQ(job_log("twin").find("Point Group"), std::string::npos);
  for (const char* gone : {"SYMMOL.OUT", "SYMMOL.ERR", "SYMMOL.INP"})
    EXPECT_FALSE(fs::exists(work / gone)) << gone;
}

TEST_F(PointGroupCommand, AlignRefusesAChangedModelAndAShortFile) {
  install_programs();
  if (!open("water", "answer ok\nanswer ok\n")) GTEST_SKIP() << "no EGL";
  point_group_command();
  ASSERT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);

  // Cut to two atoms: refused with a message, nothing moves.
  const std::string full = read_file(work / "SYMMETRZ.OUT");
  std::ofstream(work / "SYMMETRZ.OUT") << full.substr(0, full.find('\n', full.find('\n') + 1) + 1);
  host::RunRecord(work.string(), "symmol").add("SYMMETRZ.OUT");  // as the run wrote it
  const std::string before = read_file(work / "water.XYZ");
  align_command();
  EXPECT_EQ(read_file(work / "water.XYZ"), before);
  EXPECT_NE(transcript().find("SYMMETRZ.OUT holds symmetrised coordinates for 2 of 3 atoms."),
            std::string::npos);

  // A stretched bond is another model: the coordinates found for the old one are not applied,
  // and the user is told why.
  std::ofstream(work / "SYMMETRZ.OUT") << full;
  host::RunRecord(work.string(), "symmol").add("SYMMETRZ.OUT");
  srot.REC(2, rec_col::y) += 0.1f;
  const Xyz stretched = atom(2);
  align_command();
  EXPECT_FLOAT_EQ(static_cast<float>(atom(2).y), static_cast<float>(stretched.y));
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 0.0f);
  EXPECT_NE(transcript().find("The model has changed since the last Point Group."),
            std::string::npos);
}

// A symmetrised coordinate that is no finite number is refused with its line: no atom moves.
TEST_F(PointGroupCommand, AlignRefusesACoordinateThatIsNoFiniteNumber) {
  install_programs();
  if (!open("water", "answer ok\n")) GTEST_SKIP() << "no EGL";
  point_group_command();
  ASSERT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
  std::vector<std::string> lines = split_lines(read_file(work / "SYMMETRZ.OUT"));
  ASSERT_EQ(lines.size(), 3u);
  lines[1] = lines[1].substr(0, 6) + "  0.0  NaN  0.5";
  std::ofstream(work / "SYMMETRZ.OUT") << lines[0] << "\n" << lines[1] << "\n" << lines[2] << "\n";
  host::RunRecord(work.string(), "symmol").add("SYMMETRZ.OUT");  // as the run wrote it
  const std::string before = read_file(work / "water.XYZ");
  const Xyz first = atom(1);
  align_command();
  EXPECT_EQ(read_file(work / "water.XYZ"), before);
  EXPECT_FLOAT_EQ(static_cast<float>(atom(1).x), static_cast<float>(first.x));
  EXPECT_NE(transcript().find("SYMMETRZ.OUT line 2: the coordinate \"NaN\" is not a finite number."),
            std::string::npos)
      << transcript();
}

// New atom names (UniqueNames) leave the model what it was: Align still applies.
TEST_F(PointGroupCommand, RenamedAtomsStillAlign) {
  install_programs();
  if (!open("water", "")) GTEST_SKIP() << "no EGL";
  point_group_command();
  ASSERT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
  srot.LABEL[2] = make_label("H7");
  const std::string before = read_file(work / "water.XYZ");
  align_command();
  EXPECT_NE(transcript().find("status 9 \"View down principal axis/symm op\""), std::string::npos);
  EXPECT_NE(read_file(work / "water.XYZ"), before);
  EXPECT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
}

// Whatever the point-group programs write (SYMMOL.OUT, SYMMOL.LST, SYMMETRZ.OUT, ...) reaches no
// file outside the job folder through a link left at its name. Then a point-group program that
// ends normally and writes nothing: no result of the first run is taken, and Align says what is
// missing.
TEST_F(PointGroupCommand, NoLinkIsWrittenThroughAndNoEarlierResultIsTaken) {
  install_programs();
  if (!open("water", "answer ok\nanswer ok\n")) GTEST_SKIP() << "no EGL";
  const std::vector<std::string> written = test_support::expect_no_write_through(
      work, root / "outside", [] { point_group_command(); },
      [] { EXPECT_EQ(held_point_group(), "C2v    "); });
  for (const char* name : {"SYMMETRZ.OUT", "TAVREK.LOG"})
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;

  fs::remove(root / "vurnel/bin/symmol");
  test_support::write_program(root / "vurnel/bin/symmol", "#!/bin/sh\nexit 0\n");
  ASSERT_FLOAT_EQ(ccpr[ccpr_word::not_c1], 1.0f);
  const std::string before = read_file(work / "water.XYZ");
  point_group_command();
  align_command();
  EXPECT_NE(transcript().find("\"Point Group found no result.\" -> ok"), std::string::npos)
      << transcript();
  EXPECT_NE(transcript().find("\"No SYMMETRZ.OUT of the last Point Group: run Point Group again "
                              "before Align.\" -> ok"),
            std::string::npos)
      << transcript();
  EXPECT_EQ(read_file(work / "water.XYZ"), before);
  EXPECT_FALSE(fs::exists(work / "SYMMETRZ.OUT"));
}

}  // namespace
