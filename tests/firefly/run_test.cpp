// The run's own files: the argument vector, the grid request, the wavefunction taken from a real
// GAMESS-US punch file, the energy report of a real Firefly single point and the two charges
// passes.
#include "engines/firefly/listing.h"
#include "engines/firefly/run.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using test_support::read_file;
using test_support::split_lines;

std::vector<Label> water_labels() { return {make_label("O1"), make_label("H1"), make_label("H2")}; }

// The deck is named as the mode writes it: the engine opens it by that exact name.
TEST(FireflyRun, ArgumentVector) {
  using V = std::vector<std::string>;
  EXPECT_EQ(firefly::run_argv({"/s/vurnel/bin/firefly"}, "dvb", 1),
            (V{"/s/vurnel/bin/firefly", "-i", "dvb.INP", "-o", "dvb.LST"}));
  EXPECT_EQ(firefly::run_argv({"/usr/bin/ff", "--x"}, "my job", 12),
            (V{"/usr/bin/ff", "--x", "-i", "my job.INP", "-o", "my job.LST", "-np", "12"}));
}

// milast reads three values whether or not the deck asked for a plot.
TEST(FireflyRun, GridRequestHasThreeValues) {
  for (const bool plot : {true, false}) {
    SCOPED_TRACE(plot);
    const std::string kew = firefly::kew_record(plot);
    ASSERT_EQ(kew.back(), '\n');
    int a = 0, b = 0, c = 9;
    ASSERT_EQ(textio::list_read(kew.substr(0, kew.size() - 1), {&a, &b, &c}), textio::Rd::Ok);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 750);
    EXPECT_EQ(c, plot ? 0 : 1);
  }
}

TEST(FireflyRun, WavefunctionFromARealPunchFile) {
  const std::string punch = read_file(SAMPLES "/gamess-us-2018/dvb_sp.dat");
  const auto wfn = firefly::wfn_from_punch(punch);
  ASSERT_TRUE(wfn);
  const auto lines = split_lines(*wfn);
  EXPECT_EQ(lines.front(), "divinylbenzene");  // trimmed
  EXPECT_EQ(lines[1], "GAUSSIAN             35 MOL ORBITALS    180 PRIMITIVES       20 NUCLEI");
  EXPECT_EQ(lines.back(), "----- END OF INPUT FILE FOR BADER'S AIMPAC PROGRAM -----");
  EXPECT_FALSE(firefly::wfn_from_punch(punch.substr(0, punch.find("----- TOP OF INPUT"))));
}

TEST(FireflyRun, EnergyReportOfARealSinglePoint) {
  const std::string text = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  const auto r = firefly::energy_report(firefly::split_lines(text));
  ASSERT_TRUE(r);
  EXPECT_DOUBLE_EQ(r->hartree, -379.7779550077);
  ASSERT_EQ(r->log.size(), 2u);
  EXPECT_EQ(r->log[0], " Firefly Energy calculation");
  EXPECT_EQ(
      r->log[1],
      " Final Energy =     -379.77796 Hartrees   -10334.36580      eV   -997106.94492   kJ/mol");
  EXPECT_EQ(r->status, "          -10334.36580 eV");
  EXPECT_FALSE(firefly::energy_report(firefly::split_lines(" TOTAL ENERGY = 1\n")));
}

// The energy of the run's geometry in each real listing: the located geometry's of the
// optimisation (not its first step's), the input geometry's of the Raman run (not a displaced
// one's), the energy run's even though it prints no "          TOTAL ENERGY" line.
TEST(FireflyRun, FinalEnergyOfRealListings) {
  const std::pair<const char*, double> cases[] = {
      {"dvb_gopt_a.out", -379.7779552139},
      {"dvb_sp.out", -379.7779550077},
      {"dvb_ir.out", -379.7779550077},
      {"dvb_raman.out", -379.7779550078},
  };
  for (const auto& [name, want] : cases) {
    const std::string text = read_file(std::string(SAMPLES "/firefly-8.0/") + name);
    const std::optional<double> e = firefly::final_energy(firefly::split_lines(text));
    ASSERT_TRUE(e) << name;
    EXPECT_DOUBLE_EQ(*e, want) << name;
  }
  EXPECT_FALSE(firefly::final_energy(firefly::split_lines(" NO ENERGY HERE\n")));
}

// "EQUILIBRIUM GEOMETRY LOCATED" in any case beginning in each column up to 25 passes the quick
// test, which every reader asks of every line; the exact test takes it in capitals only. A line
// cut inside the marker, or whose marker begins later, is no equilibrium line.
TEST(FireflyRun, EquilibriumMarkerWithinColumn25InAnyCase) {
  const std::string upper = "EQUILIBRIUM GEOMETRY LOCATED";
  std::string lower = upper, mixed = upper;
  for (size_t k = 0; k < upper.size(); ++k) {
    lower[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(upper[k])));
    if (k % 2) mixed[k] = lower[k];
  }
  for (const std::string& marker : {upper, lower, mixed})
    for (size_t column = 1; column <= 30; ++column)
      for (const char* after : {"", " *****"}) {
        const std::string line = std::string(column - 1, ' ') + marker + after;
        SCOPED_TRACE(line);
        if (column <= 25) EXPECT_TRUE(firefly::may_be_equilibrium(line));
        EXPECT_EQ(firefly::equilibrium_line(line), column <= 25 && marker == upper);
        const std::string cut = line.substr(0, column - 1 + marker.size() - 1);
        EXPECT_FALSE(firefly::equilibrium_line(cut));
      }
  // A byte above 127 in columns 25 to 28 may be a letter in the locale: the quick test passes.
  EXPECT_TRUE(firefly::may_be_equilibrium(std::string(24, ' ') + "\xc9QUI"));
}

