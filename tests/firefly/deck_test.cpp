// The Firefly input deck from the set-up choices: every variant on water, the Raman decks that
// need a punch file, the electron count and the HOMO number.
#include "engines/firefly/deck.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using firefly::build_deck;
using firefly::DeckChoice;
using firefly::DeckStatus;

// Fills the element tables as well, since turning labels into symbols and nuclear charges needs
// them; a test that does not use water() fills them itself.
std::vector<firefly::DeckAtom> water() {
  fill_element_tables();
  return {{make_label("O1"), 0.0f, 0.0f, 0.117f},
          {make_label("H1"), 0.0f, 0.757f, -0.468f},
          {make_label("H2"), 0.0f, -0.757f, -0.468f}};
}

// Compares whole lines, blanks included, so a record with something added at its end does not
// match: the plain $CONTRL line is not found where AIMPAC=1 follows.
bool has_line(const std::string& text, const std::string& line) {
  for (const std::string& l : test_support::split_lines(text))
    if (l == line) return true;
  return false;
}

TEST(FireflyDeck, DefaultsGiveTheB3lypOptimisation) {
  const auto atoms = water();
  const firefly::Deck d = build_deck(DeckChoice{}, "water", atoms, nullptr);
  EXPECT_EQ(d.status, DeckStatus::Written);
  // The whole text is compared, so the order of the records and the width of their number columns
  // are fixed too: MAXIT has four columns, ICHARG three, a coordinate twelve.
  EXPECT_EQ(d.inp, " $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT= 500\n"
                   " RUNTYP=OPTIMIZE ICHARG=  0 MULT=  1 $END\n"
                   " $BASIS GBASIS=N31  NGAUSS=6 NDFUNC=1 NPFUNC=1 diffsp=.f. diffs=.f. $END\n"
                   " $SCF DIRSCF=.TRUE. $END\n"
                   " $STATPT OPTTOL=0.00010  NSTEP= 500 $END\n"
                   " $SYSTEM TIMLIM=60000 MEMORY= 30000000 $END\n"
                   " $DATA\n"
                   "water Firefly run\n"
                   "C1\n"
                   "O     8.0     0.00000     0.00000     0.11700\n"
                   "H     1.0     0.00000     0.75700    -0.46800\n"
                   "H     1.0     0.00000    -0.75700    -0.46800\n"
                   " $END\n");
  // Without a profile the scan deck's top holds only the last record before $DATA.
  EXPECT_EQ(d.top, " $SYSTEM TIMLIM=60000 MEMORY= 30000000 $END\n");
}

