// tavrek9's rules without a window: the command line and the hand-back, the files left at the end,
// the job files in the view frame, Unique No.s, colours, the curve letter and ru_aty.lst.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/textio/textio.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using test_support::SuiteTree;

namespace {

using Argv = std::vector<std::string>;

// TX gives mode 1, ITX gives mode 2 and no third word gives mode 0. The instance falls back to '1'
// when none is passed, and a job of blanks only counts as no job at all.
TEST(Tavrek9Args, CommandLines) {
  struct Case {
    Argv args;
    std::string job;
    char drive, instance;
    int mode;
  } cases[] = {
      {{"/x/tavrek9", "water", "2", "TX"}, "water", '/', '2', 1},
      {{"d:\\vurnel\\bin\\tavrek9.exe", "water", "3", "ITX"}, "water", 'd', '3', 2},
      {{"e:\\tavrek9", "water", "1"}, "water", 'e', '1', 0},
      {{"c:\\tavrek9"}, "", 'c', '1', 0},
      {{"c:\\tavrek9", "  "}, "", 'c', '1', 0},
  };
  for (const Case& c : cases) {
    const Args9 a = parse_args9(c.args);
    EXPECT_EQ(a.job, c.job);
    // The drive is compared only for program paths with a drive letter; the row with '/' marks a
    // path that has none, so nothing is required of the drive there.
    if (c.drive != '/') {
      EXPECT_EQ(a.drive, c.drive);
    }
    EXPECT_EQ(a.instance, c.instance);
    EXPECT_EQ(a.mode, c.mode);
    // The given field is the length of the job name, 5 for "water", so zero is how a missing or
    // blank job shows.
    EXPECT_EQ(a.given, static_cast<int>(c.job.size()));
  }
}

// Each row is called with drive 'e', yet the plain TX row and both switched rows expect the c:
// path; the fitted, ITX and launcher rows keep e:. Without a job there is no successor unless the
// user switched, which still starts tavrek.
TEST(Tavrek9Args, SuccessorsAtTheEnd) {
  const std::string long_job(240, 'j');
  struct Case {
    int mode;
    bool switched, fitted, given;
    std::optional<Argv> expected;
  } cases[] = {
      {1, false, false, true, Argv{"c:\\vurnel\\bin\\tavrek.exe", "water", "2", "T9"}},
      {1, false, true, true, Argv{"e:\\vurnel\\bin\\tavrek.exe", "water", "2", "T9", "FIT"}},
      {2, false, false, true, Argv{"e:\\vurnel\\bin\\tavrek.exe", "water", "2", "ITX", "T9"}},
      {0, true, false, true, Argv{"c:\\vurnel\\bin\\tavrek.exe", "water", "2", "T9"}},
      {0, false, false, true, Argv{"e:\\vurnel\\bin\\vurnel.exe", "water", "2"}},
      {0, false, false, false, std::nullopt},
      {0, true, false, false, Argv{"c:\\vurnel\\bin\\tavrek.exe", "water", "2", "T9"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(successor9(c.mode, c.switched, c.fitted, 'e', "water", '2', c.given), c.expected)
        << c.mode << c.switched << c.fitted << c.given;
  // The job is argument 1 of the successor's command line, and a name of 240 characters is cut to
  // 231 there.
  EXPECT_EQ((*successor9(1, false, false, 'c', long_job, '1', true))[1].size(), 231u);
}

// C and H each have their own counter, while all other elements share one: N, O, Cl become N1, O2,
// Cl3. Old digits and primes are dropped first, so C12' becomes C1, and labels are padded to four
// characters.
TEST(Tavrek9Labels, UniqueNumbers) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"C", "C", "H", "N", "O", "Cl"}, {"C1  ", "C2  ", "H1  ", "N1  ", "O2  ", "Cl3 "}},
      {{"C12'", "H7", "Br9"}, {"C1  ", "H1  ", "Br1 "}},
  };
  for (const Case& c : cases) {
    std::vector<Label> l;
    for (const auto& s : c.in) l.push_back(make_label(s));
    unique_numbers(l);
    for (size_t i = 0; i < l.size(); ++i) EXPECT_EQ(std::string(label_text(l[i])), c.out[i]);
  }
  // The 100th hydrogen has three digits; C and H stop at 999, the others at 99.
  std::vector<Label> many(1001, make_label("H"));
  for (int i = 0; i < 120; ++i) many.push_back(make_label("N"));
  // With 1001 hydrogens and 120 nitrogens both limits are passed, so the atoms past a limit repeat
  // its last number: the 1001st hydrogen is H999 again, not H1001.
  unique_numbers(many);
  EXPECT_EQ(std::string(label_text(many[99])), "H100");
  EXPECT_EQ(std::string(label_text(many[1000])), "H999");
  EXPECT_EQ(std::string(label_text(many.back())), "N99 ");
  std::vector<Label> two(100, make_label("Cl"));
  unique_numbers(two);
  // A two-letter symbol with two digits fills the four characters exactly, which leaves no room
  // for a third digit.
  EXPECT_EQ(std::string(label_text(two[9])), "Cl10");
}

