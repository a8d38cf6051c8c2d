/*
 * Registers the ICONC menu and two dialogs, the run options and the transition-metal name prompt,
 * with the kit. Control ids come from the mode's header, which lets new_input and atom_list read
 * the values back by the same names. Menu ids are offset command numbers, and iconc_mode acts on
 * the bare numbers.
 */
#include "platform/kit/kit.h"
#include "tavrek/modes/iconc/iconc_mode.h"

namespace {

// Plot.MO, command 3, is registered as 40003.
constexpr int item(int command) { return 40000 + command; }

// Radio groups of dialog 111.
constexpr int type_group = 1, iteration_group = 2;
constexpr int box_type = 1017, box_iteration = 1026, box_steps = 1038;

}  // namespace

void register_iconc_resources() {
  using kit::popup;
  // clang-format off
  kit::add_menu(iconc_menu, {
      kit::item(item(1), "&End Iconc"),
      kit::item(item(10), "&Build"),
      kit::item(item(23), "&NewInput"),
      kit::item(item(6), "Run&Iconc"),
      popup("Edit", {kit::item(item(8), "Edit.LST"),
                     kit::item(item(7), "Edit.GEO"),
                     kit::item(item(5), "Edit.KAR")}),
      kit::item(item(9), "&MS-DOS"),
      kit::item(item(3), "&Plot.MO"),
      kit::item(item(2), "&Comment"),
  });

  using namespace iconc_ctl;
  // new_input reads the first group as 1 Energy, 2 B-Scan, 3 Optimize and the second as 2 for ON,
  // and the radios stand in that order. Atoms and Steps are plain fields without limits, so
  // iconc_options_problem checks them after the dialog. The presets repeat the defaults of
  // IconcSettings; a change to one belongs in both.
  kit::add_dialog(iconc_options_dialog, {"ICONC Options", {
      kit::label(1001, "ICONC Options"),
      kit::group_box(box_type, "Calc. Type"),
      kit::with_value(kit::radio(energy, "Energy", type_group, box_type), "1"),
      kit::radio(bond_scan, "B-Scan", type_group, box_type),
      kit::radio(optimize, "Optimize", type_group, box_type),
      kit::check_box(apply_scan, "Apply Scan", box_type),
      kit::check_box(update, "Update", box_type),
      kit::with_value(kit::spin(charge, "Overall Charge", -20, 20), "0"),
      kit::in_column(kit::group_box(box_iteration, "Charge Iteration"), 1),
      kit::with_value(kit::radio(iteration_off, "OFF", iteration_group, box_iteration), "1"),
      kit::radio(iteration_on, "ON", iteration_group, box_iteration),
      kit::with_value(kit::int_field(iteration_atoms, "Atoms (1..9)", box_iteration), "1"),
      kit::in_column(kit::group_box(box_steps, "Optimise / Bond Scan"), 1),
      kit::with_value(kit::real_field(step, "Step", "(F7.3)", box_steps), "0.04"),
      kit::with_value(kit::int_field(steps, "Steps", box_steps), "60"),
      kit::label(1005, "(Max. 60)", box_steps),
      kit::with_value(kit::real_field(ediff, "Ediff", "(F8.4)", box_steps), "0.0040"),
      kit::button(save, "Save", true),
      kit::button(run_iconc, "Run Iconc"),
  }});
  // The field is given the size 4, the width of an atom label.
  kit::add_dialog(metal_name_dialog, {"T-Metal", {
      kit::label(1001, "Give Exact T-Metal Name"),
      kit::label(1002, "as in ATOMDEF.DAT"),
      kit::text_field(metal_name_field, "", 4),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}
