/*
 * Registers the mode's menu and toolbar with the kit, then calls the dynamics and analysis code to
 * register their own resources. Menu entries and buttons take their numbers from one range, so a
 * new command needs a number that neither list uses.
 */
#include "engine_gui/tinker_dynamics.h"
#include "platform/kit/kit.h"
#include "tavrek/modes/tinker/tinker_analysis.h"
#include "tavrek/modes/tinker/tinker_mode.h"

namespace {

// Command 8 becomes 40008, both the button's number and that of its tooltip string.
constexpr int item(int command) { return 40000 + command; }

}  // namespace

void register_tinker_resources() {
  // clang-format off
  kit::add_menu(tinker_menu, {
      kit::item(item(1), "&End Tinker"),
      kit::item(item(18), "&Build"),
      kit::popup("&Edit", {kit::item(item(13), "Edit.&LOG"),
                           kit::item(item(14), "Edit.&KEY"),
                           kit::item(item(15), "Edit.&XYZ")}),
      kit::item(item(17), "&Setup"),
      kit::item(item(3), "&Add Atom Charges"),
      kit::item(item(16), "&UNdefined"),
      kit::item(item(4), "&Comment"),
  });
  struct Button { int command; const char* label; const char* tip; };
  const Button buttons[] = {
      {28, "Spc", "Spacefill properties"},
      {21, "AnE", "Analyze Energy"},
      {27, "Vib", "Vibrate structure"},
      {30, "Dyn", "Dynamics"},
      {8, "Min", "Minimize or Optimize"},
      {12, "Ann", "Anneal"},
      {2, "BEP", "Bond Energy Profile"},
      {62, "DOS", "Open DOS Window"},
  };
  // clang-format on
  std::vector<kit::ToolItem> tools;
  // The tip is stored first because the button reads it back by number; an empty tool 0 follows
  // each button.
  for (const Button& b : buttons) {
    kit::add_string(item(b.command), b.tip);
    tools.push_back(kit::tool(item(b.command), b.label, kit::string(item(b.command))));
    tools.push_back(kit::tool(0, ""));
  }
  kit::add_toolbar(tinker_toolbar, std::move(tools));

  tinker::register_dynamics_dialog(dynamics_dialog, 100, 50000);
  register_tinker_analysis_resources();
}
