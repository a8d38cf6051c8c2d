// The listing reader, its summary and the punch load: on real Firefly 8.0 listings, and on small
// listings made here where a case needs a table the real runs do not print.
#include "engines/firefly/listing.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <algorithm>

namespace {

using firefly::ListingInput;
using firefly::ListingRead;
using test_support::read_file;

// n must be at least 1, since the first label is set without a test. The atoms after it are all
// called H whatever they are, which is enough where their number and the first label are what
// counts.
std::vector<Label> labels(const char* first, int n) {
  std::vector<Label> l(static_cast<size_t>(n), make_label("H"));
  l[0] = make_label(first);
  return l;
}

bool logged(const ListingRead& r, const std::string& line) {
  return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
}

// The read of lines in memory; the last but one test holds the read from a file against it.
ListingRead read(const std::string& text, const ListingInput& in) {
  return firefly::read_listing(firefly::split_lines(text), in);
}

// The real optimisation of divinylbenzene: the cards, the last Mulliken table, the equilibrium
// geometry, the orbital table and the total energy.
TEST(FireflyListing, RealOptimisation) {
  const std::string text = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  ListingInput in;
  in.job = "dvb";
  in.labels = labels("C1", 20);
  const ListingRead r = read(text, in);
  ASSERT_TRUE(r.complete);
  EXPECT_TRUE(r.run_pending);
  EXPECT_EQ(r.log[0], " Firefly run for dvb");
  EXPECT_EQ(r.log[1], " INPUT CARD> $CONTRL UNITS=ANGS SCFTYP=RHF RUNTYP=optimize $END");
  EXPECT_EQ(r.log[6], " INPUT CARD> $DATA");
  // The card copy ended with $DATA in entry 6, so the title and atom cards after it are not in the
  // log. The log cuts the marker line after LOCATED; the summary keeps its closing asterisks.
  EXPECT_EQ(r.log[7], "      ***** EQUILIBRIUM GEOMETRY LOCATED");
  EXPECT_EQ(r.charges_kind, 3);
  ASSERT_TRUE(r.charges);
  EXPECT_EQ(test_support::split_lines(r.charges->log)[0], "#Firefly dvb Mulliken atom charges");
  EXPECT_EQ(test_support::split_lines(r.charges->log)[1], "C1            0.0028");
  EXPECT_FLOAT_EQ(r.charges->charges[0], 0.002779f);
  EXPECT_FLOAT_EQ(r.charges->charges[19], 0.064490f);
  ASSERT_EQ(r.xyz.size(), 20u);
  EXPECT_FLOAT_EQ(r.xyz[0][0], 0.2292900177f);
  EXPECT_FLOAT_EQ(r.xyz[0][1], 1.3927230046f);
  EXPECT_FLOAT_EQ(r.xyz[0][2], 0.0f);
  EXPECT_FLOAT_EQ(r.xyz[19][1], 4.8736185925f);
  EXPECT_TRUE(logged(r, "     M.O.    Energy(eV)"));
  // Orbitals are logged from the highest down, so the line before the HOMO is the LUMO.
  // Divinylbenzene has 10 x 6 + 10 = 70 electrons, which fill 35 orbitals.
  const auto homo = std::find_if(r.log.begin(), r.log.end(),
                                 [](const std::string& l) { return l.ends_with(" H.O.M.O"); });
  ASSERT_NE(homo, r.log.end());
  EXPECT_EQ(homo->substr(0, 8), "      35");
  EXPECT_EQ(homo[-1].substr(0, 8), "      36");
  EXPECT_TRUE(homo[-1].ends_with(" L.U.M.O"));
  const auto head = std::find(r.log.begin(), r.log.end(), "     M.O.    Energy(eV)");
  // head + 1 is orbital 60 and end - 1 the energy, so their distance is the number of orbital
  // lines.
  EXPECT_EQ(r.log.end() - 1 - (head + 1), 60);  // orbitals 60 to 1, then the energy
  EXPECT_DOUBLE_EQ(r.energy, -379.7779552139);
  EXPECT_EQ(
      r.log.back(),
      " TOTAL ENERGY =      -379.77796 HARTREES   -10334.28795 eV        -997106.94546   kJ/mol");
  EXPECT_EQ(r.summary.substr(0, 5), " dvb\n");
  EXPECT_NE(r.summary.find("\n      ***** EQUILIBRIUM GEOMETRY LOCATED *****\n"),
            std::string::npos);
  EXPECT_NE(r.summary.find("\n TOTAL ENERGY =      -379.7779552139 HARTREES\n"), std::string::npos);
}

// A single point has no equilibrium geometry: the read does not complete.
TEST(FireflyListing, RealSinglePointIsNoOptimisation) {
  ListingInput in;
  in.job = "dvb";
  in.labels = labels("C1", 20);
  const ListingRead r = read(read_file(SAMPLES "/firefly-8.0/dvb_sp.out"), in);
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(r.run_pending);
  EXPECT_TRUE(logged(r, " INPUT CARD> $DATA"));
}

// Firefly echoes the first 50 cards only; a Raman deck's $HESS group pushes the $DATA card out.
TEST(FireflyListing, CardCopyEndsAtTheLastEchoedCard) {
  std::string text = read_file(SAMPLES "/firefly-8.0/dvb_raman.out");
  const size_t data = text.find(" INPUT CARD> $DATA");
  text.erase(data, text.find('\n', data) + 1 - data);
  ListingInput in;
  in.job = "dvb";
  in.labels = labels("C1", 20);
  const ListingRead r = read(text, in);
  const auto last = std::find(r.log.begin(), r.log.end(),
                              " INPUT CARD> 1  6 1.57081703E-03 0.00000000E+00 1.58418642E-02"
                              "-2.65264829E-02 0.00000000E+00");
  ASSERT_NE(last, r.log.end());
  EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(),
                          [](const std::string& l) { return l.starts_with(" INPUT CARD>"); }),
            49);
  // The line after the echoed cards, about the words of memory, must not be taken for a card. The
  // test for the end comes first because last may be the log's last entry.
  EXPECT_FALSE(last + 1 != r.log.end() && last[1].find("WORDS OF MEMORY") != std::string::npos);
  const auto summary = test_support::split_lines(r.summary);
  // The job, the cards and the energy of the input geometry: the first " FINAL ENERGY IS", not
  // one of the displaced geometries' after it.
  ASSERT_EQ(summary.size(), 1u + 49u + 2u);
  // The job has entry 0, so the 49 cards are entries 1 to 49; the summary puts one more blank
  // before a card than the log does.
  EXPECT_EQ(summary[49], " " + *last);
  EXPECT_EQ(summary[50], " TOTAL ENERGY =      -379.7779550078 HARTREES");
}

