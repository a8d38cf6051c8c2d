// The vibration reader and spectrum lists on the real Firefly 8.0 Hessian and Raman listings
// (and copies of them changed where a case needs it), the spectrum curve and the frames.
#include "engines/firefly/vibrations.h"
#include "platform/textio/textio.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using firefly::VibStatus;
using test_support::read_file;

std::string sample(const char* name) {
  return read_file(std::string(SAMPLES "/firefly-8.0/") + name);
}

firefly::VibRead read(const std::string& text, bool raman) {
  return firefly::read_vibrations(firefly::split_lines(text), 20, raman);
}

std::vector<std::string> lines_of(const std::string& text) {
  return test_support::split_lines(text);
}

// The real divinylbenzene Hessian: 60 modes, six rotations and translations, 54 rows.
TEST(FireflyVibrations, RealIrListing) {
  const std::string text = sample("dvb_ir.out");
  const firefly::VibRead r = read(text, false);
  ASSERT_EQ(r.status, VibStatus::Read);
  EXPECT_EQ(r.v.m0, 6);
  EXPECT_EQ(r.v.vibrations(), 54);
  const std::vector<std::string> list = lines_of(firefly::spectrum_list(r.v, false));
  ASSERT_EQ(list.size(), 3u + 54u + 1u);
  EXPECT_EQ(list[1], "  IR Spectrum");
  EXPECT_EQ(list[2].substr(0, 7), "  freq.");
  EXPECT_EQ(list[3], "    38.65   0.00004    1");
  EXPECT_EQ(list.back(), "  END");
  EXPECT_EQ(firefly::mode_choices(r.v).front(), "    38.65   0.00004    1");
  EXPECT_EQ(firefly::mode_choices(r.v).size(), 54u);
  // A frequency too wide for F9.2 widens its field (the lists are read free format) instead of
  // turning into asterisks, in the list and in the choice entries alike.
  firefly::Vibrations wide = r.v;
  wide.frequency[6] = 1e20f;
  EXPECT_EQ(lines_of(firefly::spectrum_list(wide, false))[3],
            " 100000002004087734272.00   0.00004    1");
  EXPECT_EQ(firefly::mode_choices(wide).front(), lines_of(firefly::spectrum_list(wide, false))[3]);

  // The displacement of mode 7 (the first vibration), atom 1, read after the block's blank line.
  const firefly::Lines lines = firefly::split_lines(text);
  const auto d = firefly::displacements(lines, r.v, 7);
  ASSERT_TRUE(d);
  ASSERT_EQ(d->size(), 20u);
  const auto d1 = firefly::displacements(lines, r.v, 2);
  ASSERT_TRUE(d1);
  EXPECT_FLOAT_EQ((*d1)[0][1], -0.04847349f);
  EXPECT_FALSE(firefly::displacements(lines, r.v, 61));
}

TEST(FireflyVibrations, RealRamanListingScaledToTen) {
  const firefly::VibRead r = read(sample("dvb_raman.out"), true);
  ASSERT_EQ(r.status, VibStatus::Read);
  const std::vector<std::string> list = lines_of(firefly::spectrum_list(r.v, true));
  ASSERT_EQ(list.size(), 58u);
  EXPECT_EQ(list[1], "  Raman Spectrum");
  float top = 0;
  for (size_t i = 3; i + 1 < list.size(); ++i) top = std::max(top, std::stof(list[i].substr(9, 10)));
  EXPECT_FLOAT_EQ(top, 10.0f);
  // An IR listing has no Raman activities: no Raman list from it.
  EXPECT_EQ(read(sample("dvb_ir.out"), true).status, VibStatus::Unreadable);
}

// Changed copies of the real listing: an imaginary mark, the not-stationary note, a cut.
TEST(FireflyVibrations, ChangedListings) {
  const std::string text = sample("dvb_ir.out");
  std::string imaginary = text;
  const size_t at = imaginary.find("       FREQUENCY:       292.15");
  ASSERT_NE(at, std::string::npos);
  imaginary.replace(at, 30, "       FREQUENCY:       825.18 I");
  const firefly::VibRead r = read(imaginary, false);
  ASSERT_EQ(r.status, VibStatus::Read);
  EXPECT_FLOAT_EQ(r.v.frequency[10], 825.18f);
  EXPECT_FLOAT_EQ(r.v.frequency[11], 330.65f);

  std::string moving = text;
  moving.insert(moving.find(" MODES 1 TO 6"), "     * THIS IS NOT A STATIONARY POINT *\r\n");
  EXPECT_EQ(read(moving, false).status, VibStatus::NotStationary);

  const std::string cut = text.substr(0, text.find("       FREQUENCY:      1145.75"));
  EXPECT_EQ(read(cut, false).status, VibStatus::Unreadable);
  const std::string cut_rows = text.substr(0, text.find(" 11   C", text.find("1145.75")));
  EXPECT_EQ(read(cut_rows, false).status, VibStatus::Unreadable);
  EXPECT_EQ(read("no modes here\n", false).status, VibStatus::Unreadable);
}

