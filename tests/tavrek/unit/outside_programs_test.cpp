#include "model/ccpr.h"
#include "model/elements.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/outside_programs.h"
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

TEST(OutsidePrograms, OrbitalListTakesCommasPlusOneNumbersAtMostEight) {
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"12,13,14", {12, 13, 14}},
      {" 12 , 13,14 ", {12, 13, 14}},
      {"1,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"25", {25}},
      {"5,x,7", {5}},  // the numbers before the first that is none
      {"", {}},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(orbital_list(text), want);
  }
}

TEST(OutsidePrograms, SecondBasinScriptTakesTheCountsThatWereFound) {
  const std::vector<std::string> head = {"17", "1", "9", "2", "12", "-5", "b"};
  struct Case {
    bool b, c;
    std::vector<std::string> tail;
  };
  const Case cases[] = {
      {true, true, {"B", "C"}},
      {true, false, {"A", "B"}},
      {false, true, {"A", "C"}},
      {false, false, {"A", "C", "A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.b) + std::to_string(c.c));
    std::vector<std::string> want = head;
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(second_topmod_lines("A", "B", "C", c.b, c.c), want);
  }
}

TEST(OutsidePrograms, HydrogenIsTheSymbolOfHFollowedByADigitOrBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"H1  ", "H "}, {"H   ", "H "}, {"H12 ", "H "}, {"Hg1 ", "Hg"},
      {"Ho  ", "Ho"}, {"Hf2 ", "Hf"}, {"C1  ", "C "}, {"Cl1 ", "Cl"},
  };
  for (const auto& [label, symbol] : cases) EXPECT_EQ(fhz_symbol(label), symbol) << label;
}

// The commands in a suite tree with the fake Multiwfn, an editor that only returns, and the
// water job in the folder "work".
class MultiwfnCommand : public testing::Test {
protected:
  test_support::SuiteTree tree{test_support::Colours::None};
  const fs::path root = tree.root, work = tree.work;

  void SetUp() override {
    fs::create_directories(root / "vurnel/bin");
    fs::create_directories(root / "tavrek/scratch");
    std::ofstream(root / "vurnel/PALDIR/hostprogs.def") << "editor /bin/true\n";
    std::ofstream(work / "water.molden.input") << std::string(200, '#') << "\n";
    // The molden file of the job's last ORCA run.
    host::RunRecord(work.string(), "water.orca").add("water.molden.input");
    set_job_name("water");
    srot.NATOMS = 3;
    srot.LABEL[1] = make_label("O1");
    srot.LABEL[2] = make_label("H1");
    srot.LABEL[3] = make_label("H2");
    ccpr_start_values();
  }
  void install_multiwfn() {
    fs::create_directories(root / "multiwfn");
    fs::copy_file(fs::path(SOURCE_ROOT) / "tests/fakes/multiwfn", root / "multiwfn/Multiwfn");
    fs::permissions(root / "multiwfn/Multiwfn", fs::perms::owner_all, fs::perm_options::add);
    std::ofstream(work / "multiwfn_calls.log").close();  // appended to by every call
  }
  // Runs the command on the script; returns the transcript.
  std::string run(const std::string& script) {
    std::ofstream(root / "script.txt") << script;
    static char arg0[] = "core_tests";
    char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (root / "script.txt").string(), (root / "log.txt").string());
    multiwfn_command();
    return read_file(root / "log.txt");
  }
  std::string calls() const { return read_file(work / "multiwfn_calls.log"); }
};