// A small listing with the tables a case needs.
struct Listing {
  // By default the listing reads through to the end: a Mulliken table, the marker and the geometry
  // are there. A case switches tables on or off, or moves or cuts the marker.
  bool mulliken = true, chelpg = false, net = false, equilibrium = true;
  int equilibrium_column = 13;  // where "EQUILIBRIUM" begins
  std::string equilibrium_text = "EQUILIBRIUM GEOMETRY LOCATED *****";
  std::string build() const {
    std::string t = " INPUT CARD> $CONTRL SCFTYP=RHF RUNTYP=OPTIMIZE $END\n"
                    " INPUT CARD> $DATA\n"
                    " INPUT CARD>water\n"
                    " TOTAL NUMBER OF BASIS FUNCTIONS     =   12\n"
                    " NUMBER OF OCCUPIED ORBITALS (ALPHA) =    7\n"
                    " TOTAL NUMBER OF ATOMS               =    3\n"
                    "          ------------\n"
                    "          EIGENVECTORS\n"
                    "          ------------\n";
    // Five orbitals to a block: 1 to 5, 6 to 10, then 13 - 11 = 2 for the last.
    for (int first = 1; first <= 12; first += 5) {
      const int n = std::min(5, 13 - first);
      t += "\n                     " + std::to_string(first) + "\n";
      std::string values(15, ' ');
      // Orbital i has the energy -1 + 0.1 i, so 7, the highest occupied, lies at -0.3 and 12 at
      // 0.2.
      for (int k = 0; k < n; ++k)
        values += textio::fmt("(F11.4)", {-1.0f + 0.1f * static_cast<float>(first + k)});
      t += values + "\n                     A1\n";
      for (int row = 1; row <= 12; ++row) t += "    1  O   1  S   0.100000\n";
    }
    t += "\n";
    if (mulliken)
      t += "          TOTAL MULLIKEN AND LOWDIN ATOMIC POPULATIONS\n"
           "       ATOM         MULL.POP.    CHARGE          LOW.POP.     CHARGE\n"
           "    1 O             8.400000   -0.400000         8.300000   -0.300000\n"
           "    2 H             0.800000    0.200000         0.850000    0.150000\n"
           "    3 H             0.800000    0.200000         0.850000    0.150000\n";
    if (chelpg) t += " BRENEMAN (CHELPG) RADII\n";
    // Both kinds print the same NET CHARGES table; the line with the CHELPG radii before it is
    // what tells them apart.
    if (chelpg || net)
      t += " NET CHARGES:\n -----\n ATOM     CHARGE\n -----\n"
           " O               -0.772311   0.012211\n"
           " H                0.386156   0.006105\n"
           " H                0.386155   0.006105\n";
    // The column less 7 in blanks and the six characters of the asterisks with their blank put the
    // E in the wanted column: for 13, 6 + 6 = 12 characters come before it. A column below 7 would
    // wrap round in the cast to an unsigned size.
    if (equilibrium)
      t += std::string(static_cast<size_t>(equilibrium_column - 7), ' ') + "***** " +
           equilibrium_text + "\n";
    t += " COORDINATES OF ALL ATOMS ARE (ANGS)\n"
         "   ATOM   CHARGE       X              Y              Z\n"
         " ------------------------------------------------------------\n"
         " O           8.0   0.0000000000   0.0000000000   0.1190000000\n"
         " H           1.0   0.0000000000   0.7630000000  -0.4770000000\n"
         " H           1.0   0.0000000000  -0.7630000000  -0.4770000000\n"
         "          TOTAL ENERGY      =      -76.0123456789\n";
    return t;
  }
};

