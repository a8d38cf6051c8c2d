/*
 * Draws the molecule with OpenGL and turns it while the mouse is dragged. gl_draw_scene is the
 * centre: it settles the slices, the pick tolerance and the bond radii, turns the drawing copy by
 * one step, draws bonds and atoms from that copy and swaps the buffers. rotate_mode feeds it by
 * translating pointer moves into rot.axis and rot.sign. gl_draw_bond takes its radii from
 * bond_cylinder, so these have to be set before it is called. gl_init must have prepared the
 * context before the first frame.
 */
#include "tavrek/scene.h"

#include "gui/glu_shapes.h"
#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/colours.h"
#include "model/drawing.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"
#include "tavrek/update_check.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <tuple>

int rotating = 0;
BondCylinder bond_cylinder;
FramesDrawn frames_drawn;

namespace {

// The eye stands this far out on the z axis, and set_projection derives its far plane from the
// same value. With the near plane at 1 and the far plane at 21.67 from the eye, points between z =
// 15.67 and z = -5 are visible.
constexpr double eye_distance = 16.666666666666668;
// Degrees in a radian: turn_drawing divides by it to get radians, and gl_draw_bond multiplies by
// it, through bond_cylinder.degree, because glRotated wants degrees.
constexpr float degree = 57.295776f;

// Framebuffer 0 is the window's own. GL_BACK names a buffer only there, so gl_init asks this
// before it selects buffers; with a framebuffer object bound the selection would be a GL error.
bool window_framebuffer() {
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  return fb == 0;
}

// Ambient and diffuse follow the current colour (colour material), so only the highlight is set
// here; a material call for a tracked property would paint every atom in that one colour.
void sphere_material() {
  const GLfloat specular[] = {1, 1, 1, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
}

// Numbers outside the palette are moved to its nearest end. Entry 1 is also the colour the scene
// is cleared to.
void palette_colour(int n, float alpha) {
  n = std::clamp(n, 1, palette_colours);
  glColor4f(palette.R[n], palette.G[n], palette.B[n], alpha);
}

// The list counts from 1, and no more than five entries are looked at even if marked_count is
// larger.
bool is_marked(int atom) {
  for (int k = 1; k <= std::min(display.marked_count, 5); ++k)
    if (display.marked[k] == atom) return true;
  return false;
}

int rounded(float v) { return static_cast<int>(std::lround(v)); }

// The end disks of a bond cylinder: the disk drawn with both orientations, so that it shows
// from either side while faces are culled. Kept per radius, slices and order.
const QuadricMesh& end_disks(int n, bool outside_first) {
  // The reference handed out stays valid while other meshes are added, as a map does not move its
  // elements, but clearing the cache ends it. A caller has to use it up before asking for the next
  // one, as gl_draw_bond does by appending at once.
  static std::map<std::tuple<double, int, bool>, QuadricMesh> cache;
  if (cache.size() > 64) cache.clear();  // radii change with every zoom
  // A new key creates an empty mesh, and the empty vertex list is what starts the building below.
  // The radius is compared exactly, so even a tiny change of zoom makes a new entry.
  QuadricMesh& m = cache[{bond_cylinder.base, n, outside_first}];
  if (m.v.empty()) {
    disk_mesh(m, bond_cylinder.base, n, outside_first);
    disk_mesh(m, bond_cylinder.base, n, !outside_first);
  }
  return m;
}

void draw_atoms() {
  kit::Kit& k = kit::the();
  for (int i = 1; i <= drawing.count; ++i) {
    int n = rounded(drawing.colour[i]);
    // A marked atom loses its own colour to entry 16, the same entry draw_bonds uses for marked
    // bonds.
    if (is_marked(i)) n = 16;
    const float base = drawing.radius[i] * 1.4f * rot.scale * rot.zoom;
    float r = base * rot.atom_size, alpha = 1.0f;
    // Atoms without emphasis shrink to a tenth of the base radius, whatever atom_size is, and
    // become translucent.
    if (emphasis.flag == 1 && drawing.emphasis[i] < 0.5f) {
      r = base * 0.1f;
      alpha = rot.transparency;
    }
    const std::string_view label = label_text(drawing.label[i]);
    // This skips both the sphere and the text. Bonds to such an atom still appear, since
    // draw_bonds does not look at labels.
    if (label.starts_with("Dum")) continue;
    const float x = drawing.x[i] * rot.zoom, y = drawing.y[i] * rot.zoom,
                z = drawing.z[i] * rot.zoom;
    palette_colour(n, alpha);
    // Needed for every atom, because the label code below switches the highlight off; without it
    // the atoms after the first label would turn dull.
    sphere_material();
    glPushMatrix();
    glTranslatef(x, y, z);
    draw_mesh(sphere_of(r, rot.slices, rot.stacks));
    glPopMatrix();
    if (display.labels_on != 1) continue;
    const float grey = text_grey(palette.R[1], palette.G[1], palette.B[1]);
    glColor3f(grey, grey, grey);
    const GLfloat none[] = {0, 0, 0, 0};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    std::string text;
    if (ccpr[ccpr_word::show_charges] < 0.5f) {
      size_t len = label.find_last_not_of(' ');
      // Trailing blanks are cut, and a label of nothing but blanks keeps one.
      text = std::string(label.substr(0, len == std::string_view::npos ? 1 : len + 1));
    } else {
      text = charge_label(i);  // empty beyond the 250 atoms of the charges record
    }
    const float offset = ccpr[ccpr_word::label_offset], size = ccpr[ccpr_word::label_size];
    glPushMatrix();
    // Adding to z moves the text towards the eye. The offsets are not multiplied by the zoom, so
    // the text keeps its distance in scene units while the atoms spread.
    glTranslatef(x + offset, y + offset, z + 0.7f);
    glScalef(size, size, size);
    k.gl_text(text);
    glPopMatrix();
  }
}

void draw_bonds() {
  // Eight slices mark fast drawing and mouse drags. Each bond is then a single cylinder in palette
  // entry 2, and the colour and transparency choices below are not reached.
  const bool reduced = rot.slices == 8;
  if (reduced) glColor3f(palette.R[2], palette.G[2], palette.B[2]);
  for (int b = 1; b <= srot.NBONDS; ++b) {
    const int a = bonds.IB1[b], c = bonds.IB2[b];
    // The bond list and the drawing copy are filled separately, so a bond may name an atom beyond
    // the copy's count; its coordinates would mean nothing.
    if (a < 1 || c < 1 || a > drawing.count || c > drawing.count) continue;
    enum { none, marked, highlighted } kind = none;
    if (display.highlight2 > 0 && display.marked_count > 0 && is_marked(a) && is_marked(c))
      kind = marked;
    // Tested after the marks, so a highlight wins over a mark. The order of the two atoms counts.
    if ((display.highlight == 1 && a == display.bond_a[1] && c == display.bond_b[1]) ||
        (display.highlight == 2 && a == display.bond_a[2] && c == display.bond_b[2]))
      kind = highlighted;
    const float z = rot.zoom;
    const float p[3] = {drawing.x[a] * z, drawing.y[a] * z, drawing.z[a] * z};
    const float q[3] = {drawing.x[c] * z, drawing.y[c] * z, drawing.z[c] * z};
    const float m[3] = {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
    if (reduced) {
      gl_draw_bond(p, q);
      continue;
    }
    float alpha = 1.0f;
    // One emphasised end is enough to keep the whole bond opaque: values 1 and 0 add up to 1, and
    // only 0 and 0 make it translucent.
    if (emphasis.flag == 1 && rounded(drawing.emphasis[a]) + rounded(drawing.emphasis[c]) == 0)
      alpha = rot.transparency;
    auto half_colour = [&](int atom) {
      return kind == highlighted ? 8 : kind == marked ? 16 : rounded(drawing.colour[atom]);
    };
    palette_colour(half_colour(a), alpha);
    sphere_material();
    gl_draw_bond(p, m);
    palette_colour(half_colour(c), alpha);
    sphere_material();
    // The second half starts at its own atom too, so both halves meet at the midpoint.
    gl_draw_bond(q, m);
  }
}

}  // namespace

float pick_tolerance(int n) { return n < 10 ? 0.05f : n < 20 ? 0.02f : 0.01f; }

void gl_init() {
  if (window_framebuffer()) {
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLfloat diffuse[] = {1, 1, 1, 1}, specular[] = {1, 1, 1, 0};
  const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1.0f}, position[] = {1, 1, 1, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT, GL_SHININESS, 50.0f);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  // This makes the glColor4f call in palette_colour decide the lit colour of what follows.
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // The fourth component 0 makes this a directional light, so the shift that gluLookAt applies
  // makes no difference to it.
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHT0);
  glEnable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  set_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // gluLookAt uses only the part of the up vector at right angles to the view, so (0, 1, 1) acts
  // as plain y. The model's turns are not in this matrix but in the coordinates themselves.
  gluLookAt(0.0, 0.0, eye_distance, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
}

void set_projection() {
  // The aspect follows the drawing area, so that atoms stay round in a window of any shape; a
  // drawing area of 4:3 gives the classic 1.33.
  GLint view[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, view);
  const double aspect = view[2] > 0 && view[3] > 0 ? static_cast<double>(view[2]) / view[3] : 1.33;
  GLint mode = GL_MODELVIEW;
  // The caller's matrix mode is noted here and put back at the end; otherwise later glTranslatef
  // and glPushMatrix calls would work on the projection.
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(9.125069382851693, aspect, 1.0, eye_distance + 5.0);
  glMatrixMode(static_cast<GLenum>(mode));
}

// The stored coordinates themselves are turned, so the steps add up from frame to frame.
void turn_drawing() {
  const int axis = rot.axis;
  if (axis < 1 || axis > 3) return;
  // With sign 1 and a step of 90, axis 3 takes the point (1, 0, 0) to (0, 1, 0).
  const float t = rot.sign * rot.step / degree;
  const float c = std::cos(t), s = std::sin(t);
  for (int i = 1; i <= drawing.count; ++i) {
    float& x = drawing.x[i];
    float& y = drawing.y[i];
    float& z = drawing.z[i];
    if (axis == 1) {
      // Both results are worked out before either is stored, because the new z still needs the old
      // y.
      const float y1 = y * c - z * s, z1 = y * s + z * c;
      y = y1, z = z1;
    } else if (axis == 2) {
      const float x1 = x * c + z * s, z1 = -x * s + z * c;
      x = x1, z = z1;
    } else {
      const float x1 = x * c - y * s, y1 = x * s + y * c;
      x = x1, y = y1;
    }
  }
}

void gl_draw_scene() {
  kit::Kit& k = kit::the();
  // This overrides the slices a caller has set, such as the 32 left by rotate_mode, so fast
  // drawing also holds outside a drag.
  if (is_on(ccpr[ccpr_word::fast_drawing])) rot.slices = 8;
  rot.stacks = rot.slices;
  ccpr[ccpr_word::pick_threshold] = pick_tolerance(drawing.count);
  if (is_on(ccpr[ccpr_word::draw_labels])) {
    display.labels_on = 1;
    k.gl_text_font("ARIAL", 1);
  } else {
    display.labels_on = 0;
  }
  // A bond width of 0.15 with scale and zoom at 1 gives a radius of 0.045.
  const double radius = 0.3 * ccpr[ccpr_word::bond_width] * rot.scale * rot.zoom;
  bond_cylinder = {1.0e-25, radius, radius, degree};
  turn_drawing();

  glClearColor(palette.R[1], palette.G[1], palette.B[1], 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  bool spheres = display.large != 1;
  // During a drag the bonds are drawn at 0.3 of their radius and the atoms are left out. Without
  // bonds the spheres stay, since there would be nothing else to see.
  if (rotating == 1) {
    bond_cylinder.base *= 0.3;
    bond_cylinder.top *= 0.3;
    if (srot.NBONDS > 0) spheres = false;
  }
  {
    const MeshArrays arrays;
    if (spheres) draw_atoms();
    if (srot.NBONDS != 0) draw_bonds();
  }
  k.gl_swap();
  frames_drawn.last_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  if (frames_drawn.count++ == 0) frames_drawn.first_ns = frames_drawn.last_ns;
}

void gl_draw_bond(const float p1[3], const float p2[3]) {
  double d[3] = {static_cast<double>(p2[0]) - p1[0], static_cast<double>(p2[1]) - p1[1],
                 static_cast<double>(p2[2]) - p1[2]};
  // Besides the flat bond this covers two equal points: the length is then 1e-8 instead of 0, and
  // the division below stays defined.
  if (d[2] == 0.0) d[2] = 1.0e-8;
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The cylinder's z axis turns onto d about (-dy, dx, 0). The axis is not scaled by dz: a GL
  // that takes an axis of length 1e-8 as no axis would leave a bond in the x-y plane pointing
  // at the viewer.
  const double angle = bond_cylinder.degree * std::acos(std::clamp(d[2] / len, -1.0, 1.0));
  // For d = (1, 0, 0) the axis is (0, 1, 0) and the angle 90 degrees, which carries z onto x.
  const double ax = -d[1], ay = d[0];
  // For a bond along z the axis above shrinks to nothing. Pointing up it needs no turn, and
  // pointing down, as with d = (0, 0, -2), it gets a half turn about x.
  const bool along_z = std::hypot(ax, ay) < 1.0e-9 * len;
  // A bond gets half the sides of an atom: 16 at 32 slices and 4 at 8.
  const int n = rot.slices / 2;
  auto orient = [&] {
    if (!along_z)
      glRotated(angle, ax, ay, 0.0);
    else if (d[2] < 0.0)
      glRotated(180.0, 1.0, 0.0, 0.0);
  };
  // The side and the disks at p1, then the disks at p2, in one array.
  static QuadricMesh bond;
  bond.clear();
  cylinder_mesh(bond, bond_cylinder.base, len, n, n);  // both radii are the same
  bond.append(end_disks(n, false));
  // Marks where the mesh splits: what was appended before is drawn at p1 and the rest at p2, so it
  // has to be taken between the two appends.
  const size_t far_end = bond.mode.size();
  bond.append(end_disks(n, true));
  glPushMatrix();
  glTranslatef(p1[0], p1[1], p1[2]);
  orient();
  draw_mesh(bond, 0, far_end);
  glPopMatrix();
  glPushMatrix();
  glTranslatef(p2[0], p2[1], p2[2]);
  orient();
  draw_mesh(bond, far_end);
  glPopMatrix();
}

void rotate_mode(int& key, int& redraw, float& x, float& y, int& command) {
  kit::Kit& k = kit::the();
  float px = 0.0f, py = 0.0f;
  // A press that brought the caller here starts the drag at once, so that its release ends it;
  // otherwise the release would pass unseen and the next menu choice would end the loop instead.
  if (command == 311) {
    rotating = 1;
    k.track_pointer(true);
  }
  for (;;) {
    k.status(10, "Rotating");
    mread(key, redraw, x, y, command);
    if (command == 500 || redraw == 3 || command == 411) break;
    if (command == 311) {
      rotating = 1;
      k.track_pointer(true);
    }
    if (rotating == 1) {
      rot.slices = rot.stacks = 8;
      const float dx = std::fabs(x - px), dy = std::fabs(y - py);
      // The larger movement picks the axis, and a tie goes to the vertical one. From (0.2, 0.2) to
      // (0.5, 0.3) dx is 0.3 and dy 0.1, so the model turns about y with sign 1. The angle is
      // rot.step however far the pointer went.
      if (dx > dy) {
        rot.axis = 2;
        rot.sign = x > px ? 1.0f : -1.0f;
        gl_draw_scene();
      } else if (y != py) {
        rot.axis = 1;
        rot.sign = y > py ? -1.0f : 1.0f;
        gl_draw_scene();
      } else {
        rot.axis = 0;
      }
    } else {
      rot.axis = 0;
    }
    px = x;
    py = y;
  }
  // Cleared before the last frame, so that it shows full bonds again; axis 0 keeps that frame from
  // turning the model once more.
  rotating = 0;
  k.track_pointer(false);
  k.status(10, " ");
  rot.axis = 0;
  rot.slices = rot.stacks = 32;
  command = 999;
  gl_draw_scene();
}
