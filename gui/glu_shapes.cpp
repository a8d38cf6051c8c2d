/*
 * Builds spheres, open cylinders and disks as arrays of positions, normals and primitive records,
 * and draws them through OpenGL's client arrays. The mesh functions write through a Builder: a
 * primitive is opened, then each vertex added takes the normal set last. They append to the mesh
 * they are given, and sphere_of keeps finished spheres by size. draw_mesh sends a range of
 * primitives and shares the bound pointers with MeshArrays, so that within one scope the same
 * arrays are not set twice in a row.
 */
#define GL_GLEXT_PROTOTYPES
#include "gui/glu_shapes.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// GLU's arithmetic, kept to the last bit: angles in single precision, their sines and cosines
// taken in double precision (times a double radius or scale before rounding) and stored as
// floats, products of floats.
constexpr double pi = 3.14159265358979323846;
double dsin(float a) { return std::sin(static_cast<double>(a)); }
double dcos(float a) { return std::cos(static_cast<double>(a)); }
float fsin(float a) { return static_cast<float>(dsin(a)); }
float fcos(float a) { return static_cast<float>(dcos(a)); }

// Imitates immediate mode: the normal stays in force across vertices and primitives until it is
// set again. begin must come before the first vertex, because vertex counts into the last
// primitive opened.
struct Builder {
  QuadricMesh& m;
  float normal[3] = {0, 0, 1};
  void begin(GLenum mode) {
    m.mode.push_back(mode);
    // Three floats make a vertex, so v.size() / 3 is the index of the next one: with 30 floats
    // stored, the primitive starts at vertex 10.
    m.first.push_back(static_cast<GLint>(m.v.size() / 3));
    m.count.push_back(0);
  }
  void set_normal(float x, float y, float z) { normal[0] = x, normal[1] = y, normal[2] = z; }
  void vertex(float x, float y, float z) {
    m.v.insert(m.v.end(), {x, y, z});
    m.n.insert(m.n.end(), normal, normal + 3);
    ++m.count.back();
  }
};

}  // namespace

void QuadricMesh::clear() { v.clear(), n.clear(), mode.clear(), first.clear(), count.clear(); }

void QuadricMesh::append(const QuadricMesh& m) {
  // Taken before v grows. The start indices in m count from its own first vertex, so they move up
  // by the vertices already here: after 10 vertices, a start of 0 becomes 10.
  const GLint base = static_cast<GLint>(v.size() / 3);
  v.insert(v.end(), m.v.begin(), m.v.end());
  n.insert(n.end(), m.n.begin(), m.n.end());
  mode.insert(mode.end(), m.mode.begin(), m.mode.end());
  for (GLint f : m.first) first.push_back(base + f);
  count.insert(count.end(), m.count.begin(), m.count.end());
}