TEST(FireflyDeck, VariantsWriteTheirRecords) {
  // A case starts from the default choice, and set changes what the case is about; the lambdas
  // capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* name;
    void (*set)(DeckChoice&);
    std::vector<std::string> present, absent;
  };
  // Some choices act together and others stay apart. PM3 drops the DFTTYP word although the case
  // leaves the DFT choice alone. The multiplicity does not pick the SCF type: the dispersion case
  // has multiplicity 2 with RHF, and the triplet case gets UHF through scf. An orbital plot of a
  // singlet names the orbital twice, as -5 and 5, while the triplet's record sets spind instead,
  // so its ICORBS record must be absent. A MAXIT of 9000 fills its four columns, and a time limit
  // of 150000 is cut to 99999.
  const Case cases[] = {
      {"PM3",
       [](DeckChoice& c) { c.method = 5; },
       {" $CONTRL SCFTYP=RHF MAXIT= 500", " $BASIS GBASIS=PM3  $END"},
       {" $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT= 500"}},
      {"3-21G without DFT",
       [](DeckChoice& c) { c.method = 6, c.dft = false; },
       {" $CONTRL SCFTYP=RHF MAXIT= 500",
        " $BASIS GBASIS=N21  NGAUSS=3 NDFUNC=1 NPFUNC=1 diffsp=.f. diffs=.f. $END"},
       {}},
      {"NP 0",
       [](DeckChoice& c) { c.np = 0, c.nd = 2; },
       {" $BASIS GBASIS=N31  NGAUSS=6 NDFUNC=2 NPFUNC=0 diffsp=.f. diffs=.f. $END"},
       {}},
      {"singlet orbital plot",
       [](DeckChoice& c) { c.plot_kind = 2, c.orbital = 5, c.run_type = 1; },
       {" RUNTYP=ENERGY   ICHARG=  0 MULT=  1 $END", " $CUBE MESH=regular $END",
        " $ELDENS IEDEN=1 ICORBS(1)=  -5 ,   5 $END"},
       {}},
      {"triplet orbital plot",
       [](DeckChoice& c) { c.plot_kind = 2, c.orbital = 6, c.multiplicity = 3, c.scf = 2; },
       {" RUNTYP=OPTIMIZE ICHARG=  0 MULT=  3 $END",
        " $CONTRL DFTTYP=B3LYP   SCFTYP=UHF MAXIT= 500",
        " $ELDENS IEDEN=1 spind=.t. diffd=.t. skiphf=.f. derivs(1)=0,1,2 $END"},
       {" $ELDENS IEDEN=1 ICORBS(1)=  -6 ,   6 $END"}},
      {"density plot",
       [](DeckChoice& c) { c.plot_kind = 1; },
       {" $ELDENS IEDEN=1 MORB=0 $END"},
       {}},
      {"chelpg",
       [](DeckChoice& c) { c.chelpg = true; },
       {" $ELPOT IEPOT=1 WHERE=PDC $END", " $PDC PTSEL=CHELPG $END"},
       {}},
      {"NBO", [](DeckChoice& c) { c.nbo = true; }, {" $NBO CMO file=water archive $END"}, {}},
      {"WFN",
       [](DeckChoice& c) { c.wfn = true; },
       {" $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT= 500 AIMPAC=1"},
       {}},
      {"dispersion",
       [](DeckChoice& c) { c.dispersion = true, c.charge = -1, c.multiplicity = 2; },
       {" $CONTRL DFTTYP=B97D    SCFTYP=RHF MAXIT= 500",
        " RUNTYP=OPTIMIZE ICHARG= -1 MULT=  2 $END"},
       {}},
      {"Hessian, limits",
       [](DeckChoice& c) { c.run_type = 3, c.maxit = 9000, c.nstep = 5; },
       {" RUNTYP=HESSIAN  ICHARG=  0 MULT=  1 $END",
        " $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT=9000",
        " $STATPT OPTTOL=0.00010  NSTEP=   5 $END"},
       {}},
      // The time limit keeps its five columns: never asterisks.
      {"time limit",
       [](DeckChoice& c) { c.timlim = 150000; },
       {" $SYSTEM TIMLIM=99999 MEMORY= 30000000 $END"},
       {}},
  };
  const auto atoms = water();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeckChoice choice;
    c.set(choice);
    const firefly::Deck d = build_deck(choice, "water", atoms, nullptr);
    EXPECT_EQ(d.status, DeckStatus::Written);
    for (const std::string& l : c.present) EXPECT_TRUE(has_line(d.inp, l)) << l << "\n" << d.inp;
    for (const std::string& l : c.absent) EXPECT_FALSE(has_line(d.inp, l)) << l;
  }
}

TEST(FireflyDeck, PlotAndProfileRecordsGoToTheScanTop) {
  const auto atoms = water();
  DeckChoice c;
  c.profile = true, c.run_type = 1, c.plot_kind = 1, c.chelpg = true;
  const firefly::Deck d = build_deck(c, "water", atoms, nullptr);
  // For a profile the top takes the records of the deck down to the C1 card and stops before the
  // atoms. Unlike the top without a profile, it has no $SYSTEM record.
  EXPECT_EQ(d.top, " $CONTRL DFTTYP=B3LYP   SCFTYP=RHF MAXIT= 500\n"
                   " RUNTYP=ENERGY   ICHARG=  0 MULT=  1 $END\n"
                   " $BASIS GBASIS=N31  NGAUSS=6 NDFUNC=1 NPFUNC=1 diffsp=.f. diffs=.f. $END\n"
                   " $SCF DIRSCF=.TRUE. $END\n"
                   " $STATPT OPTTOL=0.00010  NSTEP= 500 $END\n"
                   " $ELPOT IEPOT=1 WHERE=PDC $END\n"
                   " $PDC PTSEL=CHELPG $END\n"
                   " $ELDENS IEDEN=1 MORB=0 $END\n"
                   " $DATA\n"
                   "water Firefly run\n"
                   "C1\n");
}

