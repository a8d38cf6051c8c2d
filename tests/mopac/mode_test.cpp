// The MOPAC mode in the modeller run under the script backend: real runs of Debian's MOPAC (where
// the suite looks for MOPAC 2016, found here on PATH), the fake MOPAC 6 of tests/fakes, and the
// mode's own commands.
#include "tests/support/run_files.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

// A suite tree with the job in "work" as the working folder of instance 1, fake successors and
// an editor and terminal that only return.
struct Tree : test_support::ModellerTree {
  Tree() : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    working_folder(1, work);
    write_file(paldir / "hostprogs.def", "editor /bin/true\nterminal /bin/true\n");
  }
  void job(const std::string& name, const std::string& xyz) {
    job_name = name;
    write_file(work / (name + ".XYZ"), xyz);
  }
  void fake_mopac6() const {
    fs::copy_file(fs::path(FAKES) / "mopac6", root / "vurnel/bin/mopac6");
    write_file(work / "mopac6_calls.log", "");  // appended to by every call
  }
  const std::string& go(const std::string& script) { return run({job_name, "1"}, script, work); }
  // The atoms of the job structure file: label, x, y, z.
  struct Atom {
    std::string label;
    double x, y, z;
  };
  std::vector<Atom> atoms() const {
    std::vector<Atom> a;
    const auto lines = read_lines(work / (job_name + ".XYZ"));
    for (size_t k = 1; k < lines.size(); ++k) {
      std::istringstream in(lines[k]);
      Atom t;
      int n = 0;
      if (in >> n >> t.label >> t.x >> t.y >> t.z) a.push_back(t);
    }
    return a;
  }
  std::string job_name;
};

const char* const ch3_xyz =
    "     4 methyl\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4\n"
    "     2  H1     1.070000    0.000000    0.000000     5     1\n"
    "     3  H2    -0.535000    0.927000    0.000000     5     1\n"
    "     4  H3    -0.535000   -0.927000    0.000000     5     1\n";

// NewInput with the given settings of dialog 107, left by Run Mopac.
std::string new_input_run(const std::string& settings) {
  return "key M\nmenu 40023\ndialog 107\n" + settings + "exit 3\n";
}
// The same inside the MOPAC mode.
std::string new_input_run_again(const std::string& settings) {
  return "menu 40023\ndialog 107\n" + settings + "exit 3\n";
}

// The modeller killed while MOPAC runs (SIGKILL or SIGTERM), or by MOPAC itself as its first
// act, takes MOPAC with it: no engine goes on writing into the job folder.
TEST(MopacRun, EngineEndsWithTheModeller) {
  const std::string sleeper = "#!/bin/sh\necho $$ > mopac.tmp; mv mopac.tmp mopac.pid; sleep 600\n";
  // The modeller is the parent of the guard that started the engine.
  const std::string killer =
      "#!/bin/sh\nkill -9 \"$(sed -n 's/.*) . \\([0-9]*\\) .*/\\1/p' /proc/$PPID/stat)\"; sleep 600\n";
  struct Case {
    const char* what;
    const std::string& engine;
    int signal;  // sent to the modeller once the engine runs; 0: the engine kills it
  };
  for (const Case& c : {Case{"SIGKILL", sleeper, SIGKILL}, Case{"SIGTERM", sleeper, SIGTERM},
                        Case{"killed by its engine", killer, 0}}) {
    SCOPED_TRACE(c.what);
    Tree t;
    t.job("WATER", test_support::water_xyz);
    fs::create_directories(t.root / "PROGRAM FILES/MOPAC");
    test_support::write_program(t.root / "PROGRAM FILES/MOPAC/MOPAC2016.EXE", c.engine);
    std::thread modeller([&] { t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\n")); });
    if (c.signal != 0) {
      // The engine works in a folder of its own inside the job folder.
      fs::path pid_file;
      test_support::wait_until([&] {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(t.work, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
          if (it->path().filename() == "mopac.pid") pid_file = it->path();
        return !pid_file.empty();
      });
      const auto parent_of = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        std::istringstream rest(close == std::string::npos ? "" : line.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        return parent;
      };
      // The modeller: the parent of the guard that started the engine.
      const pid_t guard = parent_of(std::atoi(read_file(pid_file).c_str()));
      const pid_t modeller_pid = guard > 1 ? parent_of(guard) : 0;
      EXPECT_GT(modeller_pid, 1) << "no engine running";
      if (modeller_pid > 1) ::kill(modeller_pid, c.signal);
    }
    modeller.join();
    std::string left;
    EXPECT_TRUE(test_support::processes_end_in(t.work, &left)) << "MOPAC outlived the modeller: " << left;
  }
}

TEST(MopacRun, WaterOptimisedByMopac2016) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\n") + "menu 40001\nmenu 40065\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "status 9 \"Mopac finished structure updated\"");
  // The deck names elements, not labels.
  const auto deck = read_lines(t.work / "WATER.MOP");
  ASSERT_EQ(deck.size(), 6u);
  EXPECT_EQ(deck[0], " PM7  CHARGE=  0 SINGLET ALLVEC GRAPHF DENSITY GEO-OK MMOK VECTORS XYZ");
  EXPECT_EQ(deck[4].substr(0, 4), "H   ");
  EXPECT_TRUE(fs::exists(t.work / "WATER.LST"));
  // Run Vixo keeps the graphics file. Charges log: the title, then O near -0.65 and each H near
  // 0.33.
  const auto chg = read_lines(t.work / "WATER_chg.log");
  ASSERT_EQ(chg.size(), 4u);
  EXPECT_EQ(chg[0], "#MOP atom charges");
  EXPECT_EQ(chg[1].substr(0, 4), "O1  ");
  EXPECT_NEAR(std::stod(chg[1].substr(4)), -0.65, 0.03);
  EXPECT_NEAR(std::stod(chg[2].substr(4)), 0.33, 0.03);
  EXPECT_NEAR(std::stod(chg[3].substr(4)), 0.33, 0.03);
  // The optimised geometry, turned by 2 degrees about x: the molecule stays in the y-z plane,
  // its H-H axis no longer along y.
  const auto a = t.atoms();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].label, "O1");
  const double dy = a[1].y - a[2].y, dz = a[1].z - a[2].z;
  EXPECT_NEAR(std::atan2(dz, dy) * 180.0 / M_PI, 2.0, 0.05);
  EXPECT_NEAR(std::hypot(a[0].y - a[1].y, a[0].z - a[1].z), 0.96, 0.03);
  // Bonds recomputed: O bonded to both hydrogens in the structure file.
  EXPECT_NE(read_lines(t.work / "WATER.XYZ")[1].find("     2     3"), std::string::npos);
  // The graphics file and the orbital numbers for the plots.
  EXPECT_TRUE(fs::exists(t.work / "WATER.mgf") || fs::exists(t.work / "water.mgf"));
  EXPECT_EQ(read_lines(t.work / "graph.dat")[0],
            "           3           6           8          -6           0");
  EXPECT_EQ(read_file(t.work / "MOP2016.TXT"), "           6           4\n");
  // korvup reads it: the cube of the highest occupied orbital.
  write_file(t.work / "pppdens.KEW", " 10004 750 1 8 -6 0 3\n");
  write_file(t.work / "pppdens.atl", "    8    8.000000    0.000000    0.000000    0.000000\n"
                                     "    1    1.000000    0.000000    1.400000   -1.000000\n"
                                     "    1    1.000000    0.000000   -1.400000   -1.000000\n");
  host::RunOptions in_work;
  in_work.folder = t.work.string();
  EXPECT_EQ(host::run({KORVUP_BIN}, in_work).exit_code, 0);
  EXPECT_GT(fs::file_size(t.work / "mo_004.cub"), 1000u);
  const std::string geo = read_file(t.work / "WATER.GEO");
  EXPECT_NE(geo.find("   4 ORBITAL 2"), std::string::npos) << geo;
  EXPECT_NE(geo.find("H.O.M.O."), std::string::npos) << geo;
  // End removed the deck parts.
  EXPECT_FALSE(fs::exists(t.work / "mopac.inp"));
  EXPECT_FALSE(fs::exists(t.work / "pppall.inp"));
}