TEST(Tavrek9Labels, AtomColoursAndCurveLetter) {
  struct Case {
    const char* label;
    int colour;
  } cases[] = {{"H1", 13}, {"C1", 14}, {"Cl1", 14}, {"O1", 1}, {"N1", 9}, {"P1", 3}, {"S1", 3}, {"Fe1", 7}};
  for (const Case& c : cases) {
    // The start value 7 is also what Fe1 expects, so that row holds whether acol sets 7 or leaves
    // the colour as it was. The other rows need acol to change it.
    int colour = 7;
    acol(make_label(c.label), colour);
    EXPECT_EQ(colour, c.colour) << c.label;
  }
  // ccpr is shared by all the tests, so the defaults are set again before the letter is read.
  ccpr9_defaults();
  EXPECT_EQ(curve_letter(), "L");
  // Lower case is accepted and S is stored as 2. The unknown X then leaves that 2 in place, and
  // the blank before "e" is skipped.
  curve_from_text("s");
  EXPECT_FLOAT_EQ(ccpr[t9w::cooling], 2.0f);
  curve_from_text("X");
  EXPECT_FLOAT_EQ(ccpr[t9w::cooling], 2.0f);
  EXPECT_EQ(curve_letter(), "S");
  curve_from_text(" e");
  EXPECT_EQ(curve_letter(), "E");
}

TEST(Tavrek9Defaults, WordsThatDifferFromTheModeller) {
  ccpr9_defaults();
  EXPECT_FLOAT_EQ(ccpr[11], 300.0f);
  EXPECT_FLOAT_EQ(ccpr[55], 0.0f);
  EXPECT_FLOAT_EQ(ccpr[77], 10.0f);
  EXPECT_FLOAT_EQ(ccpr[81], 0.0f);
  EXPECT_FLOAT_EQ(ccpr[37], 0.75f);
}

// A job in the current folder of a suite tree, read into the model.
class Tavrek9Files : public ::testing::Test {
protected:
  // The settings and the view are globals that outlive a test; they are reset here so that no test
  // depends on which one ran before it.
  void SetUp() override {
    ccpr9_defaults();
    view = View();
    srelim();
  }
  // Whatever the text, it is stored as water.xyz. The name must be set before ofile, which takes
  // no argument and returns 1 when the job was read.
  void job(const std::string& xyz) {
    tree.write("work/water.xyz", xyz);
    set_job_name("water");
    ASSERT_EQ(ofile(), 1);
  }
  SuiteTree tree;
};

TEST_F(Tavrek9Files, ViewFrameIsWrittenWithTitleAndCharge) {
  job(test_support::water_xyz_titled("water chamul   1   2"));
  default_view(300.0f);
  view_turn(2, 30.0f);
  // The expected positions are worked out before saving, because the later ofile overwrites srot
  // with what the file holds.
  std::vector<Vec3> expected;
  for (int i = 1; i <= 3; ++i) {
    Vec3 e, V;
    difv({srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)}, view.O, e);
    vm(e, view.Qs, V);
    expected.push_back(V);
  }
  // This word makes wfile9 write the coordinates as seen in the view; it is cleared right after so
  // that it stays on for this one save only.
  ccpr[t9w::view_coordinates] = 1.0f;
  ASSERT_TRUE(wfile9());
  ccpr[t9w::view_coordinates] = 0.0f;
  const auto lines = test_support::read_lines(tree.work / "water.xyz");
  EXPECT_NE(lines[0].find("chamul   1   2"), std::string::npos) << lines[0];
  // Reading the file back checks the written coordinates through the reader. The tolerance of 2e-6
  // leaves room for rounding in the text.
  ASSERT_EQ(ofile(), 1);
  for (int i = 1; i <= 3; ++i)
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(srot.REC(i, c), expected[static_cast<size_t>(i - 1)][static_cast<size_t>(c - 1)], 2e-6f);
  const std::string ins = tree.read("work/water.INS");
  EXPECT_EQ(ins.find("LATT"), std::string::npos);
  EXPECT_EQ(ins.find("SFAC"), std::string::npos);
  // The first atom line must follow FVAR directly, with nothing in between.
  EXPECT_NE(ins.find("FVAR\nO1    1  "), std::string::npos) << ins;
  EXPECT_TRUE(tree.has("work/SYMMOL.INP"));
  EXPECT_FALSE(tree.has("work/tobrel.lst"));
  EXPECT_FALSE(tree.has("work/water.KEY"));
}