ListingInput water_input() {
  ListingInput in;
  in.job = "water";
  in.labels = {make_label("O1"), make_label("H1"), make_label("H2")};
  return in;
}

TEST(FireflyListing, ChargesKinds) {
  struct Case {
    const char* name;
    Listing listing;
    bool chelpg_box;
    int kind;
    std::string header;
    float first;
    bool complete;
  };
  // This listing has a Mulliken table and a CHELPG table, so the box alone decides which one is
  // taken.
  Listing both;
  both.chelpg = true;
  Listing net_only;
  net_only.mulliken = false, net_only.net = true;
  Listing mulliken_only;
  // The kinds are 4 for CHELPG, 3 for Mulliken, 1 for plain net charges and 0 where nothing was
  // taken.
  const Case cases[] = {
      {"CHELPG box", both, true, 4, "#Firefly water Chelpg atom charges", -0.772311f, true},
      {"Mulliken first", both, false, 3, "#Firefly water Mulliken atom charges", -0.4f, true},
      {"NET CHARGES only", net_only, false, 1, "#Firefly water Net atom charges", -0.772311f, true},
      // With the box ticked only a CHELPG table counts: none here, so the read fails.
      {"CHELPG box without the table", mulliken_only, true, 0, "", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListingInput in = water_input();
    in.chelpg = c.chelpg_box;
    const ListingRead r = read(c.listing.build(), in);
    EXPECT_EQ(r.complete, c.complete);
    EXPECT_EQ(r.charges_kind, c.kind);
    if (!c.complete) continue;
    ASSERT_TRUE(r.charges);
    const auto lines = test_support::split_lines(r.charges->log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], c.header);
    EXPECT_FLOAT_EQ(r.charges->charges[0], c.first);
  }
}

