// The run's own files: the argument vector, the grid request, the wavefunction taken from a real
// GAMESS-US punch file, the energy report of a real Firefly single point and the two charges
// passes.
#include "engines/firefly/run.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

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

const char* const net_charges = " NET CHARGES:\n"
                                " ---------------------------------------\n"
                                " ATOM                CHARGE    E.S.D.\n"
                                " ---------------------------------------\n"
                                " O               -0.772311   0.012211\n"
                                " H                0.386156   0.006105\n"
                                " H                0.386155   0.006105\n";
const char* const net_atomic = "              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS\n"
                               "\n"
                               "          ATOM NO.   TYPE          CHARGE        ATOM  ELECTRON\n"
                               "           1          O          -0.3834          6.3834\n"
                               "           2          H           0.1917          0.8083\n"
                               "           3          H           0.1917          0.8083\n";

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

TEST(FireflyRun, ChargesPasses) {
  const std::string a = std::string(" INPUT CARD> $CONTRL\n") + net_charges;
  const firefly::ChargeTable one = firefly::charges_pass1(firefly::split_lines(a), water_labels());
  EXPECT_EQ(one.log, "#Firefly chelpg atom charges\n"
                     "O1           -0.7723\n"
                     "H1            0.3862\n"
                     "H2            0.3862\n");
  // The second pass replaces the log only when the listing has its table.
  EXPECT_FALSE(firefly::charges_pass2(firefly::split_lines(a), water_labels()));
  const auto two = firefly::charges_pass2(firefly::split_lines(net_atomic), water_labels());
  ASSERT_TRUE(two);
  EXPECT_EQ(two->log, "#MOP atom charges\n"
                      "O1           -0.3834\n"
                      "H1            0.1917\n"
                      "H2            0.1917\n");
  EXPECT_FLOAT_EQ(two->charges.at(2), 0.1917f);

  // A real B3LYP listing has no NET CHARGES: the first pass leaves the header alone.
  const std::string sp = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  std::vector<Label> dvb(20, make_label("C"));
  EXPECT_EQ(firefly::charges_pass1(firefly::split_lines(sp), dvb).log,
            "#Firefly chelpg atom charges\n");
  // Above 250 atoms the log is empty.
  std::vector<Label> many(251, make_label("H"));
  EXPECT_EQ(firefly::charges_pass1(firefly::split_lines(a), many).log, "");
}

}  // namespace
