#include "model/cbc.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/lewis.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "tests/model/lewis_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using lewis_fixture::LewisModel;
using test_support::read_file;
namespace fs = std::filesystem;

TEST(Nvalence, MainGroupCountsAndMetals) {
  const std::pair<int, int> cases[] = {{1, 1},   {2, 2},   {6, 4},   {9, 7},   {15, 5}, {17, 7},
                                       {20, 2},  {21, 99}, {30, 99}, {31, 3},  {35, 7}, {38, 2},
                                       {39, 99}, {50, 4},  {54, 8},  {55, 99}, {93, 99}};
  for (const auto& [z, v] : cases) {
    SCOPED_TRACE(z);
    EXPECT_EQ(nvalence(z), v);
  }
}

struct LewisCase {
  const char* name;
  const char* labels;
  const char* bonds;
  int charge;
  const char* orders;   // "a-b:order ..." for the bonds worth checking
  std::vector<int> fc;  // Chg + FC per atom
  std::vector<int> os;  // oxidation state per atom
};

// Expected values are the textbook Lewis structures and oxidation states.
const LewisCase lewis_cases[] = {
    {"water", "O1 H1 H2", "1-2 1-3", 0, "1-2:1 1-3:1", {0, 0, 0}, {-2, 1, 1}},
    {"carbon monoxide", "C1 O1", "1-2", 0, "1-2:3", {-1, 1}, {2, -2}},
    {"carbon dioxide", "C1 O1 O2", "1-2 1-3", 0, "1-2:2 1-3:2", {0, 0, 0}, {4, -2, -2}},
    {"methane", "C1 H1 H2 H3 H4", "1-2 1-3 1-4 1-5", 0, "1-2:1", {0, 0, 0, 0, 0}, {-4, 1, 1, 1, 1}},
    {"ammonia", "N1 H1 H2 H3", "1-2 1-3 1-4", 0, "1-2:1 1-4:1", {0, 0, 0, 0}, {-3, 1, 1, 1}},
    {"ammonium",
     "N1 H1 H2 H3 H4",
     "1-2 1-3 1-4 1-5",
     1,
     "1-2:1 1-3:1 1-4:1 1-5:1",
     {1, 0, 0, 0, 0},
     {-3, 1, 1, 1, 1}},
    {"ethylene",
     "C1 C2 H1 H2 H3 H4",
     "1-2 1-3 1-4 2-5 2-6",
     0,
     "1-2:2 1-3:1 2-6:1",
     {0, 0, 0, 0, 0, 0},
     {-2, -2, 1, 1, 1, 1}},
    {"acetylene", "C1 C2 H1 H2", "1-2 1-3 2-4", 0, "1-2:3", {0, 0, 0, 0}, {-1, -1, 1, 1}},
    {"hydrogen cyanide", "H1 C1 N1", "1-2 2-3", 0, "1-2:1 2-3:3", {0, 0, 0}, {1, 2, -3}},
    {"formaldehyde", "C1 O1 H1 H2", "1-2 1-3 1-4", 0, "1-2:2 1-3:1", {0, 0, 0, 0}, {0, -2, 1, 1}},
    {"benzene",
     "C1 C2 C3 C4 C5 C6 H1 H2 H3 H4 H5 H6",
     "1-2 1-6 1-7 2-3 2-8 3-4 3-9 4-5 4-10 5-6 5-11 6-12",
     0,
     "1-2:2 2-3:1 3-4:2 4-5:1 5-6:2 1-6:1",
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     {-1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1}},
    {"nitromethane",
     "C1 N1 O1 O2 H1 H2 H3",
     "1-2 1-5 1-6 1-7 2-3 2-4",
     0,
     "1-2:1 2-3:2 2-4:1",
     {0, 1, 0, -1, 0, 0, 0},
     {-2, 3, -2, -2, 1, 1, 1}},
    // The nitrogen numbered before the carbon still gets its C-N bond.
    {"nitromethane, N first",
     "N1 C1 O1 O2 H1 H2 H3",
     "1-2 1-3 1-4 2-5 2-6 2-7",
     0,
     "1-2:1 1-3:2 1-4:1",
     {1, 0, 0, -1, 0, 0, 0},
     {3, -2, -2, -2, 1, 1, 1}},
    {"nitrate",
     "N1 O1 O2 O3",
     "1-2 1-3 1-4",
     -1,
     "1-2:1 1-3:2 1-4:1",
     {1, -1, 0, -1},
     {5, -2, -2, -2}},
    {"sulfate",
     "S1 O1 O2 O3 O4",
     "1-2 1-3 1-4 1-5",
     -2,
     "1-2:1 1-3:1 1-4:1 1-5:1",
     {2, -1, -1, -1, -1},
     {6, -2, -2, -2, -2}},
    // Five single bonds are one too many: the first chlorine leaves as a charge pair.
    {"phosphorus pentachloride",
     "P1 Cl1 Cl2 Cl3 Cl4 Cl5",
     "1-2 1-3 1-4 1-5 1-6",
     0,
     "1-2:0 1-3:1 1-6:1",
     {1, -1, 0, 0, 0, 0},
     {5, -1, -1, -1, -1, -1}},
    // The central atom numbered last: the same structure.
    {"phosphorus pentachloride, P last",
     "Cl1 Cl2 Cl3 Cl4 Cl5 P1",
     "1-6 2-6 3-6 4-6 5-6",
     0,
     "1-6:0 2-6:1 5-6:1",
     {-1, 0, 0, 0, 0, 1},
     {-1, -1, -1, -1, -1, 5}},
    {"sulfate, S last",
     "O1 O2 O3 O4 S1",
     "1-5 2-5 3-5 4-5",
     -2,
     "1-5:1 2-5:1 3-5:1 4-5:1",
     {-1, -1, -1, -1, 2},
     {-2, -2, -2, -2, 6}},
    // With arsenic the expanded shell stays, wherever the arsenic stands.
    {"arsenic pentachloride",
     "As1 Cl1 Cl2 Cl3 Cl4 Cl5",
     "1-2 1-3 1-4 1-5 1-6",
     0,
     "1-2:1 1-6:1",
     {0, 0, 0, 0, 0, 0},
     {5, -1, -1, -1, -1, -1}},
    {"arsenic pentachloride, As last",
     "Cl1 Cl2 Cl3 Cl4 Cl5 As1",
     "1-6 2-6 3-6 4-6 5-6",
     0,
     "1-6:1 5-6:1",
     {0, 0, 0, 0, 0, 0},
     {-1, -1, -1, -1, -1, 5}},
    {"ozone", "O1 O2 O3", "1-2 2-3", 0, "1-2:1 2-3:2", {-1, 1, 0}, {-1, 1, 0}},
    {"ammonia borane",
     "N1 B1 H1 H2 H3 H4 H5 H6",
     "1-2 1-3 1-4 1-5 2-6 2-7 2-8",
     0,
     "1-2:1 1-3:1 2-6:1",
     {1, -1, 0, 0, 0, 0, 0, 0},
     {-3, 3, 1, 1, 1, -1, -1, -1}},
    {"glycine zwitterion",
     "N1 C1 C2 O1 O2 H1 H2 H3 H4 H5",
     "1-2 1-6 1-7 1-8 2-3 2-9 2-10 3-4 3-5",
     0,
     "1-2:1 2-3:1 3-4:2 3-5:1",
     {1, 0, 0, 0, -1, 0, 0, 0, 0, 0},
     {-3, -1, 3, -2, -2, 1, 1, 1, 1, 1}},
};