// A freshly started modeller's UpDate, before any NewInput, reads a MOPAC 22 listing as MOPAC
// 2016's when MOP2016.TXT says that MOPAC was chosen: the optimised geometry, turned by 2 degrees.
TEST(MopacRun, UpDateAtEntryTakesTheMop2016Marker) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  write_file(t.work / "WATER.LST", read_file(fs::path(DATA_DIR) / "water.out"));
  write_file(t.work / "MOP2016.TXT", "           6           4\n");
  host::RunRecord(t.work.string(), "WATER.mopac").add("WATER.LST");  // as the run left it
  t.go("key M\nmenu 40007\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NOT_SHOWN(t, "Convergence Fault");
  const auto a = t.atoms();
  ASSERT_EQ(a.size(), 3u);
  const double c = 0.9993908, s = 0.0348995;  // the listing's H1: 0.760815652, -0.464773532
  EXPECT_NEAR(a[1].y, 0.760815652 * c + 0.464773532 * s, 1e-5);
  EXPECT_NEAR(a[1].z, 0.760815652 * s - 0.464773532 * c, 1e-5);
}

TEST(MopacRun, OpenShellGraphicsFileIsCutAfterItsKeywords) {
  Tree t;
  t.job("CH3", ch3_xyz);
  t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\nset 1027 2\n") +
       "menu 40001\nmenu 40065\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(read_lines(t.work / "CH3.MOP")[0],
            " PM7  CHARGE=  0 DOUBLET ALLVEC GRAPHF DENSITY GEO-OK ESR MMOK VECTORS XYZ");
  const auto mgf =
      read_lines(fs::exists(t.work / "CH3.mgf") ? t.work / "CH3.mgf" : t.work / "ch3.mgf");
  ASSERT_FALSE(mgf.empty());
  EXPECT_EQ(mgf.back().substr(0, 9), " Keywords");  // the beta orbitals are gone
  EXPECT_EQ(read_file(t.work / "MOP2016.TXT"), "           7           4\n");
  EXPECT_EQ(read_lines(t.work / "graph.dat")[0].substr(36), "          -7           0");
  // The beta set goes on after the inverse block, with both sets' occupations.
  EXPECT_EQ(read_lines(t.work / "graph.dat").size(), 1 + 3 * 4 + 49 + 28 + 7 + 7 + 49u);
}

// MOPAC writes its archive <job>.arc by name: a link left there (symbolic, hard, or symbolic to
// a file not yet made) goes before the run, so nothing outside the job folder is written.
TEST(MopacRun, ALinkAtTheArchiveIsNotWrittenThrough) {
  enum class Link { Symbolic, Hard, Dangling };
  for (const Link kind : {Link::Symbolic, Link::Hard, Link::Dangling}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Tree t;
    t.job("WATER", test_support::water_xyz);
    const fs::path outside = t.root / "outside.arc", arc = t.work / "WATER.arc";
    if (kind != Link::Dangling) write_file(outside, "kept\n");
    if (kind == Link::Hard)
      fs::create_hard_link(outside, arc);
    else
      fs::create_symlink(outside, arc);
    t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\n") + "menu 40001\nmenu 40065\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "status 9 \"Mopac finished structure updated\"");
    if (kind == Link::Dangling)
      EXPECT_FALSE(fs::exists(outside));
    else
      EXPECT_EQ(read_file(outside), "kept\n");
    ASSERT_FALSE(fs::is_symlink(arc));
    EXPECT_EQ(fs::hard_link_count(arc), 1u);
    EXPECT_NE(read_file(arc).find("SUMMARY OF"), std::string::npos) << read_file(arc);
  }
}

TEST(MopacRun, ARejectedDeckLeavesTheModelAsItWas) {
  Tree plain, t;
  plain.job("CAT", test_support::water_xyz);
  plain.go("key M\nmenu 40001\nmenu 40020\n");
  // The same atoms; only the title's charge follows the dialog.
  std::string before = read_file(plain.work / "CAT.XYZ");
  before.replace(before.find("   0   1"), 8, "   1   1");
  t.job("CAT", test_support::water_xyz);
  t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\nset 1102 1\n") +
       "answer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  // The message quotes MOPAC's reason.
  EXPECT_SHOWN(t, "\"Convergence Fault or NO parameters/file | CAT.LST says: |   SINGLET "
                  "SPECIFIED WITH ODD NUMBER OF ELECTRONS, CORRECT FAULT\"");
  EXPECT_NOT_SHOWN(t, "Mopac finished structure updated");
  EXPECT_EQ(read_file(t.work / "CAT.XYZ"), before);
  // The listing is MOPAC's own account of the fault.
  EXPECT_NE(read_file(t.work / "CAT.LST").find("ODD NUMBER OF ELECTRONS"), std::string::npos);
  EXPECT_EQ(read_file(t.work / "CAT_chg.log"), "#MOP atom charges\n");
}

// A MOPAC 2016 under its role in hostprogs.def that leaves a real listing and a graphics file cut
// short.
TEST(MopacRun, ADamagedGraphicsFileGivesNoGraphDat) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  test_support::write_program(t.root / "mopac2016", "#!/bin/sh\ncp '" + std::string(DATA_DIR) +
                                                        "/water.out' \"${1%.MOP}.out\"\n"
                                                        "head -12 '" +
                                                        DATA_DIR +
                                                        "/water.mgf' > \"${1%.MOP}.mgf\"\n");
  write_file(t.paldir / "hostprogs.def", "mopac " + (t.root / "mopac2016").string() + "\n");
  t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\n") + "menu 40001\nmenu 40065\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "run wait \"" + (t.root / "mopac2016").string() + "\" \"WATER.MOP\"");
  EXPECT_SHOWN(t, "status 9 \"WATER.mgf is incomplete: no graph.dat for plots\"");
  EXPECT_FALSE(fs::exists(t.work / "graph.dat"));
  EXPECT_EQ(read_file(t.work / "MOP2016.TXT"), "");
  EXPECT_EQ(read_lines(t.work / "WATER_chg.log").size(), 4u);  // the listing was read
}

