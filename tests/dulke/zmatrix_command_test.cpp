// The modeller's Write Z-matrix fhz with the converter installed in a temporary suite tree.
#include "core/model.h"
#include "core/outside_programs.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <gtest/gtest.h>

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

class ZmatrixCommand : public testing::Test {
protected:
  fs::path root, work, previous;

  void SetUp() override {
    previous = fs::current_path();
    root = fs::temp_directory_path() / ("zmatrix-" + std::to_string(std::random_device{}()));
    work = root / "work";
    fs::create_directories(work);
    fs::create_directories(root / "vurnel/PALDIR");
    fs::create_directories(root / "vurnel/bin");
    fs::create_symlink(DULKE_BIN, root / "vurnel/bin/dulke");
    std::ofstream(root / "vurnel/PALDIR/hostprogs.def") << "editor /bin/true\n";
    host::set_root(root.string());
    fs::current_path(work);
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
      srot.LABEL[i] = make_label(sym + std::to_string(sym == "H" ? ++h : ++c));
      srot.REC(i, rec_col::x) = x, srot.REC(i, rec_col::y) = y, srot.REC(i, rec_col::z) = z;
    }
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(root);
  }
  std::string run(const std::string& script) {
    std::ofstream(root / "script.txt") << script;
    static char arg0[] = "dulke_tests";
    char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, (root / "script.txt").string(), (root / "log.txt").string());
    zmatrix_command();
    return slurp(root / "log.txt");
  }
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
  std::ofstream(work / "ethanol_zmat.txt") << "an earlier model\n";
  const std::string log = run("answer yes\nanswer ok\n");
  EXPECT_FALSE(fs::exists(work / "ethanol_zmat.txt"));
  EXPECT_NE(log.find("DULKE wrote no Z-matrix ethanol_zmat.txt."), std::string::npos) << log;
}

}  // namespace