TEST_F(Tavrek9Files, ViewMatricesInTheirFormat) {
  job(test_support::water_xyz);
  default_view(300.0f);
  write_mat();
  write_rat();
  const auto mat = test_support::read_lines(tree.work / "water.MAT");
  const auto rat = test_support::read_lines(tree.work / "water.RAT");
  ASSERT_EQ(mat.size(), 12u);
  ASSERT_EQ(rat.size(), 3u);
  // Row indices run along the line, so the first line of the file is the first column of Qs.
  EXPECT_EQ(mat[0], textio::fmt("(10X,3E16.7)", {at(view.Qs, 1, 1), at(view.Qs, 2, 1), at(view.Qs, 3, 1)}));
  // The format gives 10 blanks and three fields of 16, 58 characters in all.
  EXPECT_EQ(mat[0].size(), 58u);
  EXPECT_EQ(rat[2], mat[2]);
  EXPECT_EQ(mat[9], mat[6]);
}

// The end's save with room for some files but not for the view matrices: none of the job's files
// changes and the failure is told (before, .xyz and .INS were new, .MAT, .RAT and .AGL old or
// missing, and nothing was said). With room all of them are written.
TEST_F(Tavrek9Files, EndSaveIsAllOrNothing) {
  job(test_support::water_xyz);
  default_view(300.0f);
  // The old contents are markers: a file that still reads "old" was not touched by the failed
  // save.
  for (const char* f : {"water.INS", "water.AGL", "water.MAT", "water.RAT"}) tree.write(std::string("work/") + f, "old\n");
  // One coordinate is changed so that a save that succeeds must give a different .xyz, as the last
  // check requires.
  srot.REC(1, 1) = 0.25f;
  reset_notify();
  {
    // The limit holds until the end of this block, so the second save below runs with room.
    test_support::FileSizeLimit full(400);  // the .xyz, .INS and .AGL fit, the .MAT (700) does not
    EXPECT_FALSE(save_job9());
  }
  EXPECT_EQ(tree.read("work/water.xyz"), test_support::water_xyz);
  for (const char* f : {"water.INS", "water.AGL", "water.MAT", "water.RAT"})
    EXPECT_EQ(tree.read(std::string("work/") + f), "old\n") << f;
  EXPECT_NE(last_message().find("water.MAT"), std::string::npos) << last_message();
  ASSERT_TRUE(save_job9());
  EXPECT_EQ(tree.read("work/water.AGL"), tree.read("work/water.INS"));
  EXPECT_EQ(test_support::read_lines(tree.work / "water.MAT").size(), 12u);
  EXPECT_EQ(test_support::read_lines(tree.work / "water.RAT").size(), 3u);
  EXPECT_NE(tree.read("work/water.xyz"), test_support::water_xyz);
}

TEST_F(Tavrek9Files, FilesLeftAtTheEnd) {
  struct Case {
    int atoms;
    bool unreadable;
    std::vector<std::string> left;
  } cases[] = {
      {3, false, {"water.xyz", "water.INS", "water.GEO", "water.KEY", "water.MAT", "water.BGL"}},
      {1, false, {"water.BGL"}},
      {0, false, {}},
      {0, true, {"water.xyz", "water.INS", "water.GEO", "water.KEY", "water.MAT", "water.BGL"}},
  };
  for (const Case& c : cases) {
    // The last two rows pass the same arguments to leave_files9, so only the job file and its
    // reading tell an emptied model from an unreadable file. The unreadable one must keep
    // everything, since the user's data is still in it.
    const std::string xyz = c.unreadable ? std::string("     3 water\n  garbage\n") : test_support::water_xyz;
    for (const char* f : {"water.INS", "water.GEO", "water.KEY", "water.MAT", "water.BGL", "TAVREK.LOG", "SYMMOL.INP"})
      tree.write(std::string("work/") + f, "x\n");
    tree.write("work/water.xyz", xyz);
    set_job_name("water");
    ofile();
    leave_files9("water", c.atoms, false);
    for (const char* f : {"water.xyz", "water.INS", "water.GEO", "water.KEY", "water.MAT", "water.BGL"}) {
      const bool expected = std::find(c.left.begin(), c.left.end(), f) != c.left.end();
      EXPECT_EQ(tree.has(std::string("work/") + f), expected) << c.atoms << " atoms, " << f;
    }
    EXPECT_FALSE(tree.has("work/TAVREK.LOG"));
    EXPECT_FALSE(tree.has("work/SYMMOL.INP"));
    if (c.unreadable) {
      EXPECT_EQ(tree.read("work/water.xyz"), xyz);
    }
  }
  tree.write("work/water.MAT", "x\n");
  // With the last argument true the .MAT goes even though three atoms remain; with false, the
  // first row above keeps it.
  leave_files9("water", 3, true);
  EXPECT_FALSE(tree.has("work/water.MAT"));
}

