/*
 * Lays out the Setup dialog and carries its settings between the controls and ccpr. setup_dialog
 * runs the chain of loading, filling, showing and reading back, then stores the user level and
 * rebuilds the bonds if needed; setup_command wraps it and brings colours, charges and the scene
 * up to date. The control numbers link the layout with fill_setup and read_setup, so a number
 * changed in one place has to change in the others. The words of ccpr are floats, so switches are
 * kept as 1 and 0 and choices as whole numbers.
 */
#include "tavrek/setup_dialog.h"

#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/model.h"
#include "model/notify.h"
#include "model/settings.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/scene.h"
#include "tavrek/update_check.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

namespace w = ccpr_word;

// A group is filled and read through the number of its first button, 1051 or 1054. The value is
// the place in the group, not the control number: Expert is control 1048 but counts as 3.
constexpr int map_group = 1, level_group = 2;
// Automatic anneal cycles the user sets; 0, the start value, means none.
constexpr int min_cycles = 1, max_cycles = 999;
constexpr int map_box = 1061, level_box = 1062, minimize_box = 1091, analyze_box = 1092,
              anneal_box = 1093;

// The real fields: control, ccpr word, format.
struct RealField {
  int id;
  int word;
};
// These fields show their words unchanged. Label size and view distance are left out because the
// first is scaled and the second limited.
constexpr RealField display_reals[] = {
    {1008, w::label_offset}, {1096, w::bond_tolerance}, {1023, w::bond_rot_step}};
constexpr RealField tinker_reals[] = {
    {1067, w::rms_gradient}, {1076, w::anneal_t_start}, {1073, w::anneal_t_end},
    {1074, w::anneal_equil}, {1079, w::anneal_cool},    {1019, w::anneal_step},
    {1069, w::anneal_dump},  {1070, w::anneal_weight},
};

float flag(bool on) { return on ? 1.0f : 0.0f; }

// Rounds instead of cutting off, so a product such as 28.999 shows as 29 and not as 28.
int hundredths(float v) { return static_cast<int>(std::lround(v * 100.0f)); }

// read_setup stores 1, 2 or 3 for L, S and E, and the limits lie halfway between them. Everything
// up to 1.5, including 0, shows as L.
std::string curve_letter(float word) {
  if (word > 2.5f) return "E";
  if (word > 1.5f) return "S";
  return "L";
}

}  // namespace

void register_setup_dialog() {
  using namespace kit;
  // clang-format off
  add_dialog(setup_dialog_res, {"6 Tavrek Setup", {
      tabs(1086, {"Display", "Tinker"}, {setup_display_tab, setup_tinker_tab}),
      button(1, "OK", true),
  }});
  // The trackbars count hundredths of their words, so the least atom size or bond width is 0.01.
  // The values 75 and 15 are replaced when fill_setup runs.
  add_dialog(setup_display_tab, {"Display", {
      with_value(trackbar(1014, "min.      Atom Size       max.", 1, 100), "75"),
      with_value(trackbar(1013, "min.     Bond  Width      max.", 1, 100), "15"),
      group_box(map_box, "Choose Colour Map"),
      radio(1051, "Map 1", map_group, map_box),
      radio(1052, "Map 2", map_group, map_box),
      radio(1053, "Map 3", map_group, map_box),
      check_box(1031, "CBMN"),
      check_box(1072, "Atom charge colours"),
      in_column(group_box(level_box, "User Level"), 1),
      radio(1054, "Entry", level_group, level_box),
      radio(1055, "Advanced", level_group, level_box),
      radio(1048, "Expert", level_group, level_box),
      in_column(check_box(1036, "Use Atom Labels"), 1),
      in_column(check_box(1039, "Atom Charge Labels"), 1),
      in_column(real_field(1078, "Label Size (.9max .2min)", "(F4.2)"), 1),
      in_column(real_field(1008, "Label Offset", "(F4.2)"), 1),
      in_column(real_field(1071, "View Dist.", "(F5.1)"), 1),
      in_column(real_field(1096, "Cov.tol.", "(F5.2)"), 1),
      in_column(real_field(1023, "Bond Rotation Step", "(F6.1)"), 1),
      in_column(check_box(1022, "Delete dynamics files on Exit"), 1),
  }});
  add_dialog(setup_tinker_tab, {"Tinker", {
      group_box(minimize_box, "MINIMIZE"),
      check_box(1037, "Optimize", minimize_box),
      real_field(1067, "Min.RMS step", "(F6.4)", minimize_box),
      group_box(analyze_box, "ANALYZE"),
      text_field(1021, "Qualifier", 1, analyze_box),
      in_column(group_box(anneal_box, "ANNEAL"), 1),
      real_field(1076, "Initial Temp (K)", "(F6.0)", anneal_box),
      real_field(1073, "Final Temp (K)", "(F6.0)", anneal_box),
      real_field(1074, "Equil.Steps", "(F6.0)", anneal_box),
      real_field(1079, "Cool Steps", "(F6.0)", anneal_box),
      real_field(1019, "Step Length (Femto)", "(F6.1)", anneal_box),
      real_field(1069, "Dump Time Int.(Pico)", "(F6.2)", anneal_box),
      real_field(1070, "Inc.At.Wt (10^)", "(F6.2)", anneal_box),
      text_field(1011, "Curve L  S  E", 1, anneal_box),
      spin(1101, "Auto Cycles", min_cycles, max_cycles, anneal_box),
      in_column(within(int_field(1102, "Movie Delay"), 0, 99), 1),
  }});
  // clang-format on
}

