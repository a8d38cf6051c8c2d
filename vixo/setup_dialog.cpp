/*
 * Carries the Setup dialog through one round: the settings in vview become a SetupFields, go into
 * the dialog, are read back and are applied to vview, vfile, vstart and vcell. setup_command
 * drives this and keeps a SetupBefore from before any change, so that apply_setup can tell how
 * many structure reads the new settings cost. Work that needs a window or the reader (polyhedra,
 * projection, colour map, reads, drawing) follows apply_setup, because it uses the reconciled
 * settings. register_tool_dialogs has to run first, as it enters the dialogs under the numbers
 * used for loading them.
 */
#include "vixo/setup_dialog.h"

#include "model/notify.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/elements.h"
#include "vixo/emphasis_actions.h"
#include "vixo/labels.h"
#include "vixo/picking.h"
#include "vixo/polyhedra.h"
#include "vixo/reader.h"
#include "vixo/scene.h"

#include <cmath>
#include <memory>
#include <string>

namespace vixo {

namespace {

// Controls of dialog 101.
constexpr int atom_percent = 1005, view_distance = 1014, dash_length = 1017;
constexpr int polyhedra_transparency = 1027, label_size = 1030, bond_radius = 1039;
constexpr int label_offset = 1041, legend_size = 1048, void_size = 1035, slider = 1019;
// map_radio is the first button of the colour map group; put_radio and get_radio address the whole
// group through it. Maps 2 and 3 are 1002 and 1003.
constexpr int map_radio = 1001, no_atoms = 1007, no_bonds = 1008, unit_cell = 1013;
constexpr int atom_labels = 1015, show_axes = 1042, legends = 1046, size_emphasis = 1061;
constexpr int vdw_spheres = 1081, label_h = 1082, xtl = 1083, mp4 = 1086, all_equivalent = 1084;
constexpr int by_residue = 1059, td_colour = 1050, oh_colour = 1053;
constexpr int draw_plane = 1032, plane_h = 1033, plane_k = 1034, plane_l = 1063;
// action_radio likewise stands for the whole group of emphasis actions.
constexpr int pos_xtra = 1043, change_emphasis = 1018, action_radio = 1011;
constexpr int add_oh = 1021, add_td = 1024, remove_polyhedra = 1025;
// Controls of dialog 105.
constexpr int name_text = 1006, name_field = 1009;

// The emphasis action last chosen, shown again at the next Setup.
int last_action = 1;

// Palette parts are fractions and the boxes take 0 to 255, so 0.5 becomes 127.5 and rounds to 128.
// The palette counts from 1 and colour_boxes from 0. Call it again after each read_colour_map, or
// the boxes keep the old map's colours.
void colour_the_boxes(kit::Dialog& d) {
  for (int c = 1; c <= 16; ++c)
    d.colour(colour_boxes[c - 1], static_cast<int>(std::lround(vpalette.R[c] * 255.0f)),
             static_cast<int>(std::lround(vpalette.G[c] * 255.0f)),
             static_cast<int>(std::lround(vpalette.B[c] * 255.0f)));
}

// A polyhedra colour number from the dialog: outside 1..16 it is refused and the old kept.
int colour_number(int read, int old, const char* field) {
  if (read >= 1 && read <= 16) return read;
  // With 3 in use and 17 typed, the message names both numbers and 3 stays in use.
  show_message(std::string("\"") + field + "\" colour " + std::to_string(read) +
               " is not a colour number 1 to 16: " + std::to_string(old) + " is kept.");
  return old;
}

// Dialog 105: an atom name, normalised; empty when the dialog was not confirmed.
std::optional<Label> atom_name(bool tetrahedra) {
  std::unique_ptr<kit::Dialog> d = kit::the().load_dialog(atom_name_dialog);
  // A dialog that cannot be loaded gives the same empty result as one left without OK, and the
  // caller then adds no polyhedra.
  if (!d) return std::nullopt;
  // The dialog is registered with the octahedra wording, so only the tetrahedra case replaces it.
  if (tetrahedra) d->put_text(name_text, "Add Tetrahedra about atom");
  if (d->show() != 1) return std::nullopt;
  // A confirmed but blank field still returns a label; only an unconfirmed dialog returns nullopt.
  Label name = make_label(d->get_text(name_field));
  ulcase(name);
  return name;
}

// The status shows the atom size times 2.2: an atom_size of 0.1, the fixed value in map mode,
// reads "Asize 0.22".
void show_atom_size() {
  kit::the().status(5,
                    textio::fmt("(A6,F4.2)", {std::string_view("Asize "), vview.atom_size * 2.2f}));
}

}  // namespace

void register_tool_dialogs() {
  using namespace kit;
  // Group boxes are numbered from 2001, clear of the value controls 1001 to 1086 in the same
  // dialog. A control joins a group by giving the group's number as its last argument.
  constexpr int colour_group = 2001, polyhedra_group = 2002, fragments_group = 2003;
  constexpr int polyhedra_colours = 2004, plane_group = 2005, emphasis_group = 2006;
  constexpr int boxes_group = 2007;
  std::vector<Control> c = {
      real_field(atom_percent, "Atom Size %", "(F8.2)"),
      real_field(view_distance, "View Dist. 0=inf.", "(F8.2)"),
      real_field(dash_length, "Dash Length", "(F8.3)"),
      real_field(label_size, "Label Size", "(F8.3)"),
      real_field(bond_radius, "Bond Rad.", "(F8.3)"),
      real_field(label_offset, "Label Offset", "(F8.3)"),
      real_field(legend_size, "Legend Size", "(F8.3)"),
      real_field(void_size, "Void size", "(F8.3)"),
      trackbar(slider, "Emphasis transparency", 0, 100),
      group_box(polyhedra_group, "Polyhedra"),
      real_field(polyhedra_transparency, "Transparency", "(F8.3)", polyhedra_group),
      check_box(add_oh, "Add Oh to atom", polyhedra_group),
      check_box(add_td, "Add Td to atom", polyhedra_group),
      check_box(remove_polyhedra, "Remove polyhedra", polyhedra_group),
      group_box(colour_group, "Colour Map"),
      radio(map_radio, "Map 1", 1, colour_group),
      radio(1002, "Map 2", 1, colour_group),
      radio(1003, "Map 3", 1, colour_group),
      in_column(check_box(no_atoms, "No Atoms"), 1),
      in_column(check_box(no_bonds, "No Bonds"), 1),
      in_column(check_box(unit_cell, "Unit Cell"), 1),
      in_column(check_box(atom_labels, "Atom Labels"), 1),
      in_column(check_box(show_axes, "Show Axes"), 1),
      in_column(check_box(legends, "Atom Legends"), 1),
      in_column(check_box(size_emphasis, "Atom Size Emph."), 1),
      in_column(check_box(vdw_spheres, "Add vdW Spheres"), 1),
      in_column(check_box(label_h, "Label H"), 1),
      in_column(check_box(xtl, "+XTL"), 1),
      in_column(check_box(mp4, "MP4 movie"), 1),
      in_column(check_box(all_equivalent, "emp.all equiv."), 1),
      in_column(check_box(pos_xtra, "Pos/Xtra Labels"), 1),
      in_column(group_box(fragments_group, "Fragments"), 1),
      check_box(by_residue, "Colour by Residue / Symm.Eq.", fragments_group),
      in_column(group_box(polyhedra_colours, "Polyhedral Colour No."), 1),
      int_field(td_colour, "Td/Plane/Crystal", polyhedra_colours),
      int_field(oh_colour, "Oh", polyhedra_colours),
      in_column(group_box(plane_group, "Crystal Plane"), 1),
      check_box(draw_plane, "Draw Plane", plane_group),
      label(2008, "h        k        l", plane_group),
      int_field(plane_h, "", plane_group),
      int_field(plane_k, "", plane_group),
      int_field(plane_l, "", plane_group),
      in_column(group_box(emphasis_group, "Emphasis"), 2),
      check_box(change_emphasis, "Change Emphasis", emphasis_group),
      radio(action_radio, "Overwrite emphasis file", 2, emphasis_group),
      radio(1037, "Emphasise Molecules", 2, emphasis_group),
      radio(1054, "Create/Edit Emphasis List", 2, emphasis_group),
      radio(1055, "Emphasise Voids", 2, emphasis_group),
      radio(1056, "Add Dashed Bonds", 2, emphasis_group),
      radio(1057, "Molecule invisible", 2, emphasis_group),
      radio(1060, "Clear All Emphasis", 2, emphasis_group),
      radio(1062, "Emphasise 1 Residue", 2, emphasis_group),
      radio(1085, "Inside Xtal only", 2, emphasis_group),
      in_column(group_box(boxes_group, "Colours"), 2),
  };
  // The number printed on a box is the one to type into the "Td/Plane/Crystal" and "Oh" fields,
  // hence n counts from 1 while the array index is n - 1.
  for (int n = 1; n <= 16; ++n)
    c.push_back(label(colour_boxes[n - 1], std::to_string(n), boxes_group));
  // Button 1 is OK in each of these dialogs; atom_name tests for that number in the result of
  // show.
  c.push_back(button(1, "OK", true));
  add_dialog(setup_dialog, {"Setup", c});
  add_dialog(atom_name_dialog, {"Atom Name",
                                {label(name_text, "Add Octahedra about atom"),
                                 text_field(name_field, "", 4), button(1, "OK", true)}});
  add_dialog(confirm_labels_dialog,
             {"6",
              {label(1001, "The Pos and Xtra Labels functions will stop rotation.  Proceed ?"),
               button(1, "YES", true), button(2, "Cancel")}});
  // Control numbers count per dialog: 1009 is the first colour box in Setup, the name field in the
  // atom name dialog and the copy text here.
  add_dialog(extra_labels_dialog, {"7",
                                   {grid(extra_labels_grid, max_extra_labels, 1),
                                    with_value(text_field(1009, "Copy Symbol"), "\u00c5 \u00b0"),
                                    button(1, "OK", true)}});
}

// The conversions here are the inverse of those in apply_setup; change both together, or a Setup
// confirmed without edits would alter the settings.
SetupFields setup_fields_from_view() {
  SetupFields f;
  // In map mode atom_size is held at 0.1 and the typed size lives in map_point_factor. A factor of
  // 2 shows as 20 percent, and apply_setup turns 20 back into 0.2 / 0.1 = 2.
  f.atom_percent = map_mode() ? vview.map_point_factor * 0.1 * 100.0 : vview.atom_size * 100.0;
  f.view_distance = vview.view_distance;
  f.dash_length = vview.dash_length;
  f.polyhedra_transparency = vview.polyhedra_transparency;
  // The label size is shown five times larger than it is stored: 0.2 appears as 1.0.
  f.label_size = vview.label_size * 5.0;
  f.bond_radius = vview.bond_radius;
  f.label_offset = vview.label_offset;
  f.legend_size = vview.legend_size;
  f.void_size = vview.void_size;
  // The slider holds whole percent, so 0.35 is shown as 35; rounding keeps a float just under 35
  // from dropping to 34.
  f.slider = static_cast<int>(std::lround(vview.emphasis_transparency * 100.0f));
  f.colour_map = vview.colour_map;
  f.no_atoms = vview.no_atoms, f.no_bonds = vview.no_bonds, f.unit_cell = vview.unit_cell;
  f.atom_labels = vview.atom_labels, f.show_axes = vview.show_axes, f.legends = vview.legends;
  f.size_emphasis = vview.size_emphasis, f.vdw_spheres = vview.vdw_spheres;
  f.label_h = vview.label_h, f.xtl = vview.xtl, f.mp4 = vview.mp4;
  f.all_equivalent = vview.all_equivalent, f.by_residue = vview.by_residue;
  f.td_colour = vview.td_colour, f.oh_colour = vview.oh_colour;
  // plane_mode is 1 for a triangle and 2 for two triangles, but the box only knows on and off.
  f.draw_plane = vview.plane_mode > 0 ? 1 : 0;
  f.h = vview.plane_h, f.k = vview.plane_k, f.l = vview.plane_l;
  // One box stands for two switches and is ticked when either is on.
  f.pos_xtra = vview.positioned_on == 1 || vview.extra_on == 1 ? 1 : 0;
  f.action = last_action;
  return f;
}

// Also used to refill a dialog that is already open after a change of colour map, so it writes
// from f alone, apart from the face label wording.
void put_setup_fields(kit::Dialog& d, const SetupFields& f) {
  d.put_real(atom_percent, f.atom_percent);
  d.put_real(view_distance, f.view_distance);
  d.put_real(dash_length, f.dash_length);
  d.put_real(polyhedra_transparency, f.polyhedra_transparency);
  d.put_real(label_size, f.label_size);
  d.put_real(bond_radius, f.bond_radius);
  d.put_real(label_offset, f.label_offset);
  d.put_real(legend_size, f.legend_size);
  d.put_real(void_size, f.void_size);
  d.put_int(slider, f.slider);
  d.put_radio(map_radio, f.colour_map);
  const std::pair<int, int> checks[] = {{no_atoms, f.no_atoms},
                                        {no_bonds, f.no_bonds},
                                        {unit_cell, f.unit_cell},
                                        {atom_labels, f.atom_labels},
                                        {show_axes, f.show_axes},
                                        {legends, f.legends},
                                        {size_emphasis, f.size_emphasis},
                                        {vdw_spheres, f.vdw_spheres},
                                        {label_h, f.label_h},
                                        {xtl, f.xtl},
                                        {mp4, f.mp4},
                                        {all_equivalent, f.all_equivalent},
                                        {by_residue, f.by_residue},
                                        {draw_plane, f.draw_plane},
                                        {pos_xtra, f.pos_xtra},
                                        {change_emphasis, f.change_emphasis},
                                        {add_oh, f.add_oh},
                                        {add_td, f.add_td},
                                        {remove_polyhedra, f.remove_polyhedra}};
  for (const auto& [id, on] : checks) d.put_check(id, on == 1);
  // For a crystal the same check box switches face labels, so only its wording changes; the value
  // still travels in atom_labels.
  if (vfile.crystal == 1) d.put_text(atom_labels, "Face Labels");
  d.put_int(td_colour, f.td_colour);
  d.put_int(oh_colour, f.oh_colour);
  // The indices are filled in only with the plane on, matching get_setup_fields, which reads them
  // under the same condition.
  if (f.draw_plane == 1) {
    d.put_int(plane_h, f.h);
    d.put_int(plane_k, f.k);
    d.put_int(plane_l, f.l);
  }
  d.put_radio(action_radio, f.action);
  d.enable(1085, false);
}

// The result starts as a copy of shown, so a field that is skipped below keeps the value it was
// shown with instead of falling to 0.
SetupFields get_setup_fields(kit::Dialog& d, const SetupFields& shown) {
  SetupFields f = shown;
  f.atom_percent = d.get_real(atom_percent);
  f.view_distance = d.get_real(view_distance);
  f.dash_length = d.get_real(dash_length);
  f.polyhedra_transparency = d.get_real(polyhedra_transparency);
  f.label_size = d.get_real(label_size);
  f.bond_radius = d.get_real(bond_radius);
  f.label_offset = d.get_real(label_offset);
  f.legend_size = d.get_real(legend_size);
  f.void_size = d.get_real(void_size);
  f.slider = d.get_int(slider);
  f.colour_map = d.get_radio(map_radio);
  // A result below 1 means no map button was chosen; the map shown before is kept, so the caller
  // does not see a change of map.
  if (f.colour_map < 1) f.colour_map = shown.colour_map;
  auto check = [&](int id) { return d.get_check(id) ? 1 : 0; };
  f.no_atoms = check(no_atoms);
  // In a density map the box is not read, and no_bonds keeps its earlier value.
  if (!map_mode()) f.no_bonds = check(no_bonds);
  f.unit_cell = check(unit_cell), f.atom_labels = check(atom_labels);
  f.show_axes = check(show_axes), f.legends = check(legends);
  f.size_emphasis = check(size_emphasis), f.vdw_spheres = check(vdw_spheres);
  f.label_h = check(label_h), f.xtl = check(xtl), f.mp4 = check(mp4);
  f.all_equivalent = check(all_equivalent);
  f.by_residue = check(by_residue);
  f.td_colour = d.get_int(td_colour), f.oh_colour = d.get_int(oh_colour);
  f.draw_plane = check(draw_plane);
  // With the box off, the indices stay as they were, ready for the next time a plane is drawn.
  if (f.draw_plane == 1)
    f.h = d.get_int(plane_h), f.k = d.get_int(plane_k), f.l = d.get_int(plane_l);
  f.pos_xtra = check(pos_xtra);
  f.change_emphasis = check(change_emphasis);
  f.action = d.get_radio(action_radio);
  f.add_oh = check(add_oh), f.add_td = check(add_td), f.remove_polyhedra = check(remove_polyhedra);
  return f;
}

// Take this before anything is changed for the new round; apply_setup compares against it to count
// the reads.
SetupBefore setup_before() {
  return {vview.colour_map, vview.unit_cell, vview.plane_mode, vfile.crystal,
          vview.plane_h,    vview.plane_k,   vview.plane_l};
}

// The plane cuts each axis at the reciprocal of its index, so (1 1 1) has its corners at 1 on the
// three axes. With two triangles, corners 2 and 3 are the ends of the shared diagonal.
int crystal_plane(int h, int k, int l, Arr1<Point, 4>& corners) {
  // The cases below write only the coordinates that differ from 0, so all four corners must be
  // cleared first. Corner 4 stays at the origin for a triangle.
  for (int c = 1; c <= 4; ++c) corners[c] = {0, 0, 0};
  const int index[3] = {h, k, l};
  float r[3];
  int zeros = 0;
  for (size_t a = 0; a < 3; ++a) {
    // An index of 0 means the plane runs parallel to that axis and has no intercept; the 0 stored
    // here avoids the division. Negative indices give negative intercepts.
    r[a] = index[a] == 0 ? 0.0f : 1.0f / static_cast<float>(index[a]);
    if (index[a] == 0) ++zeros;
  }
  switch (zeros) {
  case 0:
    for (size_t a = 0; a < 3; ++a) corners[static_cast<int>(a) + 1][a] = r[a];
    return 1;
  case 1: {
    size_t m = 0;
    while (index[m] != 0) ++m;
    // m is the axis with index 0, a and b are the other two in rising order. For (2 1 0), m is 2
    // and the corners are (0.5,0,0), (0,1,0), (0.5,0,1) and (0,1,1): the line between the
    // intercepts, carried one cell along m.
    const size_t a = m == 0 ? 1 : 0, b = m == 2 ? 1 : 2;
    corners[1][a] = r[a];
    corners[2][b] = r[b];
    corners[3][a] = r[a], corners[3][m] = 1.0f;
    corners[4][b] = r[b], corners[4][m] = 1.0f;
    return 2;
  }
  case 2: {
    size_t n = 0;
    while (index[n] == 0) ++n;
    // n is the only axis that is cut, and a and b span the face. For (0 0 2) all corners have z =
    // 0.5, with x and y running over 0 and 1.
    const size_t a = n == 0 ? 1 : 0, b = n == 2 ? 1 : 2;
    for (int c = 1; c <= 4; ++c) corners[c][n] = r[n];
    corners[2][a] = 1.0f;
    corners[3][b] = 1.0f;
    corners[4][a] = corners[4][b] = 1.0f;
    return 2;
  }
  default: return 0;
  }
}

// The order of the steps matters: switches are copied first, then those that depend on each other
// are reconciled, and the comparison with before comes last, on the final values.
int apply_setup(const SetupFields& f, const SetupBefore& before) {
  kit::Kit& k = kit::the();
  vview.dash_length = static_cast<float>(f.dash_length);
  vview.label_size = static_cast<float>(f.label_size / 5.0);
  vview.bond_radius = static_cast<float>(f.bond_radius);
  vview.label_offset = static_cast<float>(f.label_offset);
  vview.legend_size = static_cast<float>(f.legend_size);
  vview.void_size = static_cast<float>(f.void_size);
  vview.colour_map = f.colour_map;
  vview.no_atoms = f.no_atoms, vview.no_bonds = f.no_bonds, vview.unit_cell = f.unit_cell;
  vview.atom_labels = f.atom_labels, vview.show_axes = f.show_axes, vview.legends = f.legends;
  vview.size_emphasis = f.size_emphasis, vview.vdw_spheres = f.vdw_spheres;
  vview.label_h = f.label_h, vview.mp4 = f.mp4, vview.all_equivalent = f.all_equivalent;
  // "+XTL" comes back off after every Setup in the morphology mode.
  vview.xtl = vstart.morphology == 1 ? 0 : f.xtl;
  // Colouring by residue is accepted only while vfile.fragment is 1; otherwise the tick is
  // dropped.
  vview.by_residue = f.by_residue == 1 && vfile.fragment == 1 ? 1 : 0;
  vview.td_colour = colour_number(f.td_colour, vview.td_colour, "Td/Plane/Crystal");
  vview.oh_colour = colour_number(f.oh_colour, vview.oh_colour, "Oh");
  // For now this is just on or off; crystal_plane below replaces it by the real mode.
  vview.plane_mode = f.draw_plane;
  if (f.draw_plane == 1) vview.plane_h = f.h, vview.plane_k = f.k, vview.plane_l = f.l;
  // Clearing the box switches both kinds of label off. Ticking it turns neither on here.
  if (f.pos_xtra == 0) vview.positioned_on = vview.extra_on = 0;

  // 1: the crystal switches; outside the morphology mode the polyhedra are 0.6 opaque.
  if (vview.xtl == 1) vfile.crystal = 1;
  const float transparency =
      vstart.morphology == 1 ? static_cast<float>(f.polyhedra_transparency) : 0.6f;
  vview.crystal_bonds_on = vview.xtl == 1 && vstart.morphology == 0 ? 1 : 0;
  // 3.
  vstart.title = " ";
  if (vview.plane_mode == 0) {
    k.status(1, vstart.job);
    k.status(2, std::string(1, vstart.digit));
  }
  // 4, 5.
  if (vview.plane_mode > 0) vview.unit_cell = 1;
  if (vview.by_residue == 1) vview.legends = 0;
  vview.invisible = 0;
  // This must follow the step that switches the unit cell on for a plane: without fractional
  // coordinates neither can be shown, so both go off again.
  if (vcell.fractional == 0) vview.unit_cell = 0, vview.plane_mode = 0;
  if (vview.unit_cell == 0) vview.plane_mode = 0;
  // 6.
  if (vview.positioned_on == 0)
    for (int i = 1; i <= max_positioned_labels; ++i) vlabels.placed[i] = 0.0f;
  // Void size reaches only atoms whose label starts with VX; other radii are left alone.
  for (int i = 1; i <= vmodel.N; ++i)
    if (label_text(vmodel.label[i]).starts_with("VX")) vmodel.radius[i] = vview.void_size;
  // An entry of 0 stands for infinity and is stored as 999, which the next Setup then shows.
  const double distance = f.view_distance < 0.01 ? 999.0 : f.view_distance;
  // 7.
  vstart.title = vstart.special == 1 ? " " : vstart.job;
  k.status(1, vstart.title);
  // 8: the plane's corners stay fractional; every read converts a copy.
  if (vview.plane_mode == 1) {
    // Indices 0 0 0 return mode 0, so no plane is drawn although the box was ticked.
    vview.plane_mode = crystal_plane(vview.plane_h, vview.plane_k, vview.plane_l, vcell.plane);
    vstart.title = textio::fmt("(3I4)", {vview.plane_h, vview.plane_k, vview.plane_l});
    k.status(1, vstart.title);
  } else {
    for (int c = 1; c <= 4; ++c) vcell.plane[c] = {0, 0, 0};
  }
  // 9, 11, 12.
  vview.polyhedra_transparency = transparency;
  vview.emphasis_transparency = static_cast<float>(f.slider) / 100.0f;
  // The typed distance is compared before the lower limit of 10 is applied, so typing 5 stores 10.
  // setup_command watches view_distance_d to decide whether the projection must be set again.
  if (std::fabs(distance - vview.view_distance_d) > 0.001) {
    vview.view_distance_d = std::max(distance, 10.0);
    vview.view_distance = static_cast<float>(vview.view_distance_d);
  }
  // 13.
  vview.atom_size = static_cast<float>(f.atom_percent / 100.0);
  // "No Atoms" wins over "No Bonds": the bonds are switched back on, and map mode ends.
  if (vview.no_atoms == 1) {
    vview.no_bonds = 0;
    vfile.map_mode = 0;
  } else if (map_mode()) {
    // The factor must be taken before atom_size is reset: 20 percent gives 0.2, then a factor of
    // 2, and only then the fixed 0.1.
    vview.map_point_factor = vview.atom_size / 0.1f;
    vview.atom_size = 0.1f;
  }
  // 15: one read for each switch the reader depends on that changed; new indices are a new
  // plane.
  const bool new_plane =
      vview.plane_mode != before.plane_mode ||
      (vview.plane_mode > 0 &&
       (vview.plane_h != before.h || vview.plane_k != before.k || vview.plane_l != before.l));
  // The result is 0 to 3. Turning on plane (1 1 1) with the cell off and fractional coordinates
  // present gives 2, one for the cell that was switched on with it and one for the plane.
  return (vview.unit_cell != before.unit_cell ? 1 : 0) + (new_plane ? 1 : 0) +
         (vfile.crystal != before.crystal ? 1 : 0);
}

void setup_command() {
  kit::Kit& k = kit::the();
  for (;;) {
    // The snapshot must precede the next line; otherwise a crystal flag raised by "+XTL" would
    // look unchanged and its read would be missed.
    const SetupBefore before = setup_before();
    if (vview.xtl == 1) vfile.crystal = 1;
    std::unique_ptr<kit::Dialog> d = k.load_dialog(setup_dialog);
    if (!d) return;
    SetupFields shown = setup_fields_from_view();
    put_setup_fields(*d, shown);
    colour_the_boxes(*d);
    d->show();
    SetupFields f = get_setup_fields(*d, shown);
    // A new colour map: shown again with what was typed and the new map's colours.
    while (f.colour_map != vview.colour_map) {
      // Storing the new map ends the loop unless yet another one is picked. The original map is
      // still in before, for the comparison after apply_setup.
      vview.colour_map = f.colour_map;
      read_colour_map();
      put_setup_fields(*d, f);
      colour_the_boxes(*d);
      d->show();
      // f is passed as the fallback, so values typed in an earlier showing survive when a field is
      // not read this time.
      f = get_setup_fields(*d, f);
    }
    // The Setup dialog is released before the atom name dialogs and the emphasis actions run.
    d.reset();
    if (f.action >= 1) last_action = f.action;

    // Kept from before apply_setup, which may overwrite it.
    const double distance = vview.view_distance_d;
    const int reads = apply_setup(f, before);
    // 10.
    if (f.remove_polyhedra == 1) {
      // Removal goes through the add functions with the name "pppp". It runs before the additions,
      // so ticking remove and add together leaves the newly added polyhedra.
      add_octahedra(make_label("pppp"));
      add_tetrahedra(make_label("pppp"));
    }
    if (f.add_oh == 1)
      if (const auto name = atom_name(false)) add_octahedra(*name);
    if (f.add_td == 1)
      if (const auto name = atom_name(true)) add_tetrahedra(*name);
    // 12.
    if (vview.view_distance_d != distance) {
      // setup_gl_view issues OpenGL calls and needs a current context, so the main window is bound
      // first.
      k.gl_release();
      k.gl_bind(kit::main_window);
      setup_gl_view();
    }
    // 14-16.
    if (vview.colour_map != before.colour_map) read_colour_map();
    // The reads must come after apply_setup, since the reader depends on the switches it has just
    // settled.
    for (int r = 0; r < reads; ++r) read_structure(vview.reader_scale);
    draw_scene();
    // 17.
    if (f.change_emphasis == 1 && emphasis_action(f.action) && pending_close == 0) continue;
    // Reached only when Setup is finished; a round that reopens the dialog skips it.
    show_atom_size();
    return;
  }
}

}  // namespace vixo
