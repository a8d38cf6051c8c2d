// The ORCA mode of the modeller, run as a program under the script backend with the fake ORCA,
// orca_pltvib and orca_2mkl of tests/fakes (which replay real ORCA 5 listings of
// divinylbenzene), on a 20-atom divinylbenzene job.
#include "engines/orca/listing.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/support/run_files_b.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::read_lines;
using test_support::write_file;

const fs::path data = DATA_DIR;
const fs::path fakes = fs::path(SOURCE_ROOT) / "tests/fakes";

// Divinylbenzene at the start geometry of the optimisation sample.
std::string dvb_xyz() {
  const char* rows[] = {"C -1.415253  0.230222", "C  1.415253 -0.230222", "C -0.495133  1.314461",
                        "C  0.495133 -1.314461", "C  0.889409  1.090949", "C -0.889409 -1.090949",
                        "H -0.879551  2.343734", "H  0.879551 -2.343734", "H  1.577904  1.945006",
                        "H -1.577904 -1.945006", "C  2.884584 -0.521089", "C -2.884584  0.521089",
                        "H  3.140336 -1.591961", "H -3.140336  1.591961", "C  3.880043  0.382254",
                        "C -3.880043 -0.382254", "H  3.694677  1.462439", "H -3.694677 -1.462439",
                        "H  4.931645  0.071105", "H -4.931645 -0.071105"};
  std::string text = "    20 dvb chamul   0   1\n";
  int c = 0, h = 0;
  for (int i = 0; i < 20; ++i) {
    std::istringstream in(rows[i]);
    std::string element;
    double x = 0, y = 0;
    in >> element >> x >> y;
    const std::string label = element + std::to_string(element == "C" ? ++c : ++h);
    char line[100];
    std::snprintf(line, sizeof line, "%6d  %-4s%11.6f%12.6f%12.6f%6d\n", i + 1, label.c_str(), x, y,
                  0.0, element == "C" ? 2 : 5);
    text += line;
  }
  return text;
}

// A modeller suite tree with the dvb job in "work" and, unless asked otherwise, the fake ORCA at
// <root>/orca/orca with its helpers and the replayed listings beside it.
struct OrcaTree : test_support::ModellerTree {
  explicit OrcaTree(bool with_orca = true, bool with_cores = true) : ModellerTree(TAVREK_BIN) {
    add_fake_successors();
    working_folder(1, work);
    write_file(work / "dvb.XYZ", dvb_xyz());
    if (with_cores) write_file(root / "vurnel/bin/orca.txt", "    1\n");
    if (!with_orca) return;
    fs::create_directories(root / "orca");
    for (const char* p : {"orca", "orca_pltvib", "orca_2mkl"})
      fs::create_symlink(fakes / p, root / "orca" / p);
    fs::create_directory_symlink(data / "orca-5.0", root / "orca/samples");
  }
  void go(const std::string& script) { run({"dvb", "1"}, script, scratch); }
  std::vector<std::string> calls() const { return read_lines(work / "orca_calls.log"); }
  // Every file of the job folder with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(work)) m[e.path().filename()] = read_file(e.path());
    return m;
  }
  // Files of the job's last ORCA run, as an earlier run of the mode or the queue runner left
  // them: in the record the next run clears.
  void recorded(std::initializer_list<const char*> names) const {
    host::RunRecord record(work.string(), "dvb.orca");
    for (const char* n : names) record.add(n);
  }
  void install_multiwfn() {
    fs::create_directories(root / "multiwfn");
    fs::create_symlink(fakes / "multiwfn", root / "multiwfn/Multiwfn");
  }
  // Names in the job folder equal to `name` without regard to case.
  int spellings(std::string name) const {
    std::transform(name.begin(), name.end(), name.begin(), ::tolower);
    int n = 0;
    for (const auto& e : fs::directory_iterator(work)) {
      std::string f = e.path().filename();
      std::transform(f.begin(), f.end(), f.begin(), ::tolower);
      n += f == name;
    }
    return n;
  }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// NewInput saving an optimisation deck of the current settings.
const char* save_optimisation = "menu 40002\ndialog 125\nset 1057 1\nok\n";

// The lines of a listing before the first that holds `stop`.
std::string cut_before(const std::string& text, const std::string& stop) {
  return text.substr(0, text.rfind('\n', text.find(stop)) + 1);
}

}  // namespace