TEST(FireflyListing, OrbitalTable) {
  ListingInput in = water_input();
  ListingRead r = read(Listing{}.build(), in);
  ASSERT_TRUE(r.complete);
  auto head = std::find(r.log.begin(), r.log.end(), "     M.O.    Energy(eV)");
  ASSERT_NE(head, r.log.end());
  // head[k] is orbital 13 - k, the highest first: head[1] is 12 at -1 + 1.2 = 0.2 hartree, head[6]
  // is 7 at -0.3, the highest occupied. 27.211395 turns hartrees into electronvolts, and the
  // Fortran format lays number and energy out in 8 and 12 columns.
  EXPECT_EQ(head[1], textio::fmt("(I8,F12.5)", {12, 0.2f * 27.211395f}));
  EXPECT_EQ(head[5], textio::fmt("(I8,F12.5)", {8, -0.2f * 27.211395f}) + " L.U.M.O");
  EXPECT_EQ(head[6], textio::fmt("(I8,F12.5)", {7, -0.3f * 27.211395f}) + " H.O.M.O");
  EXPECT_EQ(head[12], textio::fmt("(I8,F12.5)", {1, -0.9f * 27.211395f}));
  EXPECT_EQ(head + 13, r.log.end() - 1);  // then the energy
  EXPECT_NE(head[-1].find("EQUILIBRIUM"), std::string::npos);

  // With multiplicity 3 two warning lines stand right before the table head. The new read replaces
  // the log that head pointed into, so the head must be searched again.
  in.multiplicity = 3;
  r = read(Listing{}.build(), in);
  head = std::find(r.log.begin(), r.log.end(), "     M.O.    Energy(eV)");
  ASSERT_NE(head, r.log.end());
  EXPECT_EQ(head[-2], " Only alpha orbitals have been used");
  EXPECT_EQ(head[-1], " you may need to check the HOMO no.");
}

// The read takes the marker beginning within column 25; the summary takes the line whose
// marker begins in column 13, also when the line ends with it, not when it is cut inside it.
TEST(FireflyListing, EquilibriumLineStartsWithinColumn25) {
  // Column and text vary apart. Column 25 is the last the read takes and too far right for the
  // summary, 26 is too far for both; LOCATE, one letter short, counts for neither.
  const struct Case {
    int column;
    const char* text;
    bool complete, summary;
  } cases[] = {
      {13, "EQUILIBRIUM GEOMETRY LOCATED *****", true, true},
      {13, "EQUILIBRIUM GEOMETRY LOCATED", true, true},
      {13, "EQUILIBRIUM GEOMETRY LOCATE", false, false},
      {25, "EQUILIBRIUM GEOMETRY LOCATED *****", true, false},
      {26, "EQUILIBRIUM GEOMETRY LOCATED *****", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << c.text);
    Listing l;
    l.equilibrium_column = c.column;
    l.equilibrium_text = c.text;
    const ListingRead r = read(l.build(), water_input());
    EXPECT_EQ(r.complete, c.complete);
    EXPECT_EQ(r.summary.find("***** EQUILIBRIUM") != std::string::npos, c.summary) << r.summary;
  }
}

// An empty model takes its atoms from the listing: count, labels and coordinates; the charges
// log then holds only its header.
TEST(FireflyListing, EmptyModelLoadedFromTheListing) {
  ListingInput in;
  in.job = "water";
  // No labels are given: with this flag the read takes the atoms from the listing.
  in.loaded_from_listing = true;
  in.wfn = true;
  const ListingRead r = read(Listing{}.build(), in);
  ASSERT_TRUE(r.complete);
  EXPECT_EQ(r.natoms, 3);
  ASSERT_EQ(r.labels.size(), 3u);
  EXPECT_EQ(label_text(r.labels[0]), "O   ");
  EXPECT_EQ(label_text(r.labels[2]), "H   ");
  EXPECT_FLOAT_EQ(r.xyz[1][1], 0.763f);
  ASSERT_TRUE(r.charges);
  EXPECT_EQ(r.charges->log, "#Firefly water Mulliken atom charges\n");
  ASSERT_TRUE(r.elf);
  EXPECT_EQ(test_support::split_lines(*r.elf).size(), 4u);
  EXPECT_EQ(r.elf->substr(0, 5), "   3\n");

  std::string big = Listing{}.build();
  // Six characters replace six, so the columns stay as they were and the atom count alone changes:
  // 2600 is above the limit of 2500.
  big.replace(big.find("=    3"), 6, "= 2600");
  const ListingRead over = read(big, in);
  EXPECT_FALSE(over.complete);
  EXPECT_NE(over.problem.find("2500"), std::string::npos);
}

