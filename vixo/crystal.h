#pragma once
// Crystal morphology files, the second half of the structure reader: the crystal structure
// <crystal>.AGL added to the model with its bond list <crystal>.BGL, the triangular faces of
// <crystal>.TGL with their planes, the face labels of <crystal>.NGL, and the inside test that
// emphasises every atom beyond a face. The files are the job's own in the morphology mode, else
// those of a face file chosen once in a file dialog.
#include "model/arr1.h"
#include "vixo/records.h"

#include <string>

namespace vixo {

constexpr int max_crystal_faces = 1000, max_face_labels = 100;

struct Vcrystal {
  std::string name;  // the chosen face file, its last three characters replaced by the suffix
  int chosen = 0;    // 1 once a face file was chosen
  // Atoms before the crystal, all atoms after it, crystal atoms, faces.
  float atoms_before = 0, atoms_total = 0, atoms = 0, faces = 0;
  // Plane n.p + d = 0 of each face; a face with collinear corners has the zero normal.
  Arr1<Point, max_crystal_faces> normal;
  Arr1<float, max_crystal_faces> d;
  int nlabels = 0;
  Arr1<std::string, max_face_labels> label;  // six characters; label m names atom marker + m
  int inside_test = 0;  // emphasise the atoms beyond a face (Setup's "Inside Xtal only")
};
extern Vcrystal vcrystal;

// Adds the crystal structure and its bonds after the structure's atoms: coordinates times the
// reader scale less the reader's centre. False when the crystal file ends before "HKLF" (the
// reader then ends as well).
bool add_crystal(float scale, const Point& centre);
// Faces and their planes, labels and the inside test, on the scaled model.
void read_faces();
// Points the structure reader's crystal hooks at the two above.
void install_crystal_files();

}  // namespace vixo
