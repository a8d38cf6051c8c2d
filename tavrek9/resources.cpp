/*
 * Registers the menu, toolbar, dialogs and file filter of tavrek9 with the kit under the numbers
 * in resources.h. A menu entry and a tool for the same command carry the same id, built by item(),
 * so both name one command. The control ids inside the dialogs are a contract with the code that
 * fills and reads them, as mdefault does for the Setup dialog. The runs, moves, animation and
 * build parts register their own resources, and register_resources9 calls them last so that one
 * call covers them too.
 */
#include "tavrek9/resources.h"

#include "engine_gui/tinker_animate.h"

#include "platform/kit/kit.h"
#include "tavrek9/build_mode9.h"
#include "tavrek9/moves.h"
#include "tavrek9/runs.h"

namespace {

// Command numbers are small, as in the switch of tinker_command9, while the ids given to the kit
// are shifted by 40000: command 8 becomes 40008. Code that turns an id back into a command has to
// take off the same amount.
constexpr int item(int command) { return 40000 + command; }

}  // namespace

// The six entries of the Tinker menu are the six commands tinker_command9 has a case for: 8, 12,
// 21, 27, 28 and 30. Another number passed there falls through to its default, which runs nothing.
void register_resources9() {
  using kit::popup;
  // clang-format off
  kit::add_menu(menu9, {
      popup("&File", {kit::item(item(3), "Start Build Mode"),
                      kit::item(item(16), "Update Files"),
                      kit::item(item(2), "Use ru_aty.lst"),
                      kit::item(item(40), "Unique No.s"),
                      kit::separator(),
                      kit::item(item(24), "Switch to Tavrek-X"),
                      kit::item(item(20), "Exit")}),
      popup("&View", {kit::item(item(5), "Atom Labels on/off"),
                      kit::item(item(45), "Find atom C1 or C*"),
                      kit::item(item(26), "Reset View"),
                      kit::item(item(9), "Step-1"),
                      kit::item(item(10), "Step-5"),
                      kit::item(item(11), "Step-10"),
                      kit::item(item(33), "Render")}),
      popup("&Tinker", {kit::item(item(8), "Minimize or Optimize"),
                        kit::item(item(12), "Anneal"),
                        kit::item(item(30), "Dynamics"),
                        kit::item(item(27), "Vibrate structure"),
                        kit::item(item(21), "Analyze structure"),
                        kit::item(item(28), "Spacefill properties")}),
      popup("&Symmetry", {kit::item(item(31), "Point Group"),
                          kit::item(item(29), "Align to PG symm. ops")}),
      popup("&Molecules", {kit::item(item(32), "Move Molecule Relative"),
                           kit::item(item(57), "FitMol")}),
      popup("&Edit", {kit::item(item(13), "Edit.LOG"), kit::item(item(14), "Edit.KEY"),
                      kit::item(item(15), "Edit.XYZ"), kit::item(item(23), "Edit.GEO"),
                      kit::item(item(62), "Open DOS Window")}),
      kit::item(item(4), "&Setup"),
      popup("&Help", {kit::item(item(6), "&Help"), kit::item(item(60), "Basic Controls")}),
  });
  // The commands here all appear in the menu above as well, so renumbering one means changing both
  // lists. An id of 0 cannot clash with them, since item() puts them above 40000.
  kit::add_toolbar(toolbar9, {
      kit::tool(item(3), "Build", "Start Build Mode"), kit::tool(item(16), "Upd", "Update Files"),
      kit::tool(0, ""),
      kit::tool(item(5), "Lab", "Atom Labels on/off"), kit::tool(item(45), "Find", "Find atom C1 or C*"),
      kit::tool(0, ""),
      kit::tool(item(26), "Rst", "Reset View"), kit::tool(0, ""),
      kit::tool(item(31), "PG", "Point Group"), kit::tool(item(29), "Aln", "Align to PG symm. ops"),
      kit::tool(0, ""),
      kit::tool(item(21), "Ana", "Analyze structure"), kit::tool(item(8), "Min", "Minimize or Optimize"),
      kit::tool(item(12), "Ann", "Anneal"), kit::tool(item(30), "Dyn", "Dynamics"),
      kit::tool(item(27), "Vib", "Vibrate structure"), kit::tool(item(28), "Spf", "Spacefill properties"),
      kit::tool(0, ""),
      kit::tool(item(32), "Mov", "Move Molecule Relative"), kit::tool(0, ""),
      kit::tool(item(60), "Ctl", "Basic Controls"), kit::tool(item(62), "DOS", "Open DOS Window"),
      kit::tool(0, ""),
      kit::tool(item(24), "TX", "Switch to Tavrek-X"), kit::tool(item(33), "Rnd", "Render"),
  });
  // mdefault fills and reads these controls by id, so an id changed here must change there too.
  // The nine real fields stand for ccpr words 11 and 2 to 9. The trackbars hold whole numbers:
  // atom size is scaled by 100, so 1 to 200 means 0.01 to 2.00, and bond width by 10, so 1 to 100
  // means 0.1 to 10.0. Button 1 is the one answer mdefault takes as consent.
  kit::add_dialog(setup_dialog9, {"6 Tavrek Setup", {
      kit::real_field(1078, "View Dist. (0=Inf.)", "(F5.1)"),
      kit::real_field(1067, "Min.RMS step", "(F6.4)"),
      kit::real_field(1076, "Initial Temp (K)", "(F6.0)"),
      kit::real_field(1073, "Final Temp (K)", "(F6.0)"),
      kit::real_field(1074, "Equil.Steps", "(F6.0)"),
      kit::real_field(1079, "Cool Steps", "(F6.0)"),
      kit::real_field(1019, "Step Length (Femto)", "(F6.1)"),
      kit::real_field(1069, "Dump Time Int.(Pico)", "(F6.2)"),
      kit::real_field(1070, "Inc.At.Wt (10^)", "(F6.2)"),
      kit::in_column(kit::spin(1101, "Auto", 0, 99), 1),
      kit::in_column(kit::int_field(1102, "Movie Delay"), 1),
      kit::in_column(kit::trackbar(1014, "min.      Atom Size       max.", 1, 200), 1),
      kit::in_column(kit::trackbar(1013, "min.     Bond  Width      max.", 1, 100), 1),
      kit::in_column(kit::check_box(1037, "Optimize"), 1),
      kit::in_column(kit::check_box(1027, "Multi.Fit"), 1),
      kit::in_column(kit::check_box(1012, "Draw Axes"), 1),
      kit::in_column(kit::check_box(1022, "Delete dynamics files on Exit"), 1),
      kit::in_column(kit::check_box(1036, "Use Atom Type Labels"), 1),
      kit::in_column(kit::check_box(1023, "Only Move Active"), 1),
      kit::in_column(kit::with_value(kit::text_field(1011, "Curve L  S  E", 1), "L"), 1),
      kit::in_column(kit::group_box(1020, "ANALYZE"), 1),
      kit::with_value(kit::text_field(1021, "Qualifier", 0, 1020), "E"),
      kit::button(1, "OK", true),
      kit::button(2, "Cancel"),
  }});
  kit::add_dialog(controls_dialog9, {"Basic Controls", {
      kit::label(1001, "Left/Right arrow keys: turn about y"),
      kit::label(1002, "Up/Down arrow keys: turn about z"),
      kit::label(1003, "Shift + Left/Right: turn about x"),
      kit::label(1004, "Drag with the left button held: turn"),
  }});
  kit::add_dialog(about_dialog9, {"Tavrek-9", {
      kit::label(1001, "Tavrek-9"),
      kit::label(1002, "Two-dimensional modeller of the Tavrek suite"),
  }});
  // clang-format on
  kit::add_string(xyz_filter9, "Tavrek file .XYZ|*.XYZ|");
  register_runs_resources9();
  register_moves_resources9();
  tinker::register_animate_dialog();
  register_build_resources9();
}
