// The pelgo program under the script backend: it finds lewis.brt as the modeller starts it or by
// a path, shows its window until the close box, and tells a missing or damaged file.
#include "platform/host/host.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using test_support::read_file;

struct Outcome {
  int exit_code = -1;
  std::string log;
};

// The members are initialised in the order they stand: `dir` takes its path from `temp`, and
// `work` from `dir`, so moving one before its source would read an unset object.
class PelgoProgram : public testing::Test {
protected:
  test_support::TempFolder temp;
  const fs::path dir = temp.path(), work = dir / "work";
  void SetUp() override { fs::create_directories(work); }

  Outcome run(const std::vector<std::string>& args, const std::string& script) {
    std::vector<std::string> argv = {PELGO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const test_support::ScriptRun r = test_support::run_on_script(argv, script, work, dir);
    return {r.exit_code, r.transcript};
  }
};

const std::string water_brt = std::string(SOURCE_ROOT) + "/tests/model/data/lewis/water.brt";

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
    // Both folders start empty for each case. A lewis.brt left by the first case could otherwise
    // be what the later ones show, and they would pass without finding their own file.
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
  std::string cut = read_file(water_brt);
  // The text up to "BOND" is kept and the marker dropped, which leaves the 17 lines that the
  // expected message counts. If the marker were not in the file, find would give npos and the text
  // would stay whole.
  cut = cut.substr(0, cut.find("BOND\n"));
  const Case cases[] = {
      {"missing", "", "cannot be opened."},
      {"cut short", cut, "cannot be read: | the file ends after line 17, before \"BOND\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "lewis.brt");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // program starts.
    if (!c.text.empty()) std::ofstream(work / "lewis.brt") << c.text;
    const Outcome r = run({"1"}, "answer ok\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.log.find("message error ok"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find(c.message), std::string::npos) << r.log;
    // The failure must come as a message in place of the window, not in addition to it.
    EXPECT_EQ(r.log.find("window 640x480"), std::string::npos) << r.log;
  }
}

}  // namespace
