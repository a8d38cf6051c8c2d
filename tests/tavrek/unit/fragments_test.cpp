#include "build_fixture.h"
#include "tavrek/build/fragments.h"
#include "tavrek/build/geom_edit.h"
#include "tavrek/build/removal.h"

#include <fstream>
#include <string>

namespace build_test {
namespace {

TEST_F(BuildFolder, EveryLibraryFragmentReadsAndEndsWithItsMarkerHydrogen) {
  for (int f = 1; f <= fragment_count; ++f) {
    const std::string path = host::map_path(fragment_path(f));
    SCOPED_TRACE(path);
    fs::copy_file(path, work("frag.XYZ"), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(set_job_name("frag"));
    ASSERT_EQ(ofile(), 1) << ofile_problem();
    ASSERT_GT(srot.NATOMS, 2);
    const int marker = srot.NATOMS;
    EXPECT_TRUE(is_hydrogen(srot.LABEL[marker]));
    ASSERT_EQ(count(marker), 1);
    const int attach = neighbour(marker, 1);
    EXPECT_FALSE(is_hydrogen(srot.LABEL[attach]));
    EXPECT_NEAR(dist(marker, attach), 1.06f, 0.1f);
    EXPECT_TRUE(table_is_sound());
    // Real molecules: bonded atoms lie near the sum of their radii, no atom lies on another.
    for (int i = 1; i <= srot.NATOMS; ++i) {
      for (int s = 1; s <= count(i); ++s) {
        const int j = neighbour(i, s);
        EXPECT_NEAR(dist(i, j), srot.REC(i, rec_col::radius) + srot.REC(j, rec_col::radius), 0.25f)
            << label(i) << "-" << label(j);
      }
      for (int j = i + 1; j <= srot.NATOMS; ++j) EXPECT_GT(dist(i, j), 0.9f);
    }
  }
}

TEST_F(BuildFolder, PhenylJoinedToEthaneReplacesBothHydrogens) {
  methane();
  build_on(3, "C", 6);  // ethane: C1, C3 and six hydrogens
  ASSERT_EQ(srot.NATOMS, 8);
  const float ethane_x = srot.REC(origin_slot + 1, 1);
  ASSERT_TRUE(std::isfinite(ethane_x));

  Placement rec;
  ASSERT_TRUE(start_on_hydrogen(rec, 6));
  Label c = make_label("C");
  ASSERT_EQ(build_choice(rec, c, 15), Built::Done) << last_message();
  refresh();
  // Benzene has 12 atoms; the join removes the clicked hydrogen and the marker hydrogen.
  ASSERT_EQ(srot.NATOMS, 8 + 12 - 2);
  EXPECT_TRUE(table_is_sound());
  // The clicked hydrogen (atom 6) is gone, so the ethane keeps atoms 1-7 and the ring carbon
  // takes its place in the ethane carbon's slots.
  int ring = 0;
  for (int s = 1; s <= count(3); ++s)
    if (label(neighbour(3, s))[0] == 'C' && neighbour(3, s) != 1) ring = neighbour(3, s);
  ASSERT_GE(ring, 8);
  EXPECT_NEAR(dist(3, ring), 2 * 0.76f, 1e-3);
  EXPECT_EQ(count(ring), 3);
  int hydrogens = 0;
  for (int i = 1; i <= srot.NATOMS; ++i) hydrogens += is_hydrogen(srot.LABEL[i]) ? 1 : 0;
  EXPECT_EQ(hydrogens, 5 + 5);
  // The ring points away from the ethane: no ring atom comes near an ethane atom.
  for (int i = 8; i <= srot.NATOMS; ++i) {
    for (int j = 1; j <= 7; ++j) {
      if (i != ring || j != 3) {
        EXPECT_GT(dist(i, j), 1.7f) << label(i) << " " << label(j);
      }
    }
  }
  EXPECT_EQ(ccpr[ccpr_word::built], 1.0f);
}

TEST_F(BuildFolder, FragmentOnEmptyModelIsTheWholeModelWithItsMarker) {
  ASSERT_EQ(add_fragment(4), fragment_whole_model);  // methanol
  ASSERT_EQ(srot.NATOMS, 6);
  EXPECT_EQ(label(6), "H4");
  EXPECT_EQ(neighbour(6, 1), 2);
  EXPECT_TRUE(fs::exists(work("mol.XYZ")));
  EXPECT_EQ(add_fragment(7), fragment_appended);  // nitro beside it
  EXPECT_EQ(srot.NATOMS, 10);
  EXPECT_EQ(neighbour(7, 1), 8);  // neighbours shifted by the atoms before
  EXPECT_EQ(neighbour(7, 3), 10);
  float min_x = 1e9f;
  for (int i = 7; i <= 10; ++i) min_x = std::min(min_x, srot.REC(i, 1));
  float max_methanol = -1e9f;
  for (int i = 1; i <= 6; ++i) max_methanol = std::max(max_methanol, srot.REC(i, 1));
  EXPECT_NEAR(min_x, 1.05f * max_methanol + 0.5f, 1e-4);
  EXPECT_TRUE(table_is_sound());
}

TEST_F(BuildFolder, MissingOrOversizedFragmentLeavesTheModel) {
  methane();
  linep.set_library((root_ / "nowhere").string());
  EXPECT_EQ(add_fragment(1), fragment_failed);
  EXPECT_NE(last_message().find("benzene.xyz"), std::string::npos);
  EXPECT_EQ(srot.NATOMS, 5);

  linep.set_library(std::string(SOURCE_ROOT) + "/data/suite/tavrek/library");
  srot.NATOMS = max_atoms - 3;
  EXPECT_EQ(add_fragment(1), fragment_failed);
  EXPECT_EQ(srot.NATOMS, max_atoms - 3);
  EXPECT_NE(last_message().find("2500"), std::string::npos);
}

// A library atom whose coordinate is no finite number is refused with its line, as the job
// reader refuses it; the model stays as it was.
TEST_F(BuildFolder, FragmentCoordinateThatIsNoFiniteNumberIsRefusedWithItsLine) {
  methane();
  const fs::path lib = root_ / "lib";
  fs::create_directories(lib / "aromatics");
  linep.set_library(lib.string());
  for (const char* value : {"        nan", "  -Infinity", "     1e+309"}) {
    SCOPED_TRACE(value);
    std::ofstream(lib / "aromatics/benzene.xyz")
        << "     2 benzene chamul   0   1\n"
        << "     1  C1     1.397000    0.000000    0.000000     2     2\n"
        << "     2  H1  " << value << "    1.209837    0.000000     2     1\n";
    EXPECT_EQ(add_fragment(1), fragment_failed);
    EXPECT_NE(
        last_message().find("benzene.xyz line 3: the coordinate \"" +
                            std::string(value).substr(std::string(value).find_first_not_of(' ')) +
                            "\" is not a finite number"),
        std::string::npos)
        << last_message();
    EXPECT_EQ(srot.NATOMS, 5);
  }
}

TEST_F(BuildFolder, JoinAlongALineWithTheHydrogenOnTheWrongSide) {
  // Two C-H pieces on the x axis; the second hydrogen lies on the first carbon's side of its
  // hydrogen, so the first turn is half a turn about a perpendicular.
  const float xs[4] = {0.0f, 1.09f, 0.5f, -0.59f};  // C1, H1, H2, C2 (H2-C2 bond 1.09)
  const char* labels[4] = {"C", "H", "H", "C"};
  srot.NATOMS = 4;
  for (int i = 1; i <= 4; ++i) {
    srot.LABEL[i] = make_label(labels[i - 1]);
    srot.REC(i, 1) = xs[i - 1];
  }
  neighbour(1, 1) = 2, neighbour(2, 1) = 1, neighbour(3, 1) = 4, neighbour(4, 1) = 3;
  for (int i = 1; i <= 4; ++i) sdevic.CONN(i, conn_col::count) = 1;
  ASSERT_TRUE(mk_bond(2, 3));
  ASSERT_EQ(srot.NATOMS, 2);
  EXPECT_NEAR(dist(1, 2), 1.52f, 1e-4);
  EXPECT_EQ(neighbour(1, 1), 2);
  EXPECT_EQ(neighbour(2, 1), 1);
  EXPECT_TRUE(table_is_sound());
}

TEST_F(BuildFolder, JoinOfHydrogensAtOnePlace) {
  // H1 and H2 coincide: the first turn has nothing to turn, the second lines P2 up behind them.
  const float p[4][3] = {{0, 0, 0}, {1.09f, 0, 0}, {1.09f, 0, 0}, {1.09f, 1.09f, 0}};
  const char* labels[4] = {"C", "H", "H", "C"};
  srot.NATOMS = 4;
  for (int i = 1; i <= 4; ++i) {
    srot.LABEL[i] = make_label(labels[i - 1]);
    for (int c = 1; c <= 3; ++c) srot.REC(i, c) = p[i - 1][c - 1];
  }
  neighbour(1, 1) = 2, neighbour(2, 1) = 1, neighbour(3, 1) = 4, neighbour(4, 1) = 3;
  for (int i = 1; i <= 4; ++i) sdevic.CONN(i, conn_col::count) = 1;
  ASSERT_TRUE(mk_bond(2, 3));
  ASSERT_EQ(srot.NATOMS, 2);
  EXPECT_NEAR(dist(1, 2), 1.52f, 1e-4);
  EXPECT_TRUE(table_is_sound());
}

TEST_F(BuildFolder, JoinWithinOneMoleculeIsRefused) {
  methane();
  build_on(3, "C", 6);
  reset_notify();
  EXPECT_FALSE(mk_bond(2, 6));  // hydrogens of the two carbons of one ethane
  EXPECT_EQ(message_count(), 1);
  EXPECT_EQ(srot.NATOMS, 8);
  EXPECT_FALSE(mk_bond(2, 4));  // two hydrogens of one carbon: ignored as a pick
  EXPECT_FALSE(mk_bond(1, 6));  // a carbon is no hydrogen
  EXPECT_TRUE(table_is_sound());
}

TEST(Fragments, ItemCount) {
  const std::pair<const char*, int> cases[] = {
      {"     1     2     3", 3},
      {"1     2", 1},  // an item in column 1 has no blank before it
      {"", 0},
      {"    -4  ,5", 1},  // a comma is no item start
  };
  for (const auto& [line, want] : cases) {
    int n = -1;
    mparse(line, n);
    EXPECT_EQ(n, want) << '"' << line << '"';
  }
}

TEST(Fragments, PeptideNames) {
  PeptideTable t;
  amino_names(t);
  EXPECT_EQ(std::string(t.name[1].data(), 13), "Alanine      ");
  EXPECT_EQ(std::string(t.name[14].data(), 13), "Phenylalanine");
  EXPECT_EQ(std::string(t.name[19].data(), 13), "Valine       ");
}

}  // namespace
}  // namespace build_test
