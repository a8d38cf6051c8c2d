// The ICONC library: the engine's atom names and the answers for inputc, the results read back
// (ENERTOT.DAT, the energy levels and net charges of the listing), the bond-scan lengths and
// extremes, and the coordinate descent on energies of known shape.
#include "engines/iconc/inputc.h"
#include "engines/iconc/run.h"
#include "engines/iconc/scan.h"
#include "model/elements.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <sstream>

namespace {

using iconc::IconcAtom;

IconcAtom atom(const char* name, float x, float y, float z) { return {make_label(name), x, y, z}; }

const std::vector<IconcAtom> water = {atom("O1", 0.0f, 0.0f, 0.119262f),
                                      atom("H1", 0.0f, 0.763239f, -0.477047f),
                                      atom("H2", 0.0f, -0.763239f, -0.477047f)};

}  // namespace

TEST(InputcAnswers, WaterWithoutChargeIteration) {
  EXPECT_EQ(iconc::inputc_inp(water, {}), "1\nICONCINP\nPTEST\n   3\n  0\nO   \nH   \nH   \n"
                                          "     0.00000     0.00000     0.11926\n"
                                          "     0.00000     0.76324    -0.47705\n"
                                          "     0.00000    -0.76324    -0.47705\n"
                                          "N\n");
}

TEST(InputcAnswers, ChargeIterationNamesTheFirstAtoms) {
  iconc::Answers a;
  a.charge = -1;
  a.iteration = true;
  a.iteration_atoms = 2;
  const auto lines = test_support::split_lines(iconc::inputc_inp(water, a));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[4], " -1");
  const std::vector<std::string> tail(lines.end() - 9, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"Y", "1", "B", "B", "2", "O   ", "H   ", "Y", "9"}));
}

// A ring centroid is no atom of ICONC: left out of the count, the names and the coordinates.
TEST(InputcAnswers, CentroidIsLeftOut) {
  std::vector<IconcAtom> atoms = water;
  atoms.insert(atoms.begin() + 1, atom("CN  ", 5.0f, 5.0f, 5.0f));
  const std::string inp = iconc::inputc_inp(atoms, {});
  EXPECT_EQ(inp, iconc::inputc_inp(water, {}));
}