TEST_F(LewisModel, StructuresOfCommonMolecules) {
  for (const auto& c : lewis_cases) {
    SCOPED_TRACE(c.name);
    molecule(c.labels, c.bonds, c.charge);
    ASSERT_EQ(lewis_command(), LewisRoute::LewisDone);
    std::istringstream os(c.orders);
    std::string item;
    while (os >> item) {
      int a = 0, b = 0, o = 0;
      ASSERT_EQ(std::sscanf(item.c_str(), "%d-%d:%d", &a, &b, &o), 3);
      EXPECT_EQ(order(a, b), o) << "bond " << item;
    }
    int total = 0;
    for (int i = 1; i <= srot.NATOMS; ++i) {
      const int fc = lewis_work.Chg[i] + lewis_work.FC[i];
      EXPECT_EQ(fc, c.fc[static_cast<size_t>(i - 1)]) << "formal charge of atom " << i;
      EXPECT_EQ(lewis_work.OS[i], c.os[static_cast<size_t>(i - 1)]) << "OS of atom " << i;
      EXPECT_EQ(lewis_work.TEC[i], lewis_work.Ve[i] + lewis_work.Be[i]);
      total += fc;
    }
    EXPECT_EQ(total, c.charge);  // the formal charges add up to the total charge
  }
}

