// The Tinker mode's analyses in the modeller's code under the script backend, with the fake
// Tinker of tests/fakes in the suite tree's tovb folder: vibrations and their animation,
// undefined parameters, the dihedral energy profile, spacefill, the energy analysis and the
// key charges.
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek/modes/tinker/tinker_analysis.h"
#include "tavrek/modes/tinker/tinker_mode.h"
#include "tavrek/refresh.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"
#include "tests/tavrek/mode_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

const char* const programs[] = {"MINIMIZE", "OPTIMIZE", "ANNEAL",   "DYNAMIC",
                                "VIBRATE",  "ANALYZE",  "spacefill"};

// H-O-O-H with the dihedral 1-2-3-4 at 0 degrees.
const char* const peroxide =
    "     4 peroxide\n"
    "     1  H1     0.900000    0.000000    0.800000    21     2\n"
    "     2  O1     0.000000    0.000000    0.700000     6     1     3\n"
    "     3  O2     0.000000    0.000000   -0.700000     6     2     4\n"
    "     4  H2     0.900000    0.000000   -0.800000    21     3\n";

const char* const four_ring =
    "     4 ring\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     4\n"
    "     2  C2     1.500000    0.000000    0.000000     1     1     3\n"
    "     3  C3     1.500000    1.500000    0.000000     1     2     4\n"
    "     4  C4     0.000000    1.500000    0.000000     1     3     1\n";

const char* const five_atoms =
    "     5 five\n"
    "     1  C1     0.000000    0.000000    0.000000     1     2     3     4     5\n"
    "     2  H1     1.090000    0.000000    0.000000     5     1\n"
    "     3  O1     0.000000    1.430000    0.000000     6     1\n"
    "     4  H2     0.000000    0.000000    1.090000     5     1\n"
    "     5  H3    -1.000000    0.000000    0.000000     5     1\n";

// n hydrogen atoms 2 A apart on a line, unbonded.
std::string hydrogens(int n) {
  char line[96];
  std::snprintf(line, sizeof line, "%6d chain\n", n);
  std::string s = line;
  for (int i = 1; i <= n; ++i) {
    std::snprintf(line, sizeof line, "%6d  H%-3d%11.6f%12.6f%12.6f%6d\n", i, i, 2.0 * i, 0.0, 0.0, 5);
    s += line;
  }
  return s;
}

class TinkerAnalysis : public ModeFolder {
protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModeFolder::SetUp());
    register_tinker_resources();
    fs::create_directories(tree.root / "tovb");
    for (const char* p : programs)
      fs::create_symlink(fs::path(FAKES) / "tinker", tree.root / "tovb" / p);
    write_file(work / "tinker_calls.log", "");  // appended to by every call
  }
  void load(const std::string& xyz) {
    write_file(work / "dvb.XYZ", xyz);
    ASSERT_EQ(ofile(), 1);
    update();  // drawn, as the mode has it before any command
  }
  bool shows(const std::string& text) const {
    return transcript().find(text) != std::string::npos;
  }
  std::vector<std::string> calls() const {
    return fs::exists(work / "tinker_calls.log") ? read_lines(work / "tinker_calls.log")
                                                 : std::vector<std::string>{};
  }
  void marker(const std::string& name, const std::string& text = "") const {
    write_file(work / name, text);
  }
  // The job structure file as Tinker spells it, and its backup.
  std::string structure() const { return read_file(work / "dvb.XYZ"); }
  std::string backup() const { return read_file(work / "dvb.bak"); }
};

}  // namespace

// --- Vibrate structure ------------------------------------------------------------------------

