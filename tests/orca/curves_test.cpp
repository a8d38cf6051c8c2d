// The spectra of the ORCA mode without a window: the UV-visible curve and its file, the IR and
// Raman curve and its file, the vibration choice and the frame files, on tables of small lists
// and on the real ORCA 5 listings.
#include "engines/common/band_curve.h"
#include "engines/orca/curves.h"
#include "engines/orca/listing.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {

using test_support::read_file;
using test_support::split_lines;
const std::filesystem::path data = DATA_DIR;

std::array<float, 40> profile() {
  std::array<float, 40> g{};
  orca::gauss_profile40(g);
  return g;
}
float g(int k) { return profile()[static_cast<size_t>(k - 1)]; }
// y at a wavelength or wavenumber of a grid of 2 steps from `first`.
float at(std::span<const float> y, float first, float where) {
  return y[static_cast<size_t>(std::lround((where - first) / 2.0f))];
}
float sum_g(int from, int to) {
  float s = 0.0f;
  for (int k = from; k <= to; ++k) s += g(k);
  return s;
}

}  // namespace

TEST(UvCurve, ProfileRunsFromG1BelowToG40Above) {
  EXPECT_FLOAT_EQ(g(20), 1.0f);
  EXPECT_NEAR(g(1), std::exp(-7.22), 1e-9);
  EXPECT_NEAR(g(40), std::exp(-8.0), 1e-9);
  struct Case {
    const char* what;
    std::vector<std::string> list;
    int peak;  // grid point of the largest y, 0 for none
    float total;
  };
  const Case cases[] = {
      {"400.0 nm", {"  400.0        1.00000", "  END"}, 150, sum_g(1, 40)},
      {"401.0 nm goes to the lower point", {"  401.0        1.00000", "  END"}, 150, sum_g(1, 40)},
      {"110 nm loses the part below the grid",
       {"  110.0        1.00000", "  END"},
       5,
       sum_g(16, 40)},
      {"790 nm loses the part above the grid",
       {"  790.0        1.00000", "  END"},
       345,
       sum_g(1, 25)},
      {"1200 nm is centred on 800 nm", {" 1200.0        1.00000", "  END"}, 350, sum_g(1, 20)},
      {"2000 nm adds nothing", {" 2000.0        1.00000", "  END"}, 0, 0.0f},
      {"two lines on one point add",
       {"  400.0        1.00000", "  400.4        2.00000", "  END"},
       150,
       3 * sum_g(1, 40)},
      {"rows after END are not read", {"  END", "  400.0        1.00000"}, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orca::UvCurve u = orca::uv_curve(c.list, profile());
    EXPECT_EQ(u.peak, c.peak);
    EXPECT_NEAR(std::accumulate(u.y.begin(), u.y.end(), 0.0f), c.total, 1e-4f);
  }
  // The support of a line at 400 nm: 362 to 440 nm.
  const orca::UvCurve u = orca::uv_curve(std::vector<std::string>{"400.0 2.0"}, profile());
  EXPECT_FLOAT_EQ(at(u.y, 102, 400), 2.0f);
  EXPECT_FLOAT_EQ(at(u.y, 102, 362), 2.0f * g(1));
  EXPECT_FLOAT_EQ(at(u.y, 102, 440), 2.0f * g(40));
  EXPECT_EQ(at(u.y, 102, 360), 0.0f);
  EXPECT_EQ(at(u.y, 102, 442), 0.0f);
  EXPECT_FLOAT_EQ(at(orca::uv_curve(std::vector<std::string>{"110 1"}, profile()).y, 102, 102),
                  g(16));
}

TEST(UvCurve, FileHas350RecordsOfTheGrid) {
  const auto lines = split_lines(
      orca::uv_curve_file(orca::uv_curve(std::vector<std::string>{"  END"}, profile())));
  ASSERT_EQ(lines.size(), 350u);
  EXPECT_EQ(lines.front(), "   102.  0.0000");
  EXPECT_EQ(lines[149], "   400.  0.0000");
  EXPECT_EQ(lines.back(), "   800.  0.0000");
  const auto peak = split_lines(
      orca::uv_curve_file(orca::uv_curve(std::vector<std::string>{"400 0.5"}, profile())));
  EXPECT_EQ(peak[149], "   400.  0.5000");
}

// The TDDFT sample's absorption table: the curve's largest value lies at 216 nm.
TEST(UvCurve, RealTddftListingPeaksAt216) {
  orca::Listing listing;
  ASSERT_TRUE(listing.load((data / "orca-5.0/dvb_td.out").string()));
  const orca::Scan s = orca::scan_listing(listing.lines(), 20);
  ASSERT_TRUE(s.uv_list);
  const orca::UvCurve u = orca::uv_curve(split_lines(*s.uv_list), profile());
  EXPECT_EQ(orca::wavelength(u.peak), 216.0f);
}

namespace {
std::vector<std::string> ir_list(std::vector<std::string> rows, bool end = true) {
  std::vector<std::string> l = {" ", "  IR Spectrum", "   freq.cm**-1  Int."};
  l.insert(l.end(), rows.begin(), rows.end());
  if (end) l.push_back("  END");
  return l;
}
}  // namespace

TEST(WavenumberCurve, LinesOnTheGridWithTheirFlanks) {
  using spectrum::wavenumber_curve;
  // Scale 0.97 puts 1031 on 1000 cm-1; the scaled line goes to the job log.
  auto c = wavenumber_curve(ir_list({"  1031.00       10.00000"}), 0.97f);
  EXPECT_EQ(spectrum::wavenumber(c.peak), 1000.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 1000), 10.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 998), 9.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 1012), 0.5f);
  EXPECT_EQ(at(c.y, 202, 1014), 0.0f);
  EXPECT_EQ(c.log, std::vector<std::string>{"  1000.07  10.00000"});
  // 1001.0 lies between 1000 and 1002: the lower point.
  c = wavenumber_curve(ir_list({"  1001.00        1.00000"}), 1.0f);
  EXPECT_EQ(spectrum::wavenumber(c.peak), 1000.0f);
  // A later line sets the flanks: y(1002) = 9 + 5, y(1000) = 0.9 x 14; the peak point stays
  // on the stronger line.
  c = wavenumber_curve(ir_list({"  1000.00       10.00000", "  1002.00        5.00000"}), 1.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 1002), 14.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 1000), 12.6f);
  EXPECT_EQ(spectrum::wavenumber(c.peak), 1000.0f);
  // Near the ends of the grid a line gets no flanks.
  c = wavenumber_curve(ir_list({"   210.00        1.00000", "  3990.00        2.00000"}), 1.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 210), 1.0f);
  EXPECT_EQ(at(c.y, 202, 208), 0.0f);
  EXPECT_EQ(at(c.y, 202, 212), 0.0f);
  EXPECT_FLOAT_EQ(at(c.y, 202, 3990), 2.0f);
  EXPECT_EQ(at(c.y, 202, 3988), 0.0f);
  EXPECT_EQ(at(c.y, 202, 3992), 0.0f);
  // Beyond 9000 cm-1 a line is logged and adds nothing; the list ends at a short record even
  // without "  END".
  c = wavenumber_curve(
      ir_list({"  9500.00        3.00000", "  1000.00", "  2000.00        1.00000"}, false), 1.0f);
  EXPECT_EQ(c.log.size(), 1u);
  EXPECT_EQ(std::accumulate(c.y.begin(), c.y.end(), 0.0f), 0.0f);
  EXPECT_EQ(c.peak, 1);
  EXPECT_FALSE(c.imaginary);
}

