#pragma once
#include "gui/icons.h"

#include <string>

// Resources of the build mode: menu 30003, toolbar 30103, the Build Options dialog 102, the
// Total Charge dialog 123 and the Mark Bond / Dihedral dialog 124, registered with the kit.

constexpr int build_menu = 30003, build_toolbar = 30103;
constexpr int build_options_dialog = 102, total_charge_dialog = 123, mark_bond_dialog = 124;

// Controls of dialog 102.
namespace build_ctl {
constexpr int element = 1021;      // "Atom Type"
constexpr int first_radio = 1051;  // any radio button of the one group of choices 1..23
constexpr int charge = 1101;
constexpr int library = 1031;     // "Load a Molecule from Library"
constexpr int to_display = 1016;  // "Return to Display Mode"
}  // namespace build_ctl

// Radio button of build choice 1..23 (0 outside).
int build_radio(int choice);


// Registers the menu, toolbar, dialogs and tooltip strings of the build mode.
void register_build_resources();
