// Lobes of density maps: the grid search against the literal passes over all point pairs, and
// the outline bonds of lobe columns.
#include "tests/vixo/reader_fixture.h"
#include "vixo/lobes.h"
#include "vixo/reader.h"
#include "vixo/records.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace vixo;

// The reference: lobe 1 seeded with f, growth passes over all pairs repeated while one adds a
// point, the unassigned point of highest index seeding the next lobe.
std::vector<int> literal_lobes(int f, int n, float reach) {
  std::vector<int> lobe(static_cast<size_t>(n) + 1, 0);
  int k = 1;
  lobe[static_cast<size_t>(f)] = 1;
  for (;;) {
    bool added = true;
    while (added) {
      added = false;
      for (int i = f; i <= n; ++i) {
        if (lobe[static_cast<size_t>(i)] != k) continue;
        for (int j = f; j <= n; ++j)
          if (j != i && lobe[static_cast<size_t>(j)] == 0 && joined(i, j, reach)) {
            lobe[static_cast<size_t>(j)] = k;
            added = true;
          }
      }
    }
    int seed = 0;
    for (int i = n; i >= f && seed == 0; --i)
      if (lobe[static_cast<size_t>(i)] == 0) seed = i;
    if (seed == 0) break;
    lobe[static_cast<size_t>(seed)] = ++k;
  }
  return lobe;
}

void set_points(const std::vector<std::array<float, 4>>& points) {
  vmodel.N = static_cast<int>(points.size());
  for (int i = 1; i <= vmodel.N; ++i) {
    const auto& p = points[static_cast<size_t>(i - 1)];
    vmodel.x[i] = p[0], vmodel.y[i] = p[1], vmodel.z[i] = p[2], vmodel.radius[i] = p[3];
  }
}

TEST(ViewerLobes, GridSearchGivesTheLiteralLobesOnRandomMaps) {
  std::mt19937 random(18);
  for (int map = 0; map < 6; ++map) {
    SCOPED_TRACE(map);
    std::uniform_real_distribution<float> coordinate(0.0f, map < 3 ? 2.0f : 6.0f);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<std::array<float, 4>> points;
    for (int i = 0; i < 600; ++i)
      points.push_back({coordinate(random), coordinate(random), coordinate(random), value(random)});
    set_points(points);
    const int f = 1 + map % 3, n = vmodel.N;
    const float reach = 0.3f;
    const std::vector<int> want = literal_lobes(f, n, reach);
    const int count = group_lobes(f, n, reach);
    int most = 0;
    for (int i = f; i <= n; ++i) {
      most = std::max(most, want[static_cast<size_t>(i)]);
      ASSERT_EQ(vmodel.lobe[i],
                want[static_cast<size_t>(i)] <= max_lobes ? want[static_cast<size_t>(i)] : 0)
          << "point " << i;
    }
    EXPECT_EQ(count, most);
  }
}

TEST(ViewerLobes, BlobsAndSigns) {
  // Two separated positive blobs and, beside the first, a negative one.
  set_points({{0, 0, 0, 1},
              {0.1f, 0, 0, 1},
              {5, 0, 0, 1},
              {5.1f, 0, 0, 1},
              {0.2f, 0, 0, -1},
              {0.3f, 0, 0, -1}});
  EXPECT_EQ(group_lobes(1, 6, 0.3f), 3);
  EXPECT_EQ(vmodel.lobe[1], 1);
  EXPECT_EQ(vmodel.lobe[2], 1);
  // The next lobe grows from the unassigned point of highest index.
  EXPECT_EQ(vmodel.lobe[6], 2);
  EXPECT_EQ(vmodel.lobe[5], 2);
  EXPECT_EQ(vmodel.lobe[3], 3);
  EXPECT_EQ(vmodel.lobe[4], 3);
}

