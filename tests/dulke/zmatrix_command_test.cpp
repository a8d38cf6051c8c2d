// The modeller's Write Z-matrix fhz with the converter installed in a temporary suite tree.
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/outside_programs.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

// A fixture that puts the ethanol model in memory and a suite tree on disk for each test; run then
// plays one script of answers against the command and returns the log it leaves.
class ZmatrixCommand : public testing::Test {
protected:
  test_support::SuiteTree tree{test_support::Colours::None};
  const fs::path root = tree.root, work = tree.work;

  void SetUp() override {
    fs::create_directories(root / "vurnel/bin");
    // A link and not a copy: a test that takes the converter away removes just this link, and the
    // built program stays for the other tests.
    fs::create_symlink(DULKE_BIN, root / "vurnel/bin/dulke");
    // /bin/true serves as the editor: it exits at once, and its path is what the logged run line
    // is checked against.
    std::ofstream(root / "vurnel/PALDIR/hostprogs.def") << "editor /bin/true\n";
    // Ethanol with the suite's labels, from the converter's own fixture.
    std::ifstream in(fs::path(DATA_DIR) / "ethanol.fhz");
    std::string line;
    std::getline(in, line);
    set_job_name("ethanol");
    srot.NATOMS = 0;
    int c = 0, h = 0;
    while (std::getline(in, line)) {
      std::istringstream f(line);
      std::string sym;
      float x, y, z;
      f >> sym >> x >> y >> z;
      const int i = ++srot.NATOMS;
      // Hydrogens are numbered apart from the other elements, so C, C, O give C1, C2, O3 while the
      // hydrogens start at H1.
      srot.LABEL[i] = make_label(sym + std::to_string(sym == "H" ? ++h : ++c));
      srot.REC(i, rec_col::x) = x, srot.REC(i, rec_col::y) = y, srot.REC(i, rec_col::z) = z;
    }
  }
  std::string run(const std::string& script) {
    std::ofstream(root / "script.txt") << script;
    static char arg0[] = "dulke_tests";
    char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (root / "script.txt").string(), (root / "log.txt").string());
    zmatrix_command();
    return read_file(root / "log.txt");
  }
  // Counts the lines less two: 11 lines are 9 atoms, and a file that is not there gives -2.
  int zmatrix_atoms() {
    std::ifstream in(work / "ethanol_zmat.txt");
    int n = -2;  // the title and the blank line
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  }
};

TEST_F(ZmatrixCommand, WritesTheZmatrixWithOrWithoutHydrogensAndOpensIt) {
  const std::string log = run("answer yes\n");
  EXPECT_NE(log.find("message question yes-no \" \" \" Include H atoms?\""), std::string::npos)
      << log;
  EXPECT_EQ(zmatrix_atoms(), 9);
  EXPECT_FALSE(fs::exists(work / "dulke.fhz"));
  EXPECT_NE(log.find("run wait \"/bin/true\" \"" + (work / "ethanol_zmat.txt").string() + "\""),
            std::string::npos)
      << log;

  run("answer no\n");
  EXPECT_EQ(zmatrix_atoms(), 3);  // C, C, O
}

TEST_F(ZmatrixCommand, SaysSoWhenTheConverterLeavesNoZmatrix) {
  fs::remove(root / "vurnel/bin/dulke");
  // An old Z-matrix under the job's name must be gone afterwards, so that it cannot pass for the
  // result of the failed run.
  std::ofstream(work / "ethanol_zmat.txt") << "an earlier model\n";
  // The first answer goes to the hydrogen question, the second to the message that no Z-matrix was
  // written.
  const std::string log = run("answer yes\nanswer ok\n");
  EXPECT_FALSE(fs::exists(work / "ethanol_zmat.txt"));
  EXPECT_NE(log.find("DULKE wrote no Z-matrix ethanol_zmat.txt."), std::string::npos) << log;
}

}  // namespace
