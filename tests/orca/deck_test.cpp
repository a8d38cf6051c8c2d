// The ORCA input deck: the three layouts and the lines each choice adds or leaves out.
#include "engines/orca/deck.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using orca::DeckAtom;
using orca::DeckChoice;
using test_support::split_lines;

// The name is padded to four characters because the deck prints it as it stands, followed by
// nine-column numbers with four decimals: "C1  " and 1.2345 give "C1     1.2345".
const std::vector<DeckAtom> one_atom = {{"C1  ", 1.2345f, -0.5f, 0.0f}};

// Compares whole lines, leading blanks and case included, so " end" is found neither in " Method
// AM1 end" nor in "END".
bool has_line(const std::string& deck, const std::string& line) {
  for (const std::string& l : split_lines(deck))
    if (l == line) return true;
  return false;
}

}  // namespace

TEST(OrcaDeck, StandardDeckLineByLine) {
  DeckChoice c;
  c.charge = 0;
  c.multiplicity = 1;
  c.method = 2;
  c.basis = 3;
  c.run = 2;
  c.cores = 2;
  c.wfn = true;
  // Comparing the whole text fixes the order of the lines as well as their wording, which the
  // line-by-line lookups of the next test cannot do.
  EXPECT_EQ(orca::deck_text("dvb", c, one_atom), " # Orca input from Vurnel / Tavrek\n"
                                                 " # dvb\n"
                                                 " ! RHF wB97X-D3 def2-TZVP\n"
                                                 " ! OPT TightSCF Pmodel AIM\n"
                                                 " %maxcore 1024\n"
                                                 " %PAL NPROC            2\n"
                                                 " end\n"
                                                 " * xyz           0           1\n"
                                                 "C1     1.2345  -0.5000   0.0000\n"
                                                 " *\n");
}

TEST(OrcaDeck, ChoicesAddAndLeaveOutTheirLines) {
  struct Case {
    const char* what;
    // `absent` must spell a line exactly as another choice would print it, column blanks included;
    // a misspelt entry is never found and so checks nothing.
    DeckChoice choice;
    std::vector<std::string> present, absent;
  };
  // Basis and charge stay at DeckChoice's defaults, which the expected "3-21G" and charge 0 rely
  // on. The run is fixed at 1, printed as "SP", so the " ! opt" expected for AM1 shows that method
  // 3 overrides the run.
  auto choice = [](int method, int spectrum, int cores, int multiplicity) {
    DeckChoice c;
    c.method = method;
    c.spectrum = spectrum;
    c.cores = cores;
    c.multiplicity = multiplicity;
    c.wfn = true;
    c.run = 1;
    return c;
  };
  // Spectrum 0 adds nothing, 1 is IR, 2 Raman and 3 UV-visible. The UV case also passes method 4
  // and two cores, to show that neither MP2 nor a PAL block gets into the fixed deck.
  const Case cases[] = {
      {"AM1 optimises on one core without spectrum lines, whatever else was chosen",
       choice(3, 2, 4, 1),
       {" # The method can be AM1 PM3 ZNDDO_1 ZNDDO_2 etc.", " %method", " Method AM1 end",
        " ! opt"},
       {" !numfreq", " %PAL NPROC            4", " %elprop Polar 1", " %maxcore 1024"}},
      {"UV-visible: the fixed TDDFT deck, no job name, maxcore or PAL lines",
       choice(4, 3, 2, 1),
       {" !B3LYP DEF2-TZVP CPCM(HEXANE)", "%TDDFT", "   NROOTS   30", "END"},
       {" # dvb", " %maxcore 1024", " %PAL NPROC            2", " ! RHF MP2 3-21G"}},
      {"one core: no PAL block",
       choice(1, 0, 1, 1),
       {" ! SP TightSCF Pmodel AIM"},
       {" %PAL NPROC            1", " end"}},
      {"two cores: the PAL block", choice(1, 0, 2, 1), {" %PAL NPROC            2", " end"}, {}},
      {"Raman: numerical frequencies and the polarisability",
       choice(1, 2, 1, 1),
       {" !numfreq", " %elprop Polar 1", " end"},
       {}},
      {"IR: numerical frequencies only", choice(1, 1, 1, 1), {" !numfreq"}, {" %elprop Polar 1"}},
      {"doublet: unrestricted",
       choice(1, 0, 1, 2),
       {" ! UHF B3LYP 3-21G", " * xyz           0           2"},
       {" ! RHF B3LYP 3-21G"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string deck = orca::deck_text("dvb", c.choice, one_atom);
    // Both end pieces are 35 characters long, line ends included; a change to the title or to
    // `one_atom` changes these counts.
    EXPECT_EQ(deck.substr(0, 35), " # Orca input from Vurnel / Tavrek\n");
    EXPECT_EQ(deck.substr(deck.size() - 35), "C1     1.2345  -0.5000   0.0000\n *\n");
    for (const std::string& l : c.present) EXPECT_TRUE(has_line(deck, l)) << l << "\n" << deck;
    for (const std::string& l : c.absent) EXPECT_FALSE(has_line(deck, l)) << l << "\n" << deck;
  }
}

TEST(OrcaDeck, NoAtomsGiveAnEmptyCoordinateBlock) {
  DeckChoice c;
  c.charge = -1;
  c.multiplicity = 2;
  const std::string deck = orca::deck_text("empty", c, {});
  // The closing " *" is printed even without atoms, and the minus sign of -1 takes up one of the
  // twelve columns of its field.
  EXPECT_EQ(deck.substr(deck.find(" * xyz")), " * xyz          -1           2\n *\n");
}

TEST(OrcaDeck, ChargeAndMultiplicityRoundHalvesAwayFromZero) {
  // The halves tell the rounding rules apart: to-even would turn 2.5 into 2, and adding 0.5 and
  // taking the floor would turn -2.5 into -2.
  const std::pair<float, int> cases[] = {
      {-0.5f, -1}, {0.49f, 0}, {2.5f, 3}, {-2.5f, -3}, {1.0f, 1}};
  for (const auto& [value, want] : cases) EXPECT_EQ(orca::nearest_integer(value), want) << value;
}
