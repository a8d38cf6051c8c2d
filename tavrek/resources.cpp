/*
 * Builds the main menu, the toolbar, the about box and the file filter string in the kit, then
 * calls the other parts of the program to add theirs. Menu entries and toolbar buttons go through
 * the same numbering helper, so a command offered in both places has one item number. A button's
 * tooltip is stored in the string table and read back from it while the button is made, so the
 * string has to be added first.
 */
#include "tavrek/resources.h"

#include "platform/kit/kit.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/display_mode.h"
#include "tavrek/hardcopy.h"
#include "tavrek/icons.h"
#include "tavrek/modes/firefly/firefly_resources.h"
#include "tavrek/outside_programs.h"
#include "tavrek/setup_dialog.h"

namespace {

// Turns a command number into the item number the kit gets: command 3 becomes 40003. Build has
// command 3 in the menu and on the toolbar, so both carry 40003. The tooltips are stored under
// these numbers too, so a new offset here moves all three together.
constexpr int item(int command) { return 40000 + command; }

}  // namespace

// The ten MRU entries take consecutive commands, so entry n is command 66 + n: entry 1 is 67 and
// entry 10 is 76.
void register_resources() {
  using kit::popup;
  // clang-format off
  kit::add_menu(display_menu, {
      popup("&File", {kit::item(item(3), "&Build"),
                      kit::item(item(26), "Current Job is .."),
                      kit::item(item(5), "&Open existing Job"),
                      kit::item(item(7), "Save Current Job As"),
                      kit::item(item(12), "ptest in scratch dir"),
                      kit::item(item(80), "Write Z-matrix fhz"),
                      kit::separator(),
                      kit::item(item(20), "Exit")}),
      popup("&MRU list", {kit::item(item(67), "1"), kit::item(item(68), "2"),
                          kit::item(item(69), "3"), kit::item(item(70), "4"),
                          kit::item(item(71), "5"), kit::item(item(72), "6"),
                          kit::item(item(73), "7"), kit::item(item(74), "8"),
                          kit::item(item(75), "9"), kit::item(item(76), "10")}),
      popup("&Rot.Step", {kit::item(item(9), "Step-1"),
                          kit::item(item(10), "Step-2"),
                          kit::item(item(11), "Step-5")}),
      kit::item(item(44), "UniqueNames"),
      kit::item(item(4), "&Setup"),
      kit::item(item(39), "Z+"),
      kit::item(item(41), "Z-"),
      kit::item(item(42), "Zrst"),
      kit::item(item(45), "&Edit.GEO"),
      popup("Help/Tutorial/Update", {kit::item(item(6), "Help"),
                                     kit::item(item(2), "Tutorial"),
                                     kit::item(item(32), "Check for Updates")}),
  });
  // clang-format on
  // Buttons with small pictures (drawn at start-up, tavrek/icons.cpp), so that all of them fit the
  // width of the window; the text shows where a picture is missing. The tooltips come from the
  // string table, under the item's number.
  struct Button {
    // The bare command, without the offset of item(): toolbar_icon_name takes it in this form,
    // while the kit gets item(command).
    int command;
    const char* label;
    const char* tip;
  };
  // clang-format off
  static const Button buttons[] = {
      {3,  "Build",   "Start Build Mode"},
      {13, "Tinker",  "Use Tinker (MM2/3)"},
      {14, "Mopac",   "Use Mopac"},
      {15, "Firefly", "Use Firefly"},
      {85, "ORCA",    "Use ORCA"},
      {52, "Iconc",   "Use Iconc"},
      {31, "PG",      "Point Group"},
      {29, "Align",   "Align to PG symm. ops"},
      {60, "Redraw",  "Redraw screen"},
      {40, "T-9",     "Switch to Tavrek-9"},
      {65, "Vixo",    "Run Vixo"},
      {78, "Units",   "Convert Units"},
      {64, "Print",   "Hardcopy & Print"},
      {81, "Lewis",   "Lewis and OS analysis"},
      {83, "PTable",  "Periodic Table Allen EN"},
      {84, "MWFN",    "Start MultiWFN (if job.wfn)"},
      {86, "DOS",     "Open DOS Window"},
  };
  // clang-format on
  std::vector<kit::ToolItem> tools;
  // The buttons are added in table order, so moving a row moves its button.
  for (const Button& b : buttons) {
    // This has to come before the lookup in the next statement: the tip of Build goes in and comes
    // out under 40003.
    kit::add_string(item(b.command), b.tip);
    tools.push_back(kit::tool(item(b.command), b.label, kit::string(item(b.command)),
                              toolbar_icon_name(b.command)));
  }
  kit::add_toolbar(display_toolbar, std::move(tools));
  kit::add_dialog(about_dialog,
                  {"28",
                   {kit::label(1001, "Tavrek-X"),
                    kit::label(1002, "A molecular modeller for building, viewing and "
                                     "calculating molecules.\nPlease cite the program in "
                                     "work that used it.")}});
  kit::add_string(xyz_filter_string, "Tavrek file .XYZ|*.XYZ|");
  // This one is called again each time the Setup dialog opens, so it has to stand repeated calls.
  register_setup_dialog();
  register_build_resources();
  register_outside_dialogs();
  register_hardcopy_dialogs();
  register_firefly_resources();
}
