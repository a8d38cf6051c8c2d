// Dialogs, message boxes and file choices answered by the script, and the script's own checks.
#include "platform/kit/kit.h"
#include "temp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

char arg0[] = "kit_tests";
char* argv0[] = {arg0, nullptr};

// A small dialog in the manner of the Setup dialog: a tab page, formatted reals, a radio
// group, a trackbar and a one-character field.
void register_setup_like() {
  kit::add_dialog(120, {"display",
                        {
                            kit::real_field(1078, "Label Size", "(F4.2)"),
                            kit::trackbar(1014, "Atom Size", 0, 100),
                            kit::group_box(1027, "User Level"),
                            kit::radio(1054, "Entry", 1, 1027),
                            kit::radio(1055, "Advanced", 1, 1027),
                            kit::radio(1048, "Expert", 1, 1027),
                            kit::check_box(1031, "CBMN"),
                        }});
  kit::add_dialog(106, {"6 Tavrek Setup",
                        {
                            kit::tabs(1086, {"Display"}, {120}),
                            kit::text_field(1021, "Qualifier", 1),
                            kit::button(1, "OK", true),
                        }});
}

TEST(ScriptDialog, FillsAndReadsBackAModalDialog) {
  register_setup_like();
  auto log = temp_file("kit_dialog.log");
  kit::init_script(1, argv0,
                   write_script("kit_dialog.txt",
                                "dialog 106\nset\t1078\t3.00\nset 1048 1\nset 1014 42\n"
                                "set 1021 e   \nset 1031 1\nok\n"),
                   log.string());
  auto d = kit::the().load_dialog(106);
  ASSERT_TRUE(d);
  d->put_real(1078, 0.5 * 5);
  EXPECT_EQ(d->get_text(1078), "2.50");  // shown with its format
  d->put_radio(1054, 2);
  EXPECT_EQ(d->get_radio(1048), 2);
  d->put_int(1014, 250);  // a trackbar keeps to its range
  EXPECT_EQ(d->get_int(1014), 100);
  d->put_text(1021, "EE");  // one character at most
  EXPECT_EQ(d->get_text(1021), "E");
  EXPECT_EQ(d->show(), 1);
  EXPECT_DOUBLE_EQ(d->get_real(1078), 3.0);
  EXPECT_EQ(d->get_radio(1054), 3);
  EXPECT_EQ(d->get_int(1014), 42);
  EXPECT_EQ(d->get_text(1021), "e");
  EXPECT_TRUE(d->get_check(1031));
  EXPECT_EQ(kit::the().last_answer(), kit::answer_ok);
  // The shown text of a check box is not its state.
  d->put_text(1031, "Colour by molecule");
  EXPECT_EQ(d->get_text(1031), "Colour by molecule");
  EXPECT_TRUE(d->get_check(1031));
  // Unknown controls give nothing and change nothing.
  d->put_real(9999, 1);
  EXPECT_EQ(d->get_real(9999), 0);
  EXPECT_NE(read_file(log).find("dialog 106 exit 1"), std::string::npos);
}

// A field whose text is no finite number reads as 0, as text that is no number does.
TEST(ScriptDialog, TextThatIsNoFiniteNumberReadsAsZero) {
  kit::add_dialog(131, {"numbers",
                        {
                            kit::real_field(1, "Real", "(F8.2)"),
                            kit::int_field(2, "Integer"),
                            kit::button(3, "OK", true),
                        }});
  kit::init_script(1, argv0, write_script("kit_nan.txt", ""), temp_file("kit_nan.log").string());
  auto d = kit::the().load_dialog(131);
  ASSERT_TRUE(d);
  for (const auto& [text, value] : {std::pair{"nan", 0.0}, std::pair{"-inf", 0.0},
                                    std::pair{"Infinity", 0.0}, std::pair{"1d400", 0.0},
                                    std::pair{"x", 0.0}, std::pair{"2.5d0", 2.5}}) {
    d->put_text(1, text);
    EXPECT_DOUBLE_EQ(d->get_real(1), value) << text;
  }
  for (const char* text : {"nan", "-inf", "Infinity"}) {
    d->put_text(2, text);
    EXPECT_EQ(d->get_int(2), 0) << text;
  }
}