TEST_F(LewisModel, ChargesThatCannotBePlacedAreReported) {
  const struct {
    const char* labels;
    const char* bonds;
    int charge;
    int code;
  } cases[] = {
      {"O1 H1 H2", "1-2 1-3", 2, 1},
      {"O1 H1 H2", "1-2 1-3", -2, 2},         // one oxygen cannot take two charges
      {"O1 O2 H1 H2", "1-2 1-3 2-4", -2, 2},  // no terminal oxygen
      // +1 with every atom at its normal bond count.
      {"C1 H1 H2 H3 H4", "1-2 1-3 1-4 1-5", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels + std::string(" ") + std::to_string(c.charge));
    fs::remove(dir_ / "lewis.brt");
    reset_notify();
    molecule(c.labels, c.bonds, c.charge);
    EXPECT_EQ(lewis_command(), LewisRoute::LewisFailed);
    EXPECT_EQ(message_count(), 1);
    EXPECT_NE(last_message().find("cannot be placed"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "lewis.brt"));
    const std::string log = log_text();
    EXPECT_NE(log.find(" Lewis IERR =           " + std::to_string(c.code) + "\n"),
              std::string::npos)
        << log;
  }
}

// Without an ammonium nitrogen a positive charge puts one +1 on the first atom with more
// neighbours than its normal bond count, whatever the total, and the analysis goes on. The later
// passes move charge only in pairs, so the formal charges add up to that one +1.
TEST_F(LewisModel, PositiveChargeGoesOnceOnTheFirstAtomBeyondItsBonds) {
  const struct {
    const char* labels;
    const char* bonds;
    int charge;
    int charged;  // the first atom with more neighbours than its normal bond count; 0: the
                  // passes after the placing move charges in pairs, only the sum is checked
  } cases[] = {
      {"S1 C1 C2 C3 C4", "1-2 1-3 1-4 2-5", 2, 0},
      {"C1 S1 C2 C3", "1-2 2-3 2-4", 1, 0},
      // Two sulfurs with three neighbours each: still one +1 for a total of +2.
      {"C1 S1 S2 C2 C3 C4", "1-2 2-3 2-4 3-5 3-6", 2, 0},
      // The same with their hydrogens, where no later pass moves a charge: the +1 stays where it
      // was placed. Trimethylsulfonium, the sulfur second and first.
      {"C1 S1 C2 C3 H1 H2 H3 H4 H5 H6 H7 H8 H9",
       "1-2 2-3 2-4 1-5 1-6 1-7 3-8 3-9 3-10 4-11 4-12 4-13", 1, 2},
      {"S1 C1 C2 C3 H1 H2 H3 H4 H5 H6 H7 H8 H9",
       "1-2 1-3 1-4 2-5 2-6 2-7 3-8 3-9 3-10 4-11 4-12 4-13", 2, 1},
      // Two sulfonium sulfurs for +2: only the first is charged.
      {"C1 S1 S2 C2 C3 C4 H1 H2 H3 H4 H5 H6 H7 H8 H9 H10 H11 H12",
       "1-2 2-3 2-4 3-5 3-6 1-7 1-8 1-9 4-10 4-11 4-12 5-13 5-14 5-15 6-16 6-17 6-18", 2, 2},
      // A thiol sulfur (two neighbours, its normal count) before a sulfonium one: the later.
      {"S1 C1 S2 C2 C3 H1 H2 H3 H4 H5 H6 H7 H8 H9",
       "1-2 1-6 2-3 2-7 2-8 3-4 3-5 4-9 4-10 4-11 5-12 5-13 5-14", 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.labels + std::string(" ") + std::to_string(c.charge));
    fs::remove(dir_ / "lewis.brt");
    reset_notify();
    molecule(c.labels, c.bonds, c.charge);
    ASSERT_EQ(lewis_command(), LewisRoute::LewisDone) << last_message();
    int total = 0;
    for (int i = 1; i <= srot.NATOMS; ++i) total += lewis_work.Chg[i] + lewis_work.FC[i];
    EXPECT_EQ(total, 1);
    // The +1 is the placed charge of that atom; no other atom carries a charge.
    for (int i = 1; c.charged != 0 && i <= srot.NATOMS; ++i) {
      EXPECT_EQ(lewis_work.Chg[i], i == c.charged ? 1 : 0) << "atom " << i;
      EXPECT_EQ(lewis_work.FC[i], 0) << "atom " << i;
    }
    EXPECT_TRUE(fs::exists(dir_ / "lewis.brt"));
    EXPECT_EQ(log_text().find("Lewis IERR"), std::string::npos);
  }
}