// The run takes the charges the listing reader and the queue runner take, by the same search: a
// real B3LYP single point gives its Mulliken charges (a search for NET CHARGES alone gave a log
// of its header only). A charge that is not a finite number is refused with its line; one too
// wide for its column widens it.
TEST(FireflyRun, RunTakesTheChargesTheListingReaderTakes) {
  const std::string sp = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  std::vector<Label> dvb;
  for (int a = 1; a <= 20; ++a) dvb.push_back(make_label((a <= 10 ? "C" : "H") + std::to_string(a)));
  const firefly::ListingCharges c =
      firefly::listing_charges(firefly::split_lines(sp), dvb, "dvb", false);
  ASSERT_TRUE(c.table);
  const auto log = split_lines(c.table->log);
  ASSERT_EQ(log.size(), 21u);
  EXPECT_EQ(log[0], "#Firefly dvb Mulliken atom charges");
  firefly::ListingInput in;
  in.job = "dvb";
  in.labels = dvb;
  const firefly::ListingRead r = firefly::read_listing(firefly::split_lines(sp), in);
  ASSERT_TRUE(r.charges);
  EXPECT_EQ(r.charges->log, c.table->log);

  const size_t row = sp.find("\n    1 C", sp.find("          TOTAL MULLIKEN")) + 1;
  ASSERT_NE(row, 0u);
  const size_t number = sp.find_first_of("-0123456789", row + 28);
  const size_t end = sp.find(' ', number);
  const auto with = [&](const std::string& value) {
    std::string text = sp;
    return text.replace(number, end - number, value);
  };
  const std::string nan_text = with("nan");
  const firefly::ListingCharges refused =
      firefly::listing_charges(firefly::split_lines(nan_text), dvb, "dvb", false);
  ASSERT_TRUE(refused.table);
  EXPECT_EQ(refused.table->refused.reason, "the charge \"nan\" is not a finite number");
  EXPECT_EQ(refused.table->refused.line,
            1u + static_cast<size_t>(std::count(sp.begin(), sp.begin() + row, '\n')));
  const std::string wide = with("1E+30");
  const auto wide_log = split_lines(
      firefly::listing_charges(firefly::split_lines(wide), dvb, "dvb", false).table->log);
  EXPECT_EQ(wide_log[1], "C1   1000000015047466219876688855040.0000");
}

// The run's charges log: a semi-empirical run's net atomic charges table (here the real MOPAC
// listing's, the table that Firefly's semi-empirical code prints) as "#MOP atom charges", but
// not after a scan step; else a NET CHARGES table as "#Firefly chelpg atom charges", also where
// the listing holds the Mulliken table too; else the Mulliken table of a real B3LYP single
// point. A model above 250 atoms gets an empty log.
TEST(FireflyRun, RunChargesTakeEachTableTheListingHolds) {
  std::vector<Label> dvb;
  for (int a = 1; a <= 20; ++a) dvb.push_back(make_label((a <= 10 ? "C" : "H") + std::to_string(a)));
  const std::string mopac = read_file(MOPAC_SAMPLES "/dvb_gopt.out");
  const std::string sp = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  std::string chelpg = " NET CHARGES:\n ----\n ATOM   CHARGE   E.S.D.\n ----\n";
  for (int a = 1; a <= 20; ++a)
    chelpg += textio::fmt("(1X,A4,10X,F10.6,F8.4)", {label_text(dvb[static_cast<size_t>(a - 1)]),
                                                     (a <= 10 ? -0.1 : 0.1) * a / 10.0, 0.01}) +
              "\n";
  std::string chelpg_only = "  title\n" + chelpg;
  chelpg_only.pop_back();  // the listing ends after the last row
  std::vector<Label> big(251, make_label("C"));
  struct Case {
    const char* what;
    std::string listing;
    std::vector<Label> labels;
    bool scan_step;
    std::vector<std::string> log;  // the first two records and the count; none for no log
    size_t records;
  };
  const Case cases[] = {
      {"net atomic charges", mopac, dvb, false, {"#MOP atom charges", "C1           -0.0076"}, 21},
      {"a scan step", mopac, dvb, true, {}, 0},
      {"the Mulliken table", sp, dvb, false, {"#Firefly dvb Mulliken atom charges"}, 21},
      {"Mulliken, then NET CHARGES", sp + chelpg, dvb, false,
       {"#Firefly chelpg atom charges", "C1           -0.0100"}, 21},
      {"NET CHARGES alone", chelpg_only, dvb, true, {"#Firefly chelpg atom charges"}, 21},
      {"above 250 atoms", mopac, big, false, {""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<firefly::ChargeTable> t =
        firefly::run_charges(firefly::split_lines(c.listing), c.labels, "dvb", false, c.scan_step);
    if (c.log.empty()) {
      EXPECT_FALSE(t);
      continue;
    }
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->refused);
    const auto log = split_lines(t->log);
    ASSERT_EQ(log.size(), c.records) << t->log;
    if (c.records == 0) continue;
    for (size_t k = 0; k < c.log.size(); ++k) EXPECT_EQ(log[k], c.log[k]);
    EXPECT_EQ(log.back().substr(0, 3), "H20");
  }
}

}  // namespace