TEST(ScriptDialog, AnswersMessageBoxesAndFileChoices) {
  auto log = temp_file("kit_boxes.log");
  fs::path folder = temp_file("kit_boxes");
  fs::create_directories(folder);
  kit::init_script(1, argv0,
                   write_script("kit_boxes.txt", "answer no\nanswer ok\nfile " + folder.string() +
                                                     "/water.xyz\nfile cancel\n"),
                   log.string());
  kit::Kit& k = kit::the();
  EXPECT_EQ(k.message(kit::Icon::Question, kit::Buttons::YesNo, "Delete movie files", " ", 2),
            kit::answer_no);
  EXPECT_EQ(k.message(kit::Icon::Warning, kit::Buttons::Ok, "line one\rline two"), kit::answer_ok);
  // The filter matches without regard to case, and the folder of the choice becomes current.
  auto chosen = k.open_file("Tavrek file .XYZ|*.XYZ|", "Find the XYZ Input File", {}, true);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, folder.string() + "/water.xyz");
  EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(folder));
  EXPECT_FALSE(k.open_file("Tavrek file .XYZ|*.XYZ|", "again"));
  EXPECT_EQ(k.last_answer(), kit::answer_cancel);
  std::string t = read_file(log);
  EXPECT_NE(t.find("\"line one | line two\" -> ok"), std::string::npos) << t;
}

struct Mismatch {
  const char* name;
  const char* script;
  const char* expect;  // part of the failure message
};
const Mismatch mismatches[] = {
    {"DialogNotExpected", "key 65\n", "script line 1: the program shows the dialog 106"},
    {"OtherDialog", "# a comment\ndialog 105\nok\n", "script line 2: .* expects dialog 105"},
    {"EventWhileDialogOpen", "dialog 106\nkey 65\n", "script line 2: dialog 106 is open"},
    {"NoSuchControl", "dialog 106\nset 4242 1\nok\n",
     "script line 2: dialog 106 has no control 4242"},
    {"TrackbarBeyondRange", "dialog 106\nset 1014 250\nok\n",
     "script line 2: control 1014 takes 0 to 100"},
};

void show_setup(const Mismatch& m) {
  register_setup_like();
  kit::init_script(1, argv0, write_script(std::string("kit_") + m.name + ".txt", m.script), "");
  auto d = kit::the().load_dialog(106);
  d->show();
  std::exit(0);
}

TEST(ScriptDeathTest, MismatchFailsWithTheLineNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& m : mismatches) {
    SCOPED_TRACE(m.name);
    EXPECT_EXIT(show_setup(m), testing::ExitedWithCode(3), m.expect);
  }
}

TEST(ScriptDeathTest, AnswerNotOfferedByTheBoxFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    kit::init_script(1, argv0, write_script("kit_badanswer.txt", "answer yes\n"), "");
    kit::the().message(kit::Icon::Info, kit::Buttons::Ok, "Current Job is ..");
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3), "script line 1: 'yes' is not a button");
}

TEST(ScriptDeathTest, EventWhereAnAnswerIsDueFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    kit::init_script(1, argv0, write_script("kit_answerdue.txt", "answer ok\n"), "");
    kit::the().wait_event();
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3), "script line 1: the program waits for an event");
}

TEST(ScriptKit, ModelessDialogGivesButtonEvents) {
  kit::add_dialog(102, {"Build Options",
                        {
                            kit::radio(1051, "a", 1),
                            kit::radio(1052, "b", 1),
                            kit::list_box(1092, "", {"x", "y"}),
                            kit::button(1, "OK"),
                        }});
  kit::init_script(1, argv0, write_script("kit_modeless.txt", "set 1052 1\nfield 1052\npush 1\n"),
                   "");
  kit::Kit& k = kit::the();
  auto d = k.load_dialog(102);
  k.dialog_field_events(true);
  EXPECT_EQ(d->show(kit::Dialog::Show::SemiModeless), 0);
  kit::Event e = k.wait_event();
  EXPECT_EQ(e.kind, kit::Ev::DlgField);
  EXPECT_EQ(e.id, 1052);
  EXPECT_EQ(e.dialog, 102);
  EXPECT_EQ(d->get_radio(1051), 2);
  e = k.wait_event();
  EXPECT_EQ(e.kind, kit::Ev::DlgButton);
  EXPECT_EQ(d->exit_button(), 1);
}

