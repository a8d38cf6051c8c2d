/*
 * Checks how MOPAC graphics data and the cube request are read, and which field a request then
 * selects. Graphics text is built by graph_text, or spelt out by hand where the layout itself
 * matters, and goes through read_text into an OrbitalData. Its coefficients are compared with
 * products of the matrices that went into the text. The L given to the reader must go with the
 * layout of that text: here 0 comes with the square block and -6 with the triangle. The last test
 * carries the data on into request_field, and bad input has to end in a Failure.
 */
#include "tests/korvup/fixtures.h"
#include "tests/support/test_support.h"
#include "tools/korvup/graph.h"
#include "tools/korvup/korvup.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace korvup;
using korvup_test::FixAtom;
using korvup_test::graph_text;

namespace {

OrbitalData read_text(const std::string& text, int L) {
  std::istringstream in(text);
  return read_orbital_data(in, L);
}

// Water-like: O with s and p, two hydrogens; 6 basis functions.
const std::vector<FixAtom> water = {
    {0.0, 0.0, 0.1173, 4, 5.42, 2.27, 1.0, 8},
    {0.0, 0.7572, -0.4692, 1, 0.97, 0.0, 0.0, 1},
    {0.0, -0.7572, -0.4692, 1, 0.97, 0.0, 0.0, 1},
};

}  // namespace

TEST(GraphDat, ReadsCountsAtomsAndExponents) {
  const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(6, 6);
  std::mt19937 rng(3);
  const Eigen::MatrixXd c = korvup_test::random_matrix(6, rng);
  const OrbitalData d = read_text(graph_text(water, 8, 0, 0, c, I, false), 0);
  EXPECT_EQ(d.NATOMS, 3);
  EXPECT_EQ(d.NORBS, 6);
  EXPECT_EQ(d.NELECS, 8);
  EXPECT_DOUBLE_EQ(d.xyz[1][1], 0.7572);
  // Ranges are 1-based and inclusive: oxygen takes functions 1 to 4, so the hydrogens hold 5 and
  // 6.
  EXPECT_EQ(d.last[0], 4);
  EXPECT_EQ(d.first[2], 6);
  EXPECT_EQ(d.Z[0], 8);
  EXPECT_EQ(d.n[0], 2);
  EXPECT_EQ(d.n[1], 1);
  EXPECT_DOUBLE_EQ(d.zeta_d[0], 1.0);  // fourth value 0: d exponents as read
  // An identity transformation leaves the coefficients as read.
  EXPECT_LT((d.c - c).cwiseAbs().maxCoeff(), 1e-15);
}

TEST(GraphDat, ScalesDExponentsWhenTheFourthValueIsSet) {
  const Eigen::MatrixXd I = Eigen::MatrixXd::Identity(6, 6);
  const OrbitalData d = read_text(graph_text(water, 8, -6, 0, I, I, true), -6);
  // 0.4f widened to double is about 0.400000006, far enough from 0.4 for EXPECT_DOUBLE_EQ to tell
  // them apart.
  EXPECT_DOUBLE_EQ(d.zeta_d[0], 1.0 * 0.4f);  // the factor is the single-precision 0.4
  // The scaling must leave the s exponents alone.
  EXPECT_DOUBLE_EQ(d.zeta_s[0], 5.42);
}

TEST(GraphDat, BothLayoutsGiveTheSameTransformedCoefficients) {
  std::mt19937 rng(11);
  const Eigen::MatrixXd c = korvup_test::random_matrix(6, rng);
  Eigen::MatrixXd T = korvup_test::random_matrix(6, rng);
  // Without eval() Eigen would write into T while still reading its transpose, and the sum would
  // mix old and new entries.
  T = (T + T.transpose()).eval();  // the triangle stores a symmetric block
  const OrbitalData sq = read_text(graph_text(water, 8, 0, 0, c, T, false), 0);
  const OrbitalData tri = read_text(graph_text(water, 8, -6, 0, c, T, true), -6);
  EXPECT_LT((sq.c - tri.c).cwiseAbs().maxCoeff(), 1e-12);
  // T is symmetric here, so this cannot tell T from its transpose; the next test uses an
  // asymmetric block for that.
  EXPECT_LT((sq.c - T.transpose() * c).cwiseAbs().maxCoeff(), 1e-12);
}

TEST(GraphDat, SquareBlockGroupJHoldsTheWeightsOfNewCoefficientJ) {
  // Two s atoms, c = [[1, 0], [2, 1]] (columns are orbitals); block values 1 2 / 3 4 in file
  // order, so group 1 is (1, 2) and group 2 is (3, 4):
  //   orbital 1 (1, 2):  c'1 = 1*1 + 2*2 = 5,  c'2 = 3*1 + 4*2 = 11
  //   orbital 2 (0, 1):  c'1 = 2,              c'2 = 4
  const std::string text =
      " 2 2 2 0 0\n 0 0 0\n 0 0 1\n 1 1\n 2 2\n 1 1 1 1\n 1 1 1 1\n"
      " 1\n 0.2D+01\n 0\n 1\n 1\n 2\n 3\n 4\n";  // Fortran's D exponent reads too
  const OrbitalData d = read_text(text, 0);
  // Reading the block the other way round would give 1*1 + 3*2 = 7 here and 2*1 + 4*2 = 10 below.
  EXPECT_DOUBLE_EQ(d.c(0, 0), 5);
  EXPECT_DOUBLE_EQ(d.c(1, 0), 11);
  EXPECT_DOUBLE_EQ(d.c(0, 1), 2);
  EXPECT_DOUBLE_EQ(d.c(1, 1), 4);
}

