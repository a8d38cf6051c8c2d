#pragma once
// Display-mode commands that hand the job to outside programs or open outside documents: the
// wavefunction-analysis program Multiwfn driven by answer scripts (84), the Z-matrix export
// through the converter DULKE (80), the units page (78), the periodic table with Allen
// electronegativities (83) and a terminal in the job folder (86).
#include "gui/editor.h"
#include "platform/host/host.h"

#include <string>
#include <string_view>
#include <vector>

constexpr int multiwfn_dialog = 127;

// Registers dialog 127 (and the wait note 114) with the kit.
void register_outside_dialogs();

// Multiwfn by the shared engine lookup: c:\MULTIWFN\multiwfn(.exe) under the root, the role
// "multiwfn" of hostprogs.def, then Multiwfn or multiwfn on PATH.
host::EngineLookup find_multiwfn();

// Multiwfn: dialog 127, then the chosen analysis with its answer scripts fed on standard input
// and its listings opened in the text editor; its interactive start runs in the host's
// terminal. Without Multiwfn it says where it looked and changes no file; without a wavefunction
// file of the job, or without orbitals for the cubes, it says so and runs nothing.
void multiwfn_command();

// The orbital numbers of the dialog's comma-delimited list: as many as it has commas plus one,
// at most 8, as far as they are numbers above 0.
std::vector<int> orbital_list(std::string_view text);

// The lines of the second basin script: the fixed lines, then the kept counts of core (a),
// monosynaptic (b) and disynaptic (c) basins as far as they were found.
std::vector<std::string> second_topmod_lines(const std::string& a, const std::string& b,
                                             const std::string& c, bool found_b, bool found_c);

// Reads <job>.chg (element, x, y, z, charge per atom) and replaces <job>_chg.log with the
// charges. The log is replaced only when <job>.chg holds a readable line for each of the model's
// atoms; false, with the log left as it was and `problem` saying why, otherwise.
bool hirshfeld_to_charges_log(std::string& problem);

// Write Z-matrix fhz: dulke.fhz with the atoms (hydrogens only when the user wants them), the
// converter run on it, and its Z-matrix <job>_zmat.txt opened in the text viewer.
void zmatrix_command();
// The element symbol written to dulke.fhz for a label: its first two characters, the second
// blanked when its code is below that of "A".
std::string fhz_symbol(std::string_view label);

// An HTML page in the host's HTML viewer, beside the modeller (Help, Tutorial, Convert Units).
// When no viewer is named or found, or the one found cannot be started or gives up at once, the
// message "No HTML viewer was found.", "Name one in vurnel/PALDIR/hostprogs.def." says so, with
// the page.
void open_html_page(const std::string& path);

// Convert Units: the units page pconvrt.html beside the programs, in the host's HTML viewer.
void units_command();

// Periodic Table Allen EN: PT1.PNG beside the programs in the image viewer; the picture is drawn
// from the element table when it is not there.
void periodic_table_command();
// Draws the periodic table with each element's Allen electronegativity into a PNG file.
bool draw_periodic_table(const std::string& path);

// Edit.GEO: the job log closed, shown in the text editor, and opened again after its last record.
void edit_job_log();

// Open DOS Window: a terminal in the job folder, beside the modeller.
void console_command();
// The engine modes' MS-DOS: a terminal in the job folder with `folder` (when not empty) added
// to the end of its PATH.
void engine_console(const std::string& folder);