TEST_F(TinkerAnalysis, VibrateAnimatesTheModesAndRestoresTheModel) {
  struct Case {
    const char* xyz;
    int asked, animated;
  };
  const Case cases[] = {{peroxide, 20, 12}, {peroxide, 7, 7}, {nullptr, 123, 123}};
  const std::string chain = hydrogens(41);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    write_file(work / "tinker_calls.log", "");
    load(c.xyz ? c.xyz : chain);
    ccpr[ccpr_word::last_vibration] = 0.0f;
    // Frame files of an earlier run go; other files of the job stay.
    for (const char* f : {"dvb.005", "dvb.1st", "dvb.2nd", "dvb.dyn"}) marker(f, "old\n");
    script("dialog 105\nset 1101 " + std::to_string(c.asked) + "\nok\ndialog 105\nset 1101 0\nok\n");
    vibrate_command();
    char frames[16];
    std::snprintf(frames, sizeof frames, "dvb.%03d", c.animated);
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "VIBRATE dvb.xyz key=dvb.key answers=|0|0",
                           "VIBRATE dvb.xyz key=dvb.key answers=|" + std::to_string(c.animated) +
                               "|0.10| "}))
        << transcript();
    EXPECT_TRUE(fs::exists(work / frames));
    EXPECT_FLOAT_EQ(ccpr[ccpr_word::last_vibration], static_cast<float>(c.animated));
    EXPECT_FALSE(fs::exists(work / "dvb.005"));
    EXPECT_FALSE(fs::exists(work / "dvb.dyn"));
    EXPECT_TRUE(fs::exists(work / "dvb.1st"));
    EXPECT_TRUE(fs::exists(work / "dvb.2nd"));
    for (int k = 1; k <= 8; ++k)
      EXPECT_TRUE(fs::exists(work / ("MV00" + std::to_string(k) + ".INS"))) << k;
    // The structure after the movies is the structure before them.
    EXPECT_EQ(structure(), backup());
    EXPECT_EQ(read_lines(work / "dvb.XYZ").size(), read_lines(work / "dvb.bak").size());
  }
}

TEST_F(TinkerAnalysis, VibrateEndsOnZeroShortAndCutFrameFiles) {
  struct Case {
    const char* what;
    const char* marker;
    const char* text;
    const char* script;
    int runs;
  };
  const Case cases[] = {
      {"0 at the first dialog", nullptr, "", "dialog 105\nset 1101 0\nok\n", 1},
      {"five frames end the animation", "fake_tinker_vibrate_frames", "5",
       "dialog 105\nset 1101 3\nok\n", 2},
      {"a frame cut short ends it with a message", "fake_tinker_vibrate_cut", "",
       "dialog 105\nset 1101 3\nok\nanswer ok\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    write_file(work / "tinker_calls.log", "");
    load(peroxide);
    if (c.marker) marker(c.marker, c.text);
    script(c.script);
    vibrate_command();
    EXPECT_EQ(calls().size(), static_cast<size_t>(c.runs)) << transcript();
    // One dialog only: the animation and the mode loop ended.
    const std::string t = transcript();
    const std::string shown = "dialog 105 \"ANIMATE\" shown";
    EXPECT_EQ(t.find(shown, t.find(shown) + 1), std::string::npos) << t;
    if (std::string(c.what).find("cut") != std::string::npos) {
      EXPECT_TRUE(shows("ends inside a frame")) << t;
    }
    EXPECT_EQ(structure(), backup());
    EXPECT_EQ(srot.NATOMS, 4);
  }
}

// --- UNdefined --------------------------------------------------------------------------------

TEST_F(TinkerAnalysis, UndefinedAppendsAfterTheKeyAndSaysSo) {
  load(five_atoms);
  fs::copy_file(fs::path(DATA_DIR) / "undefined.log", work / "TAVREK.LOG");
  tinker::run_record("dvb").add("TAVREK.LOG");  // as the last run left it
  write_file(work / "dvb.KEY", "parameters mm3\nverbose\n");
  script("dialog 118\nset 1071 1.10\nset 1008 9.5\nok\ndialog 118\nok\ndialog 118\nok\n"
         "answer ok\n");
  undefined_command();
  EXPECT_TRUE(shows("\"All Undefined Torsions set to 0, key File Updated\"")) << transcript();
  EXPECT_EQ(read_lines(work / "dvb.KEY"),
            (std::vector<std::string>{
                "parameters mm3", "verbose", "bond          1    5         9.5000     1.1000",
                "angle5        5    1    6     1.000     90.000",
                "opbend       1    5    6    5  0.20",
                "torsion      5    1    1    6      0.000 0.0 1    0.000 180.0 2    0.000 0.0"}));
}

TEST_F(TinkerAnalysis, UndefinedAtomsOrNoListingLeaveTheKey) {
  load(five_atoms);
  write_file(work / "dvb.KEY", "parameters mm3\n");
  script("");
  undefined_command();  // no listing: nothing happens
  EXPECT_EQ(transcript().find("message"), std::string::npos);
  write_file(work / "TAVREK.LOG", "\n ##\n ##\n ##\n ##\n ##\n Undefined Atom Types :\n\n");
  undefined_command();  // a listing of no run of this job's: nothing happens either
  EXPECT_EQ(transcript().find("message"), std::string::npos);
  tinker::run_record("dvb").add("TAVREK.LOG");  // as the last run left it
  script("answer ok\n");
  undefined_command();
  EXPECT_TRUE(shows("The Structure contains Undefined Atom(s) | Use Edit.LOG to Examine the "
                    "Undefined items | You may be able to copy from an existing type | or "
                    "create a suitable new type"))
      << transcript();
  EXPECT_FALSE(shows("All Undefined Torsions"));
  EXPECT_EQ(read_file(work / "dvb.KEY"), "parameters mm3\n");
}

// --- Bond Energy Profile ----------------------------------------------------------------------

class TinkerProfileRun : public TinkerAnalysis {
protected:
  void SetUp() override {
    TinkerAnalysis::SetUp();
    load(peroxide);
    write_file(work / "idhed.dat", " 1 2 3 4\n");
    marker("fake_tinker_dihedral", "1 2 3 4");
    display.highlight = 2;
    ASSERT_TRUE(open_job_log(false));
  }
  void TearDown() override { close_job_log(); }
  // The rows of the profile table in the job log.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : read_lines(work / "dvb.GEO")) {
      if (l.find("Rel.kJ/mol") != std::string::npos) {
        in = true;
        out.clear();  // the last table
      }
      else if (l.find("Minimum at") != std::string::npos) in = false;
      else if (in && l.find_first_not_of(' ') != std::string::npos) out.push_back(l);
    }
    return out;
  }
  int analyze_runs() const {
    int n = 0;
    for (const std::string& c : calls()) n += c.rfind("ANALYZE ", 0) == 0;
    return n;
  }
};