// Sodium to chlorine take 3, the valence shell of MOPAC's basis for them, not 2.
TEST(GraphDat, PrincipalQuantumNumbersFollowThePeriodicTable) {
  struct Case {
    int Z, n;
  };
  // Most pairs straddle the end of a row, such as 10 and 11 or 54 and 55, where an off-by-one
  // would show. Numbers outside 1 to 118 give 0 instead of failing.
  const Case cases[] = {{1, 1},  {2, 1},  {3, 2},  {10, 2},  {11, 3}, {17, 3},
                        {18, 3}, {19, 4}, {36, 4}, {37, 5},  {54, 5}, {55, 6},
                        {86, 6}, {87, 7}, {90, 7}, {118, 7}, {0, 0},  {119, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Z);
    EXPECT_EQ(principal_quantum_number(c.Z), c.n);
  }
}

TEST(GraphDat, RejectsBadFilesWithTheLineAndLimit) {
  const std::string head = " 1 4 4 0 0\n 0 0 0\n";
  const std::string good_tail = " 1 1 1 6\n 1\n0\n0\n0\n 0\n1\n0\n0\n 0\n0\n1\n0\n 0\n0\n0\n1\n"
                                " 1\n0\n0\n0\n 0\n1\n0\n0\n 0\n0\n1\n0\n 0\n0\n0\n1\n";
  // The unspoilt file has to read, or a rejected row below would prove nothing about the value it
  // changes.
  ASSERT_NO_THROW(read_text(head + " 4 1\n" + good_tail, 0));
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  // Each row breaks one rule. The electron limit follows from the functions, 2 * 4 = 8. In the
  // range row the count is 1 - (-2147483648) + 1 = 2147483650, which does not fit a 32-bit int, so
  // it must be worked out in a wider type to be reported correctly.
  const Case cases[] = {
      {"too many atoms", " 201 4 4 0 0\n", "atom count 201, must be 1 to 200"},
      {"too many functions", " 1 501 4 0 0\n", "basis-function count 501, must be 1 to 500"},
      {"more electrons than places", " 1 4 9 0 0\n", "electron count 9, must be 0 to 8"},
      {"reversed count out of range", " 1 4 4 1 -2147483648\n",
       "line 1: reversed orbital count -2147483648, must be 0 to 500"},
      {"ten functions on an atom", " 1 10 4 0 0\n 0 0 0\n 10 1\n",
       "on one atom 10, must be 1 to 9"},
      {"range beyond any count", " 1 1 1 0 0\n 0 0 0\n 1 -2147483648\n",
       "basis functions on one atom 2147483650, must be 1 to 9"},
      {"functions do not add up", " 1 5 4 0 0\n 0 0 0\n 4 1\n", "the atoms carry 4 basis"},
      {"no element", head + " 4 1\n 1 1 1 0\n", "line 4: atomic number 0, must be 1 to 118"},
      {"not a number", head + " 4 1\n 1 x 1 6\n", "line 4: exponents and atomic number is not"},
      {"coordinate not finite", " 1 4 4 0 0\n 0 Infinity 0\n",
       "line 2: an atom coordinate must be a number within 1000000 A"},
      {"coordinate beyond single precision", " 1 4 4 0 0\n 0 3.5e38 0\n",
       "line 2: an atom coordinate must be a number within 1000000 A"},
      {"exponent not finite", head + " 4 1\n 1 nan 1 6\n", "line 4: an exponent is not a finite"},
      {"coefficient not finite", head + " 4 1\n 1 1 1 6\n 1\n-inf\n",
       "line 6: an orbital coefficient is not a finite number"},
      {"transformation not finite",
       head + " 4 1\n" + good_tail.substr(0, good_tail.size() - 2) + "nan\n",
       "line 36: a value of the transformation block is not a finite number"},
      {"ends in the block", head + " 4 1\n" + good_tail.substr(0, good_tail.size() - 4),
       "ends early"},
      {"empty", "", "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      read_text(c.text, 0);
      // Reached only if nothing was thrown. It does not stop the test, so the remaining rows still
      // run.
      ADD_FAILURE() << "no failure";
    } catch (const Failure& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(CubeRequest, ReadsSevenValuesAndChecksTheGrid) {
  test_support::TempFolder t;
  // Commas separate the values here, blanks in the rows below; both forms must be read.
  t.write("a.KEW", "10007,750,1,64,-36,0,5\n");
  const Request q = read_request(t.at("a.KEW"));
  EXPECT_EQ(q.S, 10007);
  EXPECT_EQ(q.N, 64);
  EXPECT_EQ(q.L, -36);
  EXPECT_EQ(q.A, 5);
  // In turn: a grid count just above 128, one just below 2, a negative last value, and too few
  // values.
  for (const char* bad : {"10007 750 1 129 0 0 1\n", "10007 750 1 1 0 0 1\n",
                          "10007 750 1 64 0 0 -1\n", "10007 750 1 64\n"}) {
    SCOPED_TRACE(bad);
    t.write("b.KEW", bad);
    EXPECT_THROW(read_request(t.at("b.KEW")), Failure);
  }
  EXPECT_THROW(read_request(t.at("none.KEW")), Failure);
}

// What a MOPAC 2016 graphics file holds after its inverse block: the occupations of its orbitals,
// and the second set of a UHF run with its occupations, transformed as the first. The spin
// density request takes the difference of the two sets' densities, the density their sum.
TEST(GraphDat, OccupationsAndTheSecondSetGiveTheSpinAndElectronDensities) {
  std::mt19937 rng(5);
  const Eigen::MatrixXd ca = korvup_test::random_matrix(6, rng);
  const Eigen::MatrixXd cb = korvup_test::random_matrix(6, rng);
  Eigen::MatrixXd T = korvup_test::random_matrix(6, rng);
  T = (T + T.transpose()).eval();
  const std::string one_set = graph_text(water, 8, -6, 0, ca, T, true);
  std::string occ = " 1 OCC\n 1\n 1\n 1\n 1\n 0\n", beta = " 1 BETA\n 1\n 1\n 0\n 0\n 0\n";
  // Written orbital by orbital, a whole column of cb at a time, after the occupations of the
  // second set.
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 6; ++i) beta += " " + std::to_string(cb(i, m)) + "\n";
  const OrbitalData d = read_text(one_set + occ + beta, -6);
  EXPECT_EQ(d.occ, (std::vector<double>{1, 1, 1, 1, 1, 0}));
  EXPECT_EQ(d.occ_beta, (std::vector<double>{1, 1, 1, 0, 0, 0}));
  // Stops here if the second set was not read, since subtracting matrices of different sizes is
  // invalid in Eigen.
  ASSERT_EQ(d.c_beta.rows(), 6);
  EXPECT_LT((d.c_beta - T.transpose() * cb).cwiseAbs().maxCoeff(), 1e-5);  // as written, 6 digits

  Request q;
  q.L = -6;
  // Weights each of the first orbitals by 1, which matches the occupations above: five filled in
  // the first set, three in the second.
  const auto density = [](const Eigen::MatrixXd& c, int filled) {
    return Eigen::MatrixXd(c.leftCols(filled) * c.leftCols(filled).transpose());
  };
  q.kind = 1;
  // The 4 is the orbital the request would otherwise sample; a density request sets it aside.
  const Field spin = request_field(q, d, 4);
  EXPECT_EQ(spin.IPSI, 0);  // sampled as a density
  EXPECT_LT((spin.P - (density(d.c, 5) - density(d.c_beta, 3))).cwiseAbs().maxCoeff(), 1e-12);
  q.kind = 2;
  EXPECT_LT((request_field(q, d, 4).P - (density(d.c, 5) + density(d.c_beta, 3)))
                .cwiseAbs()
                .maxCoeff(),
            1e-12);
  // The orbital request and MOPAC 6's files keep their orbital.
  q.kind = 0;
  EXPECT_EQ(request_field(q, d, 4).IPSI, 4);
  q.kind = 1;
  // With L at 0 the kind is ignored, even though this data holds both sets.
  q.L = 0;
  EXPECT_EQ(request_field(q, d, 4).IPSI, 4);

  // One set only: no spin density; no occupations: neither density.
  q.L = -6;
  const OrbitalData closed = read_text(one_set + occ, -6);
  EXPECT_TRUE(closed.c_beta.size() == 0);
  // kind is still 1 here, so the spin density is what fails for want of a second set; the electron
  // density below needs only the first.
  EXPECT_THROW(request_field(q, closed, 4), Failure);
  q.kind = 2;
  EXPECT_NO_THROW(request_field(q, closed, 4));
  EXPECT_THROW(request_field(q, read_text(one_set, -6), 4), Failure);
  // Occupations that are no occupations, and a second set cut short.
  EXPECT_THROW(read_text(one_set + " 3 OCC\n 1\n 1\n 1\n 1\n 0\n", -6), Failure);
  EXPECT_THROW(read_text(one_set + " 2 OCC\n nan\n 1\n 1\n 1\n 0\n", -6), Failure);
  // Each value takes at least ten characters with its blank and line end, so the cut reaches no
  // more than the last two. A partial second set must fail and not pass for a file with one set.
  EXPECT_THROW(read_text(one_set + occ + beta.substr(0, beta.size() - 20), -6), Failure);
}
