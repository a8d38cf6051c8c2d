// The pelgo program under the script backend: it finds lewis.brt as the modeller starts it or by
// a path, shows its window until the close box, and tells a missing or damaged file.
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

struct Outcome {
  int exit_code = -1;
  std::string log;
};

class PelgoProgram : public testing::Test {
protected:
  fs::path dir, work;
  void SetUp() override {
    dir = fs::temp_directory_path() / ("pelgo-program-" + std::to_string(std::random_device{}()));
    work = dir / "work";
    fs::create_directories(work);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome run(const std::vector<std::string>& args, const std::string& script) {
    std::ofstream(dir / "script.txt") << script;
    setenv("KIT_SCRIPT", (dir / "script.txt").c_str(), 1);
    setenv("KIT_LOG", (dir / "transcript.txt").c_str(), 1);
    std::vector<std::string> argv = {PELGO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    host::RunOptions o;
    o.folder = work.string();
    o.timeout_ms = 60000;
    o.stdout_file = (dir / "output.txt").string();
    o.stderr_to_stdout = true;
    const host::RunResult r = host::run(argv, o);
    unsetenv("KIT_SCRIPT");
    unsetenv("KIT_LOG");
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.timed_out);
    return {r.exit_code, slurp(dir / "transcript.txt")};
  }
};

const std::string water_brt = std::string(SOURCE_ROOT) + "/tests/core/data/lewis/water.brt";

TEST_F(PelgoProgram, ShowsLewisBrtUntilTheCloseBox) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* file;  // where the file lies, relative to the work folder
  };
  const Case cases[] = {
      {"as the modeller starts it", {"1"}, "lewis.brt"},
      {"without arguments, other case", {}, "LEWIS.BRT"},
      {"by its path", {"../elsewhere/water.brt"}, "../elsewhere/water.brt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work), fs::remove_all(dir / "elsewhere");
    fs::create_directories(work), fs::create_directories(dir / "elsewhere");
    fs::copy_file(water_brt, work / c.file);
    const Outcome r = run(c.args, "expose\nresize 800 600\n");
    EXPECT_EQ(r.exit_code, 0) << r.log;
    EXPECT_NE(r.log.find("window 640x480 \"pelgo - Lewis structure - "), std::string::npos)
        << r.log;
    EXPECT_NE(r.log.find("window closed"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("message"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("script line"), std::string::npos) << r.log;
  }
}

TEST_F(PelgoProgram, MissingOrDamagedFileIsTold) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    const char* message;
  };
  std::string cut = slurp(water_brt);
  cut = cut.substr(0, cut.find("BOND\n"));
  const Case cases[] = {
      {"missing", "", "cannot be opened."},
      {"cut short", cut, "cannot be read: | the file ends after line 17, before \"BOND\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "lewis.brt");
    if (!c.text.empty()) std::ofstream(work / "lewis.brt") << c.text;
    const Outcome r = run({"1"}, "answer ok\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("message error ok"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("window 640x480"), std::string::npos) << r.log;
  }
}

}  // namespace
