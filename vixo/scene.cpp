/*
 * Draws one frame of the viewer with fixed-function OpenGL from the shared records, and sets up
 * the camera and lights it needs. The drawing routine first turns the stored coordinates by one
 * step, then draws section by section and swaps the buffers. Spheres and thick sticks are display
 * lists called through a matrix, while four-slice sticks collect in a batch that reaches GL only
 * when flushed. Stick width and the current colour are file-wide state that each section sets
 * before it draws. The view setup has to run in the current context before a frame is drawn or a
 * point is projected.
 */
#include "vixo/scene.h"

#include "gui/quadric.h"
#include "model/colours.h"
#include "platform/kit/kit.h"
#include "vixo/cell_geometry.h"
#include "vixo/crystal.h"
#include "vixo/elements.h"
#include "vixo/records.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vixo {

// Corners are atom numbers, so the faces turn and zoom with the model.
Vfaces vfaces;
Vpolyhedra vpolyhedra;

namespace {

// A section that changes this decides the width of all sticks drawn after it, so it has to keep
// the old value and put it back.
double cylinder_radius = 0.0;  // both radii of draw_bond
bool outline_slices = false;   // 4-slice cylinders for lobe outlines

// Unit shapes per detail level, compiled once into display lists of the current context.
struct Shapes {
  GLuint sphere = 0, cylinder = 0;  // the cylinder runs from z 0 to 1, capped at both ends
};
// An entry counts only while glIsList still knows its number, because lists end with their context
// but this cache does not. The lists hold no colour, so the colour set before the call applies.
const Shapes& shapes(int n) {
  static std::map<int, Shapes> cache;
  if (auto it = cache.find(n); it != cache.end() && glIsList(it->second.sphere))
    return it->second;
  const GLuint first = glGenLists(2);
  // Lists are made only here, so a number handed out again means a new context: an entry that
  // holds it names a list of the ended one.
  std::erase_if(cache, [&](const auto& e) {
    // An entry at s owns s and s + 1, and the new pair is first and first + 1. With first = 5,
    // entries at 4, 5 and 6 overlap and go, while 3 and 7 stay. Left in, they would pass the
    // glIsList test above and draw another shape.
    return e.second.sphere + 1 >= first && e.second.sphere <= first + 1;
  });
  // Taken after the erase, which may have removed the old entry for n itself.
  Shapes& s = cache[n];
  GLUquadric* q = quadric();
  s.sphere = first;
  s.cylinder = s.sphere + 1;
  glNewList(s.sphere, GL_COMPILE);
  // The orientation stays set in the quadric between calls; the cylinder's wall below relies on
  // this one.
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluSphere(q, 1.0, n, n);
  glEndList();
  // Each cap drawn with both orientations, so it shows from either side while faces are culled.
  auto caps = [&] {
    gluQuadricOrientation(q, GLU_INSIDE);
    gluDisk(q, 0.0, 1.0, n, 1);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluDisk(q, 0.0, 1.0, n, 1);
  };
  glNewList(s.cylinder, GL_COMPILE);
  gluCylinder(q, 1.0, 1.0, 1.0, n, n);
  caps();
  glTranslatef(0.0f, 0.0f, 1.0f);
  caps();
  // Undoes the move to the far cap, so the list leaves the matrix as it found it.
  glTranslatef(0.0f, 0.0f, -1.0f);
  glEndList();
  return s;
}

// Thin cylinders (4 slices: lobe outlines and the drag frame's bonds) are many and cheap, so
// they are gathered into one indexed vertex array per frame instead of one list call each.
constexpr int batched_slices = 4;
// Batched vertices carry their own colours, so the colour has to be readable here and not only in
// GL.
float current[4] = {1, 1, 1, 1};  // the colour of the next primitive

// Distinct vertices (positions and normals, three floats each) and the triangles' indices into
// them, three per triangle.
struct UnitMesh {
  std::vector<float> v, n;
  std::vector<GLuint> index;
};

// The capped unit cylinder of n slices and stacks, z from 0 to 1, faces wound counter-clockwise
// seen from the side their normal points to. A vertex that several triangles share (the same
// position and normal, bit for bit) is stored once.
const UnitMesh& unit_cylinder(int n) {
  // Plain memory, so unlike the display lists these meshes outlive a change of context. An empty
  // index marks a mesh not built yet.
  static std::map<int, UnitMesh> cache;
  UnitMesh& m = cache[n];
  if (!m.index.empty()) return m;
  const double pi = 3.14159265358979323846;
  // Returns the number of a matching stored vertex or appends a new one. The search is linear,
  // which suits the few dozen vertices of a four-slice cylinder.
  auto vertex = [&](const std::array<float, 3>& p, const std::array<float, 3>& q) {
    for (size_t k = 0; k < m.v.size(); k += 3)
      if (std::memcmp(p.data(), &m.v[k], sizeof p) == 0 &&
          std::memcmp(q.data(), &m.n[k], sizeof q) == 0)
        return static_cast<GLuint>(k / 3);
    m.v.insert(m.v.end(), p.begin(), p.end());
    m.n.insert(m.n.end(), q.begin(), q.end());
    return static_cast<GLuint>(m.v.size() / 3 - 1);
  };
  // Adds one triangle, choosing its winding from the normals so that callers may pass the corners
  // in either order.
  auto add = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c,
                 std::array<float, 3> na, std::array<float, 3> nb, std::array<float, 3> nc) {
    const float ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const float wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
    const float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    const float mx = na[0] + nb[0] + nc[0], my = na[1] + nb[1] + nc[1], mz = na[2] + nb[2] + nc[2];
    // The cross product of the edges has to point the same way as the summed normals, or culling
    // would hide the face. For the bottom cap's outer side, corners (0,0,0), (1,0,0), (0,1,0) give
    // +z while the normals give -z, so b and c change places.
    if (cx * mx + cy * my + cz * mz < 0) std::swap(b, c), std::swap(nb, nc);
    m.index.push_back(vertex(a, na));
    m.index.push_back(vertex(b, nb));
    m.index.push_back(vertex(c, nc));
  };
  for (int s = 0; s < n; ++s) {
    // The angle s + 1 of one slice and s of the next come from the same expression, so their bits
    // agree and the vertices are shared. Only the closing seam differs: the computed sine of a
    // full turn is about -2.4e-16, not 0, so its vertices are stored again.
    const float c0 = static_cast<float>(std::cos(2 * pi * s / n)),
                s0 = static_cast<float>(std::sin(2 * pi * s / n));
    const float c1 = static_cast<float>(std::cos(2 * pi * (s + 1) / n)),
                s1 = static_cast<float>(std::sin(2 * pi * (s + 1) / n));
    // Two triangles per slice and stack: with n = 4 the wall has 32, and the caps below add 4 x 2
    // x 2 = 16, making 48 triangles or 144 indices.
    for (int t = 0; t < n; ++t) {
      const float z0 = static_cast<float>(t) / static_cast<float>(n);
      const float z1 = static_cast<float>(t + 1) / static_cast<float>(n);
      add({c0, s0, z0}, {c1, s1, z0}, {c1, s1, z1}, {c0, s0, 0}, {c1, s1, 0}, {c1, s1, 0});
      add({c0, s0, z0}, {c1, s1, z1}, {c0, s0, z1}, {c0, s0, 0}, {c1, s1, 0}, {c0, s0, 0});
    }
    for (float z : {0.0f, 1.0f})
      for (float side : {-1.0f, 1.0f})
        add({0, 0, z}, {c0, s0, z}, {c1, s1, z}, {0, 0, side}, {0, 0, side}, {0, 0, side});
  }
  return m;
}