TEST(ScriptKit, ItemStatesOfUnknownIdsAreIgnored) {
  auto log = temp_file("kit_items.log");
  kit::add_menu(30001, {kit::popup("&File", {kit::item(40017, "Stop Geom.")})});
  kit::add_toolbar(30101, {kit::tool(40064, "Hardcopy & Print")});
  kit::init_script(1, argv0, write_script("kit_items.txt", ""), log.string());
  kit::Kit& k = kit::the();
  k.install_menu(30001);
  k.install_toolbar(30101);
  k.set_item_enabled(40017, false);
  k.set_item_checked(40064, true);
  k.set_item_enabled(49999, false);
  std::string t = read_file(log);
  EXPECT_NE(t.find("item 40017 disabled"), std::string::npos) << t;
  EXPECT_NE(t.find("item 40064 checked"), std::string::npos) << t;
  EXPECT_EQ(t.find("49999"), std::string::npos) << t;
}

}  // namespace

namespace {

TEST(ScriptKit, PeekSeesIdleLinesAndClicks) {
  kit::init_script(1, argv0,
                   write_script("kit_peek.txt", "idle 2\nkey 27\nidle 3\nclick 3 0.2 0.4\n"), "");
  kit::Kit& k = kit::the();
  EXPECT_EQ(k.peek_event().kind, kit::Ev::None);
  EXPECT_EQ(k.peek_event().kind, kit::Ev::None);
  EXPECT_EQ(k.peek_event().id, kit::key_esc);
  k.track_pointer(true);
  kit::Event down = k.wait_event();  // a wait passes over idle lines
  EXPECT_EQ(down.kind, kit::Ev::MouseDown);
  EXPECT_EQ(down.id, kit::button_right);
  EXPECT_FLOAT_EQ(down.y, 0.4f);
  EXPECT_EQ(k.wait_event().kind, kit::Ev::MouseUp);
  EXPECT_EQ(k.peek_event().kind, kit::Ev::Close);  // the end of the script, once
  EXPECT_EQ(k.peek_event().kind, kit::Ev::None);
}

}  // namespace

