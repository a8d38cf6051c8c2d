#pragma once
// Dialogs that the Firefly and MOPAC modes share: 110, the orbital to plot and the grid, and 119,
// the frequency scale factor of the IR window.

constexpr int orbital_dialog = 110, scale_dialog = 119;

// Controls of dialog 110.
namespace mo_ctl {
constexpr int homo = 1051;  // radio group HOMO, LUMO
constexpr int orbital = 1101, grid = 1102, homo_text = 1005;
}  // namespace mo_ctl

// Controls of dialog 119.
namespace scale_ctl {
constexpr int scale = 1071;
}

// Registers dialogs 110 and 119 with the kit (a second call registers them again).
void register_plot_dialogs();