TEST_F(Tavrek9Files, RuAtyChargesOnlyWhenTheUnitRepeats) {
  // Twelve atoms make four waters, with oxygen at 1, 4, 7 and 10. Each starts with type 5, so the
  // types 6 and 21 taken from the list are visible later.
  std::string twelve = "    12 water\n";
  for (int i = 1; i <= 12; ++i)
    twelve += textio::fmt("(I6,2X,A4,F11.6,2F12.6,I6)", {i, std::string_view(i % 3 == 1 ? "O1  " : "H1  "),
                                                       static_cast<float>(i), 0.0f, 0.0f, 5}) + "\n";
  job(twelve);
  tree.write("work/water.KEY", "parameters mm3\n#verbose\n");
  bool empty = false;
  numbers::Refusal refused;
  // No value means that there is no ru_aty.lst; false means that there is one but it was not
  // applied, and true that it was.
  EXPECT_EQ(apply_ru_aty(empty, refused), std::nullopt);

  tree.write("work/ru_aty.lst", "6 -0.8\n21 0.4\n21 0.4\n6 -0.8\n21 0.4\n");  // 5 lines: remainder 2
  tree.write("work/ru_key.key", "parameters unit\n");
  EXPECT_EQ(apply_ru_aty(empty, refused), false);
  EXPECT_EQ(tree.read("work/water.KEY"), "parameters mm3\n#verbose\n");

  // An empty list also returns false; the flag tells it from a list whose length does not fit.
  tree.write("work/ru_aty.lst", "");
  EXPECT_EQ(apply_ru_aty(empty, refused), false);
  EXPECT_TRUE(empty);

  tree.write("work/ru_aty.lst", "6 -0.8\n21 0.4\n21 0.4\n6 -0.8\n21 0.4\n21 0.4\n");
  EXPECT_EQ(apply_ru_aty(empty, refused), true);
  const auto key = test_support::read_lines(tree.work / "water.KEY");
  // One line from ru_key.key and twelve charges: the old key, its "#verbose" included, is replaced
  // and not added to.
  ASSERT_EQ(key.size(), 13u);
  EXPECT_EQ(key[0], "parameters unit");
  EXPECT_EQ(key[1], "CHARGE     1   -0.8000");
  EXPECT_EQ(key[12], "CHARGE    12    0.4000");
  EXPECT_EQ(sdevic.CONN(4, conn_col::type), 6);
  EXPECT_EQ(sdevic.CONN(5, conn_col::type), 21);
  EXPECT_FALSE(refused);

  // A charge that is no finite number changes nothing, and its line is told.
  for (const char* charge : {"NaN", "-inf", "1e39"}) {
    tree.write("work/water.KEY", "parameters mm3\n");
    // The successful run above set this type to 6; 1 is put back so that a partly applied list
    // would show. 1e39 is refused as well because it is beyond the range of a float.
    sdevic.CONN(4, conn_col::type) = 1;
    tree.write("work/ru_aty.lst",
               std::string("6 -0.8\n21 0.4\n21 ") + charge + "\n6 -0.8\n21 0.4\n21 0.4\n");
    EXPECT_EQ(apply_ru_aty(empty, refused), false) << charge;
    EXPECT_EQ(refused.message("ru_aty.lst"),
              "ru_aty.lst line 3: the type or charge \"" + std::string(charge) +
                  "\" is not a finite number");
    EXPECT_EQ(tree.read("work/water.KEY"), "parameters mm3\n");
    EXPECT_EQ(sdevic.CONN(4, conn_col::type), 1);
  }
}

TEST_F(Tavrek9Files, WipefDeletesDynamicsOnlyWhenTicked) {
  for (const char* f : {"water.001", "water.dyn", "MV01.INS"}) tree.write(std::string("work/") + f, "x\n");
  // With both flags at 0 the dynamics and movie files stay; with both at 1 the trajectory, the
  // .dyn and the movie frame are deleted.
  wipef("water", 0, 0);
  EXPECT_TRUE(tree.has("work/water.001"));
  EXPECT_TRUE(tree.has("work/MV01.INS"));
  wipef("water", 1, 1);
  EXPECT_FALSE(tree.has("work/water.001"));
  EXPECT_FALSE(tree.has("work/water.dyn"));
  EXPECT_FALSE(tree.has("work/MV01.INS"));
}

}  // namespace