// Gathers cylinders in client memory as world-placed vertices, so sticks of different place, width
// and colour go out in one draw call.
struct Batch {
  std::vector<float> v, n, c;
  std::vector<GLuint> index;  // the unit's indices for each cylinder, kept from frame to frame
  size_t cylinders = 0;
  void flush() {
    // Makes a flush with nothing gathered free, so it can stand before every piece of text or
    // triangle.
    if (cylinders == 0) return;
    const UnitMesh& m = unit_cylinder(batched_slices);
    const size_t per = m.index.size(), distinct = m.v.size() / 3;
    // Indices depend only on a cylinder's place in the batch, so the list only grows. After a
    // batch of 10, one of 25 appends 15 sets; a later batch of 5 draws just the first 5 sets. This
    // holds while all cylinders share the same unit mesh.
    for (size_t k = index.size() / per; k < cylinders; ++k)
      for (const GLuint i : m.index) index.push_back(static_cast<GLuint>(k * distinct + i));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, v.data());
    glNormalPointer(GL_FLOAT, 0, n.data());
    glColorPointer(4, GL_FLOAT, 0, c.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cylinders * per), GL_UNSIGNED_INT,
                   index.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    // Drawing with a colour array leaves GL's current colour undefined, so the one last chosen is
    // set again for what follows.
    glColor4fv(current);
    // Clearing keeps the memory, so later frames seldom allocate. It has to come after the draw
    // call, which reads straight from these vectors.
    v.clear(), n.clear(), c.clear();
    cylinders = 0;
  }
  // The unit cylinder placed by the rotation r, scaled by radius w and length len, moved to a.
  void cylinder(const double r[3][3], double w, double len, const Point& a) {
    const UnitMesh& m = unit_cylinder(batched_slices);
    const size_t count = m.v.size() / 3;
    const size_t at = v.size();
    v.resize(at + 3 * count), n.resize(at + 3 * count);
    for (size_t k = 0; k < count; ++k) {
      const float* p = &m.v[3 * k];
      const float* q = &m.n[3 * k];
      const double x = p[0] * w, y = p[1] * w, z = p[2] * len;
      // Normals take the inverse of the scaling, or they would tilt on a stretched shape. They are
      // no longer of unit length: a cap normal on a stick of length 2 becomes 0.5. GL_NORMALIZE,
      // enabled in setup_gl_view, corrects that.
      const double nx = q[0] / w, ny = q[1] / w, nz = q[2] / len;
      for (int i = 0; i < 3; ++i) {
        v[at + 3 * k + static_cast<size_t>(i)] =
            static_cast<float>(a[static_cast<size_t>(i)] + r[i][0] * x + r[i][1] * y + r[i][2] * z);
        n[at + 3 * k + static_cast<size_t>(i)] =
            static_cast<float>(r[i][0] * nx + r[i][1] * ny + r[i][2] * nz);
      }
      // One copy per vertex, because the colour may change before the batch is flushed.
      c.insert(c.end(), current, current + 4);
    }
    ++cylinders;
  }
};
Batch batch;