TEST(WavenumberCurve, NegativeFrequencyStopsAfterTheLinesBefore) {
  const auto c = spectrum::wavenumber_curve(
      ir_list({"  1000.00       10.00000", "  -120.00        1.00000", "  2000.00        1.00000"}),
      1.0f);
  EXPECT_TRUE(c.imaginary);
  EXPECT_EQ(c.log, std::vector<std::string>{"  1000.00  10.00000"});
}

TEST(WavenumberCurve, FileHas1900Records) {
  const auto lines =
      split_lines(spectrum::curve_file_text(spectrum::wavenumber_curve(ir_list({}), 0.97f)));
  ASSERT_EQ(lines.size(), 1900u);
  EXPECT_EQ(lines.front(), "    202.  0.00000000");
  EXPECT_EQ(lines.back(), "   4000.  0.00000000");
  for (const std::string& l : lines) EXPECT_EQ(l.substr(8), "  0.00000000");
  // The IR sample's 54 lines.
  orca::Listing listing;
  ASSERT_TRUE(listing.load((data / "orca-5.0/dvb_ir.out").string()));
  const orca::Scan s = orca::scan_listing(listing.lines(), 20);
  ASSERT_TRUE(s.ir_list);
  const auto c = spectrum::wavenumber_curve(split_lines(*s.ir_list), 0.97f);
  EXPECT_EQ(c.log.size(), 54u);
  EXPECT_EQ(split_lines(spectrum::curve_file_text(c)).size(), 1900u);
  EXPECT_GT(c.y[static_cast<size_t>(c.peak - 1)], 0.0f);
}

// A real ORCA 6 Raman band of activity 1036.77 (and sums beyond 10^5) widen the intensity
// field of every record; each value reads back as it was, never as asterisks.
TEST(WavenumberCurve, FileHoldsBandsAbove1000) {
  struct Case {
    std::vector<std::string> rows;
    size_t width;  // of each record
    float peak;
  };
  const Case cases[] = {
      {{"   166.32      999.00000"}, 20, 999.0f},
      {{"   166.32     1036.76881", "  1602.10       12.50000"}, 21, 1036.76881f},
      {{"   900.00   250000.00000", "   900.00   250000.00000"}, 23, 500000.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows[0]);
    const auto curve = spectrum::wavenumber_curve(ir_list(c.rows), 1.0f);
    const auto lines = split_lines(spectrum::curve_file_text(curve));
    ASSERT_EQ(lines.size(), 1900u);
    float top = 0.0f;
    for (size_t i = 0; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i].size(), c.width) << lines[i];
      ASSERT_EQ(lines[i].find('*'), std::string::npos) << lines[i];
      const float y = std::stof(lines[i].substr(8));
      EXPECT_NEAR(y, curve.y[i], 1e-8f * std::max(1.0f, curve.y[i]));
      top = std::max(top, y);
    }
    EXPECT_NEAR(top, c.peak, 1e-3f);
  }
}

