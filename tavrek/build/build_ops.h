#pragma once
// Adding atoms in the build mode: a new atom, a geometry template with its hydrogens or a
// ring-centroid ring in place of a clicked hydrogen, the first atoms of an empty model, isolated
// atoms and library groups; the MM3 type rules for new atoms; picking an atom on the screen.
// The routines change the model records; the caller runs the refresh cycle afterwards.
#include "model/model.h"

#include <span>

// 1 when the label's element symbol is H or D ("H1", "D12", "H"), else 0. Hg, Ho, Hf and Dy are
// no hydrogens.
void haid(int& flag, const Label& label);
bool is_hydrogen(const Label& label);

// The build choices: 1 single bond, 2..12 geometry templates, 13 the eta-5-Cp ring, 14 an
// isolated atom, 15..23 a library group.
constexpr int choice_single = 1, choice_cp_ring = 13, choice_isolated = 14;
constexpr int first_fragment_choice = 15, last_choice = 23;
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
  int choice = 0;  // 1..23
};

struct TemplateBuffer {
  Arr2<float, max_template_points, 3> p;  // p(point, coord): centre, attachment, outer points
};

// Point count and template start of choices 2..13; 0 for the other choices.
int template_points(int choice);
int template_start(int choice);

// Copies the template of the record into the buffer and rescales it for the parent and new
// covalent radii: outer points end about rNew + 0.32 from the centre and the attachment point
// (rP + rNew) / 2 from it. Flag 99 rescales only the outer points; flag 995 copies unchanged.
void pload(const Placement& rec, TemplateBuffer& buf, float parent_radius, float new_radius);

// MM3 type rules for the new atom of a placement (its bonds are points - 1).
void chkamty1(Placement& rec);
void chkamty2(Placement& rec);
// Type of a hydrogen that caps an atom of the parent type: 21 on type 6, 23 on type 8, 44 on
// type 15; other parents leave htype as given (5).
void hachk(int& htype, int parent_type);

// Starts a placement on the clicked hydrogen h: its first neighbour is the parent. False, with a
// message, when h is no hydrogen bonded to another atom.
bool start_on_hydrogen(Placement& rec, int h);
// Starts the first atoms of an empty model.
void start_on_empty(Placement& rec);

enum class Built {
  Done,     // the model changed; ccpr word 58 is 1
  Refused,  // nothing changed; a message says why
  Reopen,   // nothing changed; the Build Options dialog is to be shown again
};

// The Build Options dialog's OK for a placement: element is the typed element symbol (case
// normalised here; the Cp ring makes it "C"), choice 1..23. Places the atom, template, ring,
// isolated atom or library group, rebuilds the bond list and clears the placement flag. Atoms
// and neighbours beyond the model's capacity are refused with a message, as is a hydrogen
// lying on its parent, which gives no direction to build along.
Built build_choice(Placement& rec, Label& element, int choice);

// Isolated atom with its default MM3 type, 2 + r beyond the end of the x axis (0 for an empty
// model).
Built add_isolated_atom(const Label& element);

// The atom nearest to the cursor (cx, cy) by |SX - cx| + |SY - cy|, the lowest number winning
// ties; sx[i - 1] and sy[i - 1] are the window fractions of atom i. hit is 1 when the distance
// is below the threshold. No atoms: atom 0, no hit.
void pick_nearest_atom(int n, std::span<const float> sx, std::span<const float> sy, float cx,
                       float cy, float threshold, int& atom, int& hit);