// Numbers of the listing in other forms: an exponent is read as one number, and a value that is
// no finite float gives no list but its line.
TEST(FireflyVibrations, NumbersInExponentFormOrNotFinite) {
  const std::string text = sample("dvb_ir.out");
  struct Case {
    const char* what;
    const char* old;  // a text of the block of modes 11-15, replaced by
    const char* now;
    float frequency11;  // 0: refused
    const char* item;
  };
  const Case cases[] = {
      {"exponent", "292.15 ", "1.0E+02", 100.0f, nullptr},
      {"exponent with D", "292.15 ", "2.9D+02", 290.0f, nullptr},
      {"imaginary mark after an exponent", "292.15  ", "1.0E+02I", 100.0f, nullptr},
      {"beyond a float", "292.15", "1e309 ", 0, "\"1e309\""},
      {"beyond a float, too", "292.15", "1.E+39", 0, "\"1.E+39\""},
      {"nan frequency", "292.15", "   nan", 0, "\"nan\""},
      {"infinite intensity", "0.00000     0.00168", "   -Inf     0.00168", 0, "\"-Inf\""},
      {"nan displacement", "-0.06705491", "        NaN", 0, "\"NaN\""},
  };
  const size_t block = text.find("       FREQUENCY:       292.15");
  ASSERT_NE(block, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string changed = text;
    const size_t at = changed.find(c.old, block);
    ASSERT_NE(at, std::string::npos);
    changed.replace(at, std::string(c.old).size(), c.now);
    const firefly::VibRead r = read(changed, false);
    if (c.frequency11 != 0) {
      ASSERT_EQ(r.status, VibStatus::Read);
      EXPECT_FLOAT_EQ(r.v.frequency[10], c.frequency11);
      EXPECT_FLOAT_EQ(r.v.frequency[11], 330.65f);
      EXPECT_EQ(r.v.frequency.size(), 60u);
      continue;
    }
    EXPECT_EQ(r.status, VibStatus::Unreadable);
    const size_t line = 1 + static_cast<size_t>(std::count(changed.begin(), changed.begin() +
                                                               static_cast<std::ptrdiff_t>(at), '\n'));
    EXPECT_EQ(r.refused.line, line);
    EXPECT_NE(r.refused.reason.find(c.item), std::string::npos) << r.refused.reason;
    EXPECT_NE(r.refused.reason.find("is not a finite number"), std::string::npos);
  }
}

TEST(FireflyVibrations, InputGeometryOnlyFromAWholeEcho) {
  // The real echo names the ten symmetry-unique atoms of twenty: the model keeps its own.
  numbers::Refusal refused;
  EXPECT_FALSE(firefly::input_geometry(firefly::split_lines(sample("dvb_ir.out")), 20, refused));

  auto listing = [](int cards, int natoms) {
    std::string t = " INPUT CARD> $DATA\n INPUT CARD>title\n INPUT CARD>C1\n";
    for (int i = 1; i <= cards; ++i)
      t += " INPUT CARD>" +
           textio::fmt("(A4,F5.1,3F12.5)", {"C", 6.0f, static_cast<float>(i) + 0.5f, 0.0f, -1.0f}) +
           "\n";
    t += "  60000000 WORDS OF MEMORY AVAILABLE 1.0 2.0 3.0 4.0\n";
    for (int i = 0; i < natoms; ++i) t += "   1 C   1.0 2.0 3.0 4.0 5.0\n";
    return t;
  };
  // A 45-atom run whose 50-card echo ends after 40 atoms: listing lines are no coordinates.
  const std::string early = listing(40, 45);
  EXPECT_FALSE(firefly::input_geometry(firefly::split_lines(early), 45, refused));
  const std::string whole = listing(45, 0);
  const auto g = firefly::input_geometry(firefly::split_lines(whole), 45, refused);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ((*g)[44][0], 45.5f);
  EXPECT_FLOAT_EQ((*g)[44][2], -1.0f);
  EXPECT_FALSE(refused);
  // A coordinate that is no finite number in card 7 (line 10): no geometry, its line told.
  for (const char* value : {"NaN", "-Infinity", "1.0E+40"}) {
    std::vector<std::string> lines = test_support::split_lines(whole);
    lines[9] = " INPUT CARD>C     6.0     7.50000 " + std::string(value) + "    -1.00000";
    EXPECT_FALSE(
        firefly::input_geometry(firefly::Lines(lines.begin(), lines.end()), 45, refused));
    EXPECT_EQ(refused.message("dvb.LST"), "dvb.LST line 10: the coordinate \"" +
                                              std::string(value) + "\" is not a finite number");
  }
}

