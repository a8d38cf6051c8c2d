#pragma once
// The viewer's records: the start record `vstart` from the command line, the display settings
// `vview`, the model `vmodel` with its marks, the unit cell `vcell`, the element legend
// `vlegend`, what the structure reader keeps of the file (`vfile`) and the 16-colour palette.
#include "model/arr1.h"
#include "model/model.h"

#include <array>
#include <string>

namespace vixo {

// Atoms and map points of one file: the 20000 records that milast writes for a map with lobe
// outlines fit.
constexpr int max_records = 20000;
constexpr int max_bonds = 8120;           // pairs of the bond list file
constexpr int max_outline_bonds = 20000;  // lobe outlines, kept apart from the bonds
constexpr int max_crystal_bonds = 8120;   // bonds of a crystal, kept apart as well
constexpr int max_lobes = 180;
constexpr int max_legend = 20;
constexpr int max_positioned_labels = 200, max_extra_labels = 20;
constexpr int dashed = 10000;  // a bond pair above 9999 is a dashed bond of atoms n - 10000

using Point = std::array<float, 3>;

struct Vstart {
  std::string job;           // lower-cased; "pppdens" in the MOPAC modes
  std::string handback_job;  // argument 1, kept for the MOPAC hand-back
  char drive = 'c';
  char digit = ' ';  // the instance number written with (I1)
  int instance = 0;
  int orbital = 0;
  std::string orbital_text = "00";  // (I2.2)
  int variant = 0;                  // 0 orbital, 1 spin ("MOPAS"), 2 density ("MOPAD")
  int firefly = 0, special = 0, morphology = 0, mopac = 0;
  std::string arg3_3, arg3_4, arg5_3;  // first characters of arguments 3 and 5
  int os_version = 0;
  std::string title;  // shown in status-bar part 1 (30 characters)
};
extern Vstart vstart;

struct Vview {
  int axis = 0;       // 0 none, 1 x, 2 y, 3 z
  float sign = 0.0f;  // +1 or -1
  float step = 1.0f;  // degrees
  int detail = 32;    // slices and stacks of a sphere
  float zoom = 1.0f;
  float atom_size = 0.2f;
  float map_point_factor = 1.0f;
  float small_size = 0.2f;  // atoms that are not emphasised, with "Atom Size Emph."
  int size_emphasis = 1;
  float emphasis_transparency = 1.0f;
  int transparency_slider = 100;
  float polyhedra_transparency = 1.0f;
  int colour_map = 1;
  float view_distance = 300.0f;
  double view_distance_d = 300.0;
  float bond_radius = 0.03f;
  float void_size = 0.7f;
  float dash_length = 0.2f;
  float label_size = 0.1f, label_offset = 0.05f;
  float legend_size = 1.0f;
  int no_atoms = 0, no_bonds = 0, unit_cell = 0, atom_labels = 0, show_axes = 0;
  int legends = 0, vdw_spheres = 0, label_h = 0, all_equivalent = 0, by_residue = 0;
  int xtl = 0;
  int mp4 = 1;
  int plane_mode = 0, plane_h = 0, plane_k = 0, plane_l = 0;
  int td_colour = 3, oh_colour = 7;
  float pick_tolerance = 0.01f;
  float reader_scale = 5.0f;
  int positioned_on = 0, extra_on = 0, emphasis_in_use = 0, list_emphasis = 0;
  int drag = 0, crystal_bonds_on = 0;
  int invisible = 0;  // "Molecule invisible": picked molecules are hidden as well
  int picked_atom = 0;
  float last_x = 0.0f, last_y = 0.0f;  // cursor at the last rotation event
  int pause = 0;                       // of the continuous rotation
  float light0_specular = 1.0f, light1_diffuse = 0.1f;
};
extern Vview vview;
// The start values, with the changes of a crystal structure or the morphology mode left to the
// start-up.
void vview_start_values();

struct Vmodel {
  int N = 0;
  Arr1<Label, max_records> label;
  Arr1<float, max_records> x, y, z, radius;
  Arr1<int, max_records> colour, lobe;
  Arr1<signed char, max_records> group;
  Arr1<float, max_records> emphasis, hidden;  // marks, 0 or 1
  int nbonds = 0;
  Arr1<int, max_bonds> b1, b2;
  int noutline = 0;  // lobe outline bonds (map points F..N)
  Arr1<int, max_outline_bonds> o1, o2;
  int ncrystal = 0;  // crystal bonds, filled by the crystal files
  Arr1<int, max_crystal_bonds> c1, c2;
  int first_map_point = 0;  // F
  int last_atom = 0;        // L: atoms 1..L are drawn as spheres outside crystal mode
};
extern Vmodel vmodel;

struct Vcell {
  Arr1<Point, 12> p;  // 1..8 the corners, 9..12 follow the shifts and scalings
  // The crystal plane's corners in fractional coordinates, as Setup sets them; every read
  // starts points 9..12 from them.
  Arr1<Point, 4> plane;
  Arr1<float, 9> e;   // cell matrix
  int fractional = 0;
  std::array<float, 7> cell{};  // wavelength, a, b, c, alpha, beta, gamma
};
extern Vcell vcell;

struct Vlegend {
  int n = 0;
  Arr1<Label, max_legend> key;
  Arr1<float, max_legend> radius;
  Arr1<int, max_legend> colour;
};
extern Vlegend vlegend;

// What the structure reader keeps of the file between calls.
struct Vfile {
  int crystal = 0, fragment = 0;
  int map_mode = 0;  // above 1: a density map
  std::array<float, 3> grid_step{};
  int lobe_switch = 0;
  int nelecs = 0, ipsi = 0;
  int marker_offset = 0;
  float largest = 1.0f, model_scale = 1.0f;
  int nlobes = 0;
};
extern Vfile vfile;

// Positioned and extra labels (placed by the viewer tools; drawn by the scene).
struct Vlabels {
  Arr1<float, max_positioned_labels> placed;
  Arr1<Point, max_positioned_labels> at;
  Arr1<std::string, max_extra_labels> text;
  Arr1<Point, max_extra_labels> extra_at;
};
extern Vlabels vlabels;

struct Vpalette {
  Arr1<float, 16> R, G, B;
};
extern Vpalette vpalette;

inline bool map_mode() { return vfile.map_mode > 1; }

}  // namespace vixo
