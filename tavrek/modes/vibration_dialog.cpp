#include "tavrek/modes/vibration_dialog.h"

#include "platform/kit/kit.h"

void register_vibration_dialog() {
  // clang-format off
  kit::add_dialog(animate_dialog, {"20         Animate Vibration", {
      kit::label(1001, "Freg. cm**-1 Intensity   No."),
      kit::choice(anim_ctl::modes, ""),
      kit::with_value(kit::spin(anim_ctl::amplitude, "Amplitude", 1, 10), "5"),
      kit::check_box(anim_ctl::steps40, "40 steps"),
      kit::label(1002, "Default 20 Steps"),
      kit::button(1, "OK", true),
      kit::button(2, "Cancel"),
  }});
  // clang-format on
}
