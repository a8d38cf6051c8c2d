// korvu on the graphics file of a real MOPAC 22 water run: the map the viewer shows, and the
// failures that leave no map.
#include "engines/mopac/graph.h"
#include "standins/korvu/korvu.h"
#include "tests/support/test_support.h"
#include "tools/korvup/fast_grid.h"
#include "tools/korvup/korvup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>

namespace {

using test_support::read_file;
using test_support::split_lines;

// A folder with graph.dat made from a MOPAC 22 graphics file as a run's conversion makes it
// (cut after its keywords, the occupations appended unless `occupations` is false) and a
// request.
struct Mopac22 : test_support::TempFolder {
  Mopac22(const char* mgf, const std::string& request, bool occupations = true) {
    const std::string whole = read_file(std::string(SOURCE_ROOT) + "/tests/mopac/data/" + mgf);
    const mopac::MgfResult g = mopac::mgf_to_graph_dat(mopac::cut_at_keywords(whole));
    EXPECT_TRUE(g.ok);
    write("graph.dat",
          g.graph + (occupations ? mopac::occupation_blocks(whole, g.orbitals) : std::string()));
    write("pppdens.KEW", request);
  }
};

// The water graphics file without the occupations, as korvu's requests met it before.
struct Water : Mopac22 {
  explicit Water(const std::string& request) : Mopac22("water.mgf", request, false) {}
};

// The map's entries: lobe points of positive and of negative values.
std::array<int, 2> lobe_points(const std::vector<std::string>& lines) {
  std::array<int, 2> n{};
  for (const std::string& l : lines) {
    n[0] += l.rfind("O1    1  ", 0) == 0;
    n[1] += l.rfind("N1    1  ", 0) == 0;
  }
  return n;
}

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
  const auto [positive, negative] = lobe_points(lines);
  EXPECT_GT(positive, 100);
  EXPECT_GT(negative, 100);
  EXPECT_LE(positive + negative + 3, 20000);
  EXPECT_EQ(lines.back().substr(0, 9), " IX IY IZ");
  EXPECT_FALSE(w.has("pppdens.BGL"));  // the modeller's shut-down copies <job>.BGL
}

// The methyl radical's UHF doublet: the spin density rho_alpha - rho_beta holds the one
// unpaired electron, in the p orbital of the carbon; the electron density holds all seven
// valence electrons. Sums over the grid times the volume of a cell.
TEST(Korvu, MethylSpinDensityHoldsItsUnpairedElectron) {
  struct Case {
    int kind;
    double electrons, within;
  };
  for (const Case c : {Case{1, 1.0, 0.1}, Case{2, 7.0, 0.3}}) {
    SCOPED_TRACE(c.kind);
    const std::string request = " 10004 750 1 64 -7 " + std::to_string(c.kind) + " 4\n";
    Mopac22 m("ch3-uhf.mgf", request);
    const korvup::Request q = korvup::read_request((m.path() / "pppdens.KEW").string());
    std::istringstream graph(m.read("graph.dat"));
    const korvup::OrbitalData d = korvup::read_orbital_data(graph, q.L);
    const korvup::Plot plot = korvup::parse_plot_keywords(korvup::request_line(q.S), d);
    const korvup::GridSpec g = korvup::plot_grid(plot, q.N);
    const std::vector<float> v = korvup::evaluate_fast(g, korvup::request_field(q, d, plot.IPSI),
                                                       korvup::prepare_basis(d));
    double sum = 0, near_carbon = 0, below_zero = 0;
    for (int i = 1; i <= g.N; ++i)
      for (int j = 1; j <= g.N; ++j)
        for (int k = 1; k <= g.N; ++k) {
          const double x = v[static_cast<size_t>(g.index(i, j, k))];
          sum += x;
          const double dx = g.x(j) - d.xyz[0][0], dy = g.y(i) - d.xyz[0][1],
                       dz = g.z(k) - d.xyz[0][2];
          if (dx * dx + dy * dy + dz * dz < 1.0) near_carbon += x;
          below_zero += std::min(x, 0.0);
        }
    const double cell = g.h() * g.h() * g.h();
    EXPECT_NEAR(sum * cell, c.electrons, c.within);
    if (c.kind == 1) {
      // Positive on the carbon; a small negative share about the hydrogens (spin polarisation).
      EXPECT_GT(near_carbon * cell, 0.8);
      EXPECT_GT(below_zero * cell, -0.1);
    }
    // The map korvu writes of it: lobes of the positive sign above all.
    std::ostringstream err;
    ASSERT_EQ(korvu::run(m.path().string(), err), 0) << err.str();
    const auto [positive, negative] = lobe_points(split_lines(m.read("pppdens.AGL")));
    EXPECT_GT(positive, 100);
    EXPECT_LT(negative, positive / 4);
  }
}

TEST(Korvu, FailuresLeaveNoMap) {
  struct Case {
    const char* what;
    const char* request;
    bool graph;
    const char* said;
    const char* mgf = "water.mgf";
    bool occupations = false;
    const char* graph_text = nullptr;  // written in place of the converted file
  };
  const Case cases[] = {
      {"no graphics file", " 10004 750 1 40 -6 0 3\n", false, "graph.dat"},
      {"orbital beyond the file", " 10009 750 1 40 -6 0 3\n", true, "orbital 9"},
      {"short request", " 10004 750\n", true, "pppdens.KEW"},
      // A spin density needs the second set of a UHF run; a density the occupations.
      {"spin density of a closed shell", " 10004 750 1 40 -6 1 3\n", true,
       "no spin density: graph.dat holds one set of orbitals", "water.mgf", true},
      {"density without occupations", " 10004 750 1 40 -6 2 3\n", true,
       "no electron density: graph.dat holds no orbital occupations"},
      {"spin density without occupations", " 10004 750 1 40 -7 1 4\n", true,
       "no spin density: graph.dat holds no orbital occupations", "ch3-uhf.mgf", false},
      // Elements past uranium have no symbol in the map.
      {"element beyond the map's table", " 10001 750 1 8 0 0 1\n", true,
       "graph.dat: atom 1 has atomic number 100; the density map holds elements 1 to 92",
       "water.mgf", false, " 1 1 1 0 0\n 0 0 0\n 1 1\n 1 1 1 100\n 1\n 1\n"},
      // The map's box field (F12.8) holds bounds from -99.99999999 to 999.99999999 Angstrom.
      {"a box beyond the map's fields", " 10001 750 1 8 0 0 1\n", true,
       "korvu: pppdens.AGL: the x minimum of the box 4999 does not fit the F12.8 field",
       "water.mgf", false, " 1 1 1 0 0\n 5000 0 0\n 1 1\n 1 1 1 1\n 1\n 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mopac22 w(c.mgf, c.request, c.occupations);
    if (!c.graph) std::filesystem::remove(w.path() / "graph.dat");
    if (c.graph_text) w.write("graph.dat", c.graph_text);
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
