/*
 * Describes two dialogs to the kit, one for choosing an orbital and a grid and one for the
 * frequency scale factor, with their starting values and limits.
 */
#include "tavrek/modes/plot_dialogs.h"

#include "platform/kit/kit.h"

void register_plot_dialogs() {
  using kit::radio;
  using kit::spin;
  using kit::with_value;
  // clang-format off
  kit::add_dialog(orbital_dialog, {"Electron Density / Orbital Plot / Spin Plot", {
      with_value(radio(mo_ctl::homo, "HOMO", 1), "1"),
      radio(1052, "LUMO", 1),
      kit::label(1004, "HOMO is no."),
      kit::label(mo_ctl::homo_text, ""),
      with_value(spin(mo_ctl::orbital, "M.O. #", 0, 1000), "0"),
      with_value(spin(mo_ctl::grid, "Grid Steps (32-128)", 27, 128), "64"),
      kit::button(1, "OK", true),
  }});
  // The factor starts at 1.00, the upper end of its range from 0.1 to 1.0.
  kit::add_dialog(scale_dialog, {"4", {
      kit::label(1001, "Frequency Scale Factor"),
      with_value(kit::within(kit::real_field(scale_ctl::scale, "", "(f4.2)"), 0.1, 1.0), "1.00"),
      kit::button(1, "OK", true),
  }});
  // clang-format on
}