// Tables ending in 1b carry the radius and serve positions; those ending in 2b are plain sines and
// cosines and serve normals. With 8 slices and 4 stacks the result is two fans of 10 vertices and
// two strips of 18.
void sphere_mesh(QuadricMesh& m, double radius, int slices, int stacks) {
  std::vector<float> sin1a(slices + 1), cos1a(slices + 1), sin1b(stacks + 1), cos1b(stacks + 1),
      sin2b(stacks + 1), cos2b(stacks + 1);
  for (int i = 0; i < slices; ++i) {
    const float angle = static_cast<float>(2 * pi * i / slices);
    sin1a[i] = fsin(angle);
    cos1a[i] = fcos(angle);
  }
  for (int j = 0; j <= stacks; ++j) {
    const float angle = static_cast<float>(pi * j / stacks);
    sin2b[j] = fsin(angle);
    cos2b[j] = fcos(angle);
    sin1b[j] = static_cast<float>(radius * dsin(angle));
    cos1b[j] = static_cast<float>(radius * dcos(angle));
  }
  sin1b[0] = 0;  // the poles come to a point
  sin1b[stacks] = 0;
  // The loop stops before entry slices, so the seam closes on exactly the first values; the sine
  // of a rounded 2 pi would differ slightly from 0.
  sin1a[slices] = sin1a[0];
  cos1a[slices] = cos1a[0];
  const std::vector<float>& sin2a = sin1a;
  const std::vector<float>& cos2a = cos1a;

  Builder b{m};
  // The poles as fans, the bands between as quad strips.
  {
    const float s2 = sin1b[1], z = cos1b[1], s3 = sin2b[1], c3 = cos2b[1];
    b.set_normal(sin2a[0] * sin2b[0], cos2a[0] * sin2b[0], cos2b[0]);
    b.begin(GL_TRIANGLE_FAN);
    b.vertex(0, 0, static_cast<float>(radius));
    // This fan runs backwards and the one at the other pole forwards, so both turn
    // counterclockwise seen from outside the sphere.
    for (int i = slices; i >= 0; --i) {
      b.set_normal(sin2a[i] * s3, cos2a[i] * s3, c3);
      b.vertex(s2 * sin1a[i], s2 * cos1a[i], z);
    }
  }
  {
    const float s2 = sin1b[stacks - 1], z = cos1b[stacks - 1], s3 = sin2b[stacks - 1],
                c3 = cos2b[stacks - 1];
    b.set_normal(sin2a[stacks] * sin2b[stacks], cos2a[stacks] * sin2b[stacks], cos2b[stacks]);
    b.begin(GL_TRIANGLE_FAN);
    b.vertex(0, 0, static_cast<float>(-radius));
    for (int i = 0; i <= slices; ++i) {
      b.set_normal(sin2a[i] * s3, cos2a[i] * s3, c3);
      b.vertex(s2 * sin1a[i], s2 * cos1a[i], z);
    }
  }
  // Bands touching a pole are already covered by the fans. With 2 stacks this loop does nothing
  // and the fans meet at the equator.
  for (int j = 1; j < stacks - 1; ++j) {
    const float z0 = cos1b[j], z1 = cos1b[j + 1], s1 = sin1b[j], s2 = sin1b[j + 1];
    const float s3 = sin2b[j + 1], c3 = cos2b[j + 1], s4 = sin2b[j], c4 = cos2b[j];
    b.begin(GL_QUAD_STRIP);
    for (int i = 0; i <= slices; ++i) {
      b.set_normal(sin2a[i] * s3, cos2a[i] * s3, c3);
      b.vertex(s2 * sin1a[i], s2 * cos1a[i], z1);
      b.set_normal(sin2a[i] * s4, cos2a[i] * s4, c4);
      b.vertex(s1 * sin1a[i], s1 * cos1a[i], z0);
    }
  }
}

namespace {

// The sines and cosines of a circle of n slices, in double precision, the last the first again.
struct Circle {
  std::vector<double> sin, cos;
};
// Computed once per slice count. The reference stays good while other counts are added, since a
// std::map does not move its entries. slices must be at least 1, because the closing entry copies
// the first.
const Circle& circle(int slices) {
  static std::map<int, Circle> cache;
  Circle& c = cache[slices];
  if (c.sin.empty()) {
    for (int i = 0; i < slices; ++i) {
      const float angle = static_cast<float>(2 * pi * i / slices);
      c.sin.push_back(dsin(angle));
      c.cos.push_back(dcos(angle));
    }
    c.sin.push_back(c.sin[0]);
    c.cos.push_back(c.cos[0]);
  }
  return c;
}

}  // namespace

void cylinder_mesh(QuadricMesh& m, double radius, double height, int slices, int stacks) {
  const Circle& c = circle(slices);
  // The side's normals are scaled by height / length, which single precision leaves a little
  // below 1 for some heights.
  const float length = static_cast<float>(std::sqrt(height * height));
  // Divides by length, so the height must not be zero.
  const float ratio = static_cast<float>(height / length);
  const float r = static_cast<float>(radius);
  Builder b{m};
  for (int j = 0; j < stacks; ++j) {
    // The top of one strip and the bottom of the next come from the same expression, so they meet
    // exactly: height 3 in 2 stacks gives 0, 1.5 and 3.
    const float z0 = static_cast<float>(j * height / stacks);
    const float z1 = static_cast<float>((j + 1) * height / stacks);
    b.begin(GL_QUAD_STRIP);
    for (int i = 0; i <= slices; ++i) {
      const float s = static_cast<float>(c.sin[i]), co = static_cast<float>(c.cos[i]);
      // The normal multiplies the double sine and rounds afterwards, while the position multiplies
      // values already rounded; sharing one product could change the last bit.
      b.set_normal(static_cast<float>(ratio * c.sin[i]), static_cast<float>(ratio * c.cos[i]),
                   0.0f);
      b.vertex(r * s, r * co, z0);
      b.vertex(r * s, r * co, z1);
    }
  }
}