//  C           6.0  -0.2292900177  -1.3927230046   0.0000000000   (61 characters)
std::string punch_atom(const char* label, double x, double y, double z) {
  const std::string l = (std::string(label) + "    ").substr(0, 4);
  // 1 + 4 + 8 + 3 + 3 x 15 = 61 characters, with x starting after the first 16.
  return textio::fmt("(1X,A4,8X,'6.0',3F15.10)", {std::string_view(l), x, y, z});
}

// Three lines of heading, the atoms and an empty line at the end. x tells which block an atom came
// from, y which atom it is.
std::string block(int n, double x) {
  std::string t = " COORDINATES OF SYMMETRY UNIQUE ATOMS (ANGS)\n"
                  "   ATOM   CHARGE       X              Y              Z\n"
                  " ------------------------------------------------------------\n";
  for (int i = 0; i < n; ++i) t += punch_atom("C", x, i, 0) + "\n";
  return t + "\n";
}

TEST(FireflyPunch, Load) {
  // The width matters below: a line of 62 characters ends the atoms, so a helper of another width
  // would test something else.
  ASSERT_EQ(punch_atom("C", 1, 2, 3).size(), 61u);
  // Five lines come before the atoms. The fourth atom's line is one character too long and ends
  // the block, so three atoms are loaded.
  const std::string final_block = "----- RESULTS FROM SUCCESSFUL DFT GEOMETRY SEARCH -----\n"
                                  " $DATA\n"
                                  "dvb\n"
                                  "C1\n"
                                  " COORDINATES ...\n" +
                                  punch_atom("C1", 9, 1, 0) + "\n" + punch_atom("H2", 9, 2, 0) +
                                  "\n" + punch_atom("H3", 9, 3, 0) + "\n" +
                                  punch_atom("H4", 9, 4, 0) + "X\n";  // 62 characters end it
  std::string crlf = block(2, 1) + final_block;
  // After the insertion the line end lies at p + 1; going on from p + 2 steps over it, where p + 1
  // would find the same one again without end.
  for (size_t p = 0; (p = crlf.find('\n', p)) != std::string::npos; p += 2) crlf.insert(p, "\r");

  struct Case {
    const char* name;
    std::string text;
    firefly::PunchLoad::Kind kind;
    size_t atoms;
    float x;
    std::string message;
  };
  using K = firefly::PunchLoad::Kind;
  std::string bad_final = final_block;
  // Twelve characters replace twelve, so the columns hold and just the letter makes the number
  // unreadable.
  bad_final.replace(bad_final.find("9.0000000000"), 12, "9.00000000x0");
  std::string bad_last = block(3, 2);
  bad_last.replace(bad_last.find("2.0000000000"), 12, "2.00000000x0");
  // A final block wins over the cycles' blocks before it. If it cannot be read, the last cycle's
  // block is loaded, and the count in the message is the number of such blocks; but a last cycle
  // block that cannot be read is not replaced by an earlier one. A marker with no atom lines after
  // it counts as no geometry.
  const Case cases[] = {
      {"final block", block(2, 1) + final_block, K::Final, 3, 9.0f,
       "Equilibrium Geometry Loaded from PUNCH"},
      {"final block, CR LF", crlf, K::Final, 3, 9.0f, "Equilibrium Geometry Loaded from PUNCH"},
      {"three blocks", block(2, 1) + block(2, 3) + block(3, 5), K::Cycles, 3, 5.0f,
       "Geometry Loaded from PUNCH after 3 cycles"},
      {"unreadable final block", block(2, 1) + block(2, 4) + bad_final, K::Cycles, 2, 4.0f,
       "Geometry Loaded from PUNCH after 2 cycles"},
      {"unreadable last block", block(2, 1) + bad_last, K::Unreadable, 0, 0, ""},
      {"none", " $DATA\nC1\n $END\n", K::None, 0, 0, "No geometry found in the PUNCH file"},
      {"marker without atoms", "----- RESULTS FROM SUCCESSFUL\n\n\n\n\n\n", K::None, 0, 0,
       "No geometry found in the PUNCH file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const firefly::PunchLoad p = firefly::punch_load(firefly::split_lines(c.text));
    EXPECT_EQ(p.kind, c.kind);
    ASSERT_EQ(p.labels.size(), c.atoms);
    ASSERT_EQ(p.xyz.size(), c.atoms);
    if (c.atoms > 0) {
      EXPECT_FLOAT_EQ(p.xyz[0][0], c.x);
    }
    EXPECT_EQ(firefly::punch_message(p), c.message);
  }
  const firefly::PunchLoad p = firefly::punch_load(firefly::split_lines(block(2, 1) + final_block));
  EXPECT_EQ(label_text(p.labels[1]), "H2  ");
}

// A coordinate that is no finite number loads no geometry, and says where; one in exponent
// form loads.
TEST(FireflyPunch, CoordinatesNotFiniteAreRefused) {
  struct Case {
    const char* name;
    const char* field;  // replaces the first atom's x of the last block (15 columns)
    float x;            // loaded, or NaN: refused
  };
  // A NaN marks the cases to be refused. It equals nothing, itself included, so std::isnan has to
  // tell them apart below.
  const float refused = std::numeric_limits<float>::quiet_NaN();
  // 1.0E+39 fits a double but not a float, whose largest value is about 3.4E+38; 1.0E+309 is too
  // large for a double as well. The D exponent is Fortran's form: 0.9000D+01 is 9.
  const Case cases[] = {
      {"exponent", "  9.000000E+00 ", 9.0f},
      {"D exponent", "   0.9000D+01  ", 9.0f},
      {"nan", "            NaN", refused},
      {"inf", "      -Infinity", refused},
      {"beyond a float", "       1.0E+39 ", refused},
      {"beyond a double", "      1.0E+309 ", refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = block(2, 1) + block(2, 3);
    // x = 3 occurs in the second block alone, and y = 0 makes it the first atom there.
    const size_t at = text.rfind(punch_atom("C", 3, 0, 0));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::string(c.field).size(), 15u);
    // The x field starts 16 characters into the line and is 15 wide, so a field of that size
    // leaves y and z in their columns.
    text.replace(at + 16, 15, c.field);
    const firefly::PunchLoad p = firefly::punch_load(firefly::split_lines(text));
    if (!std::isnan(c.x)) {
      EXPECT_EQ(p.kind, firefly::PunchLoad::Kind::Cycles);
      ASSERT_EQ(p.xyz.size(), 2u);
      EXPECT_FLOAT_EQ(p.xyz[0][0], c.x);
      continue;
    }
    EXPECT_EQ(p.kind, firefly::PunchLoad::Kind::Unreadable);
    EXPECT_TRUE(p.xyz.empty());
    EXPECT_NE(firefly::punch_message(p).find("line 10: coordinate"), std::string::npos)
        << firefly::punch_message(p);
    EXPECT_NE(firefly::punch_message(p).find("is not a finite number"), std::string::npos);
  }
}

}  // namespace

