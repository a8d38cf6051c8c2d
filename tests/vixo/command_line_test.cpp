// The viewer's command line: start values, mode effects and the hand-back vector.
#include "vixo/command_line.h"
#include "vixo/records.h"

#include <gtest/gtest.h>

namespace {

using namespace vixo;
using Argv = std::vector<std::string>;

// Each row's arguments go through read_command_line, which fills the globals vstart and vview; the
// checks compare those and then the vector from hand_back_argv. An empty result from the reader
// means the line was accepted, while a refusal carries its message. Both globals outlive a test,
// so each test resets what it checks before relying on it.
struct LineCase {
  Argv args;
  const char* job;
  const char* handback_job;
  int firefly, special, morphology, variant, orbital;
  float bond_radius, reader_scale;
  int xtl;
  Argv hand_back;
};

// clang-format off
const LineCase cases[] = {
    {{"c:/suite/vurnel/bin/vixo", "water", "1"}, "water", "water", 0, 0, 0, 0, 0, 0.03f, 5.0f, 0,
     {"c:\\vurnel\\bin\\vurnel.exe", "water", "1"}},
    {{"c:/x/vixo", "water", "1", "ITVX"}, "water", "water", 0, 0, 0, 0, 0, 0.03f, 5.0f, 0,
     {"c:\\vurnel\\bin\\tavrek.exe", "water", "1:", "ITVX"}},
    {{"d:/x/vixo", "Benzene", "2", "MOPAS", "7", "ITX"}, "pppdens", "benzene", 0, 1, 0, 1, 7,
     0.03f, 5.0f, 0, {"d:\\vurnel\\bin\\tavrek.exe", "benzene", "2", "MOPAS", "07", "ITX"}},
    {{"c:/x/vixo", "water", "3", "MOPAD", "12"}, "pppdens", "water", 0, 1, 0, 2, 12, 0.03f, 5.0f,
     0, {"c:\\vurnel\\bin\\tavrek.exe", "water", "3", "MOPAD", "12"}},
    // The modeller's own form comes back unchanged.
    {{"c:/x/vixo", "water", "1", "MOPAC", "04"}, "pppdens", "water", 0, 1, 0, 0, 4, 0.03f, 5.0f,
     0, {"c:\\vurnel\\bin\\tavrek.exe", "water", "1", "MOPAC", "04"}},
    {{"c:/x/vixo", "pppdens", "1", "FIREFLY"}, "pppdens", "pppdens", 1, 1, 0, 0, 0, 0.03f, 5.0f,
     0, {}},
    {{"c:/x/vixo", "quartz", "1", "RIT"}, "quartz", "quartz", 0, 0, 1, 0, 0, 0.003f, 1.0f, 1, {}},
    {{"c:/x/vixo", "MiXeD", "4", "ITVX"}, "mixed", "mixed", 0, 0, 0, 0, 0, 0.03f, 5.0f, 0,
     {"c:\\vurnel\\bin\\tavrek.exe", "mixed", "4:", "ITVX"}},
};
// clang-format on

TEST(ViewerCommandLine, StartValuesModesAndHandBack) {
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 3 ? c.args[3] : ""));
    // Without this reset the RIT row would leak into the next: it leaves bond_radius 0.003,
    // reader_scale 1 and xtl 1, while the ITVX row after it expects 0.03, 5 and 0.
    vview_start_values();
    vstart = Vstart();
    ASSERT_FALSE(read_command_line(c.args));
    EXPECT_EQ(vstart.job, c.job);
    // A mode can replace the job and still keep the typed name for the way back: "Benzene" with
    // MOPAS gives job pppdens but handback_job benzene, in lower case.
    EXPECT_EQ(vstart.handback_job, c.handback_job);
    EXPECT_EQ(vstart.drive, c.args[0][0]);
    EXPECT_EQ(vstart.digit, c.args[2][0]);
    EXPECT_EQ(vstart.firefly, c.firefly);
    EXPECT_EQ(vstart.special, c.special);
    EXPECT_EQ(vstart.morphology, c.morphology);
    EXPECT_EQ(vstart.variant, c.variant);
    EXPECT_EQ(vstart.orbital, c.orbital);
    EXPECT_FLOAT_EQ(vview.bond_radius, c.bond_radius);
    EXPECT_FLOAT_EQ(vview.reader_scale, c.reader_scale);
    EXPECT_EQ(vview.xtl, c.xtl);
    // The call takes no arguments, so it relies on the state just read: orbital 7 returns as "07",
    // digit 1 under ITVX as "1:", and the FIREFLY and RIT rows give an empty vector.
    EXPECT_EQ(hand_back_argv(), c.hand_back);
  }
}

TEST(ViewerCommandLine, StartValuesOfTheDisplaySettings) {
  vview_start_values();
  EXPECT_EQ(vview.axis, 0);
  EXPECT_FLOAT_EQ(vview.step, 1.0f);
  EXPECT_EQ(vview.detail, 32);
  EXPECT_FLOAT_EQ(vview.zoom, 1.0f);
  EXPECT_FLOAT_EQ(vview.atom_size, 0.2f);
  EXPECT_FLOAT_EQ(vview.emphasis_transparency, 1.0f);
  EXPECT_FLOAT_EQ(vview.view_distance, 300.0f);
  EXPECT_FLOAT_EQ(vview.dash_length, 0.2f);
  EXPECT_FLOAT_EQ(vview.void_size, 0.7f);
  EXPECT_EQ(vview.mp4, 1);
  EXPECT_EQ(vview.td_colour, 3);
  EXPECT_EQ(vview.oh_colour, 7);
}

TEST(ViewerCommandLine, RefusesJobNamesThatWidenAPath) {
  // Fifty-one characters is one over the limit; the fifty-character name accepted at the end pins
  // the other side.
  for (const std::string& job : {std::string(51, 'a'), std::string("../water"), std::string("a\\b"),
                                 std::string("tab\there")}) {
    SCOPED_TRACE(job);
    vstart = Vstart();
    const auto why = read_command_line({"c:/x/vixo", job, "1"});
    // Fatal on failure, because the next check dereferences the result.
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("job name"), std::string::npos);
  }
  EXPECT_FALSE(read_command_line({"c:/x/vixo", std::string(50, 'a'), "1"}));
}

}  // namespace
