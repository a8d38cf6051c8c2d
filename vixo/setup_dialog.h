#pragma once
// The viewer's Setup dialog 101: sizes, colours and switches of the display, the colour map,
// coordination polyhedra, a crystal plane by Miller indices and the emphasis actions. The
// rules of the steps after OK run without a window (apply_setup), so they are tested alone.
#include "platform/kit/kit.h"
#include "vixo/records.h"

namespace vixo {

constexpr int setup_dialog = 101, atom_name_dialog = 105;
// The sixteen colour boxes of dialog 101, coloured 1..16.
constexpr int colour_boxes[16] = {1009, 1064, 1065, 1066, 1067, 1068, 1069, 1070,
                                  1071, 1073, 1075, 1076, 1077, 1078, 1079, 1080};

// Registers dialogs 101 and 105 (Setup, atom name) and 107 and 108 (the label commands).
void register_tool_dialogs();

// The values of dialog 101 as they are shown.
struct SetupFields {
  double atom_percent = 0, view_distance = 0, dash_length = 0, polyhedra_transparency = 0;
  double label_size = 0, bond_radius = 0, label_offset = 0, legend_size = 0, void_size = 0;
  int slider = 0, colour_map = 1;
  int no_atoms = 0, no_bonds = 0, unit_cell = 0, atom_labels = 0, show_axes = 0, legends = 0;
  int size_emphasis = 0, vdw_spheres = 0, label_h = 0, xtl = 0, mp4 = 0, all_equivalent = 0;
  int by_residue = 0, td_colour = 0, oh_colour = 0;
  int draw_plane = 0, h = 0, k = 0, l = 0;
  int pos_xtra = 0;
  int change_emphasis = 0, action = 1;
  int add_oh = 0, add_td = 0, remove_polyhedra = 0;
};
// What the dialog shows for the current settings (the four action boxes cleared).
SetupFields setup_fields_from_view();
void put_setup_fields(kit::Dialog& d, const SetupFields& f);
// Reads the fields; "No Bonds" only outside a density map, h k l only with "Draw Plane".
SetupFields get_setup_fields(kit::Dialog& d, const SetupFields& shown);

// What a Setup compares after OK.
struct SetupBefore {
  int colour_map = 1, unit_cell = 0, plane_mode = 0, crystal = 0;
  int h = 0, k = 0, l = 0;
};
SetupBefore setup_before();

// The corners of the plane (h k l) in fractional coordinates; returns the plane mode: 0 none
// (all indices 0), 1 a triangle (no index 0), 2 two triangles.
int crystal_plane(int h, int k, int l, Arr1<Point, 4>& corners);

// The steps after OK that need no window: the settings converted back and reconciled, the
// plane set, the polyhedra colours checked (outside 1..16 refused with a message, the old
// value kept). Returns how often the structure must be read again (one for each of "Unit
// Cell", the plane and the crystal flag that changed; new indices count as a new plane).
int apply_setup(const SetupFields& f, const SetupBefore& before);

// Menu command 1: the dialog, the steps after OK and the chosen emphasis action; opened again
// after the picking actions.
void setup_command();

}  // namespace vixo