TEST(IconcNames, LabelLettersAndElements) {
  element_init();
  struct Case {
    const char* label;
    const char* letters;  // after label_letters
    const char* name;     // element_name, then label_letters
    int z;
  };
  const Case cases[] = {
      {"o1", "O   ", "O   ", 8},   {"H12", "H   ", "H   ", 1},  {"Cl3", "CL  ", "CL  ", 17},
      {"Fe2", "FE  ", "FE  ", 26}, {"Cn1", "CN  ", "CN  ", 0},  {"a-b;", "A B ", "A B ", 0},
      {"Zn", "ZN  ", "ZN  ", 30},  {"Hg1", "HG  ", "HG  ", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Label l = make_label(c.label);
    iconc::label_letters(l);
    EXPECT_EQ(std::string(label_text(l)), c.letters);
    int z = -1;
    Label n = iconc::element_name(make_label(c.label), z);
    iconc::label_letters(n);
    EXPECT_EQ(std::string(label_text(n)), c.name);
    EXPECT_EQ(z, c.z);
  }
  EXPECT_TRUE(iconc::is_transition_metal(26));
  EXPECT_TRUE(iconc::is_transition_metal(39));
  EXPECT_FALSE(iconc::is_transition_metal(31));
  EXPECT_FALSE(iconc::is_transition_metal(70));
}

TEST(IconcResults, ReadEnertot) {
  struct Case {
    const char* name;
    const char* text;
    float want;
  };
  const Case cases[] = {
      {"fourth real of line 4", "a\nb\nc\n ENERGIES (eV) 1.0 2.5   -3.0   4.0  -87.654321\n",
       -87.654321f},
      // The first 20 columns are no number even when they look like one.
      {"columns 1-20 skipped", "\n\n\n12345678901234567890 9 8 7 -6.5\n", -6.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    float e = 99.0f;
    EXPECT_TRUE(iconc::read_enertot(in, e));
    EXPECT_FLOAT_EQ(e, c.want);
  }
  // A cut file gives no energy, not 0 eV.
  for (const char* cut : {"a\nb\nc\n", "a\nb\nc\n                    1.0 2.0\n"}) {
    std::istringstream in(cut);
    float e = 99.0f;
    EXPECT_FALSE(iconc::read_enertot(in, e)) << cut;
    EXPECT_FLOAT_EQ(e, 99.0f);
  }
  test_support::CurrentFolder here;
  float e = 42.0f;
  EXPECT_FALSE(iconc::read_enertot(e));  // no ENERTOT.DAT: the energy stays
  EXPECT_FLOAT_EQ(e, 42.0f);
}

// Values in exponent form are read; one that is no finite float is refused with its line:
// no energy from ENERTOT.DAT, no charges and no charges log from the listing.
TEST(IconcResults, NumbersNotFiniteAreRefusedWithTheirLine) {
  struct Case {
    const char* value;
    float want;  // NaN: refused
  };
  const float no = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {{"-8.7654321E+01", -87.654321f}, {"-0.876D+02", -87.6f}, {"NaN", no},
                        {"-Infinity", no},               {"inf", no},           {"1e39", no},
                        {"1.0E+309", no}};
  const std::vector<Label> labels = {make_label("O1"), make_label("H1")};
  const std::vector<int> types = {6, 21};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::istringstream enertot("a\nb\nc\n ENERGIES (eV) 1.0 2.5   -3.0   4.0  " +
                               std::string(c.value) + "\n");
    float e = 99.0f;
    numbers::Refusal refused;
    EXPECT_EQ(iconc::read_enertot(enertot, e, &refused), !std::isnan(c.want));
    EXPECT_FLOAT_EQ(e, std::isnan(c.want) ? 99.0f : c.want);
    std::istringstream listing("x\nATOM      NET CHG.\n-----\n\nO        " +
                               std::string(c.value) + "\nH        0.3000\n");
    const iconc::NetCharges q = iconc::read_charges(listing, labels, types);
    EXPECT_TRUE(q.found);
    if (!std::isnan(c.want)) {
      EXPECT_FALSE(refused);
      EXPECT_FALSE(q.refused);
      EXPECT_EQ(q.charges, (std::vector<float>{c.want, 0.3f}));
      continue;
    }
    EXPECT_EQ(refused.line, 4u);
    EXPECT_EQ(refused.reason, "the value \"" + std::string(c.value) + "\" is not a finite number");
    EXPECT_EQ(q.refused.line, 5u);
    EXPECT_EQ(q.refused.reason,
              "the charge \"" + std::string(c.value) + "\" is not a finite number");
    EXPECT_TRUE(q.charges.empty());
    EXPECT_EQ(q.log, "");
  }
}

// Every spelling of an earlier run's result goes before a run: ENERTOT.DAT beside enertot.dat
// would otherwise give the next read an old energy.
TEST(IconcResults, EarlierResultsGoUnderEverySpelling) {
  test_support::CurrentFolder here;
  for (const char* f : {"ENERTOT.DAT", "enertot.dat", "iconc.out", "ICONC.OUT", "enerni.dat"})
    here.write(f, "old\n");
  iconc::remove_run_results();
  for (const char* f : {"ENERTOT.DAT", "enertot.dat", "iconc.out", "ICONC.OUT", "enerni.dat"})
    EXPECT_FALSE(here.has(f)) << f;
  float e = 1.0f;
  EXPECT_FALSE(iconc::read_enertot(e));
}

TEST(IconcResults, EnergyLevelsUpToTheSumLine) {
  std::istringstream listing(" head\n"
                             "ENERGY LEVELS (eV)                          AND MORE TEXT\n"
                             "\n"
                             "    1   -26.50000\n"
                             "  x \n"
                             "    2   -12.25000   \n"
                             "SUM OF ONE-ELECTRON ENERGIES -100.0\n"
                             "    9    99.00000\n");
  EXPECT_EQ(iconc::energy_levels(listing),
            (std::vector<std::string>{"ENERGY LEVELS (eV)                          ",
                                      "    1   -26.50000", "    2   -12.25000"}));
  std::istringstream none(" no levels here\n");
  EXPECT_TRUE(iconc::energy_levels(none).empty());
}

TEST(IconcResults, EnergyRecords) {
  EXPECT_EQ(
      iconc::energy_records(-100.0f),
      (std::vector<std::string>{" ", " ICONC energy",
                                " Total Energy =     -100.00000 eV        -9648.44922 kJ/mol"}));
}

// ATOM      NET CHG. and two lines, then one line per atom given to ICONC; the centroid (type
// 240) between them takes no line.
TEST(IconcResults, ChargesSkipCentroids) {
  const std::string listing = "x\nATOM      NET CHG.\n-----\n\nO       -0.6000\nH        0.3000\n"
                              "H        0.3000\n";
  const std::vector<Label> labels = {make_label("O1"), make_label("Cn1"), make_label("H1"),
                                     make_label("H2")};
  const std::vector<int> types = {6, 240, 21, 21};
  std::istringstream in(listing);
  const iconc::NetCharges c = iconc::read_charges(in, labels, types);
  EXPECT_TRUE(c.found);
  EXPECT_EQ(c.charges, (std::vector<float>{-0.6f, 0.0f, 0.3f, 0.3f}));
  EXPECT_EQ(c.log, "#ICONC atom charges\n"
                   "O1           -0.6000\n"
                   "Cn1           0.0000\n"
                   "H1            0.3000\n"
                   "H2            0.3000\n");

  // The listing ends before the last atom: the log holds what was read.
  std::istringstream cut("ATOM      NET CHG.\n\n\nO       -0.6000\n");
  EXPECT_EQ(iconc::read_charges(cut, labels, types).charges, (std::vector<float>{-0.6f, 0.0f}));
  // Without the heading nothing is read.
  std::istringstream none("O       -0.6000\n");
  EXPECT_FALSE(iconc::read_charges(none, labels, types).found);
  // More than 250 atoms: an empty log.
  const std::vector<Label> many(251, make_label("H1"));
  const std::vector<int> many_types(251, 21);
  std::istringstream big(listing);
  const iconc::NetCharges b = iconc::read_charges(big, many, many_types);
  EXPECT_TRUE(b.found);
  EXPECT_EQ(b.log, "");
}

TEST(IconcResults, DensityGridRequest) {
  int a = -1, c = -1, d = -1;
  float b = 0;
  const std::string kew = iconc::pppdens_kew();
  ASSERT_EQ(kew.back(), '\n');
  ASSERT_EQ(textio::list_read(kew.substr(0, kew.size() - 1), {&a, &b, &c, &d}), textio::Rd::Ok);
  EXPECT_EQ(a, 0);
  EXPECT_FLOAT_EQ(b, 0.2f);
  EXPECT_EQ(c, 1);
  EXPECT_EQ(d, 64);
}

TEST(BondScan, Lengths) {
  struct Case {
    float j, step;
    int steps;
    float start, first, last, step_after;
  };
  const Case cases[] = {
      {1.5f, 0.04f, 60, 0.9f, 0.94f, 3.30f, 0.04f},
      // 0.6 J below 0.2: the scan starts at J with half the step, which the caller keeps.
      {0.3f, 0.04f, 10, 0.3f, 0.32f, 0.50f, 0.02f},
      {1.0f, 0.1f, 1, 0.6f, 0.7f, 0.7f, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.j);
    float step = c.step;
    const iconc::ScanLengths s = iconc::scan_lengths(c.j, step, c.steps);
    EXPECT_NEAR(s.start, c.start, 1e-5);
    ASSERT_EQ(s.lengths.size(), static_cast<size_t>(c.steps));
    EXPECT_NEAR(s.lengths.front(), c.first, 1e-5);
    EXPECT_NEAR(s.lengths.back(), c.last, 1e-4);
    EXPECT_FLOAT_EQ(step, c.step_after);
  }
}

TEST(BondScan, ExtremesStartAtTheFirstStep) {
  struct Case {
    const char* name;
    std::vector<float> e;
    size_t min_step;
    float min, max;
  };
  const Case cases[] = {
      {"first lowest wins", {-5, -7, -6, -7}, 1, -7, -5},
      {"all above +1000", {2000, 1500, 1800}, 1, 1500, 2000},
      {"all below -1000", {-2000, -2500, -1800}, 1, -2500, -1800},
      {"one step", {3}, 0, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const iconc::ScanExtremes x = iconc::scan_extremes(c.e);
    EXPECT_EQ(x.min_step, c.min_step);
    EXPECT_FLOAT_EQ(x.min_energy, c.min);
    EXPECT_FLOAT_EQ(x.max_energy, c.max);
  }
}

namespace {

// A descent on the distance of atoms 1 and 2: E = 10 (r - 1)^2, counting the runs.
struct Bowl {
  std::vector<IconcAtom> atoms = {atom("H1", 0, 0, 0), atom("H2", 1.3f, 0, 0)};
  int runs = 0;
  int stop_at = 0;       // step_done answers false at this run
  int no_energy_at = 0;  // the run gives no energy
  int sweeps = 0;
  float energy() const {
    const IconcAtom& a = atoms[0];
    const IconcAtom& b = atoms[1];
    const float r = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                              (a.z - b.z) * (a.z - b.z));
    return 10.0f * (r - 1.0f) * (r - 1.0f);
  }
  iconc::DescentHooks hooks() {
    iconc::DescentHooks h;
    h.energy = [this]() -> std::optional<float> {
      if (++runs == no_energy_at) return std::nullopt;
      return energy();
    };
    h.step_done = [this](int, int, float) { return runs != stop_at; };
    h.sweep_done = [this] {
      ++sweeps;
      return true;
    };
    return h;
  }
};

}  // namespace

// Sweeps with at least as many improvements as atoms keep the step; fewer halve it while it
// exceeds 0.015.
TEST(Descent, ReachesTheMinimum) {
  struct Case {
    float x0, x1, step_after;
  };
  const Case cases[] = {
      {1.3f, 1.02f, 0.04f},  // seven improvements, then a sweep without one
      {1.06f, 1.0f, 0.01f},  // one improvement per sweep: 0.04, 0.02, 0.01
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x0);
    Bowl b;
    b.atoms[1].x = c.x0;
    float best = b.energy(), step = 0.04f;
    EXPECT_EQ(iconc::descend(b.atoms, {false, false}, best, step, 0.0004f, b.hooks()),
              iconc::DescentEnd::Finished);
    EXPECT_NEAR(b.atoms[1].x, c.x1, 1e-4f);
    EXPECT_FLOAT_EQ(best, b.energy());
    EXPECT_FLOAT_EQ(step, c.step_after);
    EXPECT_FLOAT_EQ(b.atoms[0].x, 0.0f);  // atom 1 never moves
  }
}

