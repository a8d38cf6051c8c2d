// The MOPAC plot request, the normal-mode reader on real listings (the MOPAC 2016 sample and
// MOPAC 22 FORCE runs made here), the IR band curve, the animation frames and the scan's energy.
#include "engines/common/band_curve.h"
#include "engines/common/scan_table.h"
#include "engines/mopac/plot.h"
#include "engines/mopac/vibrations.h"
#include "platform/host/host.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace mopac;
using test_support::read_file;
using test_support::split_lines;

const std::string data = DATA_DIR;

std::vector<Label> labels(std::initializer_list<const char*> l) {
  std::vector<Label> out;
  for (const char* s : l) out.push_back(make_label(s));
  return out;
}

std::vector<int> numbers(const std::string& record) {
  std::istringstream in(record);
  std::vector<int> v;
  for (int x; in >> x;) v.push_back(x);
  return v;
}

TEST(MopacPlotRequest, ElectronCountHomoOrbitalAndGrid) {
  fill_element_tables();
  struct Case {
    const char* what;
    std::vector<Label> atoms;
    int charge, multiplicity;
    bool back;
    std::optional<int> mop2016_homo;
    int n, homo, orbital, grid;
  };
  const Case cases[] = {
      {"H2", labels({"H1", "H2"}), 0, 1, false, {}, 2, 1, 1, 27},
      // A doublet with n - charge = 7 (CH3: 4 + 3): the dialog opens on the orbital above.
      {"doublet", labels({"C1", "H1", "H2", "H3"}), 0, 2, false, {}, 7, 3, 4, 64},
      {"dummy adds nothing", labels({"O1", "Dum1", "H1", "H2"}), 0, 1, false, {}, 8, 4, 4, 64},
      {"a non-element label is Z 1", labels({"O1", "Xx", "H1"}), 0, 1, false, {}, 8, 4, 4, 64},
      {"two atoms", labels({"C1", "O1"}), 0, 1, false, {}, 10, 5, 5, 32},
      {"cation", labels({"O1", "H1", "H2", "H3"}), 1, 1, false, {}, 9, 4, 4, 64},
      // A MOPAC-return start: n from pppele.dat, the charge not taken off again.
      {"return", labels({"O1", "H1", "H2"}), 1, 1, true, {}, 8, 4, 4, 64},
      {"MOP2016.TXT H.O.M.O.", labels({"O1", "H1", "H2"}), 0, 1, false, 5, 8, 5, 4, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = c.back ? 8 : plot_electrons(c.atoms);
    EXPECT_EQ(n, c.n);
    const PlotStart p = plot_start(n, c.charge, c.multiplicity,
                                   static_cast<int>(c.atoms.size()), c.back, c.mop2016_homo);
    EXPECT_EQ(p.homo, c.homo);
    EXPECT_EQ(p.orbital, c.orbital);
    EXPECT_EQ(p.grid, c.grid);
  }
  EXPECT_EQ(atomic_number(make_label("Xx")), 1);
  EXPECT_EQ(atomic_number(make_label("Cl2")), 17);
}

TEST(MopacPlotRequest, ChosenOrbitalSelectorAndRecord) {
  // LUMO whatever the field says; 0 is the H.O.M.O.; negative fields by the buttons.
  EXPECT_EQ(chosen_orbital(9, 4, true), 5);
  EXPECT_EQ(chosen_orbital(0, 4, false), 4);
  EXPECT_EQ(chosen_orbital(7, 4, false), 7);
  EXPECT_EQ(plot_selector(7, 4, false), 10007);
  EXPECT_EQ(plot_selector(-1, 4, false), 10004);
  EXPECT_EQ(plot_selector(-1, 4, true), 10005);
  EXPECT_EQ(numbers(request_record(10001, 27, 0, 0, 2)),
            (std::vector<int>{10001, 750, 1, 27, 0, 0, 2}));
  // "MOP2016.TXT" holding 6 4: six orbitals, the fifth value -6.
  const auto m = read_mop2016("           6           4\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(numbers(request_record(10004, 64, (*m)[0], 1, 3))[4], -6);
  EXPECT_EQ((*m)[1], 4);
  EXPECT_FALSE(read_mop2016(""));    // MOPAC 2016 chosen, never run
  EXPECT_FALSE(read_mop2016(" 6\n"));
}

TEST(MopacPlotRequest, AtomListAndPlotStructureFile) {
  fill_element_tables();
  const auto methane = labels({"C1", "H1", "H2", "H3", "H4"});
  const std::vector<std::array<float, 3>> xyz = {
      {0, 0, 0}, {0.63f, 0.63f, 0.63f}, {-0.63f, -0.63f, 0.63f}, {-0.63f, 0.63f, -0.63f},
      {0.63f, -0.63f, -0.63f}};
  const auto atl = split_lines(atom_list(methane, xyz));
  ASSERT_EQ(atl.size(), 5u);
  EXPECT_EQ(atl[0], "    6    6.000000    0.000000    0.000000    0.000000");
  EXPECT_EQ(atl[1], "    1    1.000000    1.190654    1.190654    1.190654");
  for (const std::string& l : atl) EXPECT_EQ(l.size(), 53u);

  const auto pdb = split_lines(plot_pdb(methane, xyz, {{2, 3, 4, 5}, {1}, {1}, {1}, {1}}));
  ASSERT_EQ(pdb.size(), 14u);
  EXPECT_EQ(pdb[0], "CRYST1    1.000    1.000    1.000  90.00  90.00  90.00");
  EXPECT_EQ(pdb[5], "HETATM    2 H1   UNK     0       0.630   0.630   0.630");
  EXPECT_EQ(pdb[9], "CONECT    1    2    3    4    5");
  EXPECT_EQ(pdb[13], "CONECT    5    1");
}

TEST(MopacModes, ModeCountOfLinearAndBentMolecules) {
  EXPECT_EQ(mode_count({{0, 0, 0}}), 1);
  EXPECT_EQ(mode_count({{0, 0, 0}, {0, 0, 1.1f}}), 1);
  EXPECT_EQ(mode_count({{0, 0, -1.16f}, {0, 0, 0}, {0, 0, 1.16f}}), 4);               // CO2
  EXPECT_EQ(mode_count({{0, 0, 0}, {0.96f, 0, 0}, {-0.24f, 0.93f, 0}}), 3);          // water
  EXPECT_EQ(mode_count({{0, 0, 0}, {1.2f, 0, 0}, {2.26f, 0, 0}, {-1.06f, 0, 0}}), 7);  // HCCH
}

TEST(MopacModes, Mopac2016SampleNormalAndMassWeighted) {
  const std::string listing = read_file(data + "/h2o-force.out");
  const NormalModes m = read_normal_modes(listing, 3, {}, false);
  EXPECT_FALSE(m.gradient_too_large);
  ASSERT_EQ(m.orientation.size(), 3u);
  EXPECT_FLOAT_EQ(m.orientation[2][1], 0.8700f);
  ASSERT_EQ(m.modes, 3);
  EXPECT_EQ(m.read, 3);
  EXPECT_FLOAT_EQ(m.frequency[0], 1397.9f);
  EXPECT_FLOAT_EQ(m.frequency[2], 2857.2f);
  EXPECT_FLOAT_EQ(m.intensity[0], 0.5294f);  // " T-DIPOLE"
  EXPECT_FLOAT_EQ(m.intensity[1], 1.2584f);
  EXPECT_FLOAT_EQ(m.intensity[2], 0.3915f);
  // Rows 7-9 (atom 3) of mode 2: the values after the row index.
  EXPECT_FLOAT_EQ(m.displacement[1][2][0], 0.1261f);
  EXPECT_FLOAT_EQ(m.displacement[1][2][1], -0.4592f);
  const NormalModes w = read_normal_modes(listing, 3, {}, true);
  EXPECT_FLOAT_EQ(w.frequency[2], 2857.1f);
  EXPECT_FLOAT_EQ(w.displacement[0][0][0], -0.1815f);

  const auto list = split_lines(band_list(m));
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[1], "  IR Spectrum");
  EXPECT_EQ(list[3], "  1397.90   0.52940    1");
  EXPECT_EQ(list[6], "  END");
}

// A program with a window runs in the locale of its environment (Qt sets it): a German one has
// a decimal comma, and the listing's "1397.9" must still read as MOPAC wrote it.
TEST(MopacModes, ReadAlikeInALocaleWithADecimalComma) {
  const test_support::TempFolder dir;
  host::RunOptions o;
  o.stdout_file = dir.at("localedef.txt");
  o.stderr_to_stdout = true;
  const host::RunResult made = host::run(
      {"localedef", "-i", "de_DE", "-f", "UTF-8", dir.at("de_DE.UTF-8")}, o);
  if (!made.started) GTEST_SKIP() << "localedef is not installed";
  ASSERT_EQ(made.exit_code, 0) << dir.read("localedef.txt");
  const std::string listing = read_file(data + "/h2o-force.out");
  ASSERT_EQ(setenv("LOCPATH", dir.path().c_str(), 1), 0);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  const bool comma = std::string(std::localeconv()->decimal_point) == ",";
  const NormalModes m = read_normal_modes(listing, 3, {}, false);
  std::setlocale(LC_NUMERIC, "C");
  unsetenv("LOCPATH");
  ASSERT_TRUE(comma);
  ASSERT_EQ(m.read, 3) << m.refused;
  EXPECT_FLOAT_EQ(m.frequency[0], 1397.9f);
  EXPECT_FLOAT_EQ(m.intensity[1], 1.2584f);
  EXPECT_FLOAT_EQ(m.displacement[1][2][1], -0.4592f);
}

// MOPAC 22 run here on a deck; the listing's text, or nothing when MOPAC is not installed.
std::optional<std::string> mopac22(const std::string& deck) {
  const host::EngineLookup m = host::find_engine({}, "mopac", {"mopac"});
  if (m.command.empty()) return std::nullopt;
  const test_support::TempFolder dir;
  dir.write("job.mop", deck);
  host::RunOptions o;
  o.folder = dir.path().string();
  o.wait = true;
  std::vector<std::string> argv = m.command;
  argv.push_back("job.mop");
  host::run(argv, o);
  return dir.read("job.out");
}

TEST(MopacModes, Mopac22EthaneBlocksOfEightAndTransitionDipoles) {
  const auto listing = mopac22(
      "PM7 FORCE\nethane\n\n"
      "C     0.000000 1   0.000000 1   0.765000 1\nC     0.000000 1   0.000000 1  -0.765000 1\n"
      "H     1.018000 1   0.000000 1   1.164000 1\nH    -0.509000 1   0.881600 1   1.164000 1\n"
      "H    -0.509000 1  -0.881600 1   1.164000 1\nH    -1.018000 1   0.000000 1  -1.164000 1\n"
      "H     0.509000 1  -0.881600 1  -1.164000 1\nH     0.509000 1   0.881600 1  -1.164000 1\n");
  if (!listing) GTEST_SKIP() << "MOPAC is not installed";
  const NormalModes m = read_normal_modes(*listing, 8, {}, false);
  ASSERT_EQ(m.modes, 18);
  ASSERT_EQ(m.read, 18);  // 8, 8 and 2
  // Mode 7 is column 7 of block 1, mode 17 column 1 of the last: the same values as the listing's.
  const auto lines = split_lines(*listing);
  std::vector<double> block1, last;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("   Root No.       1", 0) == 0 && block1.empty())
      for (size_t k = i + 1; k < lines.size() && block1.empty(); ++k) {
        std::istringstream in(lines[k]);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        if (v.size() == 9) block1 = v;  // row 1: its index and eight values
      }
    if (lines[i].rfind("   Root No.      17", 0) == 0 && last.empty())
      for (size_t k = i + 1; k < lines.size() && last.empty(); ++k) {
        std::istringstream in(lines[k]);
        std::vector<double> v;
        for (double x; in >> x;) v.push_back(x);
        if (v.size() == 3) last = v;
      }
  }
  ASSERT_EQ(block1.size(), 9u);
  ASSERT_EQ(last.size(), 3u);
  EXPECT_FLOAT_EQ(m.displacement[6][0][0], static_cast<float>(block1[7]));
  EXPECT_FLOAT_EQ(m.displacement[16][0][0], static_cast<float>(last[1]));
  EXPECT_GT(m.frequency[16], 2500.0f);
  // " TRANSITION DIPOLE" read; a mode the description skips (a degenerate partner) has 0.
  int with_intensity = 0;
  for (float i : m.intensity) with_intensity += i > 0.1f ? 1 : 0;
  EXPECT_GE(with_intensity, 4);
  EXPECT_FLOAT_EQ(m.intensity[1], 0.0f);
}