void fill_setup(kit::Dialog& dlg) {
  dlg.put_int(1014, hundredths(ccpr[w::atom_size]));
  dlg.put_int(1013, hundredths(ccpr[w::bond_width]));
  // The map in use is preselected, so an OK without a choice keeps it.
  const int map = ccpr_int(ccpr[w::colour_map]);
  // A word outside 1 to 3 is passed on as 0, and read_setup ignores a 0 that comes back. The user
  // level below works the same way.
  dlg.put_radio(1051, map >= 1 && map <= 3 ? map : 0);
  dlg.put_check(1031, is_on(ccpr[w::colour_by_molecule]));
  dlg.put_check(1072, ccpr_int(ccpr[w::charge_colours]) != 0);
  const int level = ccpr_int(ccpr[w::user_level]);
  dlg.put_radio(1054, level >= 1 && level <= 3 ? level : 0);
  dlg.put_check(1036, is_on(ccpr[w::draw_labels]));
  dlg.put_check(1039, is_on(ccpr[w::keep_charges]));
  dlg.put_check(1022, is_on(ccpr[w::delete_dyn_files]));
  // Shown at five times the stored size: 0.1 appears as 0.5, and read_setup divides by 5 again.
  dlg.put_real(1078, ccpr[w::label_size] * 5.0f);
  dlg.put_real(1071, ccpr[w::view_distance]);
  for (const RealField& f : display_reals) dlg.put_real(f.id, ccpr[f.word]);

  dlg.put_check(1037, ccpr_int(ccpr[w::use_optimize]) == 1);
  for (const RealField& f : tinker_reals) dlg.put_real(f.id, ccpr[f.word]);
  const int code = ccpr_int(ccpr[w::analyze_letter]);
  // Only codes 33 to 126 can be shown as a letter. Code 69 shows as E, while 0 leaves the field
  // empty.
  dlg.put_text(1021, code > 32 && code < 127 ? std::string(1, static_cast<char>(code)) : "");
  dlg.put_text(1011, curve_letter(ccpr[w::cooling]));
  dlg.put_int(1101, ccpr_int(ccpr[w::anneal_cycles]));
  dlg.put_int(1102, ccpr_int(ccpr[w::movie_delay]));
}

