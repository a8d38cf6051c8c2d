// korvu on the graphics file of a real MOPAC 22 water run: the map the viewer shows, and the
// failures that leave no map.
#include "engines/mopac/graph.h"
#include "standins/korvu/korvu.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using test_support::read_file;
using test_support::split_lines;

// A folder with graph.dat made from the water graphics file and a request.
struct Water : test_support::TempFolder {
  explicit Water(const std::string& request) {
    const mopac::MgfResult g =
        mopac::mgf_to_graph_dat(read_file(std::string(SOURCE_ROOT) + "/tests/mopac/data/water.mgf"));
    EXPECT_TRUE(g.ok);
    write("graph.dat", g.graph);
    write("pppdens.KEW", request);
  }
};

TEST(Korvu, WaterHomoMapWithItsElectronCount) {
  Water w(" 10004 750 1 40 -6 0 3\n");
  w.write("pppdens.AGL", "stale\n");
  std::ostringstream err;
  ASSERT_EQ(korvu::run(w.path().string(), err), 0) << err.str();
  const auto lines = split_lines(w.read("pppdens.AGL"));
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0], "TITL Orbital/Density MAP Korvu");
  EXPECT_NE(lines[0].substr(25, 4), "Fire");
  EXPECT_EQ(lines[1], "    QDXMP");
  // The electron count (water's 8 valence electrons) and the orbital, before FVAR.
  EXPECT_EQ(lines[5].substr(0, 16), "REM  NELECS IPSI");
  std::istringstream ne(lines[5].substr(16));
  int nelecs = 0, ipsi = 0;
  ne >> nelecs >> ipsi;
  EXPECT_EQ(nelecs, 8);
  EXPECT_EQ(ipsi, 4);
  EXPECT_EQ(lines[6], "FVAR");
  EXPECT_EQ(lines[7].substr(0, 2), "O ");
  // Lobe outlines of both signs within the 20000 entries the viewer holds, in Angstrom.
  int positive = 0, negative = 0;
  for (const std::string& l : lines) {
    positive += l.rfind("O1    1  ", 0) == 0;
    negative += l.rfind("N1    1  ", 0) == 0;
  }
  EXPECT_GT(positive, 100);
  EXPECT_GT(negative, 100);
  EXPECT_LE(positive + negative + 3, 20000);
  EXPECT_EQ(lines.back().substr(0, 9), " IX IY IZ");
  EXPECT_FALSE(w.has("pppdens.BGL"));  // the modeller's shut-down copies <job>.BGL
}

TEST(Korvu, FailuresLeaveNoMap) {
  struct Case {
    const char* what;
    const char* request;
    bool graph;
    const char* said;
  };
  const Case cases[] = {
      {"no graphics file", " 10004 750 1 40 -6 0 3\n", false, "graph.dat"},
      {"orbital beyond the file", " 10009 750 1 40 -6 0 3\n", true, "orbital 9"},
      {"short request", " 10004 750\n", true, "pppdens.KEW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Water w(c.request);
    if (!c.graph) std::filesystem::remove(w.path() / "graph.dat");
    w.write("pppdens.AGL", "stale\n");
    std::ostringstream err;
    EXPECT_EQ(korvu::run(w.path().string(), err), 1);
    EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    EXPECT_EQ(err.str().rfind("korvu: ", 0), 0u);
    EXPECT_FALSE(w.has("pppdens.AGL"));
  }
}

TEST(Korvu, StagedProgramRunsInItsFolder) {
  Water w(" 10005 750 1 32 -6 0 3\n");
  host::RunOptions o = test_support::output_to_file(w.path());
  EXPECT_EQ(host::run({test_support::staged("korvu")}, o).exit_code, 0) << w.read("out.txt");
  EXPECT_TRUE(w.has("pppdens.AGL"));
}

}  // namespace