namespace {

struct RealCase {
  const char* format;
  double value;
  const char* shown;
};
// Fields show reals as the suite's fixed formats print them.
const RealCase real_cases[] = {
    {"(F4.2)", 2.5, "2.50"},     {"(F5.1)", 30.0, "30.0"},
    {"(F6.4)", 0.01, "0.0100"},  {"(F3.2)", 0.5, ".50"},  // a tight field drops the leading zero
    {"(F4.2)", 123.0, "****"},                            // too wide
    {"(F6.0)", 1000.0, "1000."}, {"(F5.2)", -0.25, "-0.25"},
};

TEST(ScriptDialog, RealFieldsShowTheirFormat) {
  std::vector<kit::Control> controls;
  for (size_t i = 0; i < std::size(real_cases); ++i)
    controls.push_back(kit::real_field(2000 + static_cast<int>(i), "", real_cases[i].format));
  kit::add_dialog(119, {"19", controls});
  kit::init_script(1, argv0, write_script("kit_reals.txt", ""), "");
  auto d = kit::the().load_dialog(119);
  for (size_t i = 0; i < std::size(real_cases); ++i) {
    SCOPED_TRACE(real_cases[i].format);
    d->put_real(2000 + static_cast<int>(i), real_cases[i].value);
    EXPECT_EQ(d->get_text(2000 + static_cast<int>(i)), real_cases[i].shown);
  }
}

// Real and integer fields with limits keep to them as spins do: a put is brought within them
// and shown so that it reads back within them; typed text beyond them, or no number, is
// refused with a transcript line and the field keeps its value.
TEST(ScriptDialog, FieldsWithLimitsKeepToThem) {
  kit::add_dialog(131, {"limits",
                        {kit::within(kit::real_field(2001, "Step", "(F4.1)"), 0.1, 100),
                         kit::within(kit::real_field(2002, "Dump", "(F4.1)"), 0.001, 100),
                         kit::within(kit::int_field(2003, "Delay"), 0, 99),
                         kit::real_field(2004, "Free", "(F4.1)"), kit::button(1, "OK", true)}});
  auto log = temp_file("kit_limits.log");
  kit::init_script(1, argv0,
                   write_script("kit_limits.txt",
                                "dialog 131\nset 2001 500\nset 2001 0.09\nset 2002 nan\n"
                                "set 2003 100\nset 2003 1.5\nset 2004 500\nok\n"
                                "dialog 131\nset 2001 100\nset 2002 0.001\nset 2003 0\nok\n"),
                   log.string());
  auto d = kit::the().load_dialog(131);
  const struct {
    int id;
    double put;
    const char* shown;
  } puts[] = {
      {2001, 500, "100"},       // clamped; F4.1 would show asterisks
      {2001, 0.01, "0.1"},      // clamped to the least
      {2002, 0.001, "0.001"},   // F4.1 would show 0.0, below the least
      {2001, 2.5, "2.5"},       // within: shown with its format
      {2004, 500, "****"},      // a field without limits as before
  };
  for (const auto& p : puts) {
    SCOPED_TRACE(p.put);
    d->put_real(p.id, p.put);
    EXPECT_EQ(d->get_text(p.id), p.shown);
  }
  d->put_int(2003, 150);
  EXPECT_EQ(d->get_int(2003), 99);
  d->put_int(2003, 10);
  d->put_text(2001, "abc");  // refused: the value stays
  EXPECT_EQ(d->get_text(2001), "2.5");
  EXPECT_EQ(d->show(), 1);
  EXPECT_DOUBLE_EQ(d->get_real(2001), 2.5);
  EXPECT_DOUBLE_EQ(d->get_real(2002), 0.001);
  EXPECT_EQ(d->get_int(2003), 10);
  EXPECT_DOUBLE_EQ(d->get_real(2004), 500);
  EXPECT_EQ(d->show(), 1);  // the limits themselves are taken
  EXPECT_DOUBLE_EQ(d->get_real(2001), 100);
  EXPECT_DOUBLE_EQ(d->get_real(2002), 0.001);
  EXPECT_EQ(d->get_int(2003), 0);
  const std::string t = read_file(log);
  for (const char* line : {"dialog 131 set 2001 \"500\" refused: takes 0.1 to 100, keeps \"2.5\"",
                           "dialog 131 set 2001 \"0.09\" refused: takes 0.1 to 100, keeps \"2.5\"",
                           "dialog 131 set 2002 \"nan\" refused: takes 0.001 to 100, keeps \"0.001\"",
                           "dialog 131 set 2003 \"100\" refused: takes 0 to 99, keeps \"10\"",
                           "dialog 131 set 2003 \"1.5\" refused: takes 0 to 99, keeps \"10\""})
    EXPECT_NE(t.find(line), std::string::npos) << line << "\n" << t;
}

TEST(ScriptKit, RunsAreTranscribed) {
  auto log = temp_file("kit_run.log");
  kit::init_script(1, argv0, write_script("kit_run.txt", ""), log.string());
  host::RunResult r = kit::the().run({"sh", "-c", "exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 3);
  std::string t = read_file(log);
  EXPECT_NE(t.find("run wait \"sh\" \"-c\" \"exit 3\"\nrun ended 3\n"), std::string::npos) << t;
}

// A run whose guard is killed from outside (here by the program itself, the guard being its
// parent) ends, and the user is told why in a box, not only on standard error.
TEST(ScriptKit, RunWhoseGuardIsKilledIsToldInABox) {
  auto log = temp_file("kit_guard.log");
  kit::init_script(1, argv0, write_script("kit_guard.txt", "answer ok\n"), log.string());
  host::RunResult r = kit::the().run({"sh", "-c", "kill -9 $PPID; exec sleep 600"});
  EXPECT_FALSE(r.problem.empty());
  const std::string t = read_file(log);
  EXPECT_NE(t.find("message warning ok \" \" \"" + r.problem + "\" -> ok"), std::string::npos) << t;
}

TEST(ScriptKit, BellIsTranscribed) {
  auto log = temp_file("kit_bell.log");
  kit::init_script(1, argv0, write_script("kit_bell.txt", ""), log.string());
  kit::the().log("bell");  // a transcript line, no bell
  kit::the().bell();
  kit::the().bell();
  EXPECT_EQ(read_file(log), "bell\nbell\nbell\n");
  EXPECT_EQ(kit::the().bells(), 2);
}

TEST(ScriptDeathTest, FailedHandOverIsReportedAndEndsWithCode2) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    kit::init_script(1, argv0, write_script("kit_handover.txt", ""), "");
    kit::the().hand_over({"/nonexistent/vurnel/bin/vixo", "water", "1"});
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(2), "kit: Failed to execute program");
}

}  // namespace