bool read_setup(kit::Dialog& dlg) {
  kit::Kit& k = kit::the();
  ccpr[w::colour_by_molecule] = flag(dlg.get_check(1031));
  ccpr[w::delete_dyn_files] = flag(dlg.get_check(1022));
  ccpr[w::charge_colours] = flag(dlg.get_check(1072));
  ccpr[w::keep_charges] = flag(dlg.get_check(1039));
  ccpr[w::draw_labels] = flag(dlg.get_check(1036));
  const int level = dlg.get_radio(1054);
  if (level >= 1 && level <= 3) {
    ccpr[w::user_level] = static_cast<float>(level);
    k.status(7, level == 1 ? "Ent" : level == 2 ? "Adv" : "Exp");
    k.status(8, " ");
  }
  // Has to be taken before the loop below overwrites the word, since the result of the function is
  // the comparison of the two.
  const float old_tolerance = ccpr[w::bond_tolerance];
  for (const RealField& f : display_reals) ccpr[f.word] = static_cast<float>(dlg.get_real(f.id));
  const float distance = static_cast<float>(dlg.get_real(1071));
  // A value that is too small does not become 1: both 0.5 and 150 give 100.
  ccpr[w::view_distance] = distance < 1.0f || distance > 100.0f ? 100.0f : distance;
  ccpr[w::label_size] = static_cast<float>(dlg.get_real(1078)) / 5.0f;
  ccpr[w::atom_size] = static_cast<float>(dlg.get_int(1014)) / 100.0f;
  ccpr[w::bond_width] = static_cast<float>(dlg.get_int(1013)) / 100.0f;
  const int map = dlg.get_radio(1051);
  // The choice goes into a word of its own; setup_command compares it with colour_map to see
  // whether another map has to be loaded.
  if (map >= 1 && map <= 3) ccpr[w::colour_map_setup] = static_cast<float>(map);
  // Only switching off is done here. charge_display sets show_charges again when keep_charges is
  // on.
  if (!dlg.get_check(1039)) ccpr[w::show_charges] = 0.0f;

  ccpr[w::use_optimize] = flag(dlg.get_check(1037));
  for (const RealField& f : tinker_reals) ccpr[f.word] = static_cast<float>(dlg.get_real(f.id));
  const std::string qualifier = dlg.get_text(1021);
  // An empty or blank field keeps the old letter. The step through unsigned char keeps codes above
  // 127 positive.
  if (!qualifier.empty() && qualifier[0] != ' ')
    ccpr[w::analyze_letter] = static_cast<float>(static_cast<unsigned char>(qualifier[0]));
  const std::string curve = dlg.get_text(1011);
  // Clearing bit 32 turns a small letter into its capital: s, code 115, becomes S, code 83.
  const char c = curve.empty() ? ' ' : static_cast<char>(curve[0] & ~32);
  if (c == 'L') ccpr[w::cooling] = 1.0f;
  if (c == 'S') ccpr[w::cooling] = 2.0f;
  if (c == 'E') ccpr[w::cooling] = 3.0f;
  // The spin shows the word's 0 (no automatic cycles) as its least value, 1, which asks for no
  // automatic cycles either: left there, the word keeps its 0.
  const int cycles = dlg.get_int(1101);
  // With the word at 0 a spin of 1 leaves it at 0; with the word at 5 the same spin stores 1.
  if (cycles != min_cycles || ccpr_int(ccpr[w::anneal_cycles]) > 0)
    ccpr[w::anneal_cycles] = static_cast<float>(cycles);
  ccpr[w::movie_delay] = static_cast<float>(dlg.get_int(1102));
  // The field shows two decimals: a change below that is no change of the user's.
  return std::fabs(ccpr[w::bond_tolerance] - old_tolerance) >= 0.005f;
}

void setup_dialog(char drive) {
  (void)drive;  // every drive letter names the one suite root
  register_setup_dialog();
  std::unique_ptr<kit::Dialog> dlg = kit::the().load_dialog(setup_dialog_res);
  // If the dialog cannot be loaded, no setting is read, stored or refreshed.
  if (!dlg) return;
  fill_setup(*dlg);
  dlg->show(kit::Dialog::Show::Modal);
  const bool tolerance_changed = read_setup(*dlg);
  // The dialog object is gone before a message can appear or the model is updated.
  dlg.reset();
  // A failed write is only reported; the new level stays in force in ccpr.
  if (!write_user_level(ccpr[w::user_level]))
    show_message("The user level could not be stored in tavrek.def.");
  // Bonds made by hand are kept unless the tolerance that decides the bonds was changed.
  if (!is_on(ccpr[w::colour_by_molecule]) && tolerance_changed) {
    rebond();
    lbond();  // the writer shows the count of this list
  }
  update();
}

void setup_command(char drive) {
  kit::Kit& k = kit::the();
  setup_dialog(drive);
  // Both words hold whole numbers as floats, so a difference above one half means another map.
  if (std::fabs(ccpr[w::colour_map] - ccpr[w::colour_map_setup]) > 0.5f) {
    ccpr[w::colour_map] = ccpr[w::colour_map_setup];
    load_colour_map();
    update();
  }
  colour_atoms();
  charge_display();
  // charge_display may have switched charge_colours off because the log did not fit the model, so
  // the word is tested after that call. The atoms then get their ordinary colours again.
  if (!is_on(ccpr[w::charge_colours]) && !is_on(ccpr[w::colour_by_molecule])) colour_atoms();
  k.gl_release();
  k.gl_bind(kit::main_window);
  // Has to follow the bind, because the lights, projection and eye it sets belong to the context
  // that is current.
  gl_init();
  gl_draw_scene();
  // draw_atoms takes the size from rot and not from ccpr, so a new size shows only after this
  // copy.
  rot.atom_size = ccpr[w::atom_size];
  rot.slices = rot.stacks = 32;
  set_viewport();
  gl_draw_scene();
}
