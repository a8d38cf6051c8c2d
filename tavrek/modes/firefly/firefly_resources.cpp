/*
 * Describes the Firefly mode's menu and set-up dialog to the kit as nested data and has the shared
 * vibration and plot dialogs registered along with them. Menu entries are given by bare command
 * number, which a helper turns into the kit's item id. Dialog controls take their ids from the
 * ff_ctl constants in the header, while the group boxes use ids local to this code. Nothing here
 * reads a value or reacts to a choice; it sets out layout, captions, ranges and presets.
 */
#include "tavrek/modes/firefly/firefly_resources.h"

#include "platform/kit/kit.h"
#include "tavrek/modes/vibration_dialog.h"

namespace {

// Menu ids are the command number plus 40000, so command 6 (RunFirefly) is registered as 40006.
constexpr int item(int command) { return 40000 + command; }

kit::MenuItem entry(int command, const char* text) { return kit::item(item(command), text); }

// Group boxes of dialog 116 (ids of our own, outside the dialog's controls).
constexpr int box_scf = 1201, box_general = 1202, box_semi = 1203, box_run = 1204, box_ir = 1205,
              box_ab_initio = 1206;

}  // namespace

void register_firefly_resources() {
  register_vibration_dialog();
  register_plot_dialogs();
  using kit::popup;
  // clang-format off
  kit::add_menu(firefly_menu, {
      entry(1, "&End Firefly"),
      entry(15, "&Build"),
      entry(23, "&NewInput"),
      entry(6, "Run&Firefly"),
      popup("Edit", {entry(8, "Edit.LST"), entry(18, "Edit.GEO"), entry(5, "Edit.INP")}),
      entry(7, "&Update"),
      popup("&Properties", {entry(11, "Plot.MO / Density"), entry(17, "Animate Vib.(Read IR)"),
                            entry(20, "Read Raman data"), entry(2, "Plot IR"),
                            entry(16, "Plot Raman")}),
      popup("LumbrikQ", {entry(13, "DeleteQueue"), entry(10, "ADDtoLumbrikQ"),
                         entry(14, "EditLumbrikQ")}),
      entry(9, "&MS-DOS"),
  });
  using kit::check_box, kit::radio, kit::spin, kit::in_column, kit::with_value;
  // The third argument of radio is its group, and a group may span boxes: the Semiempirical and Ab
  // Initio boxes share group 2, so choosing PM3 gives up the preset 6-31G. Within a group the
  // radios stand in the order the header lists for it. Controls name the box they belong to, and
  // in_column is put on the box rather than on the controls inside it. box_ir is the id of a label
  // within the RUN type box, not a box of its own. The presets give RHF, 6-31G with dft, Opt and
  // Orbital.
  kit::add_dialog(firefly_dialog, {"Firefly", {
      kit::group_box(box_scf, "SCF type"),
      with_value(radio(1051, "RHF", 1, box_scf), "1"),
      radio(1052, "UHF", 1, box_scf),
      radio(1053, "GVB", 1, box_scf),
      with_value(spin(ff_ctl::charge, "Charge", -10, 10), "0"),
      with_value(spin(ff_ctl::multiplicity, "Mult.", 1, 12), "1"),
      kit::group_box(box_general, "General"),
      check_box(ff_ctl::zmat, "ZMAT", box_general),
      check_box(ff_ctl::lpun, "Lpun", box_general),
      check_box(ff_ctl::gq2, "GQ2", box_general),
      with_value(spin(ff_ctl::memory, "MEMORY Mwords", 1, 100, box_general), "5"),
      with_value(spin(ff_ctl::time, "Time (Min.)", 1, 99999, box_general), "60000"),
      check_box(ff_ctl::charges, "Charges", box_general),
      check_box(ff_ctl::chelpg, "chelpg", box_general),
      check_box(ff_ctl::profile, "Bond Rot. Profile", box_general),
      in_column(kit::group_box(box_semi, "Semiempirical"), 1),
      radio(1050, "MINI", 2, box_semi),
      radio(1056, "MIDI", 2, box_semi),
      radio(1057, "MNDO", 2, box_semi),
      radio(1058, "AM1", 2, box_semi),
      radio(1059, "PM3", 2, box_semi),
      in_column(kit::group_box(box_ab_initio, "Ab Initio DFT B3LYP is the default"), 1),
      radio(1077, "3-21G", 2, box_ab_initio),
      with_value(radio(1035, "6-31G", 2, box_ab_initio), "1"),
      with_value(spin(ff_ctl::np, "NP", 0, 3, box_ab_initio), "0"),
      with_value(spin(ff_ctl::nd, "ND", 0, 3, box_ab_initio), "0"),
      with_value(check_box(ff_ctl::dft, "dft", box_ab_initio), "1"),
      check_box(ff_ctl::dispersion, "disp", box_ab_initio),
      in_column(kit::group_box(box_run, "RUN type"), 2),
      radio(1054, "Ener", 3, box_run),
      with_value(radio(1055, "Opt", 3, box_run), "1"),
      radio(1048, "Hessian", 3, box_run),
      kit::label(box_ir, "IR bands", box_run),
      radio(ff_ctl::raman, "Raman", 3, box_run),
      in_column(check_box(ff_ctl::plot, "Plot"), 2),
      in_column(radio(1075, "Density", 4), 2),
      in_column(with_value(radio(1025, "Orbital", 4), "1"), 2),
      in_column(with_value(kit::real_field(ff_ctl::opttol, "OPTtol", "(f7.5)"), "0.00010"), 2),
      in_column(with_value(spin(ff_ctl::maxit, "MAXIT", 10, 9000), "500"), 2),
      in_column(with_value(spin(ff_ctl::nstep, "MAX Steps", 5, 9000), "500"), 2),
      in_column(with_value(spin(ff_ctl::cores, "Physical Cores", 1, 64), "1"), 2),
      in_column(check_box(ff_ctl::nbo, "NBO"), 2),
      in_column(check_box(ff_ctl::wfn, "WFN"), 2),
      in_column(kit::button(ff_ctl::save, "Save", true), 2),
      in_column(kit::button(ff_ctl::run, "Run Firefly"), 2),
  }});
  // clang-format on
}