TEST(MopacRun, NewInputSaysWhyItAsksAgain) {
  Tree t;
  t.fake_mopac6();  // with both engines found the box starts unticked
  t.job("WATER", test_support::water_xyz);
  // PM7 without MOPAC 2016, then a multiplicity and a charge that no deck can hold.
  t.go("key M\nmenu 40023\ndialog 107\nset 1060 1\nexit 1\nanswer ok\n"
       "dialog 107\nset 1058 1\nset 1027 4\nexit 1\nanswer ok\n"
       "dialog 107\nset 1027 1\nset 1102 1000\nexit 1\nanswer ok\n"
       "dialog 107\nset 1102 -1\nexit 1\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "\"PM7 needs MOPAC 2016: tick Mopac2016.\"");
  EXPECT_SHOWN(t, "Multiplicity must be 0");
  EXPECT_SHOWN(t, "Charge must lie between -99 and 999");
  EXPECT_EQ(read_lines(t.work / "WATER.INP")[0],
            " PM3  CHARGE= -1 SINGLET GRAPH DENSITY GEO-OK MMOK VECTORS XYZ");
}

// MOPAC 2016 (here Debian's MOPAC 22) the only MOPAC found: "Mopac2016" starts ticked and PM7 is
// taken. With MOPAC 6 found as well the box starts unticked; PM7 is then refused, and the dialog
// comes back with every choice as the user left it, whichever button left it.
TEST(MopacRun, NewInputTicksTheOnlyMopacAndKeepsARefusedChoice) {
  {
    Tree t;
    t.job("WATER", test_support::water_xyz);
    t.go("key M\nmenu 40023\ndialog 107\nset 1060 1\nexit 1\nmenu 40001\nmenu 40020\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_NOT_SHOWN(t, "needs MOPAC 2016");
    EXPECT_EQ(read_lines(t.work / "WATER.INP")[0],
              " PM7  CHARGE=  0 SINGLET ALLVEC GRAPHF DENSITY GEO-OK MMOK VECTORS XYZ");
  }
  // Left by Save (1) or by Run Mopac (3): the run on an unoptimised radical then gives no
  // vibrations, which it says.
  for (const char* button : {"1", "3"}) {
    SCOPED_TRACE(button);
    Tree t;
    t.fake_mopac6();
    t.job("CH3", ch3_xyz);
    const std::string run = std::string(button) == "3" ? "answer ok\n" : "";
    t.go("key M\nmenu 40023\ndialog 107\nset 1060 1\nset 1048 1\nset 1087 1\nset 1052 1\n"
         "set 1027 2\nexit " +
         std::string(button) +
         "\nanswer ok\n"
         "dialog 107\nset 1072 1\nexit " +
         button + "\n" + run + "menu 40001\nmenu 40020\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "\"PM7 needs MOPAC 2016: tick Mopac2016.\"");
    EXPECT_EQ(read_lines(t.work / "CH3.INP")[0],
              " PM7  CHARGE=  0 DOUBLET ALLVEC GRAPHF DENSITY GEO-OK ESR MMOK FORCE VECTORS XYZ");
    EXPECT_EQ(fs::exists(t.work / "CH3.LST"), run.size() > 0);
  }
}

// An older deck "water.mop" beside the job WATER: the deck is written as WATER.MOP, the only
// spelling left, and MOPAC runs on it.
TEST(MopacRun, TheDeckTakesItsExactNameBesideAnOlderSpelling) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  write_file(t.work / "water.mop", " PM3 old deck\n");
  t.go(new_input_run("set 1060 1\nset 1055 1\nset 1072 1\n") + "menu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "mopac\" \"WATER.MOP\"\nrun ended");
  EXPECT_SHOWN(t, "status 9 \"Mopac finished structure updated\"");
  EXPECT_FALSE(fs::exists(t.work / "water.mop"));
  EXPECT_EQ(read_lines(t.work / "WATER.MOP")[0],
            " PM7  CHARGE=  0 SINGLET ALLVEC GRAPHF DENSITY GEO-OK MMOK VECTORS XYZ");
}

TEST(MopacFake6, DoubletEnergyRunListsOrbitalsAndWritesTheLogs) {
  Tree t;
  t.fake_mopac6();
  t.job("CH3", ch3_xyz);
  const std::string atoms = std::string(ch3_xyz).substr(std::string(ch3_xyz).find('\n'));
  t.go(new_input_run("set 1027 2\nset 1087 1\n") + "menu 40001\nmenu 40065\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "run wait \"" + (t.root / "vurnel/bin/mopac6").string() + "\"\n");
  EXPECT_SHOWN(t, "status 9 \"          -104.00000\"");
  const std::string geo = read_file(t.work / "CH3.GEO");
  EXPECT_NE(geo.find("  Mopac Energy calculation\n"), std::string::npos) << geo;
  // The listing counts 3 filled levels; the single electron makes orbital 4 the highest.
  EXPECT_NE(geo.find("       5   -15.00000 L.U.M.O\n       4   -20.00000 H.O.M.O\n"),
            std::string::npos)
      << geo;
  EXPECT_NE(geo.find(" Total Energy =      -104.00000 eV"), std::string::npos) << geo;
  EXPECT_EQ(read_file(t.work / "CH3_spn.log"),
            "#MOP spin densities\nC1            0.9000001\nH1            0.0333333\n"
            "H2            0.0333333\nH3            0.0333333\n");
  EXPECT_EQ(read_file(t.work / "CH3_chg.log"), "#MOP atom charges\nC1           -0.3000\n"
                                               "H1            0.1000\nH2            0.1000\n"
                                               "H3            0.1000\n");
  const std::string xyz = read_file(t.work / "CH3.XYZ");
  EXPECT_EQ(xyz.substr(xyz.find('\n')), atoms);  // an energy run moves no atom
  // The spin-density plot: every orbital of graph.dat carries the 7 spin values.
  const auto g = read_lines(t.work / "graph.dat");
  ASSERT_EQ(g.size(), 1 + 3 * 4 + 49 + 49u);
  for (size_t k = 0; k < 49; ++k)
    EXPECT_FLOAT_EQ(std::stof(g[13 + k]), 0.1f * static_cast<float>(k % 7 + 1)) << k;
  EXPECT_FALSE(fs::exists(t.work / "output"));
  EXPECT_FALSE(fs::exists(t.work / "for013"));
  EXPECT_FALSE(fs::exists(t.work / "INPUT"));
}

// A doublet energy run whose listing holds no spin densities: the spin log is started afresh
// with its header, so the densities of an earlier run are not read as this run's.
TEST(MopacFake6, SpinLogIsStartedBeforeTheSpinBlockIsSought) {
  Tree t;
  t.fake_mopac6();
  t.job("CH3", ch3_xyz);
  write_file(t.work / "mopac6_no_spins", "");
  write_file(t.work / "CH3_spn.log", "#MOP spin densities\nC1            0.5000000\n"
                                     "H1            0.5000000\n");
  t.go(new_input_run("set 1027 2\nset 1087 1\n") + "answer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Convergence Fault or NO parameters/file");
  EXPECT_EQ(read_file(t.work / "CH3_spn.log"), "#MOP spin densities\n");
  EXPECT_EQ(read_lines(t.work / "CH3_chg.log").size(), 5u);  // the charges before it are kept
}

