#pragma once
// The OpenGL scene of the modeller: lit spheres for the atoms, bonds as cylinders split at their
// midpoints into the colours of their atoms, labels or charges beside the atoms, and the turns
// of the drawing copy by keys and mouse drags.
// 1 while a mouse drag turns the model.
extern int rotating;

// Radii of the bond cylinders, set by every drawing of the scene.
struct BondCylinder {
  double tolerance = 1.0e-25;
  double base = 0.0, top = 0.0;
  float degree = 57.295776f;
};
extern BondCylinder bond_cylinder;

// Frames gl_draw_scene has shown since the program started, and when the first and the last
// were shown (nanoseconds of the system clock); read by the tests and the start benchmark.
struct FramesDrawn {
  long count = 0;
  long long first_ns = 0, last_ns = 0;
};
extern FramesDrawn frames_drawn;

// Lights, materials, projection and eye of the window's rendering context.
void gl_init();
// Perspective of the scene for the current viewport's shape.
void set_projection();
// Turns the drawing copy by one step about rot.axis (1, 2, 3; other values do not turn), draws
// the whole scene into the back buffer and swaps. Set rot.axis to 0 first to redraw only.
void gl_draw_scene();
// One closed cylinder from p1 to p2 (scene units) with the radii of bond_cylinder.
void gl_draw_bond(const float p1[3], const float p2[3]);
// The mouse-drag loop of the modes: turns the model while a button is held and ends at its
// release, at the close box, or at a menu command or a key above code 3; command is then 999.
// Called with the press (command 311) that a mode's loop read, it drags from that press.
void rotate_mode(int& key, int& redraw, float& x, float& y, int& command);

// The drawing step of gl_draw_scene without OpenGL: turns the drawn atoms by rot.sign x rot.step
// degrees about rot.axis.
void turn_drawing();
// Pick tolerance for n drawn atoms: 0.05 below 10, 0.02 below 20, else 0.01.
float pick_tolerance(int n);
