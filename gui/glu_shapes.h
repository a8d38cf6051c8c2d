#pragma once
// The filled, smooth-shaded quadrics of the scenes (sphere, open cylinder, disk) as vertex
// arrays: the very vertices, normals and primitives GLU's quadric sends in immediate mode, so
// that a picture drawn from them is the same pixel for pixel, made once per size and drawn with
// one call per primitive type instead of one GL call per vertex.
#include <GL/gl.h>

#include <cstddef>
#include <vector>

struct QuadricMesh {
  std::vector<float> v, n;  // positions and normals, three per vertex
  // The primitives in order: mode, first vertex and vertex count of each.
  std::vector<GLenum> mode;
  std::vector<GLint> first;
  std::vector<GLsizei> count;
  void clear();
  void append(const QuadricMesh& m);  // m's primitives after these
};

// gluSphere(radius, slices, stacks), orientation outside; stacks no more than slices.
void sphere_mesh(QuadricMesh& m, double radius, int slices, int stacks);
// gluCylinder(radius, radius, height, slices, stacks), orientation outside.
void cylinder_mesh(QuadricMesh& m, double radius, double height, int slices, int stacks);
// gluDisk(0, radius, slices, 1), its normal +z (outside) or -z (inside).
void disk_mesh(QuadricMesh& m, double radius, int slices, bool outside);

// The sphere of that size, made on first use and kept (the last 64 sizes or more).
const QuadricMesh& sphere_of(double radius, int slices, int stacks);

// Draws primitives from..to-1 of the mesh (all by default) in the current colour and transform,
// leaving the current normal at the last one's, as GLU does.
void draw_mesh(const QuadricMesh& m, size_t from = 0, size_t to = static_cast<size_t>(-1));

// While one lives, the vertex and normal arrays stay enabled between draw_mesh calls (a scene of
// many meshes); they are disabled again when the last ends.
class MeshArrays {
public:
  MeshArrays();
  ~MeshArrays();
  MeshArrays(const MeshArrays&) = delete;
  MeshArrays& operator=(const MeshArrays&) = delete;
};
