// Tavrek Setup in a temporary suite tree under the script backend: the definition files byte for
// byte by the engines found in exe/, the TINKER message by the count of programs in tovb/, key
// files removed from the library folders, and a second run giving the same files.
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

struct Tree : test_support::SuiteTree {
  Tree() {
    fs::create_directories(root / "vurnel/bin");
    fs::create_symlink(SETUP_BIN, root / "vurnel/bin/tavrek_setup");
    fs::create_directories(root / "exe");
  }
  int run(const std::string& script) {
    const test_support::ScriptRun r = test_support::run_on_script(
        {(root / "vurnel/bin/tavrek_setup").string()}, script, work, path());
    log = r.transcript;
    return r.exit_code;
  }
  std::string def(const std::string& name) const { return read_file(root / "exe/PALDIR" / name); }
  std::string log;
};

TEST(Setup, DefinitionFilesByTheEnginesFound) {
  struct Case {
    const char* name;
    std::vector<std::string> engines;  // files in exe/
    const char* gamess_def;            // nullptr: none written
  };
  const Case cases[] = {
      {"neither", {}, nullptr},
      {"firefly", {"firefly.exe"}, "c:\\exe\\firefly.exe\n"},  // 18 characters, written whole
      {"gamess without .exe", {"gamess"}, "c:\\exe\\gamess.exe\n"},
      {"both", {"firefly", "gamess.exe"}, "c:\\exe\\gamess.exe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree t;
    for (const std::string& e : c.engines) test_support::write_program(t.root / "exe" / e, "");
    ASSERT_EQ(t.run(""), 0) << t.log;
    EXPECT_TRUE(fs::is_directory(t.root / "tovb"));
    EXPECT_TRUE(fs::is_directory(t.root / "tavrek/firefly"));  // the queue folders
    EXPECT_TRUE(fs::is_directory(t.root / "tavrek/orca"));
    EXPECT_EQ(fs::exists(t.root / "exe/PALDIR/gamess.def"), c.gamess_def != nullptr);
    if (c.gamess_def) {
      EXPECT_EQ(t.def("gamess.def"), c.gamess_def);
    }
    EXPECT_EQ(fs::is_directory(t.root / "tavrek/gamess"), c.gamess_def != nullptr);
    EXPECT_EQ(t.def("dir.def"), "c:\\tavrek\\scratch\n");
    EXPECT_EQ(t.def("jname.def"), "ptest\n");
    EXPECT_EQ(t.def("mopac.def"), "c:\\exe\\mopac6.exe\n");
    EXPECT_EQ(t.def("iconc.def"), "c:\\exe\\iconc.exe \n");
    EXPECT_EQ(t.def("TAVREK.DEF"), "c:\\tavrek\\library\nc:\\tavrek\\scratch\n   2.00000000    \n");
    EXPECT_FALSE(fs::exists(t.work / "dir.def"));  // nothing in the current folder
    EXPECT_EQ(t.log.find("message"), std::string::npos) << t.log;
  }
}

// 10 programs in tovb/ show nothing; 11 (".exe" or executable) show the message in a window
// that stays above the others.
TEST(Setup, TinkerMessageAboveTenPrograms) {
  for (int n : {10, 11}) {
    Tree t;
    for (int i = 0; i < n; ++i) {
      if (i % 2)
        write_file(t.root / "tovb" / ("p" + std::to_string(i) + ".EXE"), "");
      else
        test_support::write_program(t.root / "tovb" / ("p" + std::to_string(i)), "");
    }
    write_file(t.root / "tovb/mm3.prm", "not a program\n");
    ASSERT_EQ(t.run(n > 10 ? "answer ok\n" : ""), 0) << t.log;
    EXPECT_EQ(t.log.find("Using installed TINKER files") != std::string::npos, n > 10) << t.log;
    EXPECT_EQ(t.log.find("\"Tavrek Setup\"") != std::string::npos, n > 10) << t.log;
  }
}

// Key files go from the 16 library folders only; a second run changes nothing; the start page
// opens in the host's HTML viewer.
TEST(Setup, KeyFilesRemovedAndSecondRunTheSame) {
  Tree t;
  write_file(t.root / "tavrek/library/bio_molecules/dna/a.key", "x\n");
  write_file(t.root / "tavrek/library/keytones/b.KEY", "x\n");
  write_file(t.root / "tavrek/library/keytones/b.xyz", "x\n");
  write_file(t.root / "tavrek/library/other/c.key", "x\n");
  write_file(t.root / "exe/starting.htm", "<html></html>\n");
  write_file(t.paldir / "hostprogs.def", "html_viewer true %f\n");
  ASSERT_EQ(t.run(""), 0) << t.log;
  EXPECT_FALSE(fs::exists(t.root / "tavrek/library/bio_molecules/dna/a.key"));
  EXPECT_FALSE(fs::exists(t.root / "tavrek/library/keytones/b.KEY"));
  EXPECT_TRUE(fs::exists(t.root / "tavrek/library/keytones/b.xyz"));
  EXPECT_TRUE(fs::exists(t.root / "tavrek/library/other/c.key"));
  EXPECT_NE(t.log.find("run \"true\" \"" + (t.root / "exe/starting.htm").string()), std::string::npos)
      << t.log;
  std::vector<std::pair<std::string, std::string>> first;
  for (const auto& e : fs::directory_iterator(t.root / "exe/PALDIR"))
    first.emplace_back(e.path().filename(), read_file(e.path()));
  ASSERT_EQ(t.run(""), 0) << t.log;
  for (const auto& [name, text] : first) EXPECT_EQ(t.def(name), text) << name;
}

}  // namespace
