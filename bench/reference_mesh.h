#pragma once
// The reference of the frame benchmarks: the same number of triangles as a scene of spheres and
// bond cylinders, built once into one vertex array and drawn with one call.
#include "platform/kit/kit.h"

#include <GL/gl.h>

#include <array>
#include <chrono>
#include <cmath>
#include <vector>

namespace bench {

// Triangles with their normals. add_sphere: n slices and stacks; add_cylinder: n slices and
// stacks with two double-sided caps at each end.
struct Mesh {
  std::vector<float> v, nrm;
  void tri(const float* a, const float* b, const float* c, const float* na, const float* nb,
           const float* nc) {
    for (const float* p : {a, b, c}) v.insert(v.end(), p, p + 3);
    for (const float* p : {na, nb, nc}) nrm.insert(nrm.end(), p, p + 3);
  }
  size_t triangles() const { return v.size() / 9; }
};

inline void add_sphere(Mesh& m, const std::array<float, 3>& c, float r, int n) {
  const double pi = 3.14159265358979;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      float p[4][3], q[4][3];
      for (int k = 0; k < 4; ++k) {
        const double th = pi * (i + (k / 2)) / n, ph = 2 * pi * (j + (k % 2)) / n;
        q[k][0] = static_cast<float>(std::sin(th) * std::cos(ph));
        q[k][1] = static_cast<float>(std::sin(th) * std::sin(ph));
        q[k][2] = static_cast<float>(std::cos(th));
        for (int a = 0; a < 3; ++a) p[k][a] = c[static_cast<size_t>(a)] + r * q[k][a];
      }
      m.tri(p[0], p[1], p[3], q[0], q[1], q[3]);
      m.tri(p[0], p[3], p[2], q[0], q[3], q[2]);
    }
}

inline void add_cylinder(Mesh& m, const std::array<float, 3>& a, const std::array<float, 3>& b,
                         float r, int n) {
  // Along x for the count and the fill; the triangles' shape is what the rasteriser costs.
  const double pi = 3.14159265358979;
  const float len = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
  for (int s = 0; s < n; ++s)
    for (int t = 0; t < n; ++t) {
      float p[4][3], q[4][3];
      for (int k = 0; k < 4; ++k) {
        const double ph = 2 * pi * (s + (k % 2)) / n;
        q[k][0] = 0, q[k][1] = static_cast<float>(std::cos(ph)),
        q[k][2] = static_cast<float>(std::sin(ph));
        p[k][0] = a[0] + len * static_cast<float>(t + k / 2) / static_cast<float>(n);
        p[k][1] = a[1] + r * q[k][1], p[k][2] = a[2] + r * q[k][2];
      }
      m.tri(p[0], p[1], p[3], q[0], q[1], q[3]);
      m.tri(p[0], p[3], p[2], q[0], q[3], q[2]);
    }
  for (int cap = 0; cap < 4; ++cap)
    for (int s = 0; s < n; ++s) {
      const float x = cap < 2 ? a[0] : a[0] + len;
      const double p0 = 2 * pi * s / n, p1 = 2 * pi * (s + 1) / n;
      const float c0[3] = {x, a[1], a[2]};
      const float e0[3] = {x, a[1] + r * static_cast<float>(std::cos(p0)),
                           a[2] + r * static_cast<float>(std::sin(p0))};
      const float e1[3] = {x, a[1] + r * static_cast<float>(std::cos(p1)),
                           a[2] + r * static_cast<float>(std::sin(p1))};
      const float nx[3] = {cap % 2 ? 1.0f : -1.0f, 0, 0};
      m.tri(c0, e0, e1, nx, nx, nx);
    }
}

// Milliseconds per frame of n frames drawn by `once` after one frame not counted.
template <class Frame>
double frames_ms(Frame once, int n) {
  using Clock = std::chrono::steady_clock;
  once();
  glFinish();
  const auto t0 = Clock::now();
  for (int k = 0; k < n; ++k) once();
  glFinish();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / n;
}

// Milliseconds per frame of the mesh drawn n times from its one array, lit, in one colour.
inline double array_ms(const Mesh& m, int n) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, m.v.data());
  glNormalPointer(GL_FLOAT, 0, m.nrm.data());
  auto once = [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor3f(0.6f, 0.6f, 0.6f);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m.v.size() / 3));
    kit::the().gl_swap();
  };
  const double ms = frames_ms(once, n);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  return ms;
}

}  // namespace bench