namespace {

struct BadLine {
  const char* line;
  const char* expect;
};
const BadLine bad_lines[] = {
    {"key 1e20", "script line 1: '1e20' is not a whole number"},
    {"down 1 left top", "script line 1: 'left' is not a number"},
    {"menu", "script line 1: 'menu' needs more values"},
    {"resize 0 480", "script line 1: no window of that size"},
    {"dance 3", "script line 1: the program waits for an event, the script has 'dance'"},
};

void wait_on(const BadLine& b) {
  kit::init_script(1, argv0, write_script("kit_badline.txt", std::string(b.line) + "\n"), "");
  kit::the().wait_event();
  std::exit(0);
}

TEST(ScriptDeathTest, BadEventLinesFailWithTheLineNumber) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const auto& b : bad_lines) {
    SCOPED_TRACE(b.line);
    EXPECT_EXIT(wait_on(b), testing::ExitedWithCode(3), b.expect);
  }
}

}  // namespace

namespace {

TEST(ScriptKit, EmptyScriptClosesAtTheFirstWait) {
  kit::init_script(1, argv0, "", "");
  kit::Kit& k = kit::the();
  k.status_parts({400, 1500});
  k.status(1, "Job");
  EXPECT_EQ(k.wait_event().kind, kit::Ev::Close);
}

}  // namespace

namespace {

// Starts the kit as a program does, with no display; the exit code says whether it explained
// itself on standard error: 10 it did, 20 it did not (and still ended at the first wait).
[[noreturn]] void start_headless(const char* script) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  if (script)
    setenv("KIT_SCRIPT", script, 1);
  else
    unsetenv("KIT_SCRIPT");
  const auto err = temp_file(script ? "kit_headless_set.err" : "kit_headless.err");
  if (!std::freopen(err.c_str(), "w", stderr)) std::_Exit(1);
  kit::init(1, argv0);
  if (kit::the().wait_event().kind != kit::Ev::Close) std::_Exit(2);
  std::fflush(stderr);
  const std::string said = read_file(err);
  std::_Exit(said == "kit: no display: set DISPLAY or KIT_SCRIPT\n" ? 10 : said.empty() ? 20 : 3);
}

TEST(KitStartDeathTest, WithoutADisplayTheProgramSaysWhyItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(start_headless(nullptr), testing::ExitedWithCode(10), "");
  // An empty KIT_SCRIPT asks for the empty script on purpose.
  EXPECT_EXIT(start_headless(""), testing::ExitedWithCode(20), "");
}

}  // namespace