TEST(FireflyDeck, DeuteriumIsHydrogenAndLabelsBecomeSymbols) {
  fill_element_tables();
  // CL12 loses its number and takes a small l, giving Cl with charge 17.0; D keeps its letter but
  // has the charge of hydrogen.
  const std::vector<firefly::DeckAtom> atoms = {{make_label("CL12"), 1, 2, 3},
                                                {make_label("D1"), 0, 0, 0}};
  const firefly::Deck d = build_deck(DeckChoice{}, "x", atoms, nullptr);
  EXPECT_TRUE(has_line(d.inp, "Cl   17.0     1.00000     2.00000     3.00000")) << d.inp;
  EXPECT_TRUE(has_line(d.inp, "D     1.0     0.00000     0.00000     0.00000")) << d.inp;
  // Method 7 counts all electrons, 17 + 1; method 4 just the valence electrons, 7 + 1.
  EXPECT_EQ(firefly::electron_count(7, atoms), 18);
  EXPECT_EQ(firefly::electron_count(4, atoms), 8);
}

// Raman decks copy the $HESS group of the job's punch file after the RUNTYP record; without the
// punch file, or below HF and DFT level, there is no deck at all (the earlier one stays).
TEST(FireflyDeck, RamanDecks) {
  const auto atoms = water();
  // An input deck serves as the punch file here: what the Raman deck takes from the text is its
  // $HESS group.
  const std::string punch = test_support::read_file(SAMPLES "/firefly-8.0/dvb_raman.inp");
  DeckChoice c;
  c.run_type = 3, c.raman = true;
  firefly::Deck d = build_deck(c, "water", atoms, &punch);
  EXPECT_EQ(d.status, DeckStatus::Written);
  const auto lines = test_support::split_lines(d.inp);
  ASSERT_GT(lines.size(), 4u);
  EXPECT_EQ(lines[1], " RUNTYP=RAMAN    ICHARG=  0 MULT=  1 $END");
  EXPECT_EQ(lines[2], " $HESS");
  EXPECT_EQ(lines[3], "ENERGY IS     -379.7779551022 E(NUC) IS      452.1260015068");
  const size_t basis = d.inp.find(" $BASIS");
  // The copied group has to be closed right before $BASIS, or the records after it would count as
  // part of the Hessian.
  EXPECT_EQ(d.inp.substr(basis - 6, 6), " $END\n");
  EXPECT_EQ(d.inp.find('\r'), std::string::npos);

  // The search for $END starts at $HESS, since an earlier group would end with one too; the text
  // left breaks off inside the group. The status then tells of the missing Hessian, yet the deck's
  // text is there, atoms included, unlike in the two refusals below.
  const std::string cut = punch.substr(0, punch.find(" $END", punch.find(" $HESS")));
  d = build_deck(c, "water", atoms, &cut);
  EXPECT_EQ(d.status, DeckStatus::NoHessian);
  EXPECT_TRUE(has_line(d.inp, "O     8.0     0.00000     0.00000     0.11700"));

  d = build_deck(c, "water", atoms, nullptr);
  EXPECT_EQ(d.status, DeckStatus::NoPunch);
  EXPECT_TRUE(d.inp.empty());
  c.method = 4;
  d = build_deck(c, "water", atoms, &punch);
  EXPECT_EQ(d.status, DeckStatus::SemiEmpiricalRaman);
  EXPECT_TRUE(d.inp.empty());
}

TEST(FireflyDeck, ElectronCountAndHomo) {
  fill_element_tables();
  struct Case {
    const char* label;
    int semi, ab_initio;
  };
  // The semi-empirical count leaves out the core: gallium 31 - 28 = 3, hafnium 72 - 68 = 4.
  // Thallium keeps its filled d shell, 81 - 68 = 13, where gallium does not. Dum has no electrons
  // at all.
  const Case cases[] = {{"Ga", 3, 31},  {"Br", 7, 35}, {"Sn", 4, 50}, {"Cs", 1, 55}, {"Hf", 4, 72},
                        {"Tl", 13, 81}, {"Fr", 1, 87}, {"D", 1, 1},   {"Dum", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const firefly::DeckAtom a[] = {{make_label(c.label), 0, 0, 0}};
    EXPECT_EQ(firefly::electron_count(4, a), c.semi);
    EXPECT_EQ(firefly::electron_count(7, a), c.ab_initio);
  }
  // The results agree with (electrons - charge + multiplicity - 1) / 2 rounded down: 9 electrons
  // give 4 for multiplicity 1 and 5 for multiplicity 2, where the unpaired one has the highest
  // orbital.
  EXPECT_EQ(firefly::homo_number(9, 0, 1), 4);
  EXPECT_EQ(firefly::homo_number(9, 0, 2), 5);
  EXPECT_EQ(firefly::homo_number(9, 1, 1), 4);
  EXPECT_EQ(firefly::homo_number(10, 0, 1), 5);
}

}  // namespace
