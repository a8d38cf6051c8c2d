#pragma once
// The viewer's OpenGL scene: lights and projection, and one frame of atom spheres, labels, the
// element legend, cell axes, bonds (plain, dashed, crystal bonds and lobe outlines), the unit
// cell, extra labels, the crystal plane, van der Waals spheres and crystal faces. Spheres,
// cylinders and disks are unit shapes built once per detail level and drawn with a transform.
#include "vixo/records.h"

namespace vixo {

// Crystal faces, filled by the crystal files: three corner atoms each.
constexpr int max_faces = 2000;
struct Vfaces {
  int n = 0;
  Arr1<std::array<int, 3>, max_faces> corner;
};
extern Vfaces vfaces;

// Coordination polyhedra, filled by the polyhedra commands: corner atoms of up to 40
// tetrahedra and 40 octahedra (row 1 of an octahedron is its central atom).
constexpr int max_polyhedra = 40;
struct Vpolyhedra {
  int ntet = 0, noct = 0;
  Arr1<std::array<int, 4>, max_polyhedra> tet;
  Arr1<std::array<int, 7>, max_polyhedra> oct;
};
extern Vpolyhedra vpolyhedra;

void setup_gl_view();
// Turns the model by one rotation step (when an axis is set), draws one frame and swaps.
void draw_scene();
// One capped cylinder of the current radius from a to b.
void draw_bond(const Point& a, const Point& b);
// Window position of a model point as fractions of the viewport.
void project_point(const Point& p, float& fx, float& fy);

// The rotation step of draw_scene without OpenGL: turns atoms 1..N and the twelve cell points
// by sign x step degrees about the axis.
void turn_model();

}  // namespace vixo
