// The modeller's "Lewis and OS analysis" and the charge display after Setup, run end to end
// under the script backend in a temporary suite tree whose pelgo is a fake that records how it
// was started and what it found.
#include "platform/host/host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string water(const std::string& title) {
  return "     3 " + title + "\n" +
         "     1  O1     0.000000    0.000000    0.119262     6     2     3\n"
         "     2  H1     0.000000    0.763239   -0.477047    21     1\n"
         "     3  H2     0.000000   -0.763239   -0.477047    21     1\n";
}

// <root>/vurnel/bin/tavrek and a fake pelgo that writes its arguments and folder to
// <root>/pelgo.txt and keeps a copy of the lewis.brt it found.
struct Tree {
  fs::path root, work;
  std::string log;
  int exit_code = -1;

  explicit Tree(bool with_pelgo = true) {
    root = fs::temp_directory_path() / ("pelgo-lewis-" + std::to_string(std::random_device{}()));
    work = root / "work";
    fs::create_directories(root / "vurnel/bin");
    fs::create_directories(root / "tavrek/scratch");
    fs::create_directories(root / "tavrek/library");
    fs::create_directories(work);
    for (const char* f : {"RASCOL.DEF", "RASMAP1.DEF"})
      put(root / "vurnel/PALDIR" / f,
          slurp(fs::path(SOURCE_ROOT) / "data/suite/vurnel/PALDIR" / f));
    put(root / "vurnel/PALDIR/dir1.def", work.string() + "\n");
    fs::create_symlink(TAVREK_BIN, root / "vurnel/bin/tavrek");
    if (with_pelgo) {
      const fs::path fake = root / "vurnel/bin/pelgo";
      put(fake, "#!/bin/sh\n"
                "{ echo \"args $*\"; echo \"folder $(pwd)\"; } > '" +
                    (root / "pelgo.txt").string() +
                    "'\n"
                    "cp lewis.brt '" +
                    (root / "seen.brt").string() + "'\n");
      fs::permissions(fake, fs::perms::owner_all, fs::perm_options::add);
    }
  }
  ~Tree() { fs::remove_all(root); }

  void run(const std::string& script) {
    put(root / "script.txt", script);
    setenv("KIT_SCRIPT", (root / "script.txt").c_str(), 1);
    setenv("KIT_LOG", (root / "transcript.txt").c_str(), 1);
    host::RunOptions o;
    o.folder = (root / "tavrek/scratch").string();
    o.timeout_ms = 60000;
    o.stdout_file = (root / "output.txt").string();
    o.stderr_to_stdout = true;
    const host::RunResult r = host::run({(root / "vurnel/bin/tavrek").string(), "water", "1"}, o);
    unsetenv("KIT_SCRIPT");
    unsetenv("KIT_LOG");
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out) << slurp(root / "output.txt");
    exit_code = r.exit_code;
    log = slurp(root / "transcript.txt");
  }
  bool shows(const std::string& s) const { return log.find(s) != std::string::npos; }
};

#define EXPECT_SHOWN(tree, text) EXPECT_TRUE((tree).shows(text)) << (tree).log
#define EXPECT_NOT_SHOWN(tree, text) EXPECT_FALSE((tree).shows(text)) << (tree).log

TEST(LewisCommand, WaterIsListedWrittenAndShownInTheViewer) {
  Tree t;
  put(t.work / "water.XYZ", water("water chamul   0   1"));
  t.run("menu 40081\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_NOT_SHOWN(t, "item 40081 disabled");
  EXPECT_SHOWN(t, "run wait \"c:\\vurnel\\bin\\pelgo.exe\" \"1\"\nrun ended 0");
  EXPECT_NOT_SHOWN(t, "message");

  // The job log has the bond lines and the atom table.
  const std::string geo = slurp(t.work / "water.GEO");
  EXPECT_NE(geo.find("O1   1 H1   2 B.ord  1"), std::string::npos) << geo;
  EXPECT_NE(geo.find("At. no. ATN V.e  TEC  nbe  Chg    FC   B.e OS"), std::string::npos) << geo;
  EXPECT_NE(geo.find("O1    1  8    6    8    4    0    0    2   -2"), std::string::npos) << geo;

  // The viewer was started in the job folder, where lewis.brt had been written before it.
  const std::string brt = slurp(t.work / "lewis.brt");
  EXPECT_EQ(brt.substr(0, 20), "TITL  LEWIS   3   2\n");
  EXPECT_EQ(slurp(t.root / "seen.brt"), brt);
  const std::string pelgo = slurp(t.root / "pelgo.txt");
  EXPECT_EQ(pelgo, "args 1\nfolder " + fs::canonical(t.work).string() + "\n");
}

TEST(LewisCommand, ChargeThatCannotBePlacedIsShownAndNoViewerStarts) {
  Tree t;
  put(t.work / "water.XYZ", water("water charge  -2"));
  put(t.work / "lewis.brt", "an earlier file\n");
  t.run("menu 40081\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "No Lewis structure");
  EXPECT_NOT_SHOWN(t, "run wait");
  EXPECT_NE(slurp(t.work / "water.GEO").find(" Lewis IERR =           2"), std::string::npos);
  EXPECT_EQ(slurp(t.work / "lewis.brt"), "an earlier file\n");  // left as it was
}

TEST(LewisCommand, MissingViewerIsTold) {
  Tree t(false);
  put(t.work / "water.XYZ", water("water chamul   0   1"));
  t.run("menu 40081\nanswer ok\nmenu 40020\n");
  EXPECT_EQ(t.exit_code, 0);
  EXPECT_SHOWN(t, "run ended not started");
  EXPECT_SHOWN(t, "The Lewis viewer pelgo could not be started.");
  EXPECT_TRUE(fs::exists(t.work / "lewis.brt"));
}

}  // namespace

namespace {

// Setup with "Atom Charge Labels" ticked reads the job's charges log; a missing log is told,
// one that matches the model is shown without a word.
TEST(ChargeDisplay, SetupReadsTheJobsChargesLog) {
  struct Case {
    const char* name;
    const char* log;  // nullptr: no log
    bool told;
  };
  const Case cases[] = {
      {"matching", "#MOP atom charges\nO1       -0.6600\nH1        0.3300\nH2        0.3300\n",
       false},
      {"missing", nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    put(t.work / "water.XYZ", water("water chamul   0   1"));
    if (c.log) put(t.work / "water_chg.log", c.log);
    t.run(std::string("menu 40004\ndialog 106\nset 1039 1\nset 1072 1\nok\n") +
          (c.told ? "answer ok\n" : "") + "menu 40020\n");
    EXPECT_EQ(t.exit_code, 0);
    EXPECT_EQ(t.shows("No atom charges are shown: water_chg.log holds no charges."), c.told)
        << t.log;
  }
}

}  // namespace