TEST(ViewerLobes, ColumnOfFourGetsItsOutline) {
  // Lobe 1: four points of one x column, two above and two below the mean z; then a point of
  // another x that closes the column.
  set_points({{0, 0, 0, 1},
              {0, 0.1f, 0.3f, 1},
              {0, 0.2f, 0.4f, 1},
              {0, 0.3f, 0.1f, 1},
              {0.1f, 0.3f, 0.1f, 1}});
  vmodel.noutline = 0;
  ASSERT_EQ(group_lobes(1, 5, 0.45f), 1);
  int dropped = 0;
  outline_lobes(1, 5, 1, dropped);
  // Upper chain 2, 3; lower chain 1, 4: 2-3, 4-1, 3-4, 1-2.
  const std::vector<std::pair<int, int>> want = {{2, 3}, {4, 1}, {3, 4}, {1, 2}};
  ASSERT_EQ(vmodel.noutline, 4);
  for (int k = 1; k <= 4; ++k)
    EXPECT_EQ(std::make_pair(vmodel.o1[k], vmodel.o2[k]), want[static_cast<size_t>(k - 1)]);
  EXPECT_EQ(dropped, 0);
}

TEST(ViewerLobes, OutlinesLiveApartFromTheBonds) {
  ViewerFiles f;
  // 1000 slices of equal x, five points each, all in one lobe. The first point of each later
  // slice closes the slice before and is itself in no column, so every closed slice after the
  // first is outlined by its four remaining points; the last slice is never closed.
  std::string records = "H    2      0.00000   0.00000   0.00000  .05\n";
  const float z[5] = {0, 0.1f, 0.1f, 0, 0};
  for (int c = 0; c < 1000; ++c)
    for (int k = 0; k < 5; ++k)
      records += point(0.1f * static_cast<float>(c), 0.1f * static_cast<float>(k), z[k], 0.5f);
  f.agl(map_file(1, records, 0.1f));
  f.bgl(" 1 1\n");
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 5001);
  EXPECT_EQ(vmodel.nbonds, 1);
  EXPECT_EQ(vmodel.b1[1], 1);  // no outline took the bond's slot
  EXPECT_EQ(vfile.nlobes, 1);
  EXPECT_EQ(vmodel.noutline, 5 + 998 * 4);
  EXPECT_EQ(message_count(), 0);
}

TEST(ViewerLobes, MapWithoutPointsHasNoLobe) {
  ViewerFiles f;
  f.agl(map_file(1, "H    2      0.00000   0.00000   0.00000  .05\n"
                    "H    2      1.00000   0.00000   0.00000  .05\n"));
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 2);
  EXPECT_EQ(vmodel.lobe[1], 0);
  EXPECT_EQ(vmodel.lobe[2], 0);
  EXPECT_EQ(vfile.nlobes, 0);
  EXPECT_EQ(vmodel.noutline, 0);
}

TEST(ViewerLobes, RecordsBeyondTheCapacityAreCountedInOneMessage) {
  ViewerFiles f;
  std::string records;
  for (int i = 0; i < max_records + 5; ++i)
    records += point(0.01f * static_cast<float>(i), 0, 0, 0.5f);
  f.agl(map_file(0, records));
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, max_records);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("20005 atoms and map points, at most 20000"), std::string::npos)
      << last_message();
}

// Map points whose numbers are not finite (nan, inf, beyond a float) are skipped with the unreadable records, and points
// near the float limit make the cell grid coarser; before, a point at infinity made the grid's
// cell count overflow and the viewer abort.
TEST(ViewerLobes, UndefinedAndFarPointsLeaveTheGridSound) {
  ViewerFiles f;
  std::string records = "H    2      0.00000   0.00000   0.00000  .05\n";
  for (int k = 0; k < 3; ++k) records += point(0.1f * static_cast<float>(k), 0, 0, 0.5f);
  records += "O1    1         inf   0.00000   0.00000   0.50000\n";
  records += "O1    1     0.00000       nan   0.00000   0.50000\n";
  records += "O1    1     0.00000   0.00000    1e309    0.50000\n";
  records += "O1    1     0.00000   0.00000   0.00000    1e39  \n";
  records += "O1    1      3.0e38   -3.0e38    3.0e38   0.50000\n";
  f.agl(map_file(1, records, 0.1f));
  read_structure(vview.reader_scale);
  EXPECT_EQ(vmodel.N, 5);  // the atom, three points and the far one
  EXPECT_EQ(vfile.nlobes, 2);
  EXPECT_EQ(vmodel.lobe[2], vmodel.lobe[4]);
  EXPECT_NE(vmodel.lobe[5], vmodel.lobe[2]);
  EXPECT_EQ(message_count(), 1);
  EXPECT_NE(last_message().find("4 records were skipped"), std::string::npos) << last_message();
}

}  // namespace