TEST(MopacModes, Mopac22RefusesAnUnoptimisedWater) {
  const auto listing = mopac22("PM7 FORCE\nwater\n\nO 0 1 0 1 0 1\nH 1.3 1 0 1 0 1\nH -0.2 1 0.8 1 0 1\n");
  if (!listing) GTEST_SKIP() << "MOPAC is not installed";
  EXPECT_TRUE(read_normal_modes(*listing, 3, {}, false).gradient_too_large);
}

TEST(MopacModes, CutListingKeepsWhatWasRead) {
  const std::string listing = read_file(data + "/h2o-force.out");
  const std::string cut = listing.substr(0, listing.find("           4    0.0777"));
  const NormalModes m = read_normal_modes(cut, 3, {}, false);
  EXPECT_EQ(m.modes, 3);
  EXPECT_FLOAT_EQ(m.frequency[0], 1397.9f);
  EXPECT_TRUE(m.displacement[0].empty());
  EXPECT_FLOAT_EQ(m.intensity[0], 0.0f);
}

TEST(IrBandCurve, GridOfTheIrWindow) {
  using spectrum::Peak;
  using spectrum::spectrum_curve;
  // One band at 1000 cm-1: point 900 of the grid is k = 401.
  const spectrum::Curve one = spectrum_curve({{1000.0f, 1.0f}}, 1.0f, false);
  EXPECT_FLOAT_EQ(one.a[400], 1.001f);
  const float flank[] = {0.9f, 0.5f, 0.3f, 0.15f, 0.1f, 0.05f};
  for (int d = 1; d <= 6; ++d) {
    EXPECT_FLOAT_EQ(one.a[static_cast<size_t>(400 - d)], flank[d - 1] * 1.001f);
    EXPECT_FLOAT_EQ(one.a[static_cast<size_t>(400 + d)], flank[d - 1] * 1.001f);
  }
  EXPECT_FLOAT_EQ(one.a[393], 0.001f);
  const auto deepest = std::min_element(one.y.begin(), one.y.end()) - one.y.begin();
  EXPECT_EQ(deepest, 400);
  EXPECT_FLOAT_EQ(one.x[400], 0.86f - 0.72f * 401.0f / 1800.0f);
  // Two bands 8 cm-1 apart (4 points): the second adds to the first's flank, and its own
  // flanks replace the first's centre.
  const spectrum::Curve two = spectrum_curve({{1000.0f, 1.0f}, {1008.0f, 1.0f}}, 1.0f, false);
  const float second = 0.15f * 1.001f + 1.0f;
  EXPECT_FLOAT_EQ(two.a[404], second);
  EXPECT_FLOAT_EQ(two.a[400], 0.15f * second);
  // s = 0.95 puts 2000 cm-1 at 1900 (point 1350, k = 851).
  const spectrum::Curve scaled = spectrum_curve({{2000.0f, 1.0f}}, 0.95f, false);
  EXPECT_FLOAT_EQ(scaled.a[850], 1.001f);
  // No bands: every point the same, the curve flat at 0.9.
  const spectrum::Curve flat = spectrum_curve({}, 1.0f, false);
  for (float y : flat.y) EXPECT_FLOAT_EQ(y, 0.9f);
  // Off the grid (PM7 ethane's 190, an imaginary band, 4100): logged, left out, no write
  // outside; a band near an end spreads only inside.
  const spectrum::Curve off =
      spectrum_curve({{190.0f, 1.0f}, {-150.0f, 1.0f}, {4100.0f, 1.0f}}, 1.0f, false);
  EXPECT_EQ(off.log.size(), 3u);
  for (float a : off.a) EXPECT_FLOAT_EQ(a, 0.001f);
  const spectrum::Curve end = spectrum_curve({{204.0f, 1.0f}}, 1.0f, false);
  EXPECT_FLOAT_EQ(end.a[2], 1.001f);
  EXPECT_FLOAT_EQ(end.a[0], 0.5f * 1.001f);
}