void disk_mesh(QuadricMesh& m, double radius, int slices, bool outside) {
  std::vector<float> sin1(slices + 1), cos1(slices + 1);
  for (int i = 0; i <= slices; ++i) {
    const float angle = static_cast<float>(((pi * 360.0) / 180.0) * i / slices);
    sin1[i] = fsin(angle);
    cos1[i] = fcos(angle);
  }
  sin1[slices] = sin1[0];
  cos1[slices] = cos1[0];
  const float r = static_cast<float>(radius);
  Builder b{m};
  b.set_normal(0.0f, 0.0f, outside ? 1.0f : -1.0f);
  b.begin(GL_TRIANGLE_FAN);
  b.vertex(0, 0, 0);
  for (int k = 0; k <= slices; ++k) {
    // Reverses the rim for the outside, so the fan is counterclockwise seen from the side its
    // normal points to. With 4 slices, outside visits 4, 3, 2, 1, 0.
    const int i = outside ? slices - k : k;
    b.vertex(r * sin1[i], r * cos1[i], 0.0f);
  }
}

const QuadricMesh& sphere_of(double radius, int slices, int stacks) {
  static std::map<std::tuple<double, int, int>, QuadricMesh> cache;
  // Clearing ends every reference returned earlier, so a caller must finish with one sphere before
  // asking for the next.
  if (cache.size() > 64) cache.clear();  // sizes change with every zoom
  QuadricMesh& m = cache[{radius, slices, stacks}];
  if (m.v.empty()) sphere_mesh(m, radius, slices, stacks);
  return m;
}

namespace {
int scopes = 0;                  // live MeshArrays
const float* bound_v = nullptr;  // what the arrays point at within them
const float* bound_n = nullptr;
}  // namespace

MeshArrays::MeshArrays() {
  // Only the outermost scope enables the arrays and forgets the bound pointers, which makes its
  // first draw set them afresh.
  if (scopes++ > 0) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  bound_v = bound_n = nullptr;
}

MeshArrays::~MeshArrays() {
  if (--scopes > 0) return;
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  bound_v = bound_n = nullptr;
}

void draw_mesh(const QuadricMesh& m, size_t from, size_t to) {
  // Brings the default, the largest size_t, down to the number of primitives. An empty range then
  // returns before any GL state is touched.
  to = std::min(to, m.mode.size());
  if (from >= to) return;
  // Inside a caller's scope this only raises the count; alone, it enables the arrays for this one
  // call.
  const MeshArrays arrays;
  if (m.v.data() != bound_v || m.n.data() != bound_n) {
    glVertexPointer(3, GL_FLOAT, 0, m.v.data());
    glNormalPointer(GL_FLOAT, 0, m.n.data());
    bound_v = m.v.data(), bound_n = m.n.data();
  }
  // One call for each run of primitives of the same type, in their order.
  for (size_t k = from; k < to;) {
    // Extends the run while the mode stays the same: fan, fan, strip, strip becomes two calls.
    size_t end = k + 1;
    while (end < to && m.mode[end] == m.mode[k]) ++end;
    glMultiDrawArrays(m.mode[k], &m.first[k], &m.count[k], static_cast<GLsizei>(end - k));
    k = end;
  }
  // The current normal GLU would leave.
  const size_t last = 3 * static_cast<size_t>(m.first[to - 1] + m.count[to - 1]) - 3;
  // Drawing from a normal array does not leave a dependable current normal, so it is set here. A
  // last primitive starting at vertex 10 with 4 vertices ends at vertex 13, whose normal starts at
  // float 39.
  glNormal3fv(&m.n[last]);
}