std::vector<firefly::Peak> list_peaks(const std::string& list) {
  numbers::Refusal refused;
  return firefly::read_spectrum_list(firefly::split_lines(list), refused);
}

int lowest_point(const firefly::Curve& c) {
  return static_cast<int>(std::min_element(c.y.begin(), c.y.end()) - c.y.begin()) + 1;
}

TEST(FireflySpectrumCurve, PeaksOnTheAxis) {
  const std::string one = "\n  IR Spectrum\n  freq.cm**-1  Int.  No.\n  1000.00   2.00000    1\n  END\n";
  const auto peaks = list_peaks(one);
  ASSERT_EQ(peaks.size(), 1u);
  const firefly::Curve c = firefly::spectrum_curve(peaks, 1.0f, false);
  EXPECT_EQ(lowest_point(c), 401);
  EXPECT_NEAR(c.x[400], 0.70f, 0.001f);
  EXPECT_NEAR(c.y[400], 0.1f + 0.8f * std::exp(-2.303f * 0.7f), 0.002f);  // the band's foot
  EXPECT_NEAR(c.y[0], 0.9f, 1e-6);  // the base line
  EXPECT_NEAR(c.x[0], 0.86f - 0.72f / 1800.0f, 1e-6);

  const firefly::Curve scaled = firefly::spectrum_curve(
      list_peaks("  freq.\n  3000.00   1.00000    1\n  END\n"), 0.96f, false);
  EXPECT_EQ(scaled.log.front(), "  2880.00   1.00000");
  EXPECT_EQ(lowest_point(scaled), 1440 - 99);

  // The second of two peaks 4 cm-1 apart sets the flanks of the first.
  const firefly::Curve two = firefly::spectrum_curve(
      list_peaks("  freq.\n  1000.00   1.00000    1\n  1004.00   1.00000    2\n  END\n"), 1.0f,
      false);
  EXPECT_EQ(lowest_point(two), 403);
  EXPECT_FLOAT_EQ(two.y[400], two.y[404]);  // points 401 and 405: flanks of 403 alike

  const auto empty = list_peaks("\n  IR Spectrum\n  freq.cm**-1  Int.  No.\n  END\n");
  EXPECT_TRUE(empty.empty());
  for (bool raman : {false, true}) {
    const firefly::Curve flat = firefly::spectrum_curve(empty, 1.0f, raman);
    for (float y : flat.y) ASSERT_NEAR(y, raman ? 0.2f : 0.9f, 1e-6);
  }

  // Real listings have modes below the axis, and negative ones: left out, never written
  // outside the curve; a band at the axis' end keeps only its flanks inside.
  const firefly::Curve off = firefly::spectrum_curve(
      list_peaks("  freq.\n    38.65   0.50000    1\n   -50.00   1.00000    2\n"
                 "   202.00   1.00000    3\n  3998.00   1.00000    4\n  5000.00   1.0    5\n  END\n"),
      1.0f, true);
  ASSERT_EQ(off.y.size(), 1900u);
  EXPECT_EQ(off.log.size(), 5u);
  EXPECT_FLOAT_EQ(off.y[1], off.y[1899]);  // 202 and 3998 cm-1: points 2 and 1900
  EXPECT_GT(off.y[1], 0.5f);
  EXPECT_NEAR(off.y[1000], 0.2f, 1e-6);
}

TEST(FireflyAnimation, Frames) {
  EXPECT_FLOAT_EQ(firefly::step_divisor(5), 115.0f);
  EXPECT_FLOAT_EQ(firefly::step_divisor(1), 147.0f);
  EXPECT_FLOAT_EQ(firefly::step_divisor(10), 75.0f);
  // One cycle of the steps 1..10 in each quarter: + + ... to +55 d / D at the fifth frame.
  float position = 0;
  std::vector<float> frames(21, 99.0f);
  std::vector<std::string> names;
  for (int q = 1; q <= 4; ++q)
    for (int k = 1; k <= 10; ++k) {
      position += (q == 1 || q == 4 ? 1.0f : -1.0f) * static_cast<float>(k) / 115.0f;
      if (const int f = firefly::frame_after(q, k)) {
        frames[static_cast<size_t>(f)] = position;
        names.push_back(firefly::frame_name(f));
      }
    }
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "MV01");
  EXPECT_EQ(names[9], "MV10");
  EXPECT_EQ(names.back(), "MV20");
  EXPECT_NEAR(frames[5], 55.0f / 115.0f, 1e-5);
  EXPECT_NEAR(frames[10], 0.0f, 1e-5);
  EXPECT_NEAR(frames[15], -55.0f / 115.0f, 1e-5);
  EXPECT_NEAR(frames[20], 0.0f, 1e-5);
}

}  // namespace
