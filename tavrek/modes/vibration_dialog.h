#pragma once
// Dialog 117, the vibration to animate, shared by the Firefly and ORCA modes.

constexpr int animate_dialog = 117;
namespace anim_ctl {
constexpr int modes = 1085, amplitude = 1101, steps40 = 1031;
}

// Registers dialog 117 with the kit (a second call registers the same dialog again).
void register_vibration_dialog();
