/*
 * Builds the menu and the two dialogs of the Mopac mode as data and hands them to the kit under
 * the ids mopac_menu, method_dialog and comment_dialog. Nothing is shown and no input is read
 * here; one call registers the lot, together with the shared vibration and plot dialogs. The
 * control ids come partly from method_ctl and partly from literals in the tables.
 */
#include "platform/kit/kit.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/modes/plot_dialogs.h"
#include "tavrek/modes/vibration_dialog.h"

namespace {

// Maps a mode command number to its menu id, so command 13 (Build) becomes 40013.
constexpr int item(int command) { return 40000 + command; }

// Group boxes of dialog 107 (ids of our own).
constexpr int box_scf = 1201, box_run = 1202, box_method = 1203, box_plot = 1204,
              box_options = 1205;
// Radio groups.
constexpr int scf_group = 1, run_group = 2, method_group = 3, plot_group = 4;

}  // namespace

// Has to run before the menu or either dialog is looked up by its id.
void register_mopac_resources() {
  register_vibration_dialog();
  // The number identifies an entry, not its place: Edit.GEO is 14 (id 40014) between 8 and 5, so
  // entries can be moved as long as each keeps its number.
  register_plot_dialogs();
  using kit::popup;
  // clang-format off
  kit::add_menu(mopac_menu, {
      kit::item(item(1), "&End Mopac"),
      kit::item(item(13), "&Build"),
      kit::item(item(23), "&NewInput"),
      popup("&Edit", {kit::item(item(8), "Edit.LST"),
                      kit::item(item(14), "Edit.GEO"),
                      kit::item(item(5), "Edit.INP")}),
      kit::item(item(6), "Run&Mopac"),
      popup("&Properties", {kit::item(item(10), "Plot MO / Spin Density"),
                            kit::item(item(11), "Animate Vib."),
                            kit::item(item(12), "IR Spectrum")}),
      kit::item(item(7), "&UpDate"),
      kit::item(item(9), "&MS-DOS"),
      kit::item(item(2), "&Comment"),
  });

  using namespace method_ctl;
  // A control joins its group box through the box id in its last argument, while the group number
  // ties radios together. Each of the four groups starts with one radio set by with_value: RHF,
  // Energy, PM3 and M.O. The method ids come in two runs, first_method and first_method + 1, then
  // 1056 to 1063 from MNDO to PM6-DH2X, so a method can't be found from its position alone.
  std::vector<kit::Control> c = {
      kit::group_box(box_scf, "SCF"),
      kit::with_value(kit::radio(rhf, "RHF", scf_group, box_scf), "1"),
      kit::radio(uhf, "UHF", scf_group, box_scf),
      kit::group_box(box_run, "Run Type"),
      kit::with_value(kit::radio(energy, "Energy", run_group, box_run), "1"),
      kit::radio(optimize, "Optimize", run_group, box_run),
      kit::radio(hessian, "IR-Hessian", run_group, box_run),
      kit::in_column(kit::group_box(box_method, "Method"), 1),
      kit::radio(first_method, "MINDO3", method_group, box_method),
      kit::radio(first_method + 1, "MNDO-d", method_group, box_method),
      kit::radio(1056, "MNDO", method_group, box_method),
      kit::radio(1057, "AM1", method_group, box_method),
      kit::with_value(kit::radio(1058, "PM3", method_group, box_method), "1"),
      kit::radio(1059, "PM6", method_group, box_method),
      kit::radio(1060, "PM7", method_group, box_method),
      kit::radio(1061, "PM6-DH+", method_group, box_method),
      kit::radio(1062, "PM6-DH2", method_group, box_method),
      kit::radio(1063, "PM6-DH2X", method_group, box_method),
      kit::in_column(kit::group_box(box_plot, "Plot Type"), 2),
      kit::with_value(kit::radio(mo, "M.O.", plot_group, box_plot), "1"),
      kit::radio(spin_density, "Spin Density", plot_group, box_plot),
      kit::radio(density, "Density", plot_group, box_plot),
      kit::in_column(kit::group_box(box_options, "Options"), 2),
      kit::int_field(charge, "Charge", box_options),
      kit::int_field(multiplicity, "Multiplicity (0 = default)", box_options),
      kit::int_field(max_iter, "MAXiter", box_options),
      kit::check_box(geo_ok, "GEO-OK", box_options),
      kit::check_box(mm_ok, "MM-OK", box_options),
      kit::check_box(mass_wgt, "Mass Wgt", box_options),
      kit::check_box(bond_rot, "Bond Rot.Profile", box_options),
      kit::check_box(mopac2016, "Mopac2016", box_options),
      kit::button(save, "Save"),
      kit::button(run_mopac, "Run Mopac", true),
  };
  // The list is moved into the dialog, so c must not be read after this.
  kit::add_dialog(method_dialog, {"Mopac Input", std::move(c)});
  // The prompt is a label of its own, which is why the text field has an empty caption.
  kit::add_dialog(comment_dialog, {"Comment", {
      kit::label(1001, "Comment to add to GEO file"),
      kit::text_field(comment_field, "", 256),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}