// Sets the colour in both places that draw from it. A direct glColor call would leave the batched
// sticks in the previous colour.
void colour(float r, float g, float b, float a = 1.0f) {
  current[0] = r, current[1] = g, current[2] = b, current[3] = a;
  glColor4f(r, g, b, a);
}

// Colour material covers ambient and diffuse only, so the highlight is set apart and survives
// every change of colour.
void shiny() {
  const GLfloat specular[] = {1, 1, 1, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 50.0f);
}

void label_material() {
  const GLfloat none[] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
}

// Numbers outside the palette are pulled to its ends: 0 becomes 1, which is also the background
// colour, and 20 becomes 16.
void palette_colour(int n, float alpha) {
  n = std::clamp(n, 1, 16);
  colour(vpalette.R[n], vpalette.G[n], vpalette.B[n], alpha);
}

// Labels and the legend's names: black on a light background, white on a dark one.
void text_colour() {
  const float grey = text_grey(vpalette.R[1], vpalette.G[1], vpalette.B[1]);
  colour(grey, grey, grey);
}

// Scale and position share one matrix in column order: the radius on the diagonal, the centre in
// the last column.
void sphere(const Point& at, float radius, int slices) {
  const GLfloat m[16] = {radius, 0, 0, 0, 0, radius, 0, 0, 0, 0, radius, 0, at[0], at[1], at[2], 1};
  glPushMatrix();
  glMultMatrixf(m);
  glCallList(shapes(slices).sphere);
  glPopMatrix();
}

// A blank label becomes a single space, so the text call gets at least one character.
std::string trimmed_label(const Label& l) {
  const std::string s = label_trimmed(l);
  return s.empty() ? std::string(1, ' ') : s;
}

// Draws with the font and colour the caller has chosen, at a position already zoomed. The size
// takes no zoom, so labels stay equally large as the model grows. Sticks gathered so far go out
// first, which keeps the drawing order for blending.
void text_at(const Point& at, float size, const std::string& text) {
  batch.flush();
  glPushMatrix();
  glTranslatef(at[0], at[1], at[2]);
  glScalef(size, size, size);
  label_material();
  kit::the().gl_text(text);
  glPopMatrix();
  shiny();
}

// Zoom multiplies coordinates here and is not part of the GL matrices, so radii and lengths drawn
// beside these points have to be multiplied by it as well.
Point position(int i) {
  const float z = vview.zoom;
  return {vmodel.x[i] * z, vmodel.y[i] * z, vmodel.z[i] * z};
}

// Atom numbers start at 1. Bonds, polyhedra and faces come as lists of numbers, so they are tested
// with this before any array is read.
bool in_model(int i) { return i >= 1 && i <= vmodel.N; }

// By residue, group 0 gets colour 3 and group 13 or above gets 16. Otherwise the stored number is
// returned as it is, which may be 0.
int atom_colour(int i) {
  if (vview.by_residue == 1) return std::clamp(static_cast<int>(vmodel.group[i]) + 3, 1, 16);
  return vmodel.colour[i];
}

