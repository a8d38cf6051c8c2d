/*
 * Registers menu 30008 and dialogs 104 and 125 with the kit, together with the vibration dialog
 * that the animation in the ORCA plots loads. It only describes the controls; the code that runs
 * the menu and the dialogs finds them by the numbers given here. Changing an id here therefore
 * means changing it there too.
 */
#include "platform/kit/kit.h"
#include "tavrek/modes/orca/orca_mode.h"
#include "tavrek/modes/orca/orca_plots.h"
#include "tavrek/modes/vibration_dialog.h"

namespace {
// Menu ids are the command number plus 40000, so Update, command 17, is registered as 40017.
// HA_basis is given its id 41019 directly, which by the same sum would be command 1019.
constexpr int item(int command) { return 40000 + command; }
}  // namespace

void register_orca_resources() {
  register_vibration_dialog();
  using kit::popup;
  // clang-format off
  kit::add_menu(orca_menu, {
      kit::item(item(1), "End Orca"),
      kit::item(item(2), "NewInput"),
      kit::item(item(3), "RunOrca"),
      popup("Edit", {kit::item(item(5), "Edit.INO"),
                     kit::item(item(6), "Edit.LST"),
                     kit::item(item(21), "Edit jobname_Summary.lst")}),
      popup("VarnoQ", {kit::item(item(9), "DeleteVarnoQ"),
                       kit::item(item(10), "AddtoVarnoQ"),
                       kit::item(item(11), "EditVarnoQ")}),
      popup("Properties", {kit::item(item(17), "Update"),
                           kit::item(item(13), "Plot IR"),
                           kit::item(item(14), "Animate IR"),
                           kit::item(item(15), "Plot Raman"),
                           kit::item(item(16), "Animate Raman"),
                           kit::item(item(18), "Plot UVvisible")}),
      kit::item(41019, "HA_basis"),
      kit::item(item(20), "Manual"),
  });
  kit::add_dialog(orca_cores_dialog, {"Processor Cores", {
      kit::label(1001, "Processor Cores"),
      kit::label(1002, "How many Cores ?"),
      kit::with_value(kit::spin(1101, "", 1, 256), "4"),
      kit::button(1, "OK", true),
  }});
  // Two columns, and two within each choice box, so that the dialog fits a 768-pixel screen.
  using kit::in_column;
  // The third argument of a radio ties together those that exclude each other, the last one names
  // the box they stand in: 1 for the methods in 901, 2 for the basis sets in 902. The ids need not
  // run on within a group, as Basis starts with 1055 and goes on with 1048 to 1050. B3LYP, 3-21G,
  // Energy and IR start selected.
  kit::add_dialog(orca_input_dialog, {"Orca Input", {
      kit::spin(1101, "Charge", -20, 20),
      kit::spin(1102, "Multiplicity", 1, 10),
      kit::group_box(901, "C-Type"),
      kit::with_value(kit::radio(1051, "B3LYP", 1, 901), "1"),
      kit::radio(1052, "wB97X-D3", 1, 901),
      in_column(kit::radio(1053, "AM1", 1, 901), 1),
      in_column(kit::radio(1054, "MP2", 1, 901), 1),
      kit::group_box(902, "Basis"),
      kit::with_value(kit::radio(1055, "3-21G", 2, 902), "1"),
      kit::radio(1048, "6-31G**", 2, 902),
      in_column(kit::radio(1049, "def2-TZVP", 2, 902), 1),
      in_column(kit::radio(1050, "6-311G**", 2, 902), 1),
      kit::group_box(903, "Run type"),
      kit::with_value(kit::radio(1056, "Energy", 3, 903), "1"),
      in_column(kit::radio(1057, "Optimisation", 3, 903), 1),
      in_column(kit::spin(1027, "Cores", 1, 256), 1),
      in_column(kit::check_box(1031, "WFN"), 1),
      in_column(kit::group_box(904, "IR / Raman / UVvis Spectrum"), 1),
      kit::check_box(1016, "Calculate Spectrum", 904),
      kit::with_value(kit::radio(1058, "IR", 4, 904), "1"),
      kit::radio(1059, "Raman", 4, 904),
      kit::radio(1077, "UIVvis", 4, 904),
      kit::real_field(1071, "Scale fact.", "(F6.3)", 904),
      kit::label(1007, "optimized", 904),
      kit::label(1028, "B3LYP", 904),
      kit::label(1033, "required", 904),
      in_column(kit::button(1, "Save", true), 1),
      in_column(kit::button(2, "Run"), 1),
  }});
  // clang-format on
}