// A spin density that is not a number refuses the listing: the spin log of an earlier run does
// not stay as this run's, it is begun afresh and the message says so.
TEST(MopacFake6, ARefusedListingLeavesNoEarlierSpinLog) {
  Tree t;
  t.fake_mopac6();
  t.job("CH3", ch3_xyz);
  write_file(t.work / "mopac6_nan_spin", "");
  write_file(t.work / "CH3_spn.log", "#MOP spin densities\nC1            0.5000000\n"
                                     "H1            0.5000000\n");
  t.go(new_input_run("set 1027 2\nset 1087 1\n") + "answer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "NaN");
  EXPECT_SHOWN(t, "but for the spin log CH3_spn.log, which now holds no densities");
  EXPECT_EQ(read_file(t.work / "CH3_spn.log"), "#MOP spin densities\n");
}

TEST(MopacFake6, OptimisationTakesTheEnginesGeometryAndHessianDecksTheFlags) {
  Tree t;
  t.fake_mopac6();
  t.job("CH3", ch3_xyz);
  // Run, then UpDate by hand: the same geometry again, without the bonds recomputed.
  t.go(new_input_run("set 1055 1\nset 1027 2\n") + "menu 40007\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Mopac finished structure updated");
  const std::string by_hand = t.log.substr(t.log.find("event menu 40007"));
  EXPECT_EQ(by_hand.find("structure updated"), std::string::npos) << by_hand;
  EXPECT_NE(by_hand.find("status 9 \" \""), std::string::npos) << by_hand;
  const auto a = t.atoms();
  ASSERT_EQ(a.size(), 4u);
  // Moved by 0.1 along x by the engine, then turned 2 degrees about x.
  EXPECT_NEAR(a[1].x, 1.17, 1e-5);
  EXPECT_NEAR(a[2].x, -0.435, 1e-5);
  EXPECT_NEAR(a[2].y, 0.927 * 0.9993908, 1e-5);
  EXPECT_NEAR(a[2].z, 0.927 * 0.0348995, 1e-5);
  EXPECT_FALSE(fs::exists(t.work / "CH3_spn.log"));  // no spin log after an optimisation

  Tree w;
  w.fake_mopac6();
  w.job("WATER", test_support::water_xyz);
  w.go(new_input_run("set 1048 1\n") + "answer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(w.exit_code, 0) << w.log;
  // The fake writes no vibrations and no reason.
  EXPECT_SHOWN(w, "\"MOPAC 6 ended without the vibrations that FORCE asks for. | WATER.LST gives "
                  "no reason.\"");
  const auto deck = read_lines(w.work / "WATER.INP");
  ASSERT_EQ(deck.size(), 6u);
  EXPECT_EQ(deck[0], " PM3  CHARGE=  0 SINGLET GRAPH DENSITY GEO-OK MMOK FORCE VECTORS XYZ");
  EXPECT_EQ(deck[5], "H2       1.52648  1    38.00006  1");  // run type 2 after FORCE
}

// The folder after a NewInput alone and after a NewInput followed by a Run without the engine.
TEST(MopacFake6, MissingEngineSaysWhereItLookedAndChangesNoFile) {
  const std::string input = "key M\nmenu 40023\ndialog 107\nset 1072 0\nexit 1\n";
  Tree a, b;
  a.job("WATER", test_support::water_xyz);
  b.job("WATER", test_support::water_xyz);
  a.go(input + "menu 40001\nmenu 40020\n");
  b.go(input + "menu 40006\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_SHOWN(b,
               "MOPAC 6 was not found. Looked for: " + (b.root / "vurnel/bin/mopac6.exe").string());
  EXPECT_SHOWN(b, "mopac6 on PATH");
  EXPECT_NOT_SHOWN(b, "run wait");
  // The files of a folder, the tree's root in them written as "<root>".
  const auto files = [](const Tree& t) {
    std::map<std::string, std::string> f;
    for (const auto& e : fs::directory_iterator(t.work)) {
      std::string text = read_file(e.path());
      for (size_t p; (p = text.find(t.root.string())) != std::string::npos;)
        text.replace(p, t.root.string().size(), "<root>");
      f[e.path().filename()] = text;
    }
    return f;
  };
  EXPECT_EQ(files(a), files(b));
}

// An engine that writes nothing: the results of an earlier run are neither copied nor parsed.
TEST(MopacFake6, ARunThatLeavesNoListingSaysSo) {
  Tree t;
  t.fake_mopac6();
  t.job("CH3", ch3_xyz);
  t.go(new_input_run("set 1055 1\n") + "menu 40001\nmenu 40020\n");
  ASSERT_TRUE(fs::exists(t.work / "CH3.LST"));
  t.go("key M\nmenu 40001\nmenu 40020\n");  // the model as a start leaves it
  const std::string xyz = read_file(t.work / "CH3.XYZ");
  write_file(t.work / "output", read_file(t.work / "CH3.LST"));  // a stale MOPAC 6 listing
  write_file(t.paldir / "hostprogs.def", "mopac6 /bin/true\n");
  fs::remove(t.root / "vurnel/bin/mopac6");
  t.go(new_input_run("set 1055 1\n") + "answer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_SHOWN(t, "run wait \"/bin/true\"");
  EXPECT_SHOWN(t, "\"MOPAC 6 left no listing (output): the run failed.\"");
  EXPECT_NOT_SHOWN(t, "structure updated");
  EXPECT_EQ(read_file(t.work / "CH3.XYZ"), xyz);
  EXPECT_FALSE(fs::exists(t.work / "CH3_chg.log"));
}

TEST(MopacMode, LoopKeysCloseBoxAndEmptyModel) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  // B enters the build mode; its End returns to the MOPAC mode, whose close box ends the
  // program through the display mode's exit path (bond list written, no Exit).
  t.go("key M\nkey B\nmenu 40056\nmenu 40008\nmenu 40005\nmenu 40014\nmenu 40002\ndialog 122\nset "
       "1021 \"a comment\"\nok\nclose\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "menu 30003");
  EXPECT_SHOWN(t, "status 10 \"Build Idle\"");
  // The editor on the listing, the keyword part and the job log, which goes on afterwards.
  for (const char* f : {"WATER.LST", "mopac.inp", "WATER.GEO"})
    EXPECT_SHOWN(t, "run wait \"/bin/true\" \"" + (t.work / f).string() + "\"");
  EXPECT_TRUE(fs::exists(t.work / "WATER.BGL"));
  EXPECT_NE(read_file(t.work / "WATER.GEO").find("\n \n a comment\n"), std::string::npos)
      << read_file(t.work / "WATER.GEO");
  const size_t close = t.log.find("event close");
  ASSERT_NE(close, std::string::npos);
  EXPECT_EQ(t.log.find("Display Idle", close), std::string::npos) << t.log;

  Tree e;
  e.job("EMPTY", "     0 nothing\n");
  e.go("key M\nmenu 40020\n");
  EXPECT_NOT_SHOWN(e, "menu 30004");
}

TEST(MopacMode, ConsoleGetsTheFolderOfTheProgramThatMopacDefNames) {
  Tree t;
  t.job("WATER", test_support::water_xyz);
  test_support::write_program(t.root / "console", "#!/bin/sh\necho \"$PATH\" > console_path.txt\n");
  write_file(t.paldir / "hostprogs.def", "terminal " + (t.root / "console").string() + "\n");
  write_file(t.paldir / "MOPAC.def", "c:\\vurnel\\bin\\mopac6.exe\n");
  t.go("key M\nmenu 40009\nmenu 40001\nmenu 40020\n");
  const fs::path out = t.work / "console_path.txt";
  test_support::wait_until([&] { return !read_file(out).empty(); });
  const std::string path = read_file(out);
  EXPECT_EQ(path.substr(path.rfind(':') + 1), (t.root / "vurnel/bin").string() + "\n");
}

}  // namespace

// --- Plots, vibrations, IR window and the dihedral scan -----------------------------------------

// A suite tree that also holds korvu and korvup.
struct PlotTree : Tree {
  PlotTree() {
    fs::create_symlink(KORVU_BIN, root / "vurnel/bin/korvu");
    fs::create_symlink(KORVUP_BIN, root / "vurnel/bin/korvup");
  }
};

std::string hand_over(const std::string& log) {
  const size_t p = log.find("hand over ");
  return p == std::string::npos ? std::string() : log.substr(p, log.find('\n', p) - p);
}

TEST(MopacVibrations, WaterHessianAnimatesAndDrawsTheIrWindow) {
  PlotTree t;
  // The job's own files begin with "mv": only the movie frames MV*.INS are deleted.
  t.job("MVBOND", test_support::water_xyz);
  write_file(t.work / "mv_note.txt", "kept\n");
  write_file(t.work / "MV07.INS", "old frame\n");
  const fs::path movies = t.work / "movies";
  fs::create_directories(movies);
  write_file(movies / "MV33.INS", "old frame\n");
  write_file(movies / "mvkeep.txt", "kept\n");
  // An unoptimised Hessian run first: MOPAC refuses, the run says so, and Animate Vib. says
  // what to do.
  t.go(new_input_run("set 1060 1\nset 1048 1\nset 1072 1\n") +
       "answer ok\nmenu 40011\nanswer ok\n" +
       "menu 40023\ndialog 107\nset 1060 1\nset 1055 1\nset 1072 1\nexit 3\n"
       "menu 40023\ndialog 107\nset 1060 1\nset 1048 1\nset 1072 1\nexit 3\n"
       "menu 40011\ndialog 117\nset 1085 3\nset 1031 1\nok\nanswer yes\nfolder " +
       movies.string() +
       "\ndialog 117\nset 1031 0\nok\nanswer no\ndialog 117\ncancel\n"
       "menu 40012\ndialog 119\nset 1071 0.95\nok\nanswer ok\nmenu 40001\nmenu 40020\nanswer no\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "Optimise the Structure/add LET see LST file");
  // The band list: three modes, the bending mode first, intensities from " TRANSITION DIPOLE".
  const auto list = read_lines(t.work / "MVBOND_IR.LST");
  ASSERT_EQ(list.size(), 7u) << read_file(t.work / "MVBOND_IR.LST");
  EXPECT_EQ(list[2], "  freq.cm**-1  Int.  No.");
  EXPECT_EQ(list[6], "  END");
  EXPECT_EQ(list[3].substr(19), "    1");
  EXPECT_NEAR(std::stod(list[3].substr(0, 9)), 1550, 250);
  EXPECT_GT(std::stod(list[3].substr(9, 10)), 0.0);
  // The first animation wrote 40 frames, which went to the chosen folder; the second 20.
  EXPECT_TRUE(fs::exists(movies / "MV040.INS") || fs::exists(movies / "MV40.INS")) << t.log;
  EXPECT_FALSE(fs::exists(movies / "MV33.INS") && read_file(movies / "MV33.INS") == "old frame\n");
  EXPECT_TRUE(fs::exists(movies / "mvkeep.txt"));
  EXPECT_TRUE(fs::exists(t.work / "mv_note.txt"));
  EXPECT_TRUE(fs::exists(t.work / "MVBOND.XYZ"));
  EXPECT_FALSE(fs::exists(t.work / "MV07.INS"));
  // The IR window's files, and the scaled bands in the job log.
  EXPECT_GT(fs::file_size(t.work / "MVBOND_ir.png"), 1000u);
  EXPECT_NE(read_file(t.work / "MVBOND_ir.hgl").find("PD"), std::string::npos);
  EXPECT_SHOWN(t, "and written to MVBOND_ir.hgl and MVBOND_ir.png");
  EXPECT_NE(read_file(t.work / "MVBOND.GEO").find(" IR Spectrum"), std::string::npos);
}

// IR Spectrum straight after an IR-Hessian run reads the bands from the listing itself.
TEST(MopacVibrations, IrSpectrumWithoutAnimateReadsTheListing) {
  PlotTree t;
  t.job("WATER", test_support::water_xyz);
  t.go(new_input_run("set 1060 1\nset 1055 1\n") + new_input_run_again("set 1060 1\nset 1048 1\n") +
       "menu 40012\ndialog 119\nok\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NOT_SHOWN(t, "dialog 117");
  const auto list = read_lines(t.work / "WATER_IR.LST");
  ASSERT_EQ(list.size(), 7u) << read_file(t.work / "WATER_IR.LST");
  EXPECT_GT(std::stod(list[5].substr(0, 9)), 2500.0);  // an O-H stretch
  EXPECT_GT(fs::file_size(t.work / "WATER_ir.png"), 1000u);
  const std::string geo = read_file(t.work / "WATER.GEO");
  const size_t ir = geo.find(" IR Spectrum");
  ASSERT_NE(ir, std::string::npos) << geo;
  EXPECT_NE(geo.find(" freq.cm**-1  Int.", ir), std::string::npos) << geo;
}

// A band list value that is no finite number draws no IR window and writes no plot files; its
// file and line are said.
TEST(MopacVibrations, BandValueThatIsNoFiniteNumberDrawsNothingAndSaysItsLine) {
  PlotTree t;
  t.job("WATER", test_support::water_xyz);
  write_file(t.work / "WATER_IR.LST",
             "  \n  IR Spectrum\n  freq.cm**-1  Int.  No.\n"
             "  1597.10       NaN    1\n  3736.20   0.33100    2\n  END\n");
  host::RunRecord(t.work.string(), "WATER.mopac").add("WATER_IR.LST");  // as the run left it
  t.go("key M\nmenu 40012\ndialog 119\nok\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "WATER_IR.LST line 4: a spectrum value \"NaN\" is not a finite number; no "
                  "spectrum is drawn.");
  EXPECT_NOT_SHOWN(t, "written to WATER_ir.hgl");
  EXPECT_FALSE(fs::exists(t.work / "WATER_ir.hgl"));
  EXPECT_FALSE(fs::exists(t.work / "WATER_ir.png"));
}

TEST(MopacPlot, WaterHomoToTheViewerAndBackForTheLumo) {
  PlotTree t;
  t.job("WATER", test_support::water_xyz);
  write_file(t.work / "pppdens.AGL", "stale map\n");
  write_file(t.work / "mo_004.cub", "stale cube\n");
  t.go(new_input_run("set 1060 1\nset 1072 1\n") + "menu 40010\ndialog 110\nok\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(hand_over(t.log),
            "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"WATER\" \"1\" \"MOPAC\" \"04\"");
  std::istringstream kew(read_file(t.work / "pppdens.KEW"));
  std::vector<int> request(7);
  for (int& v : request) kew >> v;
  EXPECT_EQ(request, (std::vector<int>{10004, 750, 1, 64, -6, 0, 3}));
  const std::string map = read_file(t.work / "pppdens.AGL");
  EXPECT_EQ(map.rfind("TITL Orbital/Density MAP Korvu\n", 0), 0u) << map.substr(0, 200);
  const size_t nelecs = map.find("REM  NELECS IPSI");
  ASSERT_NE(nelecs, std::string::npos);
  EXPECT_LT(nelecs, map.find("\nFVAR\n"));
  EXPECT_GT(fs::file_size(t.work / "mo_004.cub"), 1000u);
  EXPECT_TRUE(fs::exists(t.work / "pppdens.bgl"));
  const auto pdb = read_lines(t.work / "WATER_mo.pdb");
  ASSERT_EQ(pdb.size(), 10u);
  EXPECT_EQ(pdb[4].substr(0, 14), "HETATM    1 O1");
  EXPECT_EQ(pdb[7], "CONECT    1    2    3");

  // The viewer shows the map, writes pppele.dat and hands back.
  fs::remove(t.root / "vurnel/bin/vixo");
  fs::create_symlink(VIXO_BIN, t.root / "vurnel/bin/vixo");
  fs::remove(t.root / "vurnel/bin/tavrek");
  test_support::write_recording_program(t.root / "vurnel/bin/tavrek", t.work / "tavrek.args");
  const auto view = test_support::run_on_script(
      {(t.root / "vurnel/bin/vixo").string(), "WATER", "1", "MOPAC", "04"}, "", t.work, t.root);
  EXPECT_EQ(read_file(t.work / "pppele.dat").find('8') != std::string::npos, true)
      << view.transcript;
  test_support::wait_until([&] { return fs::exists(t.work / "tavrek.args"); });
  std::istringstream back(read_file(t.work / "tavrek.args"));
  std::string job, digit, word, orbital;
  back >> job >> digit >> word >> orbital;
  EXPECT_TRUE(job == "WATER" || job == "water") << job;
  EXPECT_EQ(digit + " " + word + " " + orbital, "1 MOPAC 04");  // the modeller's own digits

  // The modeller's MOPAC return enters the mode at once; the LUMO is orbital 5.
  fs::remove(t.root / "vurnel/bin/tavrek");
  fs::create_symlink(TAVREK_BIN, t.root / "vurnel/bin/tavrek");
  fs::remove(t.root / "vurnel/bin/vixo");
  test_support::write_program(t.root / "vurnel/bin/vixo", "#!/bin/sh\nexit 0\n");
  t.run({"WATER", "1", "MOPAC", "04"}, "menu 40010\ndialog 110\nset 1052 1\nok\n", t.work);
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(hand_over(t.log),
            "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"WATER\" \"1\" \"MOPAC\" \"05\"");
  EXPECT_TRUE(fs::exists(t.work / "mo_005.cub"));
}

// The README's start on the scratch job, then Open on a job in a folder of its own: its orbital
// plot goes to the viewer, which hands it back; the modeller reopens the job from its folder
// with all its atoms, straight in the MOPAC mode.
TEST(MopacPlot, OpenedJobComesBackFromTheViewerToTheMode) {
  PlotTree t;
  fs::remove(t.root / "vurnel/bin/vixo");
  fs::create_symlink(VIXO_BIN, t.root / "vurnel/bin/vixo");
  // The viewer runs without a script and without a display: it ends at its first event.
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(v);
  t.script_hand_back("menu 40001\nmenu 40020\n");
  write_file(t.scratch / "water.XYZ", test_support::water_xyz);
  const fs::path own = t.root / "jobs/own";
  write_file(own / "Aqua.XYZ", test_support::water_xyz);
  t.run({(t.scratch / "water.XYZ").string()},
        "menu 40005\nfile " + (own / "Aqua.XYZ").string() + "\n" +
            new_input_run("set 1060 1\n") + "menu 40010\ndialog 110\nok\n",
        t.scratch);
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(hand_over(t.log),
            "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"aqua\" \"1\" \"MOPAC\" \"04\" \"ITX\"");
  const std::string back = t.hand_back_log();
  ASSERT_FALSE(back.empty()) << "no hand-back";
  EXPECT_NE(back.find("status 2 \"1 aqua\""), std::string::npos) << back;
  EXPECT_NE(back.find("status 4 \"   3\""), std::string::npos) << back;
  EXPECT_NE(back.find("menu 30004"), std::string::npos) << back;  // the MOPAC mode at once
  for (const auto& e : fs::directory_iterator(t.scratch))
    EXPECT_FALSE(e.path().filename().string().starts_with("aqua")) << e.path();
  EXPECT_EQ(read_lines(own / "Aqua.XYZ").size(), 4u);
}

// With the viewer missing the plot is refused before anything runs: no map, no hand-over, and
// the modeller goes on to its own Exit.
TEST(MopacPlot, MissingViewerIsSaidBeforeTheMap) {
  PlotTree t;
  fs::remove(t.root / "vurnel/bin/vixo");
  t.job("WATER", test_support::water_xyz);
  t.go(new_input_run("set 1060 1\n") + "menu 40010\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "The program vixo was not found in " + (t.root / "vurnel/bin").string());
  EXPECT_NOT_SHOWN(t, "Calculating Map");
  EXPECT_NOT_SHOWN(t, "hand over");
  EXPECT_FALSE(fs::exists(t.work / "pppdens.AGL"));
}

// The values of a cube file summed and multiplied by the volume of a cell in cubic Angstrom.
double cube_integral(const fs::path& cube) {
  std::istringstream in(read_file(cube));
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  int atoms = 0, n = 0;
  double origin = 0, step = 0, zero = 0;
  in >> atoms >> origin >> origin >> origin >> n >> step >> zero >> zero;
  std::getline(in, line);
  for (int k = 0; k < 2 + atoms; ++k) std::getline(in, line);
  double sum = 0, v = 0;
  long count = 0;
  while (in >> v) {
    sum += v;
    ++count;
  }
  EXPECT_EQ(count, static_cast<long>(n) * n * n);
  const double h = step / 1.889927;  // the cube's steps are in bohr
  return sum * h * h * h;
}

// The methyl radical's spin density from a UHF doublet run of Debian's MOPAC: the map and cube
// of rho_alpha - rho_beta (the unpaired electron), handed to the viewer as a spin plot, and
// again after the viewer's return.
TEST(MopacPlot, MethylSpinDensityIsTheUnpairedElectron) {
  PlotTree t;
  t.job("CH3", ch3_xyz);
  t.go(new_input_run("set 1060 1\nset 1072 1\nset 1027 2\nset 1087 1\n") +
       "menu 40010\ndialog 110\nok\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(read_lines(t.work / "CH3.MOP")[0],
            " PM7  CHARGE=  0 DOUBLET ALLVEC GRAPHF DENSITY GEO-OK ESR MMOK VECTORS XYZ");
  EXPECT_EQ(hand_over(t.log),
            "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"CH3\" \"1\" \"MOPAS\" \"04\"");
  std::istringstream kew(read_file(t.work / "pppdens.KEW"));
  std::vector<int> request(7);
  for (int& v : request) kew >> v;
  EXPECT_EQ(request, (std::vector<int>{10004, 750, 1, 64, -7, 1, 4}));
  EXPECT_TRUE(fs::exists(t.work / "pppdens.AGL"));
  EXPECT_NEAR(cube_integral(t.work / "mo_004.cub"), 1.0, 0.1);

  // The viewer names it a spin plot.
  fs::remove(t.root / "vurnel/bin/vixo");
  fs::create_symlink(VIXO_BIN, t.root / "vurnel/bin/vixo");
  const auto view = test_support::run_on_script(
      {(t.root / "vurnel/bin/vixo").string(), "CH3", "1", "MOPAS", "04"}, "menu 40001\n", t.work,
      t.root);
  EXPECT_NE(view.transcript.find("status 1 \"Spin Plot\""), std::string::npos) << view.transcript;

  // Back from the viewer the next plot is a spin density again.
  fs::remove(t.root / "vurnel/bin/vixo");
  test_support::write_program(t.root / "vurnel/bin/vixo", "#!/bin/sh\nexit 0\n");
  fs::remove(t.work / "mo_004.cub");
  write_file(t.work / "pppele.dat", "           7\n");
  t.run({"CH3", "1", "MOPAS", "04"}, "menu 40010\ndialog 110\nok\n", t.work);
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(hand_over(t.log),
            "hand over \"c:\\vurnel\\bin\\vixo.exe\" \"CH3\" \"1\" \"MOPAS\" \"04\"");
  EXPECT_NEAR(cube_integral(t.work / "mo_004.cub"), 1.0, 0.1);
}

// Staggered ethane: H3 on C1 and H6 on C2 trans (H3-C1-C2-H6 = 180).
const std::string ethane_xyz = read_file(DATA_DIR "/ethane.xyz");

// The rows of the scan table in the job log: dihedral, kJ/mol, energy.
std::vector<std::array<double, 3>> scan_rows(const std::string& geo) {
  std::vector<std::array<double, 3>> rows;
  const size_t head = geo.rfind("  Dihedral     Rel.kJ/mol");
  if (head == std::string::npos) return rows;
  std::istringstream in(geo.substr(geo.find('\n', head) + 1));
  std::array<double, 3> r{};
  while (in >> r[0] >> r[1] >> r[2]) rows.push_back(r);
  return rows;
}

TEST(MopacScan, EthaneTurnsOneMethylThroughAFullCircle) {
  PlotTree t;
  t.job("ETHANE", ethane_xyz);
  write_file(t.work / "idhed.dat", "3 1 2 6\n");
  t.go("menu 40004\ndialog 106\nset 1023 30\nok\n" +
       new_input_run("set 1060 1\nset 1072 1\nset 1039 1\n") +
       "answer no\nmenu 40010\nmenu 40001\nmenu 40020\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  size_t runs = 0;
  for (size_t p = t.log.find("run wait "); p != std::string::npos; p = t.log.find("run wait ", p + 1))
    ++runs;
  EXPECT_EQ(runs, 13u);
  const std::string geo = read_file(t.work / "ETHANE.GEO");
  EXPECT_NE(geo.find("Heat of Form. EV"), std::string::npos) << geo;
  const auto rows = scan_rows(geo);
  ASSERT_EQ(rows.size(), 12u) << geo;
  // Sorted by dihedral; staggered (60, 180, -60) lowest, eclipsed (0, 120, -120) highest.
  for (size_t k = 1; k < rows.size(); ++k) EXPECT_LT(rows[k - 1][0], rows[k][0]);
  for (const auto& r : rows) {
    const double from_staggered = std::fmod(std::fabs(r[0]) + 60.0, 120.0);
    if (std::fabs(from_staggered) < 1 || std::fabs(from_staggered - 120) < 1) {
      EXPECT_LT(r[1], 0.5) << r[0];
    }
    if (std::fabs(from_staggered - 60) < 1) {
      EXPECT_GT(r[1], 4.0) << r[0];
    }
  }
  // Plot answers "Run an Energy Calculation" after a scan.
  EXPECT_SHOWN(t, "status 9 \"Run an Energy Calculation\"");
  // The methyl group of C1 never moved; the model is back where it started.
  const auto a = t.atoms();
  ASSERT_EQ(a.size(), 8u);
  EXPECT_NEAR(a[2].x, 1.018, 0.002);
  EXPECT_NEAR(a[7].y, 0.8816, 0.01);
}

// Ethanol as the build mode numbers it: H2, H4, H5 on C1; H6, O7, H8 on C3; H9 on O7.
// H2-C1-C3-O7 is -179.68 degrees.
const std::string ethanol_xyz = read_file(DATA_DIR "/ethanol.xyz");

// Every scan leaves the model and the job structure file as they were before it: whichever
// way the dihedral was picked, whether the step divides 360 or not, and when the engine stops
// answering half way (no listing, or a listing without an energy, at run 8).
TEST(MopacScan, EveryScanEndsAtTheGeometryItStartedFrom) {
  struct Case {
    const char* what;
    const char* picks;
    int step;
    const char* run8;  // what the engine does at run 8 instead of its run (nullptr: runs)
    size_t rows;
    const char* said;
  };
  const Case cases[] = {
      {"H2-C1-C3-O7 by 20", "2 1 3 7", 20, nullptr, 18, nullptr},
      {"O7-C3-C1-H2 by 20", "7 3 1 2", 20, nullptr, 18, nullptr},
      {"H2-C1-C3-O7 by 25", "2 1 3 7", 25, nullptr, 14, nullptr},
      {"no listing at run 8", "2 1 3 7", 20, "exit 1", 7, "left no listing"},
      {"no energy at run 8", "2 1 3 7", 20,
       "mopac \"$1\"; sed -i '/HEAT OF FORMATION/d' \"${1%.MOP}.out\"; exit 0", 7,
       "The scan stopped at run 8 of 19 (dihedral  -39.68): ETHANOL.LST holds no energy."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlotTree t;
    t.job("ETHANOL", ethanol_xyz);
    t.go("key M\nmenu 40001\nmenu 40020\n");  // the start as the modeller writes it
    const std::string start = read_file(t.work / "ETHANOL.XYZ");
    write_file(t.work / "idhed.dat", std::string(c.picks) + "\n");
    if (c.run8) {
      // Debian's MOPAC through its role, but for run 8.
      test_support::write_program(t.root / "mopac", "#!/bin/sh\necho run >> calls.txt\n"
                                                    "if [ $(wc -l < calls.txt) -eq 8 ]; then " +
                                                        std::string(c.run8) +
                                                        "; fi\nexec mopac \"$@\"\n");
      write_file(t.paldir / "hostprogs.def", "mopac " + (t.root / "mopac").string() + "\n");
      write_file(t.work / "calls.txt", "");  // the folder's own, appended to by every run
    }
    t.go("menu 40004\ndialog 106\nset 1023 " + std::to_string(c.step) + "\nok\n" +
         new_input_run("set 1060 1\nset 1072 1\nset 1039 1\n") + (c.run8 ? "answer ok\n" : "") +
         "answer no\nmenu 40001\nmenu 40020\n");
    ASSERT_EQ(t.exit_code, 0) << t.log;
    if (c.said) {
      EXPECT_SHOWN(t, c.said);
    }
    EXPECT_EQ(scan_rows(read_file(t.work / "ETHANOL.GEO")).size(), c.rows);
    EXPECT_EQ(read_file(t.work / "ETHANOL.XYZ"), start);
  }
}

TEST(MopacScan, StepCountsWithTheFakeMopac6AndNoStoredDihedral) {
  struct Case {
    int step;
    size_t runs, rows;
  };
  for (const Case c : {Case{20, 19, 18}, Case{7, 52, 51}}) {
    SCOPED_TRACE(c.step);
    PlotTree t;
    t.fake_mopac6();
    t.job("ETHANE", ethane_xyz);
    write_file(t.work / "idhed.dat", "3 1 2 6\n");
    t.go("menu 40004\ndialog 106\nset 1023 " + std::to_string(c.step) + "\nok\n" +
         new_input_run("set 1039 1\n") + "answer no\nmenu 40001\nmenu 40020\n");
    ASSERT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(read_lines(t.work / "mopac6_calls.log").size(), c.runs);
    const std::string geo = read_file(t.work / "ETHANE.GEO");
    EXPECT_NE(geo.find("Total Energy EV"), std::string::npos) << geo;
    EXPECT_EQ(scan_rows(geo).size(), c.rows);
  }
  // Without a stored dihedral NewInput refuses the profile and nothing runs.
  PlotTree t;
  t.fake_mopac6();
  t.job("ETHANE", ethane_xyz);
  t.go("key M\nmenu 40023\ndialog 107\nset 1039 1\nexit 3\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "\"No Dihedral Stored\"");
  EXPECT_EQ(read_file(t.work / "mopac6_calls.log"), "");
}

// A run with the output keywords a user may add through Edit.INP (HTML writes <job>.html and
// <job>.txt, AUX <job>.aux), then the plot with its map and cube: no file the engine, Korvu or
// korvup writes reaches a file outside the job folder through a link left at its name. Then an
// engine that ends normally and writes nothing: no result of the first run is taken, and each
// later command names what is missing.
TEST(MopacRunFiles, NoLinkIsWrittenThroughAndNoEarlierResultIsTaken) {
  PlotTree t;
  t.job("WATER", test_support::water_xyz);
  test_support::write_program(t.root / "add_keywords",
                              "#!/bin/sh\nsed -i '1s/$/ HTML AUX/' \"$1\"\n");
  write_file(t.paldir / "hostprogs.def",
             "editor " + (t.root / "add_keywords").string() + "\nterminal /bin/true\n");
  const std::string optimise =
      "menu 40023\ndialog 107\nset 1060 1\nset 1055 1\nset 1072 1\nexit 1\n";
  const std::vector<std::string> written = test_support::expect_no_write_through(
      t.work, t.root / "outside",
      [&] { t.go("key M\n" + optimise + "menu 40005\nmenu 40006\nmenu 40010\ndialog 110\nok\n"); },
      [&] {
        EXPECT_EQ(t.exit_code, 0) << t.log;
        EXPECT_SHOWN(t, "status 9 \"Mopac finished structure updated\"");
        EXPECT_NE(hand_over(t.log).find("vixo"), std::string::npos) << t.log;
      });
  for (const char* name : {"WATER.html", "WATER.txt", "WATER.aux", "WATER.LST", "graph.dat",
                           "pppdens.AGL", "mo_004.cub"})
    EXPECT_NE(std::find(written.begin(), written.end(), name), written.end()) << name;

  write_file(t.paldir / "hostprogs.def", "mopac /bin/true\n");
  t.go("key M\n" + optimise +
       "menu 40006\nanswer ok\nmenu 40007\nanswer ok\nmenu 40011\nanswer ok\n"
       "menu 40012\ndialog 119\nok\nanswer ok\nmenu 40010\nanswer ok\nmenu 40001\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "\"MOPAC 2016 left no listing (WATER.out): the run failed.\"");
  const std::string no_listing = "\"No WATER.LST of a MOPAC run on this job: ";
  EXPECT_SHOWN(t, no_listing + "nothing was read.\"");
  EXPECT_SHOWN(t, no_listing + "run an IR-Hessian calculation first.\"");
  EXPECT_SHOWN(t, "\"No graph.dat: run MOPAC on this model first. No plot was requested.\"");
  EXPECT_NOT_SHOWN(t, "structure updated");
  EXPECT_NOT_SHOWN(t, "Calculating Map");
  // The first run's results are gone; the user's files stay.
  for (const char* name : {"WATER.html", "WATER.txt", "WATER.aux", "WATER.out", "WATER.LST",
                           "graph.dat", "pppdens.AGL", "mo_004.cub", "WATER_chg.log"})
    EXPECT_FALSE(fs::exists(t.work / name)) << name;
  EXPECT_TRUE(fs::exists(t.work / "WATER.XYZ"));
}

TEST(MopacPlot, MissingInputsAndAFailedMapRequestNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* graph;   // nullptr: no graph.dat
    const char* mop2016;  // nullptr: no MOP2016.TXT
    std::string script;
    const char* said;
  };
  const Case cases[] = {
      {"no graphics file", {"WATER", "1"}, nullptr, nullptr, "key M\nmenu 40010\nanswer ok\n",
       "No graph.dat"},
      {"MOPAC 2016 never run", {"WATER", "1"}, "1\n", "", "key M\nmenu 40010\nanswer ok\n",
       "MOP2016.TXT holds no orbital count"},
      {"return without pppele.dat", {"WATER", "1", "MOPAC", "04"}, "1\n", nullptr,
       "menu 40010\nanswer ok\n", "pppele.dat"},
      // korvu cannot read the graphics file: no map, no hand-over, the stale map gone, and
      // korvu's reason shown.
      {"no map", {"WATER", "1"}, "garbage\n", nullptr,
       "key M\nmenu 40010\ndialog 110\nok\nanswer ok\n",
       "Korvu made no map (pppdens.AGL): the viewer was not started. | korvu: graph.dat line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlotTree t;
    t.job("WATER", test_support::water_xyz);
    if (c.graph) {
      write_file(t.work / "graph.dat", c.graph);
      host::RunRecord(t.work.string(), "WATER.mopac").add("graph.dat");  // as a run made it
    }
    if (c.mop2016) write_file(t.work / "MOP2016.TXT", c.mop2016);
    t.run(c.args, c.script + "menu 40001\nmenu 40020\n", t.work);
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, c.said);
    EXPECT_EQ(hand_over(t.log).find("vixo"), std::string::npos) << hand_over(t.log);
    if (std::string(c.what) != "no map") {
      EXPECT_NOT_SHOWN(t, "Calculating Map");
      EXPECT_NOT_SHOWN(t, "dialog 110");
    }
  }
}