TEST_F(MultiwfnCommand, WithoutMultiwfnSaysWhereItLookedAndChangesNoFile) {
  std::ofstream(work / "water_chg.log") << "old\n";
  const auto before = std::distance(fs::directory_iterator(work), fs::directory_iterator());
  const std::string log = run("answer ok\n");
  EXPECT_NE(log.find("Multiwfn was not found. Looked for: " + root.string() +
                     "/MULTIWFN/multiwfn.exe, role \"multiwfn\" in "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(", Multiwfn on PATH, multiwfn on PATH."), std::string::npos) << log;
  EXPECT_EQ(log.find("dialog 127"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), before);
  EXPECT_EQ(read_file(work / "water_chg.log"), "old\n");
}

// Without a wavefunction file, or without orbitals for the cubes, the user is told why nothing
// runs; a WFN file alone opens Multiwfn on it.
TEST_F(MultiwfnCommand, MissingWavefunctionOrOrbitalListIsTold) {
  install_multiwfn();
  std::string log = run("dialog 127\nset 1052 1\nok\nanswer ok\n");
  EXPECT_NE(log.find("Give the orbital numbers for the cube files, comma delimited."),
            std::string::npos)
      << log;
  fs::remove(work / "water.molden.input");
  log = run("dialog 127\nset 1048 1\nok\nanswer ok\n");
  EXPECT_NE(log.find("Multiwfn needs the wavefunction of an ORCA or Firefly run: neither "
                     "water.molden.input nor water.WFN of the job's last run is in the job folder."),
            std::string::npos)
      << log;
  EXPECT_EQ(calls(), "");
  EXPECT_FALSE(fs::exists(work / "hirs.txt"));
}

// Multiwfn is found where the shared engine lookup looks: the "multiwfn" role of
// hostprogs.def and PATH, besides the suite's folder.
TEST_F(MultiwfnCommand, FoundByTheRoleOrOnPath) {
  const fs::path elsewhere = root / "elsewhere";
  fs::create_directories(elsewhere);
  fs::copy_file(fs::path(SOURCE_ROOT) / "tests/fakes/multiwfn", elsewhere / "Multiwfn");
  fs::permissions(elsewhere / "Multiwfn", fs::perms::owner_all, fs::perm_options::add);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  for (const bool role : {true, false}) {
    SCOPED_TRACE(role ? "role" : "PATH");
    std::ofstream(work / "multiwfn_calls.log").close();
    std::ofstream(root / "vurnel/PALDIR/hostprogs.def")
        << "editor /bin/true\n"
        << (role ? "multiwfn " + (elsewhere / "Multiwfn").string() + "\n" : "");
    if (!role) setenv("PATH", (elsewhere.string() + ":" + path).c_str(), 1);
    run("dialog 127\nset 1048 1\nok\n");
    setenv("PATH", path.c_str(), 1);
    EXPECT_NE(calls().find("water.molden.input\n7\n1\n1\ny\n0\nq\n====="), std::string::npos)
        << calls();
    EXPECT_TRUE(fs::exists(work / "water.chg"));
  }
}

// Start MultiWFN runs the program in the configured terminal, in the job folder, on the
// molden file; a terminal here runs the shell it is given in the folder it is given.
TEST_F(MultiwfnCommand, InteractiveStartRunsInTheConfiguredTerminal) {
  install_multiwfn();
  test_support::write_program(root / "term", "#!/bin/sh\necho \"$1\" > \"$1/term_folder.txt\"\n"
                                             "cd \"$1\" && exec \"$SHELL\"\n");
  std::ofstream(root / "vurnel/PALDIR/hostprogs.def")
      << "editor /bin/true\nterminal " << (root / "term").string() << " %f\n";
  const std::string log = run("dialog 127\nok\n");
  EXPECT_NE(log.find("run wait \"" + (root / "term").string() + "\""), std::string::npos) << log;
  EXPECT_EQ(read_file(work / "term_folder.txt"), work.string() + "\n");
  EXPECT_EQ(calls().substr(0, calls().find('\n')), (work / "water.molden.input").string());
}

TEST_F(MultiwfnCommand, HirshfeldChargesBecomeTheChargesLog) {
  install_multiwfn();
  const std::string log = run("dialog 127\nset 1048 1\nok\n");
  EXPECT_NE(calls().find("water.molden.input\n7\n1\n1\ny\n0\nq\n====="), std::string::npos)
      << calls();
  EXPECT_NE(log.find("run wait \"/bin/true\" \"" + (work / "water.chg").string() + "\""),
            std::string::npos)
      << log;
  // The charges of the neutral molecule sum to zero in the log as in Multiwfn's file.
  EXPECT_EQ(read_file(work / "water_chg.log"), "#Orca hirshfeld charges\n"
                                               "O     -0.334568\n"
                                               "H      0.167284\n"
                                               "H      0.167284\n");
}

TEST_F(MultiwfnCommand, HirshfeldKeepsTheOldLogWhenTheResultIsShort) {
  install_multiwfn();
  std::ofstream(work / "water_chg.log") << "old\n";
  std::ofstream(work / "fake_short") << "";
  const std::string log = run("dialog 127\nset 1048 1\nok\nanswer ok\n");
  EXPECT_EQ(read_file(work / "water_chg.log"), "old\n");
  EXPECT_NE(log.find("water.chg holds charges for 2 of 3 atoms."), std::string::npos) << log;

  // A charges file of an earlier run is never taken for this run's result.
  fs::remove(work / "water.chg");
  std::ofstream(work / "water.chg") << "stale\n";
  fs::remove(root / "multiwfn/Multiwfn");
  std::ofstream(root / "multiwfn/Multiwfn") << "#!/bin/sh\n# does nothing\n"
                                            << std::string(100, '#') << "\n";
  fs::permissions(root / "multiwfn/Multiwfn", fs::perms::owner_all, fs::perm_options::add);
  const std::string log2 = run("dialog 127\nset 1048 1\nok\nanswer ok\n");
  EXPECT_FALSE(fs::exists(work / "water.chg"));
  EXPECT_EQ(read_file(work / "water_chg.log"), "old\n");
  EXPECT_NE(log2.find("Multiwfn wrote no water.chg."), std::string::npos) << log2;
}

// A value of Multiwfn's charges file that is no finite number is refused with its line, and
// the charges log of the last good run stays.
TEST_F(MultiwfnCommand, HirshfeldValueThatIsNoFiniteNumberIsRefusedWithItsLine) {
  // A record as Multiwfn writes it, "(A2,3F12.6,F15.10)", each value as text.
  const auto row = [](const char* x, const char* y, const char* z, const char* q) {
    char line[80];
    std::snprintf(line, sizeof line, "%-2s%12s%12s%12s%15s\n", "H", x, y, z, q);
    return std::string(line);
  };
  const struct {
    std::string second;
    const char* problem;
  } cases[] = {
      {row("0.000000", "0.763239", "-0.477047", "NaN"),
       "water.chg line 2: the charge \"NaN\" is not a finite number."},
      {row("0.000000", "0.763239", "-0.477047", "-Infinity"),
       "water.chg line 2: the charge \"-Infinity\" is not a finite number."},
      {row("0.000000", "inf", "-0.477047", "0.1672839450"),
       "water.chg line 2: the y coordinate \"inf\" is not a finite number."},
      {row("0.000000", "0.763239", "1.0e400", "0.1672839450"),
       "water.chg line 2: the z coordinate \"1.0e400\" is not a finite number."},
      {row("0.000000", "0.763239", "-0.477047", ""),
       "water.chg line 2: no charge in columns 39-53."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.second);
    std::ofstream(work / "water_chg.log") << "old\n";
    std::ofstream(work / "water.chg")
        << "O     0.000000    0.000000    0.119262  -0.3345678901\n"
        << c.second << row("0.000000", "-0.763239", "-0.477047", "0.1672839451");
    std::string problem;
    EXPECT_FALSE(hirshfeld_to_charges_log(problem));
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(read_file(work / "water_chg.log"), "old\n");
  }
}

TEST_F(MultiwfnCommand, OrbitalCubesAndCompositionListings) {
  install_multiwfn();
  const std::string log = run("dialog 127\nset 1052 1\nset 1021 \"12,13,14\"\nok\n");
  EXPECT_TRUE(fs::exists(work / "orb000012.cub"));
  EXPECT_TRUE(fs::exists(work / "orb000014.cub"));
  for (const char* n : {"012", "013", "014"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read_file(work / (std::string(n) + ".LST")),
              " Orbital composition analysis\n orbital " + std::string(n) + "\n");
  }
  EXPECT_EQ(read_file(work / "orb_comp.lst"),
            "d-orbital info\nD 0 = -0.5*XX-0.5*YY+ZZ = dz2\nD+1 = XZ = dxz\nD-1 = YZ = dyz\n"
            "D+2 = ?3/2*(XX-YY) = dx2-y2\nD-2 = XY = dxy\n"
            " Orbital composition analysis\n orbital 12\n orbital 13\n orbital 14\n");
  for (const char* gone : {"cubes.txt", "dorb.txt", "orb_comp1.lst"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(fs::exists(work / gone));
  }
  EXPECT_NE(log.find("dialog 114"), std::string::npos);  // the wait note
  EXPECT_NE(log.find("\"/bin/true\" \"" + (work / "orb_comp.lst").string()), std::string::npos);
  EXPECT_EQ(calls().find("unexpected"), std::string::npos);

  EXPECT_NE(calls().find("water.molden.input\n8\n1\n 12\n 13\n 14\nq\n====="), std::string::npos)
      << calls();

  // Orbitals above 999 keep their digits in the script and the listing name.
  std::ofstream(work / "multiwfn_calls.log").close();
  run("dialog 127\nset 1052 1\nset 1021 \"1234\"\nok\n");
  EXPECT_TRUE(fs::exists(work / "1234.LST"));
  EXPECT_NE(calls().find("\n8\n1\n1234\nq\n====="), std::string::npos) << calls();

  // Ten orbitals give eight composition runs.
  std::ofstream(work / "multiwfn_calls.log").close();
  run("dialog 127\nset 1052 1\nset 1021 \"1,2,3,4,5,6,7,8,9,10\"\nok\n");
  EXPECT_TRUE(fs::exists(work / "008.LST"));
  EXPECT_FALSE(fs::exists(work / "009.LST"));
  const std::string c = calls();
  size_t runs = 0;
  for (size_t at = c.find("====="); at != std::string::npos; at = c.find("=====", at + 1)) ++runs;
  EXPECT_EQ(runs, 10u);  // cubes, eight orbitals, all of them
}

TEST_F(MultiwfnCommand, LobaListingWithTheThresholdAndTheScriptForARerun) {
  install_multiwfn();
  run("dialog 127\nset 1054 1\nset 1071 33.5\nok\n");
  EXPECT_EQ(read_file(work / "loba.lst"),
            " Oxidation states by mLOBA, threshold 33.500%\n O  -2   H  +1   H  +1\n");
  EXPECT_EQ(read_file(work / "loba.txt"), "19\n1\n8\n100\n33.500\nm\n0\n-10\nq\n");
  EXPECT_EQ(read_file(work / "rloba.txt"), read_file(work / "loba.txt"));
  EXPECT_EQ(read_file(work / "rloba.bat").substr(0, 10), "#!/bin/sh\n");

  run("dialog 127\nset 1054 1\nset 1071 120\nok\n");  // beyond 10 to 95: the field keeps 50
  EXPECT_EQ(read_file(work / "loba.txt"), "19\n1\n8\n100\n50.000\nm\n0\n-10\nq\n");
}

TEST_F(MultiwfnCommand, SpinDensityOnlyForOpenShells) {
  install_multiwfn();
  ccpr[ccpr_word::multiplicity] = 1.0f;
  run("dialog 127\nset 1049 1\nok\n");
  EXPECT_EQ(calls(), "");
  ccpr[ccpr_word::multiplicity] = 3.0f;
  const std::string log = run("dialog 127\nset 1049 1\nok\nanswer ok\n");
  EXPECT_TRUE(fs::exists(work / "spindensity.cub"));
  EXPECT_FALSE(fs::exists(work / "spind.txt"));
  EXPECT_NE(log.find("Open job_orca.pdb and spindensity.cub usoing Chimera"), std::string::npos);
}

// Multiwfn writes its cube by name: a link left there (symbolic or hard) goes before the run,
// so the file it led to keeps its text.
TEST_F(MultiwfnCommand, ALinkAtTheCubeIsNotWrittenThrough) {
  install_multiwfn();
  ccpr[ccpr_word::multiplicity] = 3.0f;
  for (const bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
    fs::remove(work / "spindensity.cub");
    std::ofstream(root / "notes.txt") << "a chemist's notes\n";
    if (symbolic)
      fs::create_symlink(root / "notes.txt", work / "spindensity.cub");
    else
      fs::create_hard_link(root / "notes.txt", work / "spindensity.cub");
    run("dialog 127\nset 1049 1\nok\nanswer ok\n");
    EXPECT_EQ(read_file(root / "notes.txt"), "a chemist's notes\n");
    EXPECT_FALSE(fs::is_symlink(work / "spindensity.cub"));
    EXPECT_EQ(fs::hard_link_count(work / "spindensity.cub"), 1u);
  }
}

// Whatever Multiwfn's hidden runs write (the surface vertices vtx.pdb of the ESP command, the
// charges, the spin density cube) reaches no file outside the job folder through a link left at
// its name. Then a Multiwfn that ends normally and writes nothing: each command says what is
// missing, and no file of the first runs is taken.
TEST_F(MultiwfnCommand, NoLinkIsWrittenThroughAndNoEarlierResultIsTaken) {
  install_multiwfn();
  std::ofstream(root / "vurnel/bin/esp.vmd") << "# esp\n";
  std::ofstream(work / "water_orca.pdb") << "HETATM water\n";
  ccpr[ccpr_word::multiplicity] = 3.0f;
  struct Command {
    const char* script;
    const char* made;
    const char* missing;
  };
  const Command commands[] = {
      {"dialog 127\nset 1055 1\nok\nanswer ok\n", "vtx.pdb", "Multiwfn wrote no vtx.pdb"},
      {"dialog 127\nset 1048 1\nok\nanswer ok\n", "water.chg", "Multiwfn wrote no water.chg"},
      {"dialog 127\nset 1049 1\nok\nanswer ok\n", "spindensity.cub",
       "Multiwfn wrote no spindensity.cub"},
  };
  const std::vector<std::string> written =
      test_support::expect_no_write_through(work, root / "outside", [&] {
        for (const Command& c : commands) run(c.script);
      });
  for (const Command& c : commands)
    EXPECT_NE(std::find(written.begin(), written.end(), c.made), written.end()) << c.made;

  std::ofstream(root / "multiwfn/Multiwfn") << "#!/bin/sh\nexit 0\n";
  const std::string chg_log = read_file(work / "water_chg.log");
  for (const Command& c : commands) {
    SCOPED_TRACE(c.made);
    const std::string log = run(c.script);
    EXPECT_NE(log.find(c.missing), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(work / c.made));
  }
  EXPECT_EQ(read_file(work / "water_chg.log"), chg_log);
}

TEST_F(MultiwfnCommand, BasinCountsLeadTheSecondScriptAndTheVmdFilesGoToTheScratchFolder) {
  install_multiwfn();
  std::ofstream(root / "vurnel/bin/basinsyn.vmd") << "# basins\n";
  const std::string log = run("dialog 127\nset 1053 1\nok\nanswer ok\n");
  EXPECT_NE(calls().find("\n17\n1\n9\n2\n12\n-5\nb\n2\n3\n====="), std::string::npos) << calls();
  EXPECT_NE(log.find("VMD files in c:\\tavrek\\scratch"), std::string::npos) << log;
  for (const char* f : {"basinfunc.cub", "basinsyn.cub", "basinsyn.vmd"})
    EXPECT_EQ(read_file(root / "tavrek/scratch" / f), read_file(work / f)) << f;
  EXPECT_FALSE(fs::exists(work / "topmod.txt"));
  EXPECT_TRUE(fs::exists(work / "topmod.lst"));

  // Without monosynaptic basins the core and disynaptic counts are given.
  std::ofstream(work / "multiwfn_calls.log").close();
  std::ofstream(work / "fake_no_monosynaptic") << "";
  run("dialog 127\nset 1053 1\nok\nanswer ok\n");
  EXPECT_NE(calls().find("\n-5\nb\n1\n3\n====="), std::string::npos) << calls();
}

TEST_F(MultiwfnCommand, EspFilesInTheScratchFolderAlsoWhenWorkingThere) {
  install_multiwfn();
  std::ofstream(root / "vurnel/bin/esp.vmd") << "# esp\n";
  std::ofstream(work / "water_orca.pdb") << "HETATM water\n";
  run("dialog 127\nset 1055 1\nok\nanswer ok\n");
  for (const char* f : {"mol1_orca1.pdb", "vtx1.pdb", "esp.vmd"})
    EXPECT_EQ(read_file(root / "tavrek/scratch" / f), read_file(work / f)) << f;
  EXPECT_EQ(read_file(work / "mol1_orca1.pdb"), "HETATM water\n");

  // The job in the scratch folder itself: its files stay as they are.
  const fs::path scratch = root / "tavrek/scratch";
  fs::copy_file(work / "water.molden.input", scratch / "water.molden.input");
  host::RunRecord(scratch.string(), "water.orca").add("water.molden.input");
  fs::current_path(scratch);
  const std::string vtx = read_file(scratch / "vtx1.pdb");
  run("dialog 127\nset 1055 1\nok\nanswer ok\n");
  EXPECT_EQ(read_file(scratch / "vtx1.pdb"), vtx);
  EXPECT_EQ(read_file(scratch / "esp.vmd"), "# esp\n");
}

// The picture is drawn beside the programs when it is not there, then shown in the viewer.
TEST_F(MultiwfnCommand, PeriodicTablePictureIsDrawnOnceAndShown) {
  element_init();
  std::ofstream(root / "vurnel/PALDIR/hostprogs.def") << "image_viewer /bin/true\n";
  std::ofstream(root / "script.txt") << "";
  static char arg0[] = "core_tests";
  char* argv[] = {arg0, nullptr};
  kit::init_script(1, argv, (root / "script.txt").string(), (root / "log.txt").string());
  periodic_table_command();
  periodic_table_command();
  const fs::path picture = root / "vurnel/bin/PT1.PNG";
  const std::string png = read_file(picture);
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  const std::string log = read_file(root / "log.txt");
  const std::string saved = "saved " + picture.string() + " 1900x1150\n";
  EXPECT_NE(log.find(saved), std::string::npos) << log;
  EXPECT_EQ(log.find(saved), log.rfind(saved));  // drawn once
  EXPECT_NE(log.find("run \"/bin/true\" \"" + picture.string() + "\""), std::string::npos);
}

}  // namespace
