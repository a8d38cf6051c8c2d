#pragma once
// The modeller's settings dialog "6 Tavrek Setup" (dialog 106) with the display tab (dialog 120)
// and the Tinker tab (dialog 121): the settings of ccpr in the controls, read back however the
// dialog is closed, the user level stored in tavrek.def, and the model refreshed.
namespace kit {
class Dialog;
}

constexpr int setup_dialog_res = 106, setup_display_tab = 120, setup_tinker_tab = 121;

// Registers dialogs 106, 120 and 121 with the kit (again on every call).
void register_setup_dialog();

// Fills a loaded dialog 106 from ccpr: label size x 5, the trackbars x 100, the curve letter L,
// S or E, the qualifier letter, the user level and the rest as they stand.
void fill_setup(kit::Dialog& dlg);
// Reads the closed dialog back into ccpr: the view distance limited to 1..100 (outside it 100),
// label size / 5, trackbars / 100, the curve letter (another letter keeps the curve), the
// qualifier's code, the user level shown in status parts 7 and 8. True when the bond tolerance
// field was changed.
bool read_setup(kit::Dialog& dlg);

// The whole dialog: fill, show, read, store the user level, rebuild the bonds from the covalent
// radii when the tolerance was changed and colour by molecule is off, and refresh the model.
void setup_dialog(char drive);

// The display mode's Setup command: the dialog, then the colour map when another was chosen,
// the atom colours, the charges of <job>_chg.log as labels and colours, and a redraw.
void setup_command(char drive);
