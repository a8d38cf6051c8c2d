#pragma once
// The build routines both modellers share: the hydrogen test, the MM3 type rules of a new bond,
// the geometry templates with their scaling (pload) and turn onto a bond (fplug1), writing a
// placed template into the model, and the removal of an atom with the renumbering it needs.
#include "model/model.h"

#include <array>
#include <initializer_list>
#include <string_view>

// 1 when the label's element symbol is H or D ("H1", "D12", "H"), else 0. Hg, Ho, Hf and Dy are
// no hydrogens.
void haid(int& flag, const Label& label);
bool is_hydrogen(const Label& label);

// Build choices 2..12 are the geometry templates, 13 the eta-5-Cp ring.
constexpr int choice_single = 1, choice_cp_ring = 13;
constexpr int max_template_points = 12;

// Placement flags.
constexpr int place_normal = 0, place_empty = 99, place_centroid = 995;

struct Placement {
  int parent = 0;       // the atom the new atom binds to
  int parent_type = 0;  // its MM3 type
  int hydrogen = 0;     // the clicked hydrogen, whose slot the new atom takes
  int points = 1;       // points of the template, 1 without one
  int start = 0;        // position of the template in the template table
  int new_type = 0;     // MM3 type of the new atom
  int flag = place_normal;
  int choice = 0;
};

struct TemplateBuffer {
  Arr2<float, max_template_points, 3> p;  // p(point, coord): centre, attachment, outer points
};

// Point count and template start of choices 2..13; 0 for the other choices.
int template_points(int choice);
int template_start(int choice);

// Copies the template of the record into the buffer and rescales it for the parent and new
// covalent radii: outer points end rNew + 0.32 from the centre and the attachment point
// (rP + rNew) / 2 from it. Flag 99 rescales only the outer points; flag 995 copies unchanged.
void pload(const Placement& rec, TemplateBuffer& buf, float parent_radius, float new_radius);

using Point3 = std::array<float, 3>;
// Moves the template so that its attachment point lies on the anchor and the direction from the
// attachment point to the centre lies along parent -> anchor (u when the two coincide); opposite
// directions give the inversion through the attachment point, which keeps every point finite.
void fplug1(TemplateBuffer& buf, int points, Point3 parent, Point3 anchor, Point3 u);

// MM3 type rules for the new atom of a placement (its bonds are points - 1).
void chkamty1(Placement& rec);
void chkamty2(Placement& rec);
// Type of a hydrogen that caps an atom of the parent type: 21 on type 6, 23 on type 8, 44 on
// type 15; other parents leave htype as given (5).
void hachk(int& htype, int parent_type);

// Clears an atom's record and connectivity row and gives it a label, position and radius.
void store_built_atom(int i, const Label& label, Point3 p, float radius);
// Neighbour slots of atom i from the list, the others cleared; the count follows.
void set_neighbours(int i, std::initializer_list<int> list);

// Writes a placed template into the model: the centre into `centre_slot` (its mark kept), the
// points from `first_outer` on appended as hydrogens of radius r_h bonded to it, after the
// parent when there is one. The caller has checked that the atoms fit.
void write_template(Placement& rec, const TemplateBuffer& buf, int centre_slot,
                    const Label& element, float r_new, float r_h, int first_outer,
                    bool with_parent);
// Eta-5 ring: the centroid "Cn" (type 240) in the hydrogen's slot bonded to the parent only,
// five ring carbons (type 113) bonded to their ring neighbours and their hydrogens; 10 atoms
// appended.
void write_cp_ring(const Placement& rec, const TemplateBuffer& buf, float r_c, float r_h);

// Deletes atom j: later atoms move down one place, references to j leave every neighbour list
// and later references drop by one; the Mk.Conn pairs follow the renumbering.
void delete_atom(int j);

// Appends a hydrogen of the given radius capping `parent` at (x, y, z) with the type hachk
// gives; the caller puts it into the parent's slots. Returns its number (0 when the model is
// full).
int add_capping_hydrogen(int parent, float x, float y, float z, float radius);

// True when `extra` more atoms fit the model; else a message naming the count and the limit,
// ended by `outcome` ("Nothing was built.").
bool room_for_atoms(int extra, std::string_view outcome);
