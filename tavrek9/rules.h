#pragma once
// What tavrek9 decides without a window: its settings words, the command line and the hand-back,
// the job's files at the end, Unique No.s, the atom colours, the Setup mapping and the ru_aty.lst
// charges.
#include "model/model.h"
#include "platform/textio/numbers.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Words of ccpr as tavrek9 uses them (55, 77 and 81 mean other things in the modeller).
namespace t9w {
constexpr int view_distance = 11, keep_orientation = 14, type_labels = 17, dyn_delete = 18,
              rot_step = 20, cooling = 26, not_c1 = 27, label_offset = 28, disc_radius = 29,
              pick_radius = 30, draw_axes = 31, view_coordinates = 32, log_atoms = 33,
              drive_code = 34, draw_atoms = 35, atom_size = 37, movie_files = 38, bond_width = 40,
              delete_dyn = 42, os_class = 43, set_up_view = 44, bgl_written = 51, switch_to = 54,
              only_active = 55, aty_list = 58, reset_view = 61, anneal_auto = 74, movie_delay = 77,
              molecule_atoms = 78, bond_list_built = 35, molecule_bonds = 81, multifit = 82, fitted = 83,
              first_turn_zero = 84, optimize = 13;
}

// Words 1 to 91 cleared, then tavrek9's start values.
void ccpr9_defaults();

struct Args9 {
  std::string job;     // as given (trimmed); empty: the file dialog
  int given = 0;       // length of argument 1 as given
  char drive = 'c';    // from argument 0
  char instance = '1';
  int mode = 0;        // 1 "TX", 2 "ITX"
};
Args9 parse_args9(const std::vector<std::string>& args);

// The successor's argument vector at the end, none when the program just stops.
// mode: 0, 1, 2 as on the command line; switched: Switch was chosen; fitted: a fit was made.
std::optional<std::vector<std::string>> successor9(int mode, bool switched, bool fitted,
                                                   char drive, std::string_view job,
                                                   char instance, bool job_given);

// The deletions of the end for a model of `atoms` atoms; a job whose structure file is present
// but could not be read keeps every file.
void leave_files9(std::string_view job, int atoms, bool view_written);

// <job>.MAT (four matrices) and <job>.RAT (the saved combined matrix), "(10X,3E16.7)"; a
// failed write is told and gives false.
bool write_mat();
bool write_rat();

// The job files in drawing order: <job>.XYZ, <job>.INS and SYMMOL.INP; with ccpr word 32 the
// coordinates of the current view (Qs^T (P - O)), so that the re-read makes the view the model's.
bool wfile9();
// The end's save: the job files with <job>.AGL, <job>.MAT and <job>.RAT, all put in place or none
// (save_job_files); false, told, when they were not written.
bool save_job9();

// The scratch file ERR.DAT created empty, replaced like the job files (a link in its place is
// replaced, never followed).
bool open_err_dat();

// Unique No.s: C and H numbered on their own (to 999), every other element on one shared
// counter (to 99).
void unique_numbers(std::span<Label> labels);
// The default colour number of a label's first letter; others keep `colour`.
void acol(const Label& label, int& colour);

// Setup: the values put into dialog 106 and read back.
struct Setup9 {
  std::string curve;      // "L", "S" or "E" from word 26
  std::string qualifier;  // the analysis qualifier
};
// Word 26 from the curve text: "L" 1, "S" 2, "E" 3 by its first character in any case, else kept.
void curve_from_text(std::string_view text);
std::string curve_letter();

// Use ru_aty.lst: with n lines and the atom count a multiple k > 1 of n, appends one CHARGE line
// per atom to the job's .KEY, sets the atoms' MM3 types and gives true; otherwise changes nothing.
// A missing list gives nullopt, an empty one false with `empty` set, a charge that is not a
// finite number false with `refused` holding its line and value.
std::optional<bool> apply_ru_aty(bool& empty, numbers::Refusal& refused);