TEST(Descent, NoImprovementInTheFirstSweepKeepsTheStart) {
  Bowl b;
  b.atoms[1].x = 1.0f;
  float best = b.energy(), step = 0.04f;
  const float start = best;
  EXPECT_EQ(iconc::descend(b.atoms, {false, false}, best, step, 0.004f, b.hooks()),
            iconc::DescentEnd::Finished);
  EXPECT_EQ(best, start);
  EXPECT_EQ(b.sweeps, 1);
  EXPECT_EQ(b.runs, 6);  // forward and back for x, y and z of atom 2
  EXPECT_FLOAT_EQ(b.atoms[1].x, 1.0f);
  EXPECT_FLOAT_EQ(step, 0.04f);
}

TEST(Descent, StopsAndFailures) {
  {
    SCOPED_TRACE("scan-marked atoms stay");
    Bowl b;
    float best = b.energy(), step = 0.04f;
    EXPECT_EQ(iconc::descend(b.atoms, {false, true}, best, step, 0.004f, b.hooks()),
              iconc::DescentEnd::Finished);
    EXPECT_EQ(b.runs, 0);
  }
  {
    SCOPED_TRACE("Esc");
    Bowl b;
    b.stop_at = 3;
    float best = b.energy(), step = 0.04f;
    EXPECT_EQ(iconc::descend(b.atoms, {false, false}, best, step, 0.004f, b.hooks()),
              iconc::DescentEnd::Stopped);
    EXPECT_EQ(b.runs, 3);
  }
  {
    SCOPED_TRACE("a run without energy ends it and takes the move back");
    Bowl b;
    b.no_energy_at = 1;
    float best = b.energy(), step = 0.04f;
    EXPECT_EQ(iconc::descend(b.atoms, {false, false}, best, step, 0.004f, b.hooks()),
              iconc::DescentEnd::NoEnergy);
    EXPECT_FLOAT_EQ(b.atoms[1].x, 1.3f);
  }
}
