// The modeller's dialogs whose fields have limits of their own keep to them, as their spins do:
// typed text beyond a limit is refused and the field keeps its value; a value the program puts
// beyond one is brought within it.
#include "engine_gui/tinker_animate.h"
#include "platform/kit/kit.h"
#include "tavrek/modes/plot_dialogs.h"
#include "tavrek/modes/tinker/tinker_analysis.h"
#include "tavrek/outside_programs.h"
#include "tavrek/setup_dialog.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

struct Limited {
  const char* what;
  void (*registers)();
  int dialog, field;
  double kept;         // the value put before the dialog shows
  const char* typed;   // refused
  double put, within;  // put beyond a limit, read back at it
};

const Limited limited[] = {
    {"ANIMATE amplitude above", tinker::register_animate_dialog, 105, 1071, 0.5, "1.5", 2.0, 1.0},
    {"ANIMATE amplitude below", tinker::register_animate_dialog, 105, 1071, 0.5, "0.05", 0, 0.1},
    {"Undefined Parameter value above", register_tinker_analysis_resources, 118, 1071, 120, "400",
     500, 399},
    {"Undefined Parameter value below", register_tinker_analysis_resources, 118, 1071, 120, "-1",
     -5, 0},
    {"Space Fill probe radius above", register_tinker_analysis_resources, 108, 1071, 1.4, "9.5",
     12, 9},
    {"Space Fill probe radius below", register_tinker_analysis_resources, 108, 1071, 1.4, "0.4",
     0.1, 0.5},
    {"frequency scale factor above", register_plot_dialogs, 119, 1071, 0.96, "1.2", 2, 1},
    {"frequency scale factor below", register_plot_dialogs, 119, 1071, 0.96, "0.05", 0, 0.1},
    {"mLOBA threshold above", register_outside_dialogs, 127, 1071, 50, "95.5", 120, 95},
    {"mLOBA threshold below", register_outside_dialogs, 127, 1071, 50, "9.9", 1, 10},
    {"Setup Movie Delay above", register_setup_dialog, 106, 1102, 10, "100", 150, 99},
    {"Setup Movie Delay below", register_setup_dialog, 106, 1102, 10, "-1", -3, 0},
};

TEST(DialogLimits, FieldsKeepToTheirDialogsLimits) {
  for (const Limited& c : limited) {
    SCOPED_TRACE(c.what);
    test_support::TempFolder root;
    root.write("script.txt", "dialog " + std::to_string(c.dialog) + "\nset " +
                                 std::to_string(c.field) + " " + c.typed + "\nok\n");
    static char arg0[] = "core_tests";
    char* argv[] = {arg0, nullptr};
    kit::init_script(1, argv, root.at("script.txt"), root.at("log.txt"));
    c.registers();
    auto d = kit::the().load_dialog(c.dialog);
    ASSERT_TRUE(d);
    d->put_real(c.field, c.kept);
    EXPECT_EQ(d->show(), 1);
    EXPECT_DOUBLE_EQ(d->get_real(c.field), c.kept);
    EXPECT_NE(test_support::read_file(root.path() / "log.txt").find("refused"), std::string::npos);
    d->put_real(c.field, c.put);
    EXPECT_DOUBLE_EQ(d->get_real(c.field), c.within);
  }
}

}  // namespace