// The listing streamed from its file in blocks of a few bytes (CR LF line ends as Firefly writes
// them, a line longer than the block, no line end after the last line) gives the read of its
// lines: for a model of the listing's atoms and for an empty model loaded from the listing.
TEST(FireflyListing, FileReadInPiecesGivesTheReadOfItsLines) {
  test_support::CurrentFolder dir;
  for (const char* f : {"dvb_gopt_a.out", "dvb_ir.out", "dvb_raman.out", "dvb_sp.out", "dvb_un_sp.out"}) {
    SCOPED_TRACE(f);
    const std::string text = test_support::messy_listing(read_file(std::string(SAMPLES "/firefly-8.0/") + f));
    test_support::write_file("dvb.LST", text);
    // 20 is a model that has the listing's atoms already; 0 leaves the labels empty and lets the
    // listing supply them.
    for (const int atoms : {20, 0}) {
      ListingInput in;
      in.job = "dvb";
      if (atoms > 0) in.labels = labels("C1", atoms);
      in.loaded_from_listing = atoms == 0;
      in.wfn = true;
      in.multiplicity = 2;
      // The read of the same text in memory is the measure; nothing is compared with fixed values,
      // so listings whose read does not complete can be checked too.
      const ListingRead whole = read(text, in);
      ListingRead r;
      ASSERT_TRUE(test_support::in_small_blocks([&] { return firefly::read_listing("dvb.LST", in, r); }));
      EXPECT_EQ(r.complete, whole.complete);
      EXPECT_EQ(r.run_pending, whole.run_pending);
      EXPECT_EQ(r.log, whole.log);
      EXPECT_EQ(r.summary, whole.summary);
      EXPECT_EQ(r.charges_kind, whole.charges_kind);
      ASSERT_EQ(r.charges.has_value(), whole.charges.has_value());
      if (r.charges) {
        EXPECT_EQ(r.charges->log, whole.charges->log);
      }
      EXPECT_EQ(r.natoms, whole.natoms);
      EXPECT_EQ(r.labels.size(), whole.labels.size());
      for (size_t a = 0; a < r.labels.size() && a < whole.labels.size(); ++a)
        EXPECT_EQ(label_text(r.labels[a]), label_text(whole.labels[a]));
      EXPECT_EQ(r.xyz, whole.xyz);
      EXPECT_EQ(r.elf, whole.elf);
      EXPECT_EQ(r.energy, whole.energy);
    }
  }
  ListingRead r;
  EXPECT_FALSE(firefly::read_listing("no such listing", ListingInput{}, r));
}