TEST_F(LewisModel, DonorBondRunsFromTheLonePairOwner) {
  molecule("N1 B1 H1 H2 H3 H4 H5 H6", "1-2 1-3 1-4 1-5 2-6 2-7 2-8");
  ASSERT_EQ(lewis_command(), LewisRoute::LewisDone);
  EXPECT_EQ(lewis_work.ndonor, 1);
  EXPECT_EQ(lewis_work.donor_atom[1], 1);     // nitrogen gives
  EXPECT_EQ(lewis_work.acceptor_atom[1], 2);  // boron takes
  const std::string log = log_text();
  EXPECT_NE(log.find("Donor Bond N1    1  0 B1    2  0\n"), std::string::npos) << log;
  // The charge pair of PCl5: the chloride holds the pair.
  molecule("P1 Cl1 Cl2 Cl3 Cl4 Cl5", "1-2 1-3 1-4 1-5 1-6");
  ASSERT_EQ(lewis_command(), LewisRoute::LewisDone);
  EXPECT_EQ(lewis_work.donor_atom[1], 2);
  EXPECT_EQ(lewis_work.acceptor_atom[1], 1);
}

TEST_F(LewisModel, OctetExceptionsForArsenicAndTellurium) {
  molecule("As1 C1 C2 C3 C4 C5", "1-2 1-3 1-4 1-5 1-6");
  lewis_command();
  EXPECT_EQ(message_count(), 1);
  EXPECT_EQ(last_message(), "Octet rule exception AsMe5");
  EXPECT_TRUE(lewis_work.exception);
  EXPECT_EQ(read_file(dir_ / "lewis.brt").substr(0, 7), "IEXCPT\n");

  reset_notify();
  molecule("As1 C1 C2 C3 C4", "1-2 1-3 1-4 1-5");
  lewis_command();
  EXPECT_EQ(message_count(), 0);
  EXPECT_TRUE(lewis_work.exception);

  // An arsenic atom numbered after the last bond is found as well.
  reset_notify();
  molecule("C1 C2 C3 C4 C5 As1", "1-6 2-6 3-6 4-6 5-6");
  lewis_command();
  EXPECT_EQ(last_message(), "Octet rule exception AsMe5");

  molecule("Te1 C1 C2 C3 C4 C5 C6", "1-2 1-3 1-4 1-5 1-6 1-7");
  lewis_command();
  EXPECT_EQ(last_message(), "Octet rule exception TeMe6");
}