TEST_F(TinkerProfileRun, OneAnalyzePerPointTableAndGraph) {
  for (float step : {20.0f, 7.0f}) {
    SCOPED_TRACE(step);
    write_file(work / "tinker_calls.log", "");
    ccpr[ccpr_word::bond_rot_step] = step;
    script("answer no\n");
    profile_command();
    const int points = step == 20.0f ? 19 : 52;
    EXPECT_EQ(analyze_runs(), points) << transcript();
    EXPECT_EQ(calls().front(), "ANALYZE dvb.xyz key=dvb.key answers=|E");
    EXPECT_EQ(rows().size(), static_cast<size_t>(points));
    EXPECT_TRUE(shows("Note the Min. and Max. | Plot on System Printer")) << transcript();
  }
  const std::string log = read_file(work / "dvb.GEO");
  EXPECT_NE(log.find("  Tinker Bond Rotation Profile for dvb"), std::string::npos) << log;
  // The fake's energy has its minimum, 10 kcal/mol, at the starting dihedral 0, and its
  // maximum at 180 degrees (the first table).
  EXPECT_NE(log.find("0.00          0.00       10.000\n"), std::string::npos) << log;
  EXPECT_NE(log.find("   180.00         41.84       20.000\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Minimum at "), std::string::npos);
  EXPECT_EQ(read_file(work / "TAVREK.LOG"), log);  // the spelling the listing has
}

// Enter on the graph's question takes No: nothing is printed.
TEST_F(TinkerProfileRun, PrintingTheGraphIsNotTheDefault) {
  ccpr[ccpr_word::bond_rot_step] = 20.0f;
  script("answer default\n");
  profile_command();
  EXPECT_TRUE(shows("Note the Min. and Max. | Plot on System Printer\" -> no")) << transcript();
  EXPECT_FALSE(fs::exists(work / "plot.png"));
}