// Numbers the fixed-column reads cannot hold are refused with their line, not taken as a table
// or an energy that is missing: an orbital energy beyond a float, or beyond one in electronvolts,
// and a total energy beyond a double (read where the listing has no FINAL ENERGY line).
TEST(FireflyListing, FixedColumnNumbersBeyondTheirTypeAreRefused) {
  const std::string sp = read_file(SAMPLES "/firefly-8.0/dvb_sp.out");
  // The search starts at the EIGENVECTORS heading so that the number found is the one in the
  // orbital table.
  const size_t orbital = sp.find("-11.0409", sp.find("EIGENVECTORS"));
  // The optimisation without its FINAL ENERGY lines: its energy is its TOTAL ENERGY record's.
  std::string no_final = read_file(SAMPLES "/firefly-8.0/dvb_gopt_a.out");
  // at is the line end before the record and stays; the erased length runs through the record's
  // own line end, so the lines around it keep their form.
  for (size_t at; (at = no_final.find("\n FINAL ENERGY IS")) != std::string::npos;)
    no_final.erase(at + 1, no_final.find('\n', at + 1) - at);
  const size_t total = no_final.find("-379.7779552139", no_final.find("\n          TOTAL ENERGY"));
  const auto line_of = [](const std::string& text, size_t at) {
    return 1u + static_cast<size_t>(std::count(text.begin(), text.begin() + at, '\n'));
  };
  // text comes by value, so a case changes its own copy. Replacements are as long as what they
  // replace: columns and line numbers of the unchanged text still hold.
  const auto with = [](std::string text, size_t at, size_t length, const std::string& value) {
    return text.replace(at, length, value);
  };
  struct Case {
    const char* what;
    std::string text;
    size_t line;
    std::string reason;
  };
  // The orbital field starts two characters before -11.0409 and is ten wide. 2.0000E+37 itself
  // fits a float, but times 27.2114 it is about 5.4E+38, above the largest float of 3.4E+38.
  const Case cases[] = {
      {"nan", with(sp, orbital - 2, 10, "       nan"), line_of(sp, orbital),
       "an orbital energy \"nan\" is not a finite number"},
      {"beyond a float", with(sp, orbital - 2, 10, "1.0000E+39"), line_of(sp, orbital),
       "an orbital energy \"1.0000E+39\" is not a finite number"},
      {"beyond a float in eV", with(sp, orbital - 2, 10, "2.0000E+37"), line_of(sp, orbital),
       "an orbital energy \"2.0000E+37\" is not a finite number"},
      {"total energy beyond a double", with(no_final, total, 15, "       1.0E+309"),
       line_of(no_final, total), "the energy \"1.0E+309\" is not a finite number"},
  };
  ListingInput in;
  in.job = "dvb";
  in.labels = labels("C1", 20);
  ASSERT_EQ(read(no_final, in).refused.line, 0u) << read(no_final, in).refused.reason;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ListingRead r = read(c.text, in);
    EXPECT_EQ(r.refused.line, c.line) << r.refused.reason;
    EXPECT_EQ(r.refused.reason, c.reason);
  }
}