Point lerp(const Point& a, const Point& b, float t) {
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

float distance(const Point& a, const Point& b) {
  const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// The camera stands at a on the z axis, a sixth of the view distance but at most 100. The opening
// angle shrinks as a grows, so the plane through the origin keeps spanning about 1.33 up and down:
// the distance changes the perspective, not the size. The start value 300 gives a = 50 and an
// angle of about 3 degrees.
void setup_gl_view() {
  const double a = std::min(vview.view_distance_d / 6.0, 100.0);
  // The factor is twice 57.2958: it turns radians into degrees and the half angle into the full
  // one that gluPerspective takes.
  const double fovy = std::atan(std::min(60.0, 1.33 / a)) * 114.591552734375;
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  // Only the window's own framebuffer, number 0, has a back buffer; naming GL_BACK while a
  // framebuffer object is bound is a GL error.
  if (fb == 0) {
    glReadBuffer(GL_BACK);
    glDrawBuffer(GL_BACK);
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const float c = vview.light1_diffuse, d = vview.light0_specular;
  const GLfloat white[] = {1, 1, 1, 1}, light1[] = {c, c, c, c};
  const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 1}, specular[] = {d, d, d, 0};
  const GLfloat material[] = {1, 1, 1, 0};
  const GLfloat position0[] = {1, 1, 1, 0}, position1[] = {-1, 0.5f, 0.5f, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, light1);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // GL transforms light positions by the modelview matrix in force at the call. With the identity
  // loaded the lights stay fixed to the viewer, so this has to come before gluLookAt.
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, position0);
  glLightfv(GL_LIGHT1, GL_POSITION, position1);
  // Two of these carry the drawing code: GL_NORMALIZE repairs normals after the scaling matrices,
  // and GL_CULL_FACE is why flat shapes meant for both sides are drawn in both windings.
  for (GLenum cap : {GL_LIGHTING, GL_COLOR_MATERIAL, GL_LIGHT0, GL_LIGHT1, GL_BLEND, GL_DEPTH_TEST,
                     GL_CULL_FACE, GL_NORMALIZE})
    glEnable(cap);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The far plane lies 5 behind the origin, so anything deeper is cut off.
  gluPerspective(fovy, 1.33, 1.0, a + 5.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0.0, 0.0, a, 0.0, 0.0, 0.0, 0.0, 1.0, 1.0);
  if (vview.atom_labels == 1) {
    vview.view_distance = 300.0f;
    vview.view_distance_d = 300.0;
  }
}

// Draws a capped stick from a to b, both already zoomed, in the current colour and at
// cylinder_radius. Four-slice sticks join the batch and appear at its next flush; thicker ones are
// drawn at once.
void draw_bond(const Point& a, const Point& b) {
  double d[3] = {static_cast<double>(b[0]) - a[0], static_cast<double>(b[1]) - a[1],
                 static_cast<double>(b[2]) - a[2]};
  // Coincident ends thereby still get a length to divide by and a direction along z.
  if (d[2] == 0.0) d[2] = 1.0e-8;
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (len == 0.0) return;
  // The cylinder's z axis turns onto d about (-dy, dx, 0), an axis of full length: GL takes an
  // axis shorter than about 1e-4 as no axis, which would leave a bond in the screen plane
  // pointing at the viewer.
  const double angle = std::acos(std::clamp(d[2] / len, -1.0, 1.0));
  double kx = -d[1], ky = d[0];
  const double k = std::hypot(kx, ky);
  // Rotation that takes z onto d, about (kx, ky, 0); along z it is none or half a turn about x.
  double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Nearly parallel to z the axis is too short to normalise, so that case is split off below.
  if (k >= 1.0e-9 * len) {
    kx /= k, ky /= k;
    // The usual axis-angle matrix with the axis's z part zero. For d along x the axis is (0, 1, 0)
    // and the angle 90 degrees, so the third column, where the cylinder's z goes, becomes (1, 0,
    // 0).
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    r[0][0] = c + kx * kx * t, r[0][1] = kx * ky * t, r[0][2] = ky * s;
    r[1][0] = kx * ky * t, r[1][1] = c + ky * ky * t, r[1][2] = -kx * s;
    r[2][0] = -ky * s, r[2][1] = kx * s, r[2][2] = c;
  } else if (d[2] < 0.0) {
    // Negating y and z together is still a rotation. Negating z alone would mirror the cylinder
    // and reverse its winding, and culling would then remove the outer faces.
    r[1][1] = r[2][2] = -1;
  }
  // The start detail 32 gives 16 slices; detail 8 gives 4, so every stick of such a frame goes
  // through the batch.
  const int n = outline_slices ? 4 : std::max(vview.detail / 2, 2);
  const double w = cylinder_radius;
  if (n == batched_slices) {
    batch.cylinder(r, w, len, a);
    return;
  }
  // Columns: the cylinder's x and y scaled by its radius, its z by the length, then moved to a.
  const GLdouble m[16] = {
      r[0][0] * w,   r[1][0] * w,   r[2][0] * w,   0, r[0][1] * w, r[1][1] * w, r[2][1] * w, 0,
      r[0][2] * len, r[1][2] * len, r[2][2] * len, 0, a[0],        a[1],        a[2],        1};
  glPushMatrix();
  glMultMatrixd(m);
  glCallList(shapes(n).cylinder);
  glPopMatrix();
}

// Turns the stored coordinates themselves, so the steps add up from frame to frame; axis 0 leaves
// the model still. All twelve cell points turn too, which keeps the cell and the plane with the
// atoms. Label positions in vlabels are not turned here.
void turn_model() {
  if (vview.axis < 1 || vview.axis > 3) return;
  const float t = vview.sign * vview.step / 57.29578f;
  const float c = std::cos(t), s = std::sin(t);
  // Both new values are computed before either is stored, since each needs the two old ones.
  auto turn = [&](float& x, float& y, float& z) {
    if (vview.axis == 1) {
      const float y1 = y * c - z * s, z1 = y * s + z * c;
      y = y1, z = z1;
    } else if (vview.axis == 2) {
      const float x1 = x * c + z * s, z1 = z * c - x * s;
      x = x1, z = z1;
    } else {
      const float x1 = x * c - y * s, y1 = x * s + y * c;
      x = x1, y = y1;
    }
  };
  for (int i = 1; i <= vmodel.N; ++i) turn(vmodel.x[i], vmodel.y[i], vmodel.z[i]);
  for (int k = 1; k <= 12; ++k) turn(vcell.p[k][0], vcell.p[k][1], vcell.p[k][2]);
}

// Each call advances the rotation by one step, so a plain redraw needs vview.axis at 0. The order
// of the sections matters because blending is on: what is drawn later mixes with what is already
// there.
void draw_scene() {
  kit::Kit& k = kit::the();
  const int N = vmodel.N;
  const float zoom = vview.zoom, scale = vfile.model_scale;
  const bool labels = vview.atom_labels == 1 || vview.positioned_on == 1 || vview.extra_on == 1;
  if (labels) k.gl_text_font("ARIAL");
  // With the start radius 0.03 and scale and zoom 1, w is about 0.115; a density map brings it to
  // 0.069.
  double w = vview.bond_radius * scale * zoom / 0.26;
  if (map_mode()) w *= 0.6;
  const double thin = 0.3 * w;
  cylinder_radius = w;
  outline_slices = false;
  turn_model();

  glClearColor(vpalette.R[1], vpalette.G[1], vpalette.B[1], 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  shiny();  // labels set their own material and restore this one

  const bool crystal = vfile.crystal == 1 || vview.xtl == 1;
  // Outside a crystal the records after last_atom get no sphere here.
  const int last = crystal ? N : vmodel.last_atom;
  const bool fast = vview.detail == 8;
  const bool drag = vview.drag == 1;
  if (drag) cylinder_radius = thin;
  // A drag frame shows sticks alone, without atoms, legend or polyhedra. A model without bonds
  // keeps its atoms, as the frame would otherwise have little to show.
  const bool skip_atoms = drag && vmodel.nbonds > 0;
  const int slices = std::max(vview.detail, 3);
  const bool emphasis = vview.emphasis_in_use == 1;
  auto emphasised = [&](int i) { return vmodel.emphasis[i] > 0.5f; };

  float min_x = 1e30f, min_y = 1e30f, max_z = -1e30f;
  if (!skip_atoms) {
    int last_colour = 1;
    for (int i = 1; i <= std::min(N, last); ++i) {
      if (vmodel.hidden[i] > 0.5f) continue;
      // Emphasised atoms stay visible even when atoms are switched off.
      if (vview.no_atoms == 1 && !emphasised(i)) continue;
      const int number = i == vview.picked_atom ? 16 : atom_colour(i);
      // An atom with colour 0 repeats the colour before it: 5, 0, 0, 7 is drawn as 5, 5, 5, 7.
      if (number != 0) last_colour = number;
      float size = vview.atom_size, alpha = 1.0f;
      if (emphasis && !emphasised(i)) {
        alpha = vview.emphasis_transparency;
        if (!map_mode() && vview.size_emphasis == 1) size = vview.small_size;
      }
      float radius = size * 2.2f * vmodel.radius[i] * scale * zoom;
      if (label_text(vmodel.label[i]).starts_with("Cg")) radius = vmodel.radius[i] * 0.3f * scale;
      const Point p = position(i);
      min_x = std::min(min_x, p[0]);
      min_y = std::min(min_y, p[1]);
      max_z = std::max(max_z, p[2]);
      // In a crystal such atoms get no sphere, yet they count for the bounds above and can still
      // carry a label.
      const char first = vmodel.label[i][0];
      if (!(crystal && (first == 'q' || first == 'Q'))) {
        palette_colour(last_colour, alpha);
        sphere(p, radius, slices);
      }
      // Only the first 200 atoms have a slot, so the number is tested before the array is read.
      if (i <= max_positioned_labels && vlabels.placed[i] > 0.5f) {
        text_colour();
        const Point& at = vlabels.at[i];
        text_at({at[0] * zoom, at[1] * zoom, at[2] * zoom}, vview.label_size,
                trimmed_label(vmodel.label[i]));
      }
      // The text moves 0.4 towards the viewer so that the atom's own sphere does not cover it.
      // Outside a crystal, labels that haid marks are left out unless label_h is 1. In a crystal
      // with marker_offset 40, atom 43 shows face label 3.
      if (vview.atom_labels == 1) {
        text_colour();
        if (!crystal) {
          int h = 0;
          haid(h, vmodel.label[i]);
          if (h == 0 || vview.label_h == 1)
            text_at({p[0] + vview.label_offset, p[1] + vview.label_offset, p[2] + 0.4f},
                    vview.label_size, trimmed_label(vmodel.label[i]));
        } else if (const int m = i - vfile.marker_offset; m >= 1 && m <= vcrystal.nlabels) {
          // Face label m of <crystal>.NGL names the atom m places after the marker.
          k.gl_text_font("ARIAL");
          text_at({p[0], p[1], p[2] + 0.4f}, vview.label_size, vcrystal.label[m]);
        }
      }
    }

    if (vview.legends == 1) {
      for (int e = 1; e <= vlegend.n; ++e) {
        // Rows stand at fixed places whatever the zoom: 0.92 for the first entry, 0.74 for the
        // second.
        const float y = 1.1f - 0.18f * static_cast<float>(e);
        const float r = scale * vview.atom_size * zoom * vview.legend_size * vlegend.radius[e];
        const int n = vview.by_residue == 1 && e <= N ? atom_colour(e) : vlegend.colour[e];
        palette_colour(n, 1.0f);
        sphere({-1.35f, y, 0.8f}, r, slices);
      }
      k.gl_text_font("ARIAL");
      text_colour();
      for (int e = 1; e <= vlegend.n; ++e)
        text_at({-1.25f, 1.1f - 0.18f * static_cast<float>(e), 0.6f}, vview.label_size,
                trimmed_label(vlegend.key[e]));
    }
  }

  // Coordination polyhedra: each face one triangle with its normal, then its edges.
  if (!skip_atoms && vpolyhedra.ntet + vpolyhedra.noct > 0) {
    // Places in an entry, counted from 1, hence the - 1 below. Places 2 and 7 are the two tips,
    // and 5, 3, 6, 4 run round the middle; place 1 is not used.
    static constexpr int oct_faces[8][3] = {{2, 5, 3}, {2, 3, 6}, {2, 4, 5}, {2, 6, 4},
                                            {7, 3, 5}, {7, 6, 3}, {7, 5, 4}, {7, 4, 6}};
    static constexpr int tet_faces[4][3] = {{1, 2, 3}, {2, 1, 4}, {3, 4, 1}, {2, 4, 3}};
    const double saved = cylinder_radius;
    cylinder_radius = 0.25 * saved;
    auto face = [&](int a, int b, int c) {
      // A face with a corner outside the model is left out together with its edges; the other
      // faces still appear.
      if (!in_model(a) || !in_model(b) || !in_model(c)) return;
      const Point pa = position(a), pb = position(b), pc = position(c);
      Point normal{};
      triangle_normal(normal, pa, pb, pc);
      // Gathered sticks have to go out before glBegin, since no draw call may stand between
      // glBegin and glEnd, and this keeps them ahead of the transparent face.
      batch.flush();
      glBegin(GL_TRIANGLES);
      glNormal3fv(normal.data());
      glVertex3fv(pa.data());
      glVertex3fv(pb.data());
      glVertex3fv(pc.data());
      glEnd();
      draw_bond(pa, pb);
      draw_bond(pb, pc);
      draw_bond(pc, pa);
    };
    for (int o = 1; o <= std::min(vpolyhedra.noct, max_polyhedra); ++o)
      for (const auto& f : oct_faces) {
        palette_colour(vview.oh_colour, vview.polyhedra_transparency);
        const auto& c = vpolyhedra.oct[o];
        face(c[static_cast<size_t>(f[0] - 1)], c[static_cast<size_t>(f[1] - 1)],
             c[static_cast<size_t>(f[2] - 1)]);
      }
    for (int t = 1; t <= std::min(vpolyhedra.ntet, max_polyhedra); ++t)
      for (const auto& f : tet_faces) {
        palette_colour(vview.td_colour, vview.polyhedra_transparency);
        const auto& c = vpolyhedra.tet[t];
        face(c[static_cast<size_t>(f[0] - 1)], c[static_cast<size_t>(f[1] - 1)],
             c[static_cast<size_t>(f[2] - 1)]);
      }
    cylinder_radius = saved;
  }

  // Cell axes from the corner nearest the viewer's lower left.
  if (vview.show_axes == 1 && vcell.fractional == 1 && vview.unit_cell == 0 && N > 0) {
    const double saved = cylinder_radius;
    const Point t = {min_x, min_y, max_z};
    // Corners 2, 4 and 5 are the neighbours of corner 1, the same three edges that the unit cell
    // below draws in colour.
    const int ends[3] = {2, 4, 5};
    const float colours[3][3] = {{0.9f, 0, 0}, {0, 0.9f, 0}, {0, 0, 0.9f}};
    for (int a = 0; a < 3; ++a) {
      const Point& c1 = vcell.p[1];
      const Point& c2 = vcell.p[ends[a]];
      const Point edge = {c2[0] - c1[0], c2[1] - c1[1], c2[2] - c1[2]};
      const float length = distance(c1, c2);
      // m is the edge length counted in dashes, so 2 / m of the edge is two dashes long. An edge
      // of 10 with dashes of 0.2 gives m = 50 and f = 0.04, a length of 0.4. The lower limit of 1
      // avoids a division by zero.
      int m = static_cast<int>(std::lround(length / (vview.dash_length * scale * zoom)));
      if (m < 1) m = 1;
      const float f = 2.0f / static_cast<float>(m);
      const Point end = {t[0] + edge[0] * f, t[1] + edge[1] * f, t[2] + edge[2] * f};
      colour(colours[a][0], colours[a][1], colours[a][2]);
      draw_bond({t[0] * 2 * zoom, t[1] * 2 * zoom, t[2] * 2 * zoom},
                {end[0] * 2 * zoom, end[1] * 2 * zoom, end[2] * 2 * zoom});
    }
    cylinder_radius = crystal ? saved * 0.1 : saved;
  }

  // Bonds.
  if (vview.no_bonds != 1 || fast) {
    if (fast) palette_colour(2, 1.0f);
    for (int b = 1; b <= vmodel.nbonds; ++b) {
      int i = vmodel.b1[b], j = vmodel.b2[b];
      // One marked end is enough: the pair 10003, 7 is a dashed bond between atoms 3 and 7. The
      // offset has to come off before the numbers are used as indices.
      const bool dashed_bond = i > 9999 || j > 9999;
      if (i > 9999) i -= dashed;
      if (j > 9999) j -= dashed;
      // Pairs naming no atom of the model stay in the list and are never drawn.
      if (!in_model(i) || !in_model(j)) continue;
      if (vmodel.hidden[i] > 0.5f || vmodel.hidden[j] > 0.5f) continue;
      // One end without emphasis makes the whole bond transparent.
      const float alpha =
          emphasis && (!emphasised(i) || !emphasised(j)) ? vview.emphasis_transparency : 1.0f;
      const Point a = position(i), c = position(j);
      const Point m = lerp(a, c, 0.5f);
      if (dashed_bond) {
        palette_colour(4, alpha);
        // Every second piece is drawn, starting after a gap. A distance of 1.0 with dashes of 0.2
        // gives n = 5 and dashes from 0.2 to 0.4 and from 0.6 to 0.8.
        const int n =
            static_cast<int>(std::lround(distance(a, c) / (vview.dash_length * scale * zoom)));
        if (n < 1) {
          draw_bond(a, c);  // shorter than half a dash: one stick
        } else {
          for (int s = 1; s <= n - 1; s += 2)
            draw_bond(lerp(a, c, static_cast<float>(s) / static_cast<float>(n)),
                      lerp(a, c, static_cast<float>(s + 1) / static_cast<float>(n)));
        }
      } else if (fast) {
        draw_bond(a, c);
      } else {
        // Each half of a bond takes the colour of its own atom; an end labelled Q takes that of
        // the tetrahedra.
        auto half = [&](int atom) {
          const char first = vmodel.label[atom][0];
          if (first == 'Q' || first == 'q') return vview.td_colour;
          return atom_colour(atom);
        };
        palette_colour(half(i), alpha);
        draw_bond(a, m);
        palette_colour(half(j), alpha);
        draw_bond(c, m);
      }
      palette_colour(2, 1.0f);
    }
    if (vview.crystal_bonds_on == 1)
      for (int b = 1; b <= vmodel.ncrystal; ++b) {
        const int i = vmodel.c1[b], j = vmodel.c2[b];
        if (!in_model(i) || !in_model(j)) continue;
        const float alpha =
            emphasis && (!emphasised(i) || !emphasised(j)) ? vview.emphasis_transparency : 1.0f;
        palette_colour(atom_colour(i), alpha);
        draw_bond(position(i), position(j));
      }
    if (vmodel.noutline > 0 && !drag) {
      // Outlines can run to thousands of links, so they are thin, forced into the batch by
      // outline_slices and left out while dragging.
      const double saved = cylinder_radius;
      cylinder_radius = 0.2 * saved;
      outline_slices = true;
      for (int b = 1; b <= vmodel.noutline; ++b) {
        const int i = vmodel.o1[b], j = vmodel.o2[b];
        if (!in_model(i) || !in_model(j)) continue;
        // Links join only points with the same label.
        if (vmodel.label[i] != vmodel.label[j]) continue;
        const Point a = position(i), c = position(j);
        const float dx = a[0] - c[0], dy = a[1] - c[1], dz = a[2] - c[2];
        // Compared as a square: links of about 0.387 or longer, in zoomed units, are dropped.
        if (dx * dx + dy * dy + dz * dz >= 0.15f) continue;
        const bool negative = label_text(vmodel.label[i]) == "N1  ";
        const int n = vstart.variant != 0 ? 16 : negative ? 4 : 5;
        palette_colour(n, vview.emphasis_transparency);
        draw_bond(a, c);
      }
      outline_slices = false;
      cylinder_radius = saved;
    }
  }

  // Unit cell.
  if (vview.unit_cell == 1) {
    // Corners 1 to 4 form one face and 5 to 8 the opposite one, with 1-5, 2-6, 3-7 and 4-8 between
    // them. The three edges from corner 1 have to stay first, because the loop gives the axis
    // colours to entries 0 to 2.
    static constexpr int edges[12][2] = {{1, 2}, {1, 4}, {1, 5}, {2, 3}, {2, 6}, {3, 4},
                                         {3, 7}, {4, 8}, {5, 6}, {5, 8}, {6, 7}, {7, 8}};
    static constexpr int axis_colours[3] = {5, 8, 4};
    for (int e = 0; e < 12; ++e) {
      if (e < 3)
        palette_colour(axis_colours[e], 1.0f);
      else
        colour(0.9f, 0.9f, 0.9f);
      const Point& p = vcell.p[edges[e][0]];
      const Point& q = vcell.p[edges[e][1]];
      draw_bond({p[0] * zoom, p[1] * zoom, p[2] * zoom}, {q[0] * zoom, q[1] * zoom, q[2] * zoom});
    }
  }

  // Extra labels, at their own positions: every text that is not blank, also once their
  // placing has ended, so captions stay while the model turns and in movies.
  bool text_ready = false;
  for (int e = 1; e <= max_extra_labels; ++e) {
    if (vlabels.text[e].find_first_not_of(' ') == std::string::npos) continue;
    if (!text_ready) {
      k.gl_text_font("ARIAL");
      text_colour();
      text_ready = true;
    }
    // The position takes no zoom, so a caption keeps its place on the screen.
    text_at(vlabels.extra_at[e], vview.label_size, vlabels.text[e]);
  }

  // Crystal plane through cell points 9, 10, 11 (and 10, 11, 12).
  if (vview.plane_mode == 1 || vview.plane_mode == 2) {
    auto corner = [&](int s) {
      const Point& p = vcell.p[s];
      glVertex3f(p[0] * zoom, p[1] * zoom, p[2] * zoom);
    };
    palette_colour(vview.oh_colour, vview.emphasis_transparency);
    // The mode is also the number of triangles: 1 draws points 9, 10, 11, and 2 adds 10, 11, 12 to
    // make a four-cornered plane.
    const int triangles = vview.plane_mode;
    for (int t = 0; t < triangles; ++t) {
      const int s0 = 9 + t;
      batch.flush();
      glBegin(GL_TRIANGLES);
      corner(s0), corner(s0 + 1), corner(s0 + 2);
      // The same corners in reverse order, so that culling leaves the plane visible from behind.
      corner(s0 + 2), corner(s0 + 1), corner(s0);
      glEnd();
    }
  }

  // Van der Waals spheres.
  if (vview.vdw_spheres == 1 && vview.detail == 32) {
    for (int i = 1; i <= N; ++i) {
      if (vview.list_emphasis == 1 && !emphasised(i)) continue;
      // Starts at 0, so a label for which no radius is set gives a sphere without size.
      float r = 0;
      vdw_radius(vmodel.label[i], r);
      colour(0.3f, 0.3f, 0.3f, 0.3f);
      sphere(position(i), scale * zoom * r, slices);
    }
  }

  // Crystal faces.
  if (crystal) {
    palette_colour(vview.td_colour, vview.polyhedra_transparency);
    for (int f = 1; f <= vfaces.n; ++f) {
      const auto& c = vfaces.corner[f];
      if (!in_model(c[0]) || !in_model(c[1]) || !in_model(c[2])) continue;
      const Point a = position(c[0]), b = position(c[1]), d = position(c[2]);
      Point n{};
      triangle_normal(n, a, b, d);
      batch.flush();
      // The corner order is kept as given, so with culling on a face shows only from the side
      // where its corners run counter-clockwise.
      glBegin(GL_TRIANGLES);
      glNormal3fv(n.data());
      glVertex3fv(a.data());
      glVertex3fv(b.data());
      glVertex3fv(d.data());
      glEnd();
    }
  }

  // Sticks gathered since the last flush have to go out before the swap, or they would turn up in
  // the next frame.
  batch.flush();
  k.gl_swap();
}

// Gives the window position as fractions of the viewport's size, counted from the lower left: 200
// in a width of 800 is 0.25. It reads the matrices in force, so the drawing context has to be
// current, and it applies the same zoom as the atoms get. A viewport without width or height gives
// 0.
void project_point(const Point& p, float& fx, float& fy) {
  GLdouble model[16], projection[16];
  GLint view[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, view);
  GLdouble wx = 0, wy = 0, wz = 0;
  const float z = vview.zoom;
  gluProject(p[0] * z, p[1] * z, p[2] * z, model, projection, view, &wx, &wy, &wz);
  fx = view[2] > 0 ? static_cast<float>(wx / view[2]) : 0.0f;
  fy = view[3] > 0 ? static_cast<float>(wy / view[3]) : 0.0f;
}

}  // namespace vixo