TEST(IrBandCurve, BandListReadBackAndFrames) {
  const std::string text = "  \n  IR Spectrum\n  freq.cm**-1  Int.  No.\n  1397.90   0.52940    1\n"
                           "  2809.40   1.25840    2\n  END\n";
  const auto lines = split_lines(text);
  std::vector<std::string_view> views(lines.begin(), lines.end());
  numbers::Refusal refused;
  const auto peaks = spectrum::read_spectrum_list(views, refused);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_FLOAT_EQ(peaks[1].intensity, 1.2584f);
  EXPECT_FALSE(refused);
  // A value that is no finite number gives no bands, and its line.
  for (const char* value : {"NaN", "-inf", "1e39"}) {
    auto bad = lines;
    bad[4] = std::string("  2809.40   ") + value + "    2";
    std::vector<std::string_view> bad_views(bad.begin(), bad.end());
    EXPECT_TRUE(spectrum::read_spectrum_list(bad_views, refused).empty()) << value;
    EXPECT_EQ(refused.message("WATER_IR.LST"), "WATER_IR.LST line 5: a spectrum value \"" +
                                                   std::string(value) +
                                                   "\" is not a finite number");
  }

  // D = 155 - 8A; 20 steps: MV01-MV05 in phase 1, 16-20 in phase 4; 40 steps: one per step.
  EXPECT_FLOAT_EQ(spectrum::step_divisor(5), 115.0f);
  std::vector<int> twenty, forty;
  for (int q = 1; q <= 4; ++q)
    for (int s = 1; s <= 10; ++s) {
      if (const int f = spectrum::frame_after(q, s)) twenty.push_back(f);
      if (const int f = spectrum::frame_after(q, s, true)) forty.push_back(f);
    }
  ASSERT_EQ(twenty.size(), 20u);
  ASSERT_EQ(forty.size(), 40u);
  EXPECT_EQ(std::vector<int>(twenty.begin(), twenty.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(twenty[15], 16);
  EXPECT_EQ(forty.back(), 40);
  EXPECT_EQ(spectrum::frame_name(5), "MV05");
  EXPECT_EQ(spectrum::frame_name(40), "MV40");
}

TEST(MopacScanEnergy, TotalEnergyOrHeatOfFormation) {
  const auto e16 = step_energy(read_file(data + "/dvb_gopt.out"));
  ASSERT_TRUE(e16);
  EXPECT_FALSE(e16->heat_of_formation);
  EXPECT_FLOAT_EQ(e16->ev, -1361.97388f);
  // MOPAC 22 prints no total energy: the heat of formation in eV.
  const std::string m22 = "     SCF FIELD WAS ACHIEVED\n\n"
                          "          FINAL HEAT OF FORMATION =        -18.17585 KCAL/MOL =     "
                          "-76.04776 KJ/MOL\n";
  const auto e22 = step_energy(m22);
  ASSERT_TRUE(e22);
  EXPECT_TRUE(e22->heat_of_formation);
  EXPECT_NEAR(e22->ev, -18.17585 / 23.0605, 1e-5);
  EXPECT_FALSE(step_energy("          TOTAL ENERGY            =   -10.0 EV\n"));  // no SCF line
  EXPECT_FALSE(step_energy("     SCF FIELD WAS ACHIEVED\n"));
}

TEST(MopacScanEnergy, TableInElectronvoltsSortedByWholeRows) {
  scan::ScanTable t(96.4853f, "  Dihedral     Rel.kJ/mol  Total Energy EV", false);
  const float d[] = {180.0f, -150.0f, -120.0f, 150.0f};
  const float e[] = {-10.0f, -9.9f, -9.8f, 200000.0f};
  for (int k = 0; k < 4; ++k) t.add(d[k], e[k]);
  const auto rows = t.sorted();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FLOAT_EQ(rows[0].dihedral, -150.0f);
  EXPECT_FLOAT_EQ(rows[0].energy, -9.9f);
  EXPECT_NEAR(rows[0].relative, 0.1 * 96.4853, 1e-3);
  EXPECT_FLOAT_EQ(rows[2].energy, 99999.0f);  // capped
  const auto r = t.report();
  ASSERT_EQ(r.size(), 3u + 4u);  // no rows in step order
  EXPECT_EQ(r[0], " Minimum at  180.00 Maximum at  150.00");
  EXPECT_EQ(r[3], "  -150.00           9.65          -9.90000");
  // Steps of 20 and 7 degrees: 19 and 52 runs.
  EXPECT_EQ(scan::scan_points(20.0f), 19);
  EXPECT_EQ(scan::scan_points(7.0f), 52);
}

}  // namespace