// Water at drawing coordinates O (0,0,0), H (0.757,0.586,0), H (-0.757,0.586,0).
TEST_F(LewisModel, WritesTheLewisFileAndTheListingForWater) {
  molecule("O1 H1 H2", "1-2 1-3");
  drawing.count = 3;
  drawing.x[2] = 0.757f;
  drawing.y[2] = 0.586f;
  drawing.x[3] = -0.757f;
  drawing.y[3] = 0.586f;
  ASSERT_EQ(lewis_command(), LewisRoute::LewisDone);
  std::ifstream want(std::string(DATA_DIR) + "/lewis/water.brt", std::ios::binary);
  std::ostringstream w;
  w << want.rdbuf();
  EXPECT_EQ(read_file(dir_ / "lewis.brt"), w.str());
  EXPECT_EQ(log_text(), "O1   1 H1   2 B.ord  1\n"
                        "O1   1 H2   3 B.ord  1\n"
                        "  \n"
                        "At. no. ATN V.e  TEC  nbe  Chg    FC   B.e OS\n"
                        "O1    1  8    6    8    4    0    0    2   -2\n"
                        "H1    2  1    1    2    0    0    0    1    1\n"
                        "H2    3  1    1    2    0    0    0    1    1\n");
}

TEST_F(LewisModel, CommandRefusals) {
  // Two molecules: nothing happens.
  molecule("O1 H1 H2 O2 H3 H4", "1-2 1-3 4-5 4-6");
  fs::remove(dir_ / "lewis.brt");
  EXPECT_EQ(lewis_command(), LewisRoute::NotAnalysed);
  EXPECT_EQ(message_count(), 0);
  // Two metals: nothing happens.
  molecule("Fe1 Fe2 Cl1", "1-2 1-3");
  EXPECT_EQ(lewis_command(), LewisRoute::NotAnalysed);
  EXPECT_EQ(message_count(), 0);
  EXPECT_FALSE(fs::exists(dir_ / "lewis.brt"));
  // A centroid or a dummy atom is no element.
  for (const char* dummy : {"CEN1", "Q1"}) {
    reset_notify();
    molecule(std::string("C1 H1 H2 H3 ") + dummy, "1-2 1-3 1-4 1-5");
    EXPECT_EQ(lewis_command(), LewisRoute::NotAnalysed);
    EXPECT_EQ(message_count(), 1);
  }
  reset_notify();
  // 100 atoms are analysed, 101 are refused with a message: a carbon chain, one H on each C.
  auto chain = [](int n) {
    std::string labels, links;
    for (int i = 1; i <= n; ++i) {
      labels += (i % 2 ? "C" : "H") + std::to_string(i) + " ";
      if (i > 1) links += std::to_string(i % 2 ? i - 2 : i - 1) + "-" + std::to_string(i) + " ";
    }
    molecule(labels, links);
  };
  chain(101);
  EXPECT_EQ(lewis_command(), LewisRoute::NotAnalysed);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("at most 100 atoms"), std::string::npos);
  chain(100);
  EXPECT_EQ(lewis_command(), LewisRoute::LewisDone);
}

TEST_F(LewisModel, DeuteriumIsHydrogen) {
  molecule("O1 D1 D2", "1-2 1-3");
  ASSERT_EQ(lewis_command(), LewisRoute::LewisDone);
  EXPECT_EQ(lewis_work.Z[2], 1);
  EXPECT_EQ(lewis_work.OS[1], -2);
  EXPECT_EQ(lewis_work.OS[2], 1);
  // With one metal, D still is no second metal.
  molecule("Fe1 D1", "1-2");
  EXPECT_EQ(lewis_command(), LewisRoute::Classified);
  EXPECT_EQ(last_message(), "CBC FeX1  OS  1");
}
