#pragma once
// The shared settings record: settings, run parameters of the engine modes, and the flags and
// requests by which the modes talk to each other and to the shut-down. Flags are 0.0 or 1.0 and
// are tested with is_on() (above 0.5); counts and charges are rounded with ccpr_int().
#include "model/arr1.h"

constexpr int ccpr_words = 128;
extern Arr1<float, ccpr_words> ccpr;

// Words of ccpr, by number.
namespace ccpr_word {
constexpr int build_choice = 1;  // last choice of the Build Options dialog
constexpr int rms_gradient = 2;  // minimisation convergence
constexpr int anneal_t_start = 3, anneal_t_end = 4, anneal_equil = 5, anneal_cool = 6;
constexpr int anneal_step = 7, anneal_dump = 8, anneal_weight = 9;
constexpr int label_size = 11;
constexpr int use_optimize = 13;
constexpr int draw_labels = 17;
constexpr int model_changed = 18;  // since the last trajectory run
constexpr int last_vibration = 19;
constexpr int rot_step = 20;  // bond rotation step handed to the build mode
constexpr int dyn_steps = 21, dyn_time_step = 22, dyn_dump = 23, dyn_type = 24, dyn_temp = 25;
constexpr int cooling = 26;  // anneal cooling protocol; pressure in the dynamics dialog
constexpr int not_c1 = 27;   // point group is not C1
constexpr int pick_radius = 30;
constexpr int drive_code = 34;  // character code of the lower-case suite drive letter
constexpr int bond_list = 35;   // bond list present
constexpr int atom_size = 37;
constexpr int movie_files = 38;
constexpr int bond_width = 40;
constexpr int box_points = 41;  // box points BX1..BX8 read
constexpr int delete_dyn_files = 42;
constexpr int os_class = 43;  // 4.0 on the NT family
constexpr int bgl_written = 51;
constexpr int colour_map = 52;        // in use
constexpr int colour_map_setup = 53;  // chosen in Setup
constexpr int analyze_letter = 54;
constexpr int bond_rot_step = 55;  // step of rotate_about_bond, degrees
constexpr int to_tavrek9 = 56;
constexpr int to_vixo_plot = 57;
constexpr int built = 58;  // model changed in the build mode: spin log out of date
constexpr int iconc_installed = 59;
constexpr int mopac_return = 60;
constexpr int pick_threshold = 61;
constexpr int fast_drawing = 62;
constexpr int user_level = 63;
constexpr int total_charge = 64;
constexpr int multiplicity = 65;
constexpr int picture_number = 66;
constexpr int plot_orbital = 67;
constexpr int to_vixo = 68;
constexpr int show_charges = 69;
constexpr int keep_charges = 70;
constexpr int iconc_plot = 71;
constexpr int write_aty = 72;
constexpr int label_offset = 73;
constexpr int anneal_cycles = 74;
constexpr int plot_variant = 75;
constexpr int merge_flag = 76;
constexpr int movie_delay = 78;
constexpr int leave_after_mode = 80;
constexpr int charge_colours = 82;
constexpr int max_charge = 83;
constexpr int colour_by_molecule = 86;
constexpr int bond_tolerance = 88;
constexpr int view_distance = 100;
}  // namespace ccpr_word

// Clears words 1 to 88 and gives every word its start value. The words that depend on the
// command line, the settings file or the files present (34, 43, 59, 60, 63, 66, 67, 72, 75, 86)
// are left for the main program to set afterwards.
void ccpr_start_values();

// A count, choice or charge kept as a real, rounded to the nearest integer, halves away from zero.
int ccpr_int(float word);