TEST(Vibrations, ChoiceAndFrameFiles) {
  // A list cut off inside its table keeps all its rows.
  numbers::Refusal refused;
  const auto rows = orca::list_rows(
      ir_list({"   401.25        0.50000", "  1650.00       12.25000"}, false), refused);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_FALSE(refused);
  EXPECT_EQ(
      orca::vibration_choices(rows),
      (std::vector<std::string>{"   401.25        0.50000    1", "  1650.00       12.25000    2"}));
  struct Case {
    int item, rows, natoms;
    const char* file;
  };
  const Case cases[] = {
      {1, 54, 20, "dvb.hess.v006.xyz"}, {95, 100, 40, "dvb.hess.v100.xyz"},
      {1, 4, 3, "dvb.hess.v005.xyz"},  // linear: 3N - 5 vibrations, ORCA's first is 5
      {4, 4, 3, "dvb.hess.v008.xyz"},   {1, 3, 3, "dvb.hess.v006.xyz"},  // bent triatomic
  };
  for (const Case& c : cases)
    EXPECT_EQ(orca::frame_file("dvb", c.item, c.rows, c.natoms), c.file) << c.item << " " << c.rows;
}

// A value of a line list that is no finite number is refused with its line by each reader of
// the list: no curve, no rows, nothing drawn from the rows before it.
TEST(LineLists, ValueThatIsNoFiniteNumberIsRefusedWithItsLine) {
  for (const char* bad : {"  1650.00            NaN", "      inf       12.25000",
                          " -Infinity       12.25000", "  1650.00          1e39"}) {
    SCOPED_TRACE(bad);
    const std::string item = [&] {
      std::string b = bad;
      for (const std::string_view v : {"NaN", "inf", "-Infinity", "1e39"})
        if (b.find(v) != std::string::npos) return std::string(v);
      return std::string();
    }();
    const std::string reason = "a spectrum value \"" + item + "\" is not a finite number";
    const auto list = ir_list({"   401.25        0.50000", bad, "  2000.00        1.00000"});

    const auto curve = spectrum::wavenumber_curve(list, 1.0f);
    EXPECT_EQ(curve.refused.message("WATER_IR.LST"), "WATER_IR.LST line 5: " + reason);
    EXPECT_TRUE(curve.log.empty());
    for (const float y : curve.y) ASSERT_EQ(y, 0.0f);

    numbers::Refusal refused;
    EXPECT_TRUE(orca::list_rows(list, refused).empty());
    EXPECT_EQ(refused.message("WATER_IR.LST"), "WATER_IR.LST line 5: " + reason);

    const auto uv =
        orca::uv_curve(std::vector<std::string>{"  400.0        1.00000", bad, "  END"}, profile());
    EXPECT_EQ(uv.refused.message("w_UV.LST"), "w_UV.LST line 2: " + reason);
    EXPECT_EQ(uv.peak, 0);
  }
}

TEST(Vibrations, FramesReadUpToACut) {
  std::string text;
  for (int f = 1; f <= 20; ++f) {
    text += "    2\n frame " + std::to_string(f) + "\n";
    text += "Cl   " + std::to_string(f) + ".5  0.0  -1.0\nC  0.0, 2.0, 3.0\n";
  }
  const auto lines = split_lines(text);
  numbers::Refusal refused;
  auto frames = orca::read_frames(lines, 2, refused);
  ASSERT_EQ(frames.size(), 20u);
  EXPECT_EQ(frames[19][0], (std::array<float, 3>{20.5f, 0.0f, -1.0f}));
  EXPECT_EQ(frames[0][1], (std::array<float, 3>{0.0f, 2.0f, 3.0f}));
  // Cut inside frame 20, or a line that does not read in frame 3.
  EXPECT_EQ(orca::read_frames(std::span(lines).first(lines.size() - 1), 2, refused).size(), 19u);
  auto bad = lines;
  bad[2 * 4 + 3] = "C  x 1 2";
  EXPECT_EQ(orca::read_frames(bad, 2, refused).size(), 2u);
  EXPECT_FALSE(refused);
  // A coordinate that is no finite number in frame 3 gives no frame at all, with its line.
  for (const char* value : {"NaN", "-inf", "1e39"}) {
    bad = lines;
    bad[2 * 4 + 3] = std::string("C  0.0 ") + value + " 2.0";
    EXPECT_TRUE(orca::read_frames(bad, 2, refused).empty()) << value;
    EXPECT_EQ(refused.message("dvb.hess.v006.xyz"),
              "dvb.hess.v006.xyz line 12: the coordinate \"" + std::string(value) +
                  "\" is not a finite number");
  }
}