TEST_F(TinkerProfileRun, CappedAndMissingEnergies) {
  ccpr[ccpr_word::bond_rot_step] = 20.0f;
  marker("fake_tinker_energy_offset", "20000");
  script("answer no\n");
  profile_command();
  const std::vector<std::string> capped = rows();
  ASSERT_EQ(capped.size(), 19u);
  for (const std::string& r : capped) EXPECT_EQ(r.substr(9), "          0.00     9999.000") << r;

  fs::remove(work / "fake_tinker_energy_offset");
  write_file(work / "tinker_calls.log", "");
  marker("fake_tinker_no_energy_at", "3");
  script("answer no\n");
  profile_command();
  EXPECT_EQ(rows().size(), 18u);  // without point 3
  const std::string log = read_file(work / "dvb.GEO");
  EXPECT_NE(log.find("has no Total Potential Energy: left out"), std::string::npos) << log;
  // No point counted as 0 kcal/mol: every energy of this table is the fake's, 10 to 20.
  for (const std::string& r : rows()) EXPECT_GE(std::stod(r.substr(23)), 10.0) << r;

  // One point left: no graph.
  write_file(work / "tinker_calls.log", "");
  ccpr[ccpr_word::bond_rot_step] = 360.0f;
  marker("fake_tinker_no_energy_at", "2");
  script("");
  profile_command();
  EXPECT_EQ(analyze_runs(), 2);
  EXPECT_FALSE(shows("Plot on System Printer")) << transcript();
}

TEST_F(TinkerProfileRun, Refusals) {
  struct Case {
    const char* what;
    const char* xyz;
    const char* idhed;  // nullptr: none
    int highlight;
    const char* shown;
  };
  const Case cases[] = {
      {"no stored state", peroxide, " 1 2 3 4\n", 0, "No Dihedral Stored"},
      {"no idhed.dat", peroxide, nullptr, 2, "No Dihedral Stored"},
      {"atoms 2 and 3 not bonded", peroxide, " 1 2 4 3\n", 2, "Atoms not Adjacent"},
      {"the bond in a ring", four_ring, " 4 1 2 3\n", 2, "Atoms in Ring"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(c.xyz);
    fs::remove(work / "idhed.dat");
    if (c.idhed) write_file(work / "idhed.dat", c.idhed);
    display.highlight = c.highlight;
    script("answer ok\n");
    profile_command();
    EXPECT_TRUE(shows("\"" + std::string(c.shown) + "\" -> ok")) << transcript();
    EXPECT_EQ(analyze_runs(), 0);
  }
}

// --- Spacefill, Analyze Energy, Add Atom Charges ----------------------------------------------

TEST_F(TinkerAnalysis, SpacefillAndAnalyzeAnswers) {
  load(peroxide);
  script("dialog 108\nset 1052 1\nok\n");
  spacefill_command();
  ccpr[ccpr_word::analyze_letter] = 'A';
  analyze_command();
  ccpr[ccpr_word::analyze_letter] = 'E';
  analyze_command();
  EXPECT_EQ(calls(), (std::vector<std::string>{"spacefill dvb.xyz key=dvb.key answers=|2| 1.4|Y|N",
                                               "ANALYZE dvb.xyz key=dvb.key answers=|A|ALL",
                                               "ANALYZE dvb.xyz key=dvb.key answers=|E"}))
      << transcript();
}

TEST_F(TinkerAnalysis, AddAtomCharges) {
  load(peroxide);
  const std::string charge_log = "#MOP atom charges\nH1          0.3000\nO1         -0.3000\n"
                              "O2         -0.2500\nH2          0.2500\n";
  struct Case {
    const char* what;
    std::string key, log;
    std::vector<std::string> added;
    const char* shown;
  };
  const Case cases[] = {
      {"appended", "parameters mm3\n", charge_log,
       {"CHARGE    -1    0.3000", "CHARGE    -2   -0.3000", "CHARGE    -3   -0.2500",
        "CHARGE    -4    0.2500"},
       nullptr},
      {"a lower-case charge line stops it", "parameters mm3\ncharge    -1    0.3000\n", charge_log,
       {}, nullptr},
      {"a short log adds nothing and says so", "parameters mm3\n",
       "#MOP atom charges\nH1          0.3000\n", {}, "holds 1 charges for 4 atoms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(work / "dvb.KEY", c.key);
    write_file(work / "dvb_chg.log", c.log);
    script(c.shown ? "answer ok\n" : "");
    add_charges_command();
    std::vector<std::string> want = test_support::split_lines(c.key);
    want.insert(want.end(), c.added.begin(), c.added.end());
    EXPECT_EQ(read_lines(work / "dvb.KEY"), want);
    if (c.shown) {
      EXPECT_TRUE(shows(c.shown)) << transcript();
    }
  }
}
