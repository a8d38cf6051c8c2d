// What tavrek9 writes for and reads from Tinker, without a window.
#include "tavrek9/tinker9.h"

#include <gtest/gtest.h>

#include <sstream>

TEST(Tinker9, MinimiseListing) {
  struct Case {
    const char* listing;
    bool found, undefined;
    double energy;
  } cases[] = {
      // The last energy line counts.
      {" Final Function Value :      -3.5\n Final Function Value :     -1500.25\n", true, false, -1500.25},
      // An energy of 0 is an energy.
      {"\n Final Function Value :       0.0000\n", true, false, 0.0},
      // Only at the start of a line, and with its blank.
      {"Final Function Value :   -7.0\n  Final Function Value : -8.0\n", false, false, 0.0},
      {" Undefined Bond Stretching Parameters :\n Final Function Value :  -2.0\n", false, true, 0.0},
      {"", false, false, 0.0},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.listing);
    const Minimised m = read_minimise_log9(in);
    EXPECT_EQ(m.found, c.found) << c.listing;
    EXPECT_EQ(m.undefined, c.undefined) << c.listing;
    if (c.found) {
      EXPECT_DOUBLE_EQ(m.energy, c.energy) << c.listing;
    }
  }
  EXPECT_EQ(energy_status9(-15.25), " -15.2kcal.");
}

// An energy that is no finite number is refused with its line: no energy is found, so the
// status bar never shows "NaNkcal.", and an earlier line's energy is not taken either.
TEST(Tinker9, MinimiseListingRefusesAnEnergyThatIsNoFiniteNumber) {
  for (const char* value : {"NaN", "-Infinity", "1.0D+400"}) {
    std::istringstream in(std::string(" Final Function Value :      -3.5\n\n") +
                          " Final Function Value :   " + value + "\n");
    const Minimised m = read_minimise_log9(in);
    EXPECT_FALSE(m.found) << value;
    EXPECT_EQ(m.refused.message("TAVREK.LOG"), "TAVREK.LOG line 3: the final function value \"" +
                                                   std::string(value) + "\" is not a finite number");
  }
}

TEST(Tinker9, AnswersAndVibrations) {
  EXPECT_EQ(analyze_answers9("w", "PA"), "w.xyz\nPA\nALL\n");
  EXPECT_EQ(analyze_answers9("w", "  EA "), "w.xyz\nEA\n");
  EXPECT_EQ(analyze_answers9("w", std::string(40, 'A')), "w.xyz\n" + std::string(40, 'A') + "\nALL\n");
  EXPECT_EQ(analyze_answers9("w", ""), "w.xyz\nE\n");
  EXPECT_EQ(spacefill_answers9("w", 2, 1.44f), "w.xyz\n2\n1.4\nY\nN\n");
  EXPECT_EQ(vibrate_answers9("w", 6.6f), "w.xyz\n7\n0\n");
  for (const auto& [listing, found] : {std::pair{" Vibrational Normal Mode    1\n", true},
                                       std::pair{"Vibrat\n", true}, std::pair{"  Vibrat\n", false},
                                       std::pair{" VIBRATE finished\n", false}}) {
    std::istringstream in(listing);
    EXPECT_EQ(lists_vibrations9(in), found) << listing;
  }
}
