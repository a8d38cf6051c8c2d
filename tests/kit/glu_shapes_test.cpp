// The quadric meshes against GLU itself: this program defines the immediate-mode calls GLU makes,
// so that gluSphere, gluCylinder and gluDisk record here what they would send to OpenGL, and the
// meshes must hold the same primitives, vertices and normals to the last bit.
#include "gui/glu_shapes.h"

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

QuadricMesh recorded;
float normal[3] = {0, 0, 1};

}  // namespace

extern "C" {
void glBegin(GLenum mode) {
  recorded.mode.push_back(mode);
  recorded.first.push_back(static_cast<GLint>(recorded.v.size() / 3));
  recorded.count.push_back(0);
}
void glEnd() {}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { normal[0] = x, normal[1] = y, normal[2] = z; }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  recorded.v.insert(recorded.v.end(), {x, y, z});
  recorded.n.insert(recorded.n.end(), normal, normal + 3);
  ++recorded.count.back();
}
}

namespace {

bool same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

void expect_recorded(const QuadricMesh& m) {
  EXPECT_EQ(m.mode, recorded.mode);
  EXPECT_EQ(m.first, recorded.first);
  EXPECT_EQ(m.count, recorded.count);
  EXPECT_TRUE(same_bits(m.v, recorded.v)) << "vertices";
  EXPECT_TRUE(same_bits(m.n, recorded.n)) << "normals";
  recorded.clear();
}

// Radii and heights of atoms and bonds at several zooms (some leave GLU's normal scale of a
// cylinder a little under 1), the modeller's slice counts and odd ones.
TEST(GluShapes, SameAsGluToTheLastBit) {
  GLUquadric* q = gluNewQuadric();
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricNormals(q, GLU_SMOOTH);
  for (double r : {0.061, 0.1, 0.3333, 0.4312345, 1.0, 2.7182818})
    for (int n : {4, 7, 8, 16, 32}) {
      SCOPED_TRACE(testing::Message() << "radius " << r << ", slices " << n);
      QuadricMesh m;
      gluQuadricOrientation(q, GLU_OUTSIDE);
      gluSphere(q, r, n, n);
      sphere_mesh(m, r, n, n);
      expect_recorded(m);
      for (double height : {1.0e-8, 0.77, 1.0, 2.345678, 3.14159}) {
        m.clear();
        gluCylinder(q, r, r, height, n, n);
        cylinder_mesh(m, r, height, n, n);
        expect_recorded(m);
      }
      for (bool outside : {true, false}) {
        m.clear();
        gluQuadricOrientation(q, outside ? GLU_OUTSIDE : GLU_INSIDE);
        gluDisk(q, 0.0, r, n, 1);
        disk_mesh(m, r, n, outside);
        expect_recorded(m);
      }
    }
  gluDeleteQuadric(q);
}

// Appended meshes keep their primitives, counted from the end of the first.
TEST(GluShapes, AppendShiftsTheFirstVertices) {
  QuadricMesh a, b;
  disk_mesh(a, 1.0, 6, true);
  cylinder_mesh(b, 1.0, 2.0, 6, 2);
  const size_t before = a.v.size() / 3;
  a.append(b);
  ASSERT_EQ(a.mode.size(), 1 + b.mode.size());
  EXPECT_EQ(a.first[1], static_cast<GLint>(before));
  EXPECT_EQ(a.first[2], static_cast<GLint>(before) + b.first[1]);
  EXPECT_EQ(a.v.size() / 3, before + b.v.size() / 3);
}

}  // namespace