namespace {

TEST(ScriptKit, ModelessDialogClosedByItsCloseBoxGivesCancelAndShowsItsPictures) {
  // Pictures under the suite root: one drawn, one missing, one that is no picture at all.
  const std::string old_root = host::root();
  const fs::path root = temp_file("kit_icons_root");
  fs::create_directories(root / "vurnel/PALDIR/icons");
  host::set_root(root.string());
  std::ofstream(root / "vurnel/PALDIR/icons/junk.png") << "not a picture\n";
  auto log = temp_file("kit_icons.log");
  kit::init_script(1, argv0, write_script("kit_icons.txt", "set 1052 1\nclose dialog\n"),
                   log.string());
  kit::Kit& k = kit::the();
  const kit::Target icon = k.create_bitmap(48, 48);
  k.select(icon);
  k.clear({255, 0, 255});
  ASSERT_TRUE(k.save_image(host::root() + "/vurnel/PALDIR/icons/Ring.png"));
  k.destroy(icon);
  kit::add_dialog(102, {"Build Options",
                        {
                            kit::with_icon(kit::radio(1051, "Ring", 1), "ring.png"),
                            kit::with_icon(kit::radio(1052, "Chain", 1), "chain.png"),
                            kit::with_icon(kit::button(1, "OK"), "junk.png"),
                        }});
  auto d = k.load_dialog(102);
  d->show(kit::Dialog::Show::SemiModeless);
  kit::Event e = k.wait_event();
  EXPECT_EQ(e.kind, kit::Ev::DlgButton);
  EXPECT_EQ(e.id, 2);
  EXPECT_EQ(e.dialog, 102);
  EXPECT_EQ(d->exit_button(), 2);
  EXPECT_EQ(d->get_radio(1051), 2);                // what was set before stays readable
  EXPECT_EQ(k.wait_event().kind, kit::Ev::Close);  // the end of the script
  host::set_root(old_root);
  const std::string t = read_file(log);
  EXPECT_NE(t.find("dialog 102 icon 1051 ring.png\n"
                   "dialog 102 icon 1052 chain.png missing\n"
                   "dialog 102 icon 1 junk.png missing\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("event close dialog\n"), std::string::npos) << t;
}

// After its close box the dialog is gone: the script cannot set its controls any more.
TEST(ScriptDeathTest, ClosedDialogTakesNoMoreLines) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto run = [] {
    kit::add_dialog(103, {"Options", {kit::check_box(1031, "Print"), kit::button(1, "OK")}});
    kit::init_script(1, argv0, write_script("kit_closed.txt", "close dialog\nset 1031 1\n"), "");
    auto d = kit::the().load_dialog(103);
    d->show(kit::Dialog::Show::Modeless);
    kit::the().wait_event();
    kit::the().wait_event();
    std::exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(3),
              "script line 2: 'set' but no modeless dialog is shown");
}

}  // namespace

namespace {

// A program driven by a script starts others (viewers, engines, successors): they must not
// replay its script, write into its transcript or take its menu steps, nor draw off screen as
// the script backend does for itself; a platform the user chose before the start is theirs.
// Exit code 10 when the child found the environment it should, 20 when it did not.
[[noreturn]] void start_scripted_and_run_a_child(const char* users_platform) {
  const auto script = write_script("kit_parent.txt", "");
  const auto log = temp_file("kit_parent.log");
  setenv("KIT_SCRIPT", script.c_str(), 1);
  setenv("KIT_LOG", log.c_str(), 1);
  setenv("KIT_TEST_MENU", "40001@100", 1);
  if (users_platform)
    setenv("QT_QPA_PLATFORM", users_platform, 1);
  else
    unsetenv("QT_QPA_PLATFORM");
  kit::init(1, argv0);
  host::RunOptions o;
  const auto r = kit::the().run({"sh", "-c",
                                 "test -z \"$KIT_SCRIPT$KIT_LOG$KIT_TEST_MENU\" && "
                                 "test \"${QT_QPA_PLATFORM-not set}\" = \"$1\"",
                                 "sh", users_platform ? users_platform : "not set"},
                                o);
  std::_Exit(r.started && r.exit_code == 0 ? 10 : 20);
}

TEST(KitStartDeathTest, ProgramsStartedByAScriptedProgramGetNoneOfItsSettings) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* users_platform : {static_cast<const char*>(nullptr), "xcb", "offscreen"}) {
    SCOPED_TRACE(users_platform ? users_platform : "not set");
    EXPECT_EXIT(start_scripted_and_run_a_child(users_platform), testing::ExitedWithCode(10), "");
  }
}

}  // namespace