TEST(OrcaMode, ConvergedOptimisationComesBackIntoModelDeckAndPdb) {
  OrcaTree t;
  t.go(std::string("menu 40085\n") + save_optimisation +
       "menu 40003\nanswer yes\n"
       "answer ok\n"  // Geometry converged
       "menu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "menu 30008");
  EXPECT_SHOWN(t, "status 10 \"Orca\"");
  EXPECT_SHOWN(t, "\"Geometry converged\" -> ok");
  const auto calls = t.calls();
  ASSERT_EQ(calls.size(), 2u) << t.log;
  EXPECT_EQ(calls[0], "orca dvb.INO");
  EXPECT_EQ(calls[1], "orca_2mkl dvb -molden");
  EXPECT_TRUE(fs::exists(t.work / "dvb.molden.input"));
  // ORCA was started by its absolute path, its listing redirected.
  EXPECT_SHOWN(t, "run wait \"" + (t.root / "orca/orca").string() + "\" \"dvb.INO\"");

  // The job structure file is back (one file, not two differing in case), holding the
  // converged geometry; ORCA's own coordinates are kept as dvb.out.
  EXPECT_EQ(t.spellings("dvb.xyz"), 1);
  EXPECT_FALSE(fs::exists(t.work / "old_dvb.xyz"));
  EXPECT_TRUE(fs::exists(t.work / "dvb.out"));
  EXPECT_NE(read_lines(t.work / "dvb.XYZ")[1].find("-1.417672    0.228782"), std::string::npos);

  const auto deck = read_lines(t.work / "dvb.INO");
  ASSERT_EQ(deck.size(), 6u + 20u + 1u);
  EXPECT_EQ(deck[4].size(), 120u);
  EXPECT_EQ(deck[5].substr(0, 30), " * xyz           0           1");
  EXPECT_EQ(deck[6], "C1      -1.417672  0.228782 -0.000000");
  EXPECT_EQ(deck[26], " *");
  EXPECT_FALSE(fs::exists(t.work / "ino.tmp"));

  // orca1.pdb became dvb_orca.pdb with one CONECT record per atom.
  EXPECT_FALSE(fs::exists(t.work / "orca1.pdb"));
  const auto pdb = read_lines(t.work / "dvb_orca.pdb");
  ASSERT_EQ(pdb.size(), 4u + 20u + 20u);
  EXPECT_EQ(pdb[4].substr(0, 54), "HETATM    1  C   UNK     0      -1.418   0.229  -0.000");
  EXPECT_EQ(pdb[10].substr(12, 2), " H");

  // The summary of a converged run, with the final energy of the last evaluation.
  const auto summary = read_lines(t.work / "dvb_SUMMARY.LST");
  ASSERT_EQ(summary.size(), 4u);
  EXPECT_EQ(summary[2], orca::energy_line(-382.055133372796f));
  EXPECT_EQ(summary[3], "TOTAL RUN TIME: 0 days 0 hours 2 minutes 39 seconds 705 msec");
  // The charges of the converged geometry (the last block), as varno takes them.
  const auto chg = read_lines(t.work / "dvb_chg.log");
  ASSERT_EQ(chg.size(), 21u);
  EXPECT_EQ(chg[1], "C      -0.004430");  // the start geometry's block gives -0.004317
}

// ORCA 6 writes its property file as dvb.property.txt, $Geometry blocks in Bohr: a converged
// ORCA 6 optimisation updates the model as an ORCA 5 one does, and a dvb_property.txt left by
// an earlier ORCA 5 run is not taken for it. The listing is the real ORCA 5 optimisation with
// its version line made 6.
TEST(OrcaMode, Orca6OptimisationTakesItsOwnPropertyFile) {
  OrcaTree t;
  std::string gopt = read_file(data / "orca-5.0/dvb_gopt.out");
  const size_t v = gopt.find("Program Version 5.0.1");
  ASSERT_NE(v, std::string::npos);
  gopt.replace(v, 21, "Program Version 6.0.0");
  write_file(t.work / "gopt6.out", gopt);
  write_file(t.work / "fake_orca_listing", (t.work / "gopt6.out").string());
  write_file(t.work / "dvb_property.txt",
             "    Coordinates:\n               0 C       9.000000    9.000000    9.000000\n");
  t.go(std::string("menu 40085\n") + save_optimisation +
       "menu 40003\nanswer yes\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "\"Geometry converged\" -> ok");
  const std::string property = read_file(t.work / "dvb.property.txt");
  EXPECT_GT(count(property, "$Geometry\n"), 1) << property;  // one per cycle
  EXPECT_NE(read_lines(t.work / "dvb.XYZ")[1].find("-1.417672    0.228782"), std::string::npos)
      << read_file(t.work / "dvb.XYZ");
  const auto deck = read_lines(t.work / "dvb.INO");
  ASSERT_EQ(deck.size(), 6u + 20u + 1u);
  EXPECT_EQ(deck[6].substr(0, 27), "C1      -1.417672  0.228782");
  EXPECT_EQ(read_lines(t.work / "dvb_orca.pdb")[4].substr(0, 46),
            "HETATM    1  C   UNK     0      -1.418   0.229");

  // A property file of neither layout is reported and nothing is taken.
  write_file(t.work / "dvb.property.txt", "$Results\n   &Energy -382.0\n$End\n");
  t.recorded({"dvb.property.txt"});
  const std::string before = read_file(t.work / "dvb.XYZ");
  write_file(t.work / "dvb.lst", gopt);
  t.go("menu 40085\nmenu 40017\nanswer ok\nmenu 40001\n");
  EXPECT_SHOWN(t, "Edit LST to troubleshoot");
  EXPECT_SHOWN(t, "dvb.property.txt was not read: it holds neither");
  EXPECT_EQ(read_file(t.work / "dvb.XYZ"), before);
}

// ORCA names its files after the deck it is given: with the deck on disk as DVB.INO it writes
// DVB.hess and DVB.gbw, and its helpers, which open what they are given exactly, get those.
TEST(OrcaMode, HelpersGetTheNamesOrcaWrote) {
  OrcaTree t;
  write_file(t.work / "DVB.INO", "an older deck\n");
  t.go("menu 40085\nmenu 40002\ndialog 125\nset 1016 1\nset 1059 1\nexit 2\n"
       "answer yes\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), (std::vector<std::string>{"orca DVB.INO", "orca_pltvib DVB.hess ALL",
                                                 "orca_2mkl DVB -molden"}));
  EXPECT_EQ(read_lines(t.work / "DVB.hess.v006.xyz").size(), 20u * 22u);
  EXPECT_TRUE(fs::exists(t.work / "DVB.molden.input"));
  EXPECT_EQ(t.spellings("dvb.xyz"), 1);
  EXPECT_TRUE(fs::exists(t.work / "dvb.out"));
}

