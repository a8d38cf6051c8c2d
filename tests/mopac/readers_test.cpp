// Readers of MOPAC listings and graphics files, on real files and small fixtures that show the
// faults.
#include "engines/mopac/graph.h"
#include "engines/mopac/listing.h"
#include "engines/mopac/plot.h"
#include "engines/mopac/vibrations.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tests/model/element_tables.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

namespace {

using namespace mopac;
using test_support::read_file;
using test_support::split_lines;

// DATA_DIR is a macro the build has to define; the real listings and .mgf files used below are
// opened under that folder.
const std::string data = DATA_DIR;

TEST(MopacListing, Mopac2016CoordinatesAndChargesOfARealOptimisation) {
  std::ifstream in(data + "/dvb_gopt.out");
  // The arguments after the stream are the listing version (1 for MOPAC 2016, 0 for MOPAC 6), the
  // number of atoms in the job, the multiplicity and whether this is an energy run.
  const Update u = read_update(in, 1, 20, 1, false);
  ASSERT_FALSE(u.fault);
  ASSERT_EQ(u.coordinates.size(), 20u);
  // Coordinates are held by atom from 0 and then by axis, so [19][2] below is the z of the
  // twentieth atom.
  EXPECT_FLOAT_EQ(u.coordinates[0][0], 0.280372823f);
  EXPECT_FLOAT_EQ(u.coordinates[0][1], 1.380025782f);
  EXPECT_FLOAT_EQ(u.coordinates[1][0], -1.042138330f);
  EXPECT_FLOAT_EQ(u.coordinates[19][2], 0.006955685f);
  EXPECT_TRUE(u.orbitals.empty());  // nothing else of a MOPAC 2016 listing is read

  // A new stream, since read_update has already moved through the first one. For this version the
  // charges come from read_net_charges and not from the Update.
  std::ifstream again(data + "/dvb_gopt.out");
  const NetCharges q = read_net_charges(again, 20);
  ASSERT_TRUE(q.found);
  ASSERT_EQ(q.charges.size(), 20u);
  EXPECT_FLOAT_EQ(q.charges[0], -0.007595f);
  EXPECT_FLOAT_EQ(q.charges[9], -0.298583f);
  EXPECT_FLOAT_EQ(q.charges[19], 0.152542f);
}

TEST(MopacListing, ACoordinateBlockThatEndsEarlyGivesNoCoordinates) {
  const auto lines = split_lines(read_file(data + "/dvb_gopt.out"));
  std::string cut;
  for (size_t k = 0; k < 220; ++k) cut += lines[k] + "\n";  // 11 of the 20 atom lines
  std::istringstream in(cut);
  const Update u = read_update(in, 1, 20, 1, false);
  EXPECT_TRUE(u.fault);
  EXPECT_FALSE(u.coordinates_found);
  EXPECT_TRUE(u.coordinates.empty());
  // A listing with none of the expected blocks is a fault too, so a rejected deck cannot pass for
  // a job with nothing to update.
  std::istringstream rejected(" MOPAC22 error: the deck was rejected\n");
  EXPECT_TRUE(read_update(rejected, 1, 3, 1, false).fault);
}

// A MOPAC 6 listing in its columns: a doublet of 3 atoms with 5 orbitals in two blocks, the
// second energy line ending in a short remainder.
std::string mopac6_listing(bool with_coordinates) {
  std::string s = "     SCF FIELD WAS ACHIEVED\n"
                  "          TOTAL ENERGY            =           -104.50000 EV\n"
                  "          NO. OF FILLED LEVELS    =          2\n"
                  "                EIGENVECTORS\n"
                  "    ROOT NO.    1    2    3\n"
                  "\n"
                  "           -35.00000   -30.00000   -25.00000\n"
                  "    ROOT NO.    4    5\n"
                  "\n"
                  "           -20.00000   -15.00000  -1.0\n"
                  "              NET ATOMIC CHARGES AND DIPOLE CONTRIBUTIONS\n"
                  "\n"
                  "  ATOM NO.   TYPE          CHARGE\n"
                  "    1          C1            -0.2000        4.2000\n"
                  "    2          H1             0.1000        0.9000\n"
                  "    3          H2             0.1000        0.9000\n"
                  "      SPIN DENSITIES FROM EACH ATOMIC ORBITAL\n"
                  "                                   TOTAL\n";
  // The spin starts after 6 + 60 + 2 = 68 characters. The three values add up to 1, the single
  // electron of the doublet.
  for (const char* spin : {"0.9000001", "0.0500000", "0.0499999"})
    s += "  ATOM" + std::string(60, ' ') + "  " + spin + "\n";
  if (with_coordinates)
    s += "          CARTESIAN COORDINATES\n\n    NO.  ATOM  X  Y  Z\n\n"
         "     1        C1                  0.1000    0.0000    0.0000\n"
         "     2        H1                  1.1700    0.0000    0.0000\n"
         "     3        H2                 -0.4350    0.9270    0.5000\n";
  return s;
}

TEST(MopacListing, Mopac6EnergyRunOfADoublet) {
  // charges_log and spin_log receive numbers without names, so the atom names in their rows come
  // from the global labels set here, which count from 1.
  fresh_model();
  srot.LABEL[1] = make_label("C1");
  srot.LABEL[2] = make_label("H1");
  srot.LABEL[3] = make_label("H2");
  std::istringstream in(mopac6_listing(false));
  const Update u = read_update(in, 0, 3, 2, true);
  ASSERT_FALSE(u.fault);
  EXPECT_FLOAT_EQ(u.energy, -104.5f);
  EXPECT_EQ(u.energy_text, "          -104.50000");
  EXPECT_EQ(u.filled, 3);  // the listing's 2, plus the single electron
  EXPECT_EQ(u.orbitals, (std::vector<float>{-35, -30, -25, -20, -15}));
  // The log runs from the highest orbital down. With 3 filled, orbital 3 is marked H.O.M.O. and
  // orbital 4 L.U.M.O. The energy is also given in kJ/mol: -104.5 * 96.4845 is about -10082.63.
  EXPECT_EQ(orbital_log(u),
            (std::vector<std::string>{
                "     M.O.    Energy(eV)", "       5   -15.00000", "       4   -20.00000 L.U.M.O",
                "       3   -25.00000 H.O.M.O", "       2   -30.00000", "       1   -35.00000",
                " Total Energy =      -104.50000 eV       -10082.62988 kJ/mol"}));
  EXPECT_EQ(u.charges, (std::vector<float>{-0.2f, 0.1f, 0.1f}));
  EXPECT_EQ(
      charges_log(u.charges, 3),
      "#MOP atom charges\nC1           -0.2000\nH1            0.1000\nH2            0.1000\n");
  // The count argument decides here, not the length of the vector: the same three charges passed
  // with 251 atoms give an empty log.
  EXPECT_EQ(charges_log(u.charges, 251), "");
  ASSERT_EQ(u.spins.size(), 3u);
  EXPECT_EQ(spin_log(u.spins), "#MOP spin densities\nC1            0.9000001\n"
                               "H1            0.0500000\nH2            0.0499999\n");
  EXPECT_TRUE(u.spin_log);
  EXPECT_FALSE(u.coordinates_found);

  // Cut before the spin densities: the spin log is still due, with none.
  const std::string full = mopac6_listing(false);
  std::istringstream cut_in(full.substr(0, full.find("      SPIN DENSITIES")));
  const Update cut = read_update(cut_in, 0, 3, 2, true);
  EXPECT_TRUE(cut.fault);
  EXPECT_TRUE(cut.spin_log);
  EXPECT_TRUE(cut.spins.empty());
  // A fault does not wipe the blocks that were complete before the cut, so a caller has to look at
  // the fault flag as well as at the data.
  EXPECT_EQ(cut.charges.size(), 3u);
}

TEST(MopacListing, Mopac6OptimisationTakesTheCoordinatesAfterTheCharges) {
  std::istringstream in(mopac6_listing(true));
  // With energy_run false the coordinates are required: the listing without them, which the energy
  // run above accepts, ends in a fault further down. Multiplicity 1 also adds no single electron
  // to the listing's 2 filled levels.
  const Update u = read_update(in, 0, 3, 1, false);
  ASSERT_FALSE(u.fault);
  EXPECT_EQ(u.filled, 2);
  EXPECT_FALSE(u.spin_log);  // a closed shell has none
  ASSERT_EQ(u.coordinates.size(), 3u);
  EXPECT_FLOAT_EQ(u.coordinates[2][0], -0.435f);
  EXPECT_FLOAT_EQ(u.coordinates[2][2], 0.5f);
  // The turn works in place on y and z. From (1, 0) it gives cos 2 = 0.9993908 and sin 2 =
  // 0.0348995 degrees, so a positive turn goes from y towards z.
  float y = 1.0f, z = 0.0f;
  turn_two_degrees(y, z);
  EXPECT_FLOAT_EQ(y, 0.9993908f);
  EXPECT_FLOAT_EQ(z, 0.0348995f);

  std::istringstream no_coordinates(mopac6_listing(false));
  const Update cut = read_update(no_coordinates, 0, 3, 1, false);
  EXPECT_TRUE(cut.fault);
  EXPECT_EQ(cut.charges.size(), 3u);  // what was read before the end stays
}

// The listings streamed in blocks of a few bytes, with CR LF line ends, a line longer than the
// block and no line end after the last line, read as the plain listings do.
TEST(MopacListing, ListingsReadInPiecesReadTheSame) {
  // The tuple holds references, so both Updates must outlive the comparison. A field added to
  // Update is compared only once it is listed here.
  const auto tie = [](const Update& u) {
    return std::tie(u.fault, u.energy_found, u.energy, u.energy_text, u.orbitals_found, u.filled,
                    u.orbitals, u.charges_found, u.charges, u.spin_log, u.spins,
                    u.coordinates_found, u.coordinates);
  };
  struct Case {
    std::string listing;
    int version, atoms, multiplicity;
    bool energy_run;
  };
  // The three cases cover the MOPAC 2016 path, the MOPAC 6 energy run with spins and the MOPAC 6
  // optimisation with coordinates.
  const Case cases[] = {{read_file(data + "/dvb_gopt.out"), 1, 20, 1, false},
                        {mopac6_listing(false), 0, 3, 2, true},
                        {mopac6_listing(true), 0, 3, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::istringstream plain(c.listing), plain_q(c.listing);
    const Update expected = read_update(plain, c.version, c.atoms, c.multiplicity, c.energy_run);
    const NetCharges expected_q = read_net_charges(plain_q, c.atoms);
    // Without this check two runs that fail in the same way would compare equal and the case would
    // prove nothing.
    ASSERT_FALSE(expected.fault);
    // Both streams are built and read inside the callback, so the small block size is in force for
    // the whole read. Each reader gets its own copy of the same altered text, because reading uses
    // a stream up.
    const auto [got, got_q] = test_support::in_small_blocks([&] {
      std::istringstream pieces(test_support::messy_listing(c.listing)), pieces_q(pieces.str());
      return std::pair(read_update(pieces, c.version, c.atoms, c.multiplicity, c.energy_run),
                       read_net_charges(pieces_q, c.atoms));
    });
    // The numbers are compared exactly, without a tolerance: how the text is split into blocks
    // must not change a single digit that reaches the conversion.
    EXPECT_TRUE(tie(got) == tie(expected));
    EXPECT_EQ(got_q.found, expected_q.found);
    EXPECT_EQ(got_q.charges, expected_q.charges);
  }
}

TEST(MopacGraph, TablesOfBasisFunctionsAndValenceElectrons) {
  struct Case {
    int z, basis, valence;
  };
  // A basis of 1 is one s function, 4 is s and p, and 9 adds the five d functions. Iron (26) has 1
  // + 3 + 5 = 9 functions and 8 valence electrons; bromine (35) has 4 and 7, its filled d shell
  // left out.
  const Case cases[] = {{1, 1, 1},   {2, 1, 2},  {6, 4, 4},   {16, 4, 6}, {26, 9, 8}, {35, 4, 7},
                        {47, 9, 11}, {57, 4, 3}, {79, 9, 11}, {82, 4, 4}, {92, 4, 6}, {104, 4, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(orbital_count(c.z), c.basis) << c.z;
    EXPECT_EQ(valence_electrons(c.z), c.valence) << c.z;
  }
}

TEST(MopacGraph, WaterFromMopac22) {
  const MgfResult r = mgf_to_graph_dat(read_file(data + "/water.mgf"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.orbitals, 6);
  EXPECT_EQ(r.homo, 4);
  const auto g = split_lines(r.graph);
  // One header record, three records for each of the 3 atoms, 6 * 6 = 36 coefficients, and 6 * 7 /
  // 2 = 21 values for one triangle of the symmetric inverse matrix.
  ASSERT_EQ(g.size(), 1 + 3 * 3 + 36 + 21u);
  EXPECT_EQ(g[0], "           3           6           8          -6           0");
  // Each of these three records gives an atom's last and first basis function: oxygen has 1 to 4,
  // the hydrogens have 5 and 6.
  EXPECT_EQ(g[4], "           4           1");
  EXPECT_EQ(g[5], "           5           5");
  EXPECT_EQ(g[6], "           6           6");
  EXPECT_EQ(g[7].substr(g[7].size() - 11), "          8");  // exponents, then Z
  // Each value as its field holds it, which a list-directed read takes.
  EXPECT_EQ(g[10], " 0.85185157D+00");
  EXPECT_EQ(g[11], " -0.72015573D-16");  // a negative field touching the one before
  // The coefficients fill records 10 to 45, so the matrix starts at 46, where its first value
  // carries the INV tag, and ends at 66.
  EXPECT_EQ(g[46], " 0.10131809D+01 INV");
  EXPECT_EQ(g[66], " 0.11069434D+01");
  EXPECT_EQ(r.log.front(), " Mopac 2016");
  // After the title the orbitals run from the top down, so with 6 orbitals log[k] is orbital 7 - k
  // and log[3] is orbital 4, the highest filled one.
  EXPECT_EQ(r.log[1], "   6 ORBITAL 0 2b2      6.3557");
  EXPECT_EQ(r.log[3], "   4 ORBITAL 2 1b1    -12.1164 H.O.M.O.");
}

// An .mgf of one atom with `empty` of its 10 orbitals empty.
std::string ten_orbitals(int empty) {
  std::string s = "    1 MOPAC-Graphical data Version 22.0.6\n   26  0.0  0.0  0.0  0.0\n"
                  "  1.0  1.0  1.0\n";
  for (int k = 1; k <= 10; ++k) {
    // The empty orbitals are the last ones: with 4 empty, orbitals 7 to 10 get occupation 0 and 1
    // to 6 get 2. The energy is k - 20, so orbital 6 lies at -14.0.
    s += std::string(" ORBITAL ") + (k > 10 - empty ? "0" : "2") + " a      -" +
         std::to_string(20 - k) + ".0\n";
    // Ten coefficients in fields of 15 characters, spread over lines of 5, 4 and 1 values, so the
    // reader has to go by the length of a line and not by a fixed count.
    s += std::string(" 0.10000000D+00") +
         " 0.20000000D+00 0.30000000D+00 0.40000000D+00"
         " 0.50000000D+00\n 0.60000000D+00 0.70000000D+00 0.80000000D+00 0.90000000D+00\n"
         " 0.10000000D+01\n";
  }
  s += " INVERSE_MATRIX[10x10]=\n";
  // These lines hold one value followed by 60 blanks, so the length of the raw line does not tell
  // how many values it has.
  for (int k = 1; k <= 11; ++k)
    s += std::string(5, ' ') + "0.10000000D+01" + std::string(60, ' ') + "\n";
  // A triangle of a 10 by 10 matrix needs 10 * 11 / 2 = 55 values, which these 11 lines of 5 could
  // supply on their own.
  for (int k = 1; k <= 11; ++k) {
    for (int j = 0; j < 5; ++j) s += " 0.10000000D+01";
    s += "\n";
  }
  // The line after the keywords gives cut_at_keywords something to drop.
  return s + " Keywords: PM7 DOUBLET\n extra after the keywords\n";
}

TEST(MopacGraph, OrbitalListMarksTheHighestFilledOrbital) {
  const MgfResult r = mgf_to_graph_dat(ten_orbitals(4));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.orbitals, 10);
  EXPECT_EQ(r.homo, 6);
  ASSERT_EQ(r.log.size(), 11u);
  EXPECT_EQ(r.log[1].substr(0, 14), "  10 ORBITAL 0");
  EXPECT_EQ(r.log[5], "   6 ORBITAL 2 a      -14.0 H.O.M.O.");
  EXPECT_EQ(r.log[10].substr(0, 4), "   1");
  int marks = 0;
  for (const auto& l : r.log) marks += l.find("H.O.M.O.") != std::string::npos;
  EXPECT_EQ(marks, 1);
  // 75 characters give 5 values, 60 give 4, 15 followed by blanks give 1.
  const auto g = split_lines(r.graph);
  // One header, three records for the single atom, 10 * 10 coefficients and the 55 matrix values.
  EXPECT_EQ(g.size(), 1 + 3 + 100 + 55u);
  // With no empty orbital there is none above to stop at, and the highest filled one is the last.
  EXPECT_EQ(mgf_to_graph_dat(ten_orbitals(0)).homo, 10);
}

TEST(MopacGraph, ADamagedFileGivesNoGraphicsFile) {
  const std::string whole = ten_orbitals(4);
  const std::string headless = whole.substr(whole.find('\n') + 1);
  // The orbitals are still counted when the title line is gone, so a count above zero does not
  // mean that the conversion succeeded; ok has to be tested.
  const MgfResult a = mgf_to_graph_dat(headless);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.orbitals, 10);
  const MgfResult b = mgf_to_graph_dat(whole.substr(0, whole.find(" INVERSE") + 200));
  EXPECT_FALSE(b.ok);
  // The file announces two atoms and holds one.
  EXPECT_FALSE(mgf_to_graph_dat("    2 MOPAC-Graphical\n    8 0 0 0 0\n").ok);
  EXPECT_FALSE(mgf_to_graph_dat("").ok);
}

TEST(MopacGraph, OpenShellCutEndsAtTheKeywordsLine) {
  const std::string cut = cut_at_keywords(ten_orbitals(4));
  // The keywords line is 23 characters long with its line end, so the cut keeps that line whole
  // and drops what follows.
  EXPECT_EQ(cut.substr(cut.size() - 23), " Keywords: PM7 DOUBLET\n");
  EXPECT_TRUE(mgf_to_graph_dat(cut).ok);
}

// The records after the inverse block: the occupations of the first set, and the second set of
// a UHF run (a real MOPAC 22 doublet of the methyl radical) with its occupations.
TEST(MopacGraph, OccupationsAndTheBetaSetFollowTheInverseBlock) {
  const std::string ch3 = read_file(data + "/ch3-uhf.mgf");
  const auto b = split_lines(occupation_blocks(ch3, 7));
  // Seven occupations of the first set, seven of the second, then the second set's 7 * 7
  // coefficients.
  ASSERT_EQ(b.size(), 7 + 7 + 49u);
  EXPECT_EQ(b[0], "           1 OCC");
  EXPECT_EQ(b[7], "           1 BETA");
  std::vector<int> occ;
  // std::stoi stops at the first character after the number, so the OCC and BETA tags on the first
  // record of each block do no harm.
  for (size_t k = 0; k < 14; ++k) occ.push_back(std::stoi(b[k]));
  // Four alpha electrons, three beta: the unpaired one is alpha.
  EXPECT_EQ(occ, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(b[14], " 0.74488544D+00");  // the first coefficient after " Keywords"
  EXPECT_EQ(b.back(), " -0.42832932D+00");
  // The conversion itself reads only the first set, from the cut file.
  EXPECT_EQ(mgf_to_graph_dat(cut_at_keywords(ch3)).orbitals, 7);

  // A closed shell: the doubly occupied orbitals, no second set.
  const auto w = split_lines(occupation_blocks(read_file(data + "/water.mgf"), 6));
  ASSERT_EQ(w.size(), 6u);
  // The fourth orbital is the last filled one and the fifth the first empty one, in line with the
  // homo of 4 that the conversion finds for the same file.
  EXPECT_EQ(w[3], "           2");
  EXPECT_EQ(w[4], "           0");
  // A second set cut short is left out; a count that is not the file's gives nothing.
  EXPECT_EQ(split_lines(occupation_blocks(ch3.substr(0, ch3.size() - 40), 7)).size(), 7u);
  EXPECT_EQ(occupation_blocks(ch3, 6), "");
}

TEST(MopacGraph, Mopac6SpinRewriteGivesEveryOrbitalTheSideVector) {
  // One atom with 3 orbitals: four leading records, 3 * 3 coefficients, then nine values that must
  // come through unchanged.
  std::string graph = " 1 3 3 0 0\n 0 0 0   \n 3 1\n 1.2 1.2 0 1\n";
  for (int k = 1; k <= 9; ++k) graph += " 0.5\n";
  for (int k = 1; k <= 9; ++k) graph += " 7." + std::to_string(k) + "\n";
  bool complete = false;
  const auto out = split_lines(rewrite_with_vector(graph, " 0.1\n 0.2\n 0.3\n", complete));
  EXPECT_TRUE(complete);
  ASSERT_EQ(out.size(), 4 + 9 + 9u);
  // The trailing blanks of the input record are gone.
  EXPECT_EQ(out[1], " 0 0 0");
  for (int k = 0; k < 9; ++k) {
    float v = 0.0f;
    std::istringstream(out[4 + static_cast<size_t>(k)]) >> v;
    // The three side values repeat for each orbital: k = 4 is the second coefficient of the second
    // orbital, and 4 % 3 + 1 = 2 gives 0.2.
    EXPECT_FLOAT_EQ(v, 0.1f * static_cast<float>(k % 3 + 1)) << k;
  }
  EXPECT_EQ(out.back(), " 7.9");
  // Two side values cannot fill an orbital of three functions. The flag is still true from the
  // first call, so this also shows that it gets cleared.
  rewrite_with_vector(graph, " 0.1\n 0.2\n", complete);
  EXPECT_FALSE(complete);
  // A graph that stops before its coefficients returns the records it had, with the flag false.
  const auto head = split_lines(rewrite_with_vector(" 1 3 3 0 0\n 0 0 0\n", "", complete));
  EXPECT_FALSE(complete);
  EXPECT_EQ(head.size(), 2u);
}

// `text` with the first `from` of its line `line` (from 1) replaced by `to`.
std::string with(const std::string& text, int line, const std::string& from,
                 const std::string& to) {
  size_t at = 0;
  for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
  const size_t p = text.find(from, at);
  // If a fixture changes and `from` is no longer on that line, the test fails here instead of
  // editing a later line unnoticed. Some callers pad `to` to the width of `from` so that the
  // columns after it stay in place.
  EXPECT_LT(p, text.find('\n', at)) << from;
  return text.substr(0, p) + to + text.substr(p + from.size());
}

// A value that is not a finite number is refused where it enters, with its line; a value too
// wide for a field of our own files widens the field, and reads back as the number it is.
TEST(MopacValues, NotFiniteRefusedTooWideWidened) {
  fresh_model();
  srot.LABEL[1] = make_label("C1");
  const std::string m6 = mopac6_listing(true), dvb = read_file(data + "/dvb_gopt.out");
  const std::string force = read_file(data + "/h2o-force.out"),
                    mgf = read_file(data + "/water.mgf");
  const auto update = [](const std::string& listing, int version, int atoms, bool energy_run) {
    std::istringstream in(listing);
    // MOPAC 6 listings are read as a doublet so that the spin block is taken in an energy run; the
    // MOPAC 2016 one is a closed shell.
    const Update u = read_update(in, version, atoms, version == 0 ? 2 : 1, energy_run);
    // A refusal must come with a fault, so a caller that tests only the fault flag never uses a
    // refused value. The reverse is not required.
    EXPECT_TRUE(u.fault || u.refused.empty());
    return u.refused;
  };
  const auto charges = [](const std::string& listing, int atoms) {
    std::istringstream in(listing);
    return read_net_charges(in, atoms).refused;
  };
  const auto modes = [](const std::string& listing) {
    return read_normal_modes(listing, 3, {}, false).refused;
  };
  const auto graph = [](const std::string& file) {
    const MgfResult r = mgf_to_graph_dat(file);
    EXPECT_FALSE(r.ok);
    return r.refused;
  };
  std::string side;
  {
    // Starts true so that the check below proves the call cleared it.
    bool complete = true;
    std::string graph6 = " 1 2 2 0 0\n 0 0 0\n 2 1\n 1.2 1.2 0 1\n";
    for (int k = 0; k < 8; ++k) graph6 += " 0.5\n";
    rewrite_with_vector(graph6, " 0.1\n nan\n", complete, &side);
    EXPECT_FALSE(complete);
  }
  // Read back: the charge after column 4, the band row's three numbers.
  const auto after4 = [](const std::string& log) {
    // Row 0 of the log is its title, so the first atom is row 1, its name in the first four
    // columns.
    const std::string record = split_lines(log).at(1);
    double v = 0;
    EXPECT_EQ(textio::list_read(record.substr(4), {&v}), textio::Rd::Ok) << record;
    return v;
  };
  // filled is left at its default; the expected row marks orbital 1 as L.U.M.O., the level just
  // above no filled ones.
  Update huge;
  huge.energy = 1e30f;
  huge.orbitals = {-1e25f};
  NormalModes band;
  band.modes = 1;
  band.frequency = {1e20f};
  band.intensity = {3e9f};
  std::vector<double> row(3);
  textio::list_read(band_rows(band).at(0), {&row[0], &row[1], &row[2]});

  struct Case {
    const char* what;
    std::string got, expected;
  };
  // Each `got` is computed while the array is built, so a failed check inside the helpers is
  // reported without the case's name. 1e309 overflows a double, while 1.E+39 fits a double but not
  // a float, whose limit is about 3.4E+38. Where a case compares numbers, "1" is std::to_string of
  // a true result.
  const Case cases[] = {
      {"MOPAC 6 charge NaN", update(with(m6, 14, "-0.2000", "nan"), 0, 3, false),
       "line 14: \"nan\" is not a finite number"},
      {"MOPAC 6 charge beyond a double", update(with(m6, 15, "0.1000", "1e309"), 0, 3, false),
       "line 15: \"1e309\" is not a finite number"},
      {"MOPAC 6 total energy", update(with(m6, 2, "-104.50000", "-Inf"), 0, 3, false),
       "line 2: \"-Inf\" is not a finite number"},
      {"MOPAC 6 orbital energy", update(with(m6, 7, "-30.00000", "      NaN"), 0, 3, false),
       "line 7: \"NaN\" is not a finite number"},
      {"MOPAC 6 spin", update(with(m6, 20, "0.0500000", "Infinity "), 0, 3, true),
       "line 20: \"Infinity\" is not a finite number"},
      {"MOPAC 6 coordinate beyond a float", update(with(m6, 27, "1.1700", "1.E+39"), 0, 3, false),
       "line 27: \"1.E+39\" is not a finite number"},
      {"MOPAC 2016 coordinate", update(with(dvb, 209, "0.280372823", "        NaN"), 1, 20, false),
       "line 209: \"NaN\" is not a finite number"},
      {"MOPAC 2016 charge", charges(with(dvb, 251, "-0.007595", "nan"), 20),
       "line 251: \"nan\" is not a finite number"},
      {"frequency", modes(with(force, 233, "2809.4", "1e309 ")),
       "line 233: \"1e309\" is not a finite number"},
      {"IR intensity", modes(with(force, 271, "0.5294", "nan   ")),
       "line 271: \"nan\" is not a finite number"},
      {"graphics atom", graph(with(mgf, 2, "-0.0000008", "Infinity  ")),
       "line 2: \"Infinity\" is not a finite number"},
      {"graphics exponent", graph(with(mgf, 5, "5.9723090", "1.0e39   ")),
       "line 5: \"1.0e39\" is not a finite number"},
      {"graphics coefficient", graph(with(mgf, 9, " 0.85185157D+00", "            NaN")),
       "line 9: \"NaN\" is not a finite number"},
      {"MOPAC 6 side file", side, "line 2: \"nan\" is not a finite number"},
      {"scan step energy",
       step_energy(
           "     SCF FIELD WAS ACHIEVED\n\n          FINAL HEAT OF FORMATION =   NaN KCAL/MOL\n")
           .value_or(StepEnergy{})
           .refused,
       "line 3: \"NaN\" is not a finite number"},
      // Too wide: no asterisks, the number as it was.
      {"charge 1E+30", std::to_string(after4(charges_log({1e30f}, 1)) == double(1e30f)), "1"},
      {"spin 1E+20", std::to_string(after4(spin_log({1e20f})) == double(1e20f)), "1"},
      {"energy 1E+30 in kJ/mol", orbital_log(huge).back(),
       " Total Energy =  1000000015047466219876688855040.00000 eV     "
       "96484495391728794354734076002304.00000 kJ/mol"},
      {"orbital -1E+25", orbital_log(huge).at(1),
       "       1 -9999999562023526247432192.00000 L.U.M.O"},
      {"band 1E+20 cm-1", std::to_string(row[0] == double(1e20f) && row[1] == 3e9 && row[2] == 1),
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
    // Asterisks are what a Fortran-style fixed field shows when a number does not fit it.
    EXPECT_EQ(c.got.find('*'), std::string::npos);
  }
}

// A geometry, charges or orientation block of another number of atoms than the job's is refused
// with both counts, whether it holds more atoms or fewer.
TEST(MopacValues, BlocksOfAnotherAtomCountAreRefused) {
  const std::string dvb = read_file(data + "/dvb_gopt.out");
  const auto update = [](const std::string& listing, int version, int atoms) {
    std::istringstream in(listing);
    const Update u = read_update(in, version, atoms, 1, false);
    // Too many atoms and too few are treated alike: no part of the geometry may be left for the
    // caller to apply.
    EXPECT_TRUE(u.fault);
    EXPECT_TRUE(u.coordinates.empty());
    return u.refused;
  };
  const auto charges = [](const std::string& listing, int atoms) {
    std::istringstream in(listing);
    const NetCharges q = read_net_charges(in, atoms);
    return q.refused;
  };
  struct Case {
    const char* what;
    std::string got, expected;
  };
  const Case cases[] = {
      {"20 atoms for 10", update(dvb, 1, 10), "line 209: the geometry holds 20 atoms, the job 10"},
      {"20 atoms for 25", update(dvb, 1, 25), "line 209: the geometry holds 20 atoms, the job 25"},
      {"MOPAC 6 charges for 2", update(mopac6_listing(true), 0, 2),
       "line 14: the charges block holds 3 atoms, the job 2"},
      {"MOPAC 6 geometry of 2", update(with(mopac6_listing(true), 28, "     3", "      "), 0, 3),
       "line 26: the geometry holds 2 atoms, the job 3"},
      {"MOPAC 2016 charges for 21", charges(dvb, 21),
       "line 251: the charges block holds 20 atoms, the job 21"},
      {"orientation for 2",
       read_normal_modes(read_file(data + "/h2o-force.out"), 2, {}, false).refused,
       "line 108: the orientation holds 3 atoms, the job 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got, c.expected);
  }
}

}  // namespace