TEST(OrcaMode, RamanRunGivesBothListsAndTheVibrationFrames) {
  OrcaTree t;
  write_file(t.work / "dvb_UV.LST", "  231.7        0.04017\n  END\n");  // an earlier TDDFT run
  t.recorded({"dvb_UV.LST"});
  t.go("menu 40085\nmenu 40002\ndialog 125\nset 1016 1\nset 1059 1\nexit 2\n"
       "answer yes\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NE(read_file(t.work / "dvb.INO").find(" %elprop Polar 1\n"), std::string::npos);
  EXPECT_EQ(t.calls(), (std::vector<std::string>{"orca dvb.INO", "orca_pltvib dvb.hess ALL",
                                                 "orca_2mkl dvb -molden"}));
  EXPECT_EQ(read_lines(t.work / "dvb_IR.LST").size(), 3u + 54u + 1u);
  EXPECT_EQ(read_lines(t.work / "dvb_RA.LST").size(), 3u + 54u + 1u);
  EXPECT_FALSE(fs::exists(t.work / "dvb_UV.LST"));  // no old spectrum plotted as new
  const auto frames = read_lines(t.work / "dvb.hess.v006.xyz");
  EXPECT_EQ(frames.size(), 20u * 22u);
  EXPECT_FALSE(fs::exists(t.work / "dvb_SUMMARY.LST"));
  EXPECT_EQ(read_lines(t.work / "dvb_chg.log").size(), 21u);
}

// Update of a listing left in the job folder after an optimisation deck was written. A
// property file whose geometry is of other than the job's 20 atoms is refused, naming both
// counts, and the model, deck and structure file stay as they were.
TEST(OrcaMode, UpdateReportsHowTheOptimisationEnded) {
  const std::string gopt = read_file(data / "orca-5.0/dvb_gopt.out");
  const std::string unfinished = cut_before(gopt, "HURRAY");
  const std::string ended = "                             ****ORCA TERMINATED NORMALLY****\n";
  const auto property = [](int atoms) {
    std::string p = "    Coordinates:\n";
    for (int i = 0; i < atoms; ++i)
      p += "               " + std::to_string(i % 10) + " C       1.0 2.0 3.0\n";
    return p;
  };
  struct Case {
    const char* what;
    std::string listing;
    int property_atoms;  // 0: no property file
    const char* message;
    bool geometry_taken, summary;
  };
  const Case cases[] = {
      {"ended normally, not converged", unfinished + ended, 20, "ORCA TERMINATED NORMALLY", true,
       false},
      {"a geometry of 18 atoms", unfinished + ended, 18,
       "dvb_property.txt was not read: its last geometry holds 18 atoms; the job has 20", false,
       false},
      {"a geometry of 22 atoms", gopt, 22,
       "dvb_property.txt was not read: its last geometry holds 22 atoms; the job has 20", false,
       true},
      {"no termination line", unfinished, 20, "Edit LST to troubleshoot", false, false},
      {"converged, no property file (ORCA 6 names it dvb.property.txt)", gopt, 0,
       "dvb_property.txt was not found", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrcaTree t;
    write_file(t.work / "dvb.lst", c.listing);
    if (c.property_atoms) write_file(t.work / "dvb_property.txt", property(c.property_atoms));
    t.recorded({"dvb_property.txt"});  // of the run whose listing Update reads
    const std::string xyz = read_file(t.work / "dvb.XYZ");
    t.go(std::string("menu 40085\n") + save_optimisation + "menu 40017\nanswer ok\nmenu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, c.message);
    EXPECT_EQ(fs::exists(t.work / "dvb_SUMMARY.LST"), c.summary);
    const auto deck = read_lines(t.work / "dvb.INO");
    EXPECT_EQ(fs::exists(t.work / "dvb_orca.pdb"), c.geometry_taken);
    if (c.geometry_taken) {
      ASSERT_EQ(deck.size(), 6u + 20u + 1u);
      EXPECT_EQ(deck[6], "C1       1.000000  2.000000  3.000000");
      EXPECT_EQ(deck[25], "H10      1.000000  2.000000  3.000000");
      EXPECT_EQ(read_lines(t.work / "dvb_orca.pdb").size(), 4u + 20u + 20u);
    } else {
      EXPECT_EQ(deck[6], "C1    -1.4153   0.2302   0.0000");  // the deck as written
      EXPECT_EQ(read_file(t.work / "dvb.XYZ"), xyz);
    }
  }
}

// Values of the listing that are not finite numbers are refused by Update, naming the file and
// line, and nothing is written; values too wide for a list's columns widen them.
TEST(OrcaMode, UpdateRefusesNumbersThatAreNotNumbers) {
  const std::string sp = read_file(data / "orca-5.0/dvb_sp.out");
  const std::string ir = read_file(data / "orca-5.0/dvb_ir.out");
  const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const auto line_of = [](const std::string& text, const std::string& what) {
    return std::to_string(1 + count(text.substr(0, text.find(what)), "\n"));
  };
  struct Case {
    const char* what;
    std::string listing;
    std::string said;  // "" when the listing is taken
  };
  const std::string energy = "FINAL SINGLE POINT ENERGY      -382.055108614123";
  const Case cases[] = {
      {"nan energy", replaced(sp, energy, "FINAL SINGLE POINT ENERGY      nan"),
       " line " + line_of(sp, energy) + ": the final single point energy \"nan\""},
      {"energy beyond a double", replaced(sp, energy, "FINAL SINGLE POINT ENERGY    1e309"),
       "the final single point energy \"1e309\" is not a finite number"},
      {"energy beyond a float", replaced(sp, energy, "FINAL SINGLE POINT ENERGY    1e39"),
       "the final single point energy \"1e39\""},
      {"inf charge", replaced(sp, "   2 C :   -0.076425", "   2 C :   -inf"),
       "the Mulliken charge \"-inf\""},
      {"nan IR intensity", replaced(ir, "   0.03  0.000039", "    nan  0.000039"),
       "a spectrum value \"nan\""},
      {"a wide frequency", replaced(ir, "  6:     45.66", "  6: 45000000000.66"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrcaTree t;
    write_file(t.work / "dvb_chg.log", "the last log\n");
    write_file(t.work / "dvb.lst", c.listing);
    t.go("menu 40085\nmenu 40017\n" + std::string(c.said.empty() ? "" : "answer ok\n") +
         "menu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    if (c.said.empty()) {
      const auto list = read_lines(t.work / "dvb_IR.LST");
      ASSERT_GT(list.size(), 3u);
      EXPECT_EQ(list[3], " 44999999488.00        0.03000");  // no asterisks
      continue;
    }
    EXPECT_SHOWN(t, "dvb.LST line ");
    EXPECT_SHOWN(t, c.said);
    EXPECT_SHOWN(t, "Nothing was taken");
    EXPECT_EQ(read_file(t.work / "dvb_chg.log"), "the last log\n");
    EXPECT_FALSE(fs::exists(t.work / "dvb_IR.LST"));
    EXPECT_TRUE(t.calls().empty()) << t.log;  // no orca_2mkl for a listing not taken
  }
}

// A run that ends normally without a property file of its own takes no geometry: the earlier
// run's dvb_property.txt is gone before ORCA starts, so the model, deck and dvb.XYZ stay.
TEST(OrcaMode, EarlierPropertyFileIsNeverTakenAsTheRunsOwn) {
  OrcaTree t;
  std::string old_geometry = "    Coordinates:\n";
  for (int i = 0; i < 20; ++i) old_geometry += "               0 C       9.000000    9.000000    9.000000\n";
  write_file(t.work / "dvb_property.txt", old_geometry);
  write_file(t.work / "fake_orca_listing_only", "");
  const std::string xyz = read_file(t.work / "dvb.XYZ");
  t.go(std::string("menu 40085\n") + save_optimisation + "menu 40003\nanswer yes\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "dvb_property.txt was not found");
  EXPECT_NOT_SHOWN(t, "Geometry converged");
  EXPECT_EQ(read_file(t.work / "dvb_property.txt"), old_geometry);  // not the run's: left alone
  EXPECT_EQ(read_file(t.work / "dvb.XYZ"), xyz);
  EXPECT_FALSE(fs::exists(t.work / "dvb_orca.pdb"));
}

// Links left at names ORCA and its helpers write (a symbolic link at the property file and the
// molden file, a hard link at the wave function, at a vibration frame file) are removed before
// they run: the files they lead to stay as they were, and the job folder gets files of its own.
TEST(OrcaMode, LinksAtTheEngineFilesAreNotWrittenThrough) {
  OrcaTree t;
  const fs::path away = t.root / "elsewhere";
  fs::create_directories(away);
  const std::vector<std::string> names = {"dvb_property.txt", "dvb.gbw", "dvb.molden.input",
                                          "dvb.hess", "dvb.hess.v006.xyz"};
  for (const auto& n : names) {
    write_file(away / n, "not ORCA's " + n + "\n");
    if (n == "dvb.gbw" || n == "dvb.hess.v006.xyz")
      fs::create_hard_link(away / n, t.work / n);
    else
      fs::create_symlink(away / n, t.work / n);
  }
  // A Raman run: ORCA, orca_pltvib and orca_2mkl all write.
  t.go("menu 40085\nmenu 40002\ndialog 125\nset 1016 1\nset 1059 1\nexit 2\nanswer yes\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), (std::vector<std::string>{"orca dvb.INO", "orca_pltvib dvb.hess ALL",
                                                 "orca_2mkl dvb -molden"}));
  for (const auto& n : names) {
    SCOPED_TRACE(n);
    EXPECT_EQ(read_file(away / n), "not ORCA's " + n + "\n");
    EXPECT_FALSE(fs::is_symlink(t.work / n));
    EXPECT_EQ(fs::hard_link_count(t.work / n), 1u);
    EXPECT_NE(read_file(t.work / n), read_file(away / n));
  }
}

TEST(OrcaMode, RunWithoutAListingPutsTheJobBack) {
  OrcaTree t;
  write_file(t.work / "fake_orca_silent", "");
  t.go(std::string("menu 40085\n") + save_optimisation + "menu 40003\nanswer yes\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(t.calls(), std::vector<std::string>{"orca dvb.INO"});
  EXPECT_TRUE(fs::exists(t.work / "dvb.XYZ"));
  EXPECT_FALSE(fs::exists(t.work / "old_dvb.xyz"));
  EXPECT_EQ(read_file(t.work / "dvb.XYZ").substr(0, 26), "    20 dvb chamul   0   1\n");
}

// Without ORCA, Use ORCA names where it was looked for (the place the README names first) and
// changes no file: an orca1.pdb left in the folder is not turned into dvb_orca.pdb.
TEST(OrcaMode, MissingOrcaIsNamedAndChangesNothing) {
  OrcaTree t(false);
  t.go("");
  std::string pdb = "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00\n"
                    "SCALE1      1.000000  0.000000  0.000000\nSCALE2      0.000000  1.000000  0.000000\n"
                    "SCALE3      0.000000  0.000000  1.000000\n";
  for (int i = 1; i <= 20; ++i)
    pdb += textio::fmt("(A6,I5,A3,A16,3F8.3)", {std::string_view("HETATM"), i, std::string_view("  C"),
                                                std::string_view("   UNK     0    "), 1.0, 2.0, 3.0}) + "\n";
  write_file(t.work / "orca1.pdb", pdb);
  auto before = t.files();
  t.go("menu 40085\nanswer ok\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "ORCA was not found. Looked for: " + (t.root / "orca/orca").string() + ", role");
  EXPECT_SHOWN(t, "orca on PATH.");
  EXPECT_NOT_SHOWN(t, "menu 30008");
  auto after = t.files();
  // The job log of a start records that start.
  before.erase("dvb.GEO");
  after.erase("dvb.GEO");
  EXPECT_EQ(after, before);
}

// Queuing the job deletes the earlier run's results (its coordinates, line lists and vibration
// frames), by their names, once the job is in the queue; a job that could not be queued keeps
// them. The job structure file, the listing and other jobs' files stay.
TEST(OrcaMode, QueueAddsTheDeckOnceAndKeepsTheJob) {
  OrcaTree t;
  const std::vector<std::string> results = {"dvb.out", "dvb_IR.LST", "dvb_ra.lst", "dvb_UV.LST",
                                            "dvb.lst.v006.xyz", "DVB.LST.V12.XYZ"};
  const std::vector<std::string> kept = {"dvb.lst", "dvb_chg.log", "dvb.lst.v006.txt",
                                         "dvbx.lst.v006.xyz", "dvb.hess.v006.xyz", "other.out"};
  for (const auto& f : results) write_file(t.work / f, f);
  for (const auto& f : kept) write_file(t.work / f, f);
  host::RunRecord earlier(t.work.string(), "dvb.orca");  // the earlier run's results
  for (const auto& f : results) earlier.add(f);
  t.go(std::string("menu 40085\nmenu 40010\n") +  // no deck yet: nothing, no message
       save_optimisation + "menu 40010\nanswer ok\n" + "menu 40010\nanswer ok\nmenu 40001\n");
  EXPECT_SHOWN(t, "The queue folder " + (t.root / "tavrek/orca").string() + " does not exist");
  for (const auto& f : results) EXPECT_TRUE(fs::exists(t.work / f)) << f;
  fs::create_directories(t.root / "tavrek/orca");
  const auto job = read_file(t.work / "dvb.XYZ");
  t.go(std::string("menu 40085\nmenu 40010\nanswer ok\nmenu 40010\nanswer ok\nmenu 40001\n"));
  EXPECT_SHOWN(t, "\"dvb.ino Added to Q\"");
  std::string entry = (t.work / "DVB.INO").string();
  std::transform(entry.begin(), entry.end(), entry.begin(), ::toupper);
  EXPECT_EQ(read_file(t.root / "tavrek/orca/varno.txt"), entry + "\n");
  EXPECT_EQ(read_file(t.work / "dvb.XYZ"), job);
  for (const auto& f : results) EXPECT_FALSE(fs::exists(t.work / f)) << f;
  for (const auto& f : kept) EXPECT_EQ(read_file(t.work / f), f);
}

TEST(OrcaMode, NewInputAndTheCoreCount) {
  OrcaTree t(true, false);
  write_file(t.work / "dvb.gbw", "x");
  write_file(t.work / "other.gbw", "y");
  // "UIVvis" chosen without "Calculate Spectrum": the standard deck.
  t.go("menu 40085\ndialog 104\nok\nmenu 40002\ndialog 125\nset 1077 1\nset 1102 2\nok\nmenu "
       "40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(read_file(t.root / "vurnel/bin/orca.txt"), "    4\n");
  EXPECT_FALSE(fs::exists(t.work / "dvb.gbw"));
  EXPECT_TRUE(fs::exists(t.work / "other.gbw"));
  const std::string deck = read_file(t.work / "dvb.INO");
  EXPECT_NE(deck.find(" ! UHF B3LYP 3-21G\n"), std::string::npos) << deck;
  EXPECT_NE(deck.find(" %PAL NPROC            4\n"), std::string::npos);
  EXPECT_EQ(deck.find("numfreq"), std::string::npos);
  EXPECT_EQ(deck.find("TDDFT"), std::string::npos);
  // A later visit reads the core count without asking. The deck goes to the host's editor;
  // missing documents are named.
  test_support::write_program(t.root / "edit", "#!/bin/sh\nexit 0\n");
  write_file(t.paldir / "hostprogs.def", "editor " + (t.root / "edit").string() + "\n");
  t.go("menu 40085\nmenu 40005\nmenu 41019\nanswer ok\nmenu 40020\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_NOT_SHOWN(t, "dialog 104");
  EXPECT_SHOWN(t, "run wait \"" + (t.root / "edit").string() + "\" \"" +
                      (t.work / "dvb.INO").string());
  EXPECT_SHOWN(t, (t.root / "vurnel/bin/orca_ha_basis.htm").string() + " was not found.");
  EXPECT_SHOWN(t, (t.root / "orca/MANUAL/MANUAL.pdf").string() + " was not found.");
}

// ORCA 6's absorption table (title at column 22, rows named by their states): Update lists each
// row's wavelength and D2, and the plot's curve peaks on the strongest of them with its height.
TEST(OrcaSpectra, Orca6AbsorptionTableIsListedAndPlotted) {
  OrcaTree t;
  write_file(t.work / "dvb.lst", read_file(data / "orca-6/uv_table.out"));
  t.go("menu 40085\nmenu 40017\nmenu 40018\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(read_lines(t.work / "dvb_UV.LST"),
            (std::vector<std::string>{"  396.2        0.00000", "  231.7        0.03842",
                                      "  216.3        8.33915", "  END"}));
  EXPECT_SHOWN(t, "saved dvb_UVvis.png");
  const auto curve = read_lines(t.work / "dvb_UVvis.LST");
  ASSERT_EQ(curve.size(), 350u);
  const auto top = std::max_element(curve.begin(), curve.end(), [](const auto& a, const auto& b) {
    return std::stod(a.substr(7)) < std::stod(b.substr(7));
  });
  EXPECT_EQ(top->substr(0, 7), "   216.");
  // 216.3 nm on its own point, the 231.7 nm band's tail eight points above it (g(12)).
  EXPECT_NEAR(std::stod(top->substr(7)), 8.33915 + 0.03842 * std::exp(-0.005 * 16 * 16), 1e-4);
}

namespace {

// Width, height and the number of colours inside the middle 70 % of a picture (ImageMagick).
struct Picture {
  int w = 0, h = 0, colours = 0;
};
Picture look_at(const fs::path& file) {
  const fs::path out = fs::path(file).concat(".txt");
  host::RunOptions o;
  o.stdout_file = out.string();
  o.timeout_ms = static_cast<int>(test_support::hang_bound(60).count());
  host::run({"convert", file.string(), "-format", "%w %h ", "-write", "info:", "-gravity", "center",
             "-crop", "70%x70%+0+0", "-format", "%k", "info:"},
            o);
  Picture p;
  std::istringstream in(read_file(out));
  in >> p.w >> p.h >> p.colours;
  return p;
}

// The IR list of the frequency sample, as Update writes it.
std::string dvb_ir_list() {
  orca::Listing l;
  l.load((data / "orca-5.0/dvb_ir.out").string());
  return *orca::scan_listing(l.lines(), 20).ir_list;
}

// A frame file of orca_pltvib for the dvb job: 20 frames of its geometry, x moved by 0.01 A
// per frame, element in columns 1-2; `cut` lines left off the end.
std::string dvb_frames(size_t cut = 0) {
  const auto atoms = test_support::split_lines(dvb_xyz());
  std::string text;
  for (int f = 1; f <= 20; ++f) {
    text += "20\nframe\n";
    for (size_t i = 1; i < atoms.size(); ++i) {
      std::istringstream in(atoms[i].substr(12, 35));
      double x = 0, y = 0, z = 0;
      in >> x >> y >> z;
      char line[80];
      std::snprintf(line, sizeof line, "%-2c%12.6f%12.6f%12.6f\n", atoms[i][8], x + 0.01 * f, y, z);
      text += line;
    }
  }
  const auto lines = test_support::split_lines(text);
  std::string kept;
  for (size_t i = 0; i + cut < lines.size(); ++i) kept += lines[i] + "\n";
  return kept;
}

}  // namespace

// Update on each sample listing, then its plot: picture, curve file and job log.
TEST(OrcaSpectra, PlotsAreSavedWrittenAndLeftOnTheScreen) {
  struct Case {
    const char* listing;
    const char* command;
    const char* picture;
    const char* curve;
    size_t rows;
    const char* first_row;
    const char* log_title;  // "" for the UV-visible plot, which writes no job-log lines
    int pictures;           // the Raman sample has an IR table too
  };
  const Case cases[] = {
      {"dvb_ir.out", "menu 40013", "dvb_IR.png", "dvb_irspec.lst", 1900, "    202.",
       "  IR Spectrum", 1},
      {"dvb_raman.out", "menu 40015", "dvb_Raman.png", "dvb_raspec.lst", 1900, "    202.",
       "  Raman Spectrum", 2},
      {"dvb_td.out", "menu 40018", "dvb_UVvis.png", "dvb_UVvis.LST", 350, "   102.", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing);
    OrcaTree t;
    write_file(t.work / "dvb.lst", read_file(data / "orca-5.0" / c.listing));
    // A plot without its list says which list is missing.
    const bool uv = std::string(c.curve) == "dvb_UVvis.LST";
    const bool ir = std::string(c.listing) != "dvb_td.out", raman = c.pictures == 2;
    t.go(std::string("menu 40085\nmenu 40017\nmenu 40013\n") + (ir ? "" : "answer ok\n") +
         "menu 40015\n" + (raman ? "" : "answer ok\n") + "menu 40018\n" + (uv ? "" : "answer ok\n") +
         "menu 40001\n");
    EXPECT_EQ(t.shows("No Raman spectrum to plot: dvb_RA.LST is missing."), !raman) << t.log;
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(t.shows("\"No UV-visible spectrum to plot: dvb_UV.LST is missing. | Update writes it "
                      "from a listing with an absorption spectrum (a TD-DFT or CIS run).\""),
              !uv)
        << t.log;
    EXPECT_EQ(count(t.log, "\nsaved dvb_"), c.pictures) << t.log;
    EXPECT_SHOWN(t, std::string("saved ") + c.picture);
    const Picture p = look_at(t.work / c.picture);
    EXPECT_GT(p.w, 100);
    EXPECT_GT(p.h, 100);
    EXPECT_GT(p.colours, 1);  // not blank where the curve is drawn
    const auto curve = read_lines(t.work / c.curve);
    ASSERT_EQ(curve.size(), c.rows);
    EXPECT_EQ(curve[0].substr(0, std::string(c.first_row).size()), c.first_row);
    const std::string log = read_file(t.work / "dvb.GEO");
    if (*c.log_title) {
      EXPECT_NE(log.find(std::string(c.log_title) + "\n  frequency scale factor   0.970000029"),
                std::string::npos)
          << log;
      EXPECT_NE(log.find("\n  freq.cm**-1  Int.\n"), std::string::npos) << log;
    }
  }
  // The UV-visible curve of the TDDFT sample is largest at 216 nm.
  OrcaTree t;
  write_file(t.work / "dvb.lst", read_file(data / "orca-5.0/dvb_td.out"));
  t.go("menu 40085\nmenu 40017\nmenu 40018\nmenu 40001\n");
  const auto curve = read_lines(t.work / "dvb_UVvis.LST");
  const auto top = std::max_element(curve.begin(), curve.end(), [](const auto& a, const auto& b) {
    return std::stod(a.substr(7)) < std::stod(b.substr(7));
  });
  EXPECT_EQ(top->substr(0, 7), "   216.");
}

TEST(OrcaSpectra, NegativeFrequencyKeepsOnlyTheJobLogLines) {
  OrcaTree t;
  write_file(t.work / "dvb_IR.LST",
             " \n  IR Spectrum\n   freq.cm**-1  Int.\n  1031.00        2.50000\n"
             "  -150.00        1.00000\n  END\n");
  t.recorded({"dvb_IR.LST"});
  t.go("menu 40085\nmenu 40013\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_FALSE(fs::exists(t.work / "dvb_IR.png"));
  EXPECT_FALSE(fs::exists(t.work / "dvb_irspec.lst"));
  EXPECT_NOT_SHOWN(t, "saved dvb_");
  const std::string log = read_file(t.work / "dvb.GEO");
  EXPECT_NE(log.find("  IR Spectrum\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n  1000.07   2.50000\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("-145"), std::string::npos) << log;
}

// A line list value that is no finite number draws no spectrum and plays no animation; the
// file and line are said.
TEST(OrcaSpectra, ListValueThatIsNoFiniteNumberDrawsNothingAndSaysItsLine) {
  OrcaTree t;
  write_file(t.work / "dvb_IR.LST",
             " \n  IR Spectrum\n   freq.cm**-1  Int.\n  1031.00            NaN\n  END\n");
  t.recorded({"dvb_IR.LST"});  // as the last run left it
  t.go("menu 40085\nmenu 40013\nanswer ok\nmenu 40014\nanswer ok\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_FALSE(fs::exists(t.work / "dvb_IR.png"));
  EXPECT_FALSE(fs::exists(t.work / "dvb_irspec.lst"));
  EXPECT_NOT_SHOWN(t, "saved dvb_");
  const std::string said = "dvb_IR.LST line 4: a spectrum value \"NaN\" is not a finite number";
  EXPECT_NE(t.log.find(said + "; no spectrum is drawn."), std::string::npos) << t.log;
  EXPECT_NE(t.log.find(said + ": the vibration is not animated."), std::string::npos) << t.log;
  EXPECT_EQ(t.log.find("dialog 117"), std::string::npos) << t.log;
}

// Animate IR on a prepared list and frame files; the job structure file is as before every
// time.
TEST(OrcaSpectra, AnimationPlaysTheChosenFramesAndPutsTheMoleculeBack) {
  struct Case {
    const char* what;
    std::string script;  // after "menu 40085"
    std::string frames;  // dvb.hess.v006.xyz; none when empty
    int waits;
    bool troubleshoot;
  };
  const std::string cancel = "dialog 117\ncancel\n";
  const Case cases[] = {
      {"item 1 opens v006, twice",
       "menu 40014\ndialog 117\nset 1085 1\nok\ndialog 117\nok\n" + cancel, dvb_frames(), 48,
       false},
      {"cancel at once", "menu 40014\n" + cancel, dvb_frames(), 0, false},
      {"item 2: no v007", "menu 40014\ndialog 117\nset 1085 2\nok\nanswer ok\n", dvb_frames(), 0,
       true},
      {"cut inside frame 20", "menu 40014\ndialog 117\nok\nanswer ok\n", dvb_frames(3), 12, true},
      {"no frame file", "menu 40014\ndialog 117\nok\nanswer ok\n", "", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrcaTree t;
    write_file(t.work / "dvb_IR.LST", dvb_ir_list());
    if (!c.frames.empty()) write_file(t.work / "dvb.hess.v006.xyz", c.frames);
    t.recorded({"dvb_IR.LST", "dvb.hess.v006.xyz"});  // as the last run left them
    t.go("menu 40085\nmenu 40001\n");
    const std::string before = read_file(t.work / "dvb.XYZ");
    t.go("menu 40085\n" + c.script + "menu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_EQ(count(t.log, "\nwait 10\n"), c.waits) << t.log;
    EXPECT_EQ(t.shows("\"Check LST file to troubleshoot\""), c.troubleshoot) << t.log;
    EXPECT_EQ(read_file(t.work / "dvb.XYZ"), before);
  }
}

// A linear molecule: 3N - 5 lines, and ORCA's first vibration is number 5.
TEST(OrcaSpectra, LinearMoleculeAnimatesItsFirstVibrationFromV005) {
  OrcaTree t;
  write_file(t.work / "co2.XYZ",
             "     3 co2\n     1  C1     0.000000    0.000000    0.000000     2\n"
             "     2  O1     1.160000    0.000000    0.000000     7\n"
             "     3  O2    -1.160000    0.000000    0.000000     7\n");
  write_file(t.work / "co2_IR.LST", " \n  IR Spectrum\n   freq.cm**-1  Int.\n"
                                    "   640.00       30.00000\n   640.00       30.00000\n"
                                    "  1370.00        0.00000\n  2390.00      550.00000\n  END\n");
  std::string frames;
  for (int f = 1; f <= 20; ++f)
    frames += "3\nv005\nC    0.0 0.0 0.05\nO    1.16 0.0 -0.02\nO   -1.16 0.0 -0.02\n";
  write_file(t.work / "co2.hess.v005.xyz", frames);
  host::RunRecord last(t.work.string(), "co2.orca");  // as the job's last ORCA run left them
  last.add("co2_IR.LST");
  last.add("co2.hess.v005.xyz");
  t.run({"co2", "1"}, "menu 40085\nmenu 40001\n", t.scratch);
  const std::string before = read_file(t.work / "co2.XYZ");
  t.run({"co2", "1"},
        "menu 40085\nmenu 40016\nanswer ok\nmenu 40014\ndialog 117\nok\ndialog 117\ncancel\n"
        "menu 40001\n",
        t.scratch);
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(count(t.log, "\nwait 10\n"), 24) << t.log;
  EXPECT_NOT_SHOWN(t, "Check LST file");
  EXPECT_EQ(read_file(t.work / "co2.XYZ"), before);
}

// A Raman run through the fakes, then Animate Raman on orca_pltvib's frames: three passes.
TEST(OrcaSpectra, RamanRunThenAnimateRaman) {
  OrcaTree t;
  t.go("menu 40085\nmenu 40002\ndialog 125\nset 1016 1\nset 1059 1\nexit 2\n"
       "answer yes\nmenu 40001\n");
  const std::string before = read_file(t.work / "dvb.XYZ");
  t.go("menu 40085\nmenu 40016\ndialog 117\nok\ndialog 117\ncancel\nmenu 40001\n");
  EXPECT_EQ(t.exit_code, 0) << t.log;
  EXPECT_EQ(count(t.log, "\nwait 10\n"), 36) << t.log;
  EXPECT_NOT_SHOWN(t, "Check LST file");
  EXPECT_EQ(read_file(t.work / "dvb.XYZ"), before);
}

namespace {

// A Raman run with the box WFN (ORCA with its AIM wavefunction, orca_pltvib's frames, orca_2mkl's
// molden file, the lists) and a converged optimisation (its trajectory and optimiser files, the
// summary, orca1.pdb): the mode's runs that write the most.
const std::string raman_wfn =
    "menu 40002\ndialog 125\nset 1016 1\nset 1059 1\nset 1031 1\nexit 2\nanswer yes\n";
const std::string optimisation =
    std::string(save_optimisation) + "menu 40003\nanswer yes\nanswer ok\n";

}  // namespace

// Every file a run leaves, found by comparing the folder before and after, then links (hard and
// symbolic, each name both ways) at each of them to files outside: the next run writes through
// none of them.
TEST(OrcaRunFiles, NoRunWritesThroughALinkAtAnyNameItLeaves) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> named;  // among the files found: the cases that were missed before
  };
  const Case cases[] = {
      {"Raman with WFN", raman_wfn,
       {"dvb.wfn", "dvb.hess.v006.xyz", "dvb.molden.input", "dvb_IR.LST", "dvb.gbw"}},
      {"optimisation", optimisation,
       {"dvb.opt", "dvb.engrad", "dvb_property.txt", "dvb_SUMMARY.LST", "dvb.out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OrcaTree t;
    const run_files::Snapshot before = run_files::snapshot(t.work);
    t.go("menu 40085\n" + c.script + "menu 40001\n");
    ASSERT_EQ(t.exit_code, 0) << t.log;
    const std::set<std::string> made =
        run_files::made(before, run_files::snapshot(t.work), {"dvb.XYZ"});
    for (const std::string& n : c.named) EXPECT_TRUE(made.count(n)) << n;
    for (const bool hard : {true, false}) {
      const run_files::Bait bait =
          run_files::link_outside(t.work, made, t.root / (hard ? "outside1" : "outside2"), hard);
      t.go("menu 40085\n" + c.script + "menu 40001\n");
      ASSERT_EQ(t.exit_code, 0) << t.log;
      run_files::expect_untouched(bait);
    }
  }
}

// After a run whose engine ends normally and writes nothing, nothing of the earlier run is taken:
// its results went before the run, and each command says what it misses.
TEST(OrcaRunFiles, ARunThatWritesNothingLeavesNothingOfTheEarlierOneToTake) {
  OrcaTree t;
  t.install_multiwfn();
  const run_files::Snapshot before = run_files::snapshot(t.work);
  t.go("menu 40085\n" + raman_wfn + "menu 40001\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  const std::set<std::string> made = run_files::made(before, run_files::snapshot(t.work), {"dvb.XYZ"});
  write_file(t.work / "fake_orca_silent", "");
  t.go("menu 40085\nmenu 40003\nanswer yes\n"
       "menu 40017\nanswer ok\n"
       "menu 40013\nanswer ok\nmenu 40014\nanswer ok\n"
       "menu 40015\nanswer ok\nmenu 40016\nanswer ok\nmenu 40018\nanswer ok\n"
       "menu 40001\nmenu 40084\ndialog 127\nset 1048 1\nok\nanswer ok\n");
  ASSERT_EQ(t.exit_code, 0) << t.log;
  EXPECT_SHOWN(t, "dvb.LST was not found: nothing was updated.");
  EXPECT_SHOWN(t, "No IR spectrum to plot: dvb_IR.LST is missing.");
  EXPECT_SHOWN(t, "No vibrations to animate: dvb_IR.LST is missing.");
  EXPECT_SHOWN(t, "No Raman spectrum to plot: dvb_RA.LST is missing.");
  EXPECT_SHOWN(t, "No vibrations to animate: dvb_RA.LST is missing.");
  EXPECT_SHOWN(t, "No UV-visible spectrum to plot: dvb_UV.LST is missing.");
  EXPECT_SHOWN(t, "neither dvb.molden.input nor dvb.WFN of the job's last run is in the job folder");
  EXPECT_FALSE(fs::exists(t.work / "multiwfn_calls.log"));
  // The first run's results are gone (ORCA's wave function, which it starts from, stays).
  for (const char* n : {"dvb.wfn", "dvb.hess.v006.xyz", "dvb.molden.input", "dvb_IR.LST",
                        "dvb_RA.LST", "dvb.hess", "dvb_chg.log", "dvb.out", "dvb.lst"}) {
    EXPECT_TRUE(made.count(n)) << n;
    EXPECT_FALSE(fs::exists(t.work / n)) << n;
  }
  EXPECT_TRUE(fs::exists(t.work / "dvb.gbw"));
}

// Animate IR plays only frames orca_pltvib made after the job's last ORCA run: with orca_pltvib
// missing, neither an earlier run's frames nor those an older version left are played, and the
// box says to check the listing.
TEST(OrcaRunFiles, FramesOfAnEarlierRunAreNeverPlayed) {
  for (const bool earlier_run : {true, false}) {
    SCOPED_TRACE(earlier_run ? "an earlier run's frames" : "frames left by an older version");
    OrcaTree t;
    if (earlier_run) {
      t.go("menu 40085\n" + raman_wfn + "menu 40001\n");
      ASSERT_TRUE(fs::exists(t.work / "dvb.hess.v006.xyz")) << t.log;
    } else {
      write_file(t.work / "dvb.hess.v006.xyz", dvb_frames());
    }
    fs::remove(t.root / "orca/orca_pltvib");
    t.go("menu 40085\n" + raman_wfn + "answer ok\n" +
         "menu 40014\ndialog 117\nok\nanswer ok\nmenu 40001\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_SHOWN(t, "orca_pltvib was not found beside ORCA");
    EXPECT_SHOWN(t, "\"Check LST file to troubleshoot\"");
    EXPECT_EQ(count(t.log, "\nwait 10\n"), 0) << t.log;
  }
}

// An AM1 optimisation gets no molden file (by the mode's rule): Multiwfn is never handed the one
// an earlier run or an older version left.
TEST(OrcaRunFiles, AnAm1RunNeverHandsMultiwfnAnEarlierMoldenFile) {
  const std::string am1 = "menu 40002\ndialog 125\nset 1053 1\nset 1057 1\nok\n"
                          "menu 40003\nanswer yes\nanswer ok\n";
  for (const bool earlier_run : {true, false}) {
    SCOPED_TRACE(earlier_run ? "an earlier run's molden file" : "one left by an older version");
    OrcaTree t;
    t.install_multiwfn();
    if (earlier_run) {
      t.go("menu 40085\n" + optimisation + "menu 40001\n");
      ASSERT_TRUE(fs::exists(t.work / "dvb.molden.input")) << t.log;
    } else {
      write_file(t.work / "dvb.molden.input", "[Molden Format]\n" + std::string(200, '#') + "\n");
    }
    t.go("menu 40085\n" + am1 + "menu 40001\nmenu 40084\ndialog 127\nset 1048 1\nok\nanswer ok\n");
    EXPECT_EQ(t.exit_code, 0) << t.log;
    EXPECT_NOT_SHOWN(t, "orca_2mkl\"");
    EXPECT_SHOWN(t, "neither dvb.molden.input nor dvb.WFN of the job's last run is in the job folder");
    EXPECT_FALSE(fs::exists(t.work / "multiwfn_calls.log"));
  }
}
