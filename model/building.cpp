/*
 * Builds new atoms from ideal geometries and keeps the atom and connection tables in step. pload
 * copies a template into a buffer and adjusts its bond lengths, fplug1 turns and moves it into
 * place, and write_template or write_cp_ring stores the atoms with their neighbours. Other
 * functions delete an atom, add a single hydrogen or check for room. All the stored data is in
 * shared globals, with srot.NATOMS as the count of rows in use, so the order of table updates
 * matters.
 */
#include "model/building.h"

#include "model/connect.h"
#include "model/notify.h"
#include "model/vec3.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

struct Template {
  int points;
  // Each point takes three values, so the 3-point template at 1 is followed by one at 10. pload
  // recognises a template by this number.
  int start;  // 1-based position of the first value in the packed table of all templates
  std::array<std::array<float, 3>, max_template_points> p;
};

// Centre (the new atom), attachment point (towards the parent), then the outer points.
// clang-format off
const std::array<Template, 12> templates{{
    {3, 1,   {{{0, 0, 1}, {0, 0, -0.096f}, {0, 0, 2.096f}}}},
    {3, 10,  {{{0, 0, 1}, {0, 0, -0.096f}, {1.033f, 0, 1.365f}}}},
    {4, 19,  {{{1, 0, 0}, {-0.096f, 0, 0}, {1.548f, 0.949f, 0}, {1.548f, -0.949f, 0}}}},
    {4, 31,  {{{0, 0, 1}, {0, 0, -0.096f}, {-0.517f, -0.895f, 1.365f}, {-0.517f, 0.895f, 1.365f}}}},
    {5, 43,  {{{0, 0, 1}, {0, 0, -0.096f}, {1.033f, 0, 1.365f}, {-0.517f, -0.895f, 1.365f},
               {-0.517f, 0.895f, 1.365f}}}},
    {5, 58,  {{{0, 0, 1}, {0, 0, -0.42f}, {-1.42f, 0, 1}, {0, 0, 2.42f}, {1.42f, 0, 1}}}},
    {6, 73,  {{{0, 0, 1}, {0, 0, -0.42f}, {1.23f, 0, 1.71f}, {0, 1.42f, 1}, {-1.23f, 0, 1.71f},
               {0, -1.42f, 1}}}},
    {6, 91,  {{{0, 0, 1}, {0, -1.42f, 1}, {-1.23f, 0, 1.71f}, {0, 1.42f, 1}, {1.23f, 0, 1.71f},
               {0, 0, -0.42f}}}},
    {6, 109, {{{0, 0, 1}, {0, 0, -0.42f}, {-1.42f, 0, 1}, {1.42f, 0, 1}, {0, 1.42f, 1},
               {0, -1.42f, 1}}}},
    {6, 127, {{{0, 0, 1}, {-1.42f, 0, 1}, {0, 0, -0.42f}, {1.42f, 0, 1}, {0, 1.42f, 1},
               {0, -1.42f, 1}}}},
    {7, 145, {{{0, 0, 1}, {0, 0, -0.42f}, {-1.42f, 0, 1}, {0, 0, 2.42f}, {1.42f, 0, 1},
               {0, 1.42f, 1}, {0, -1.42f, 1}}}},
    {12, 166, {{{0, 0, 1}, {0, 0, -0.096f},
                {0, 1.186f, 1}, {1.128f, 0.367f, 1}, {0.697f, -0.96f, 1}, {-0.697f, -0.96f, 1},
                {-1.128f, 0.367f, 1},
                {0, 2.282f, 1}, {2.17f, 0.705f, 1}, {1.341f, -1.846f, 1}, {-1.341f, -1.846f, 1},
                {-2.17f, 0.705f, 1}}}},
}};
// clang-format on

const Template* template_of(int choice) {
  // Choice 2 is the first entry of the table. Choice 1 has no template, which callers see as 0
  // points and start 0.
  if (choice < 2 || choice > choice_cp_ring) return nullptr;
  return &templates[static_cast<size_t>(choice - 2)];
}

constexpr float tiny = 1.0e-6f;

V3 buf_point(const TemplateBuffer& b, int k) { return {b.p(k, 1), b.p(k, 2), b.p(k, 3)}; }
void set_buf_point(TemplateBuffer& b, int k, V3 v) {
  b.p(k, 1) = v.x;
  b.p(k, 2) = v.y;
  b.p(k, 3) = v.z;
}

void new_atom(int i, const Label& label, V3 p, float radius) {
  store_built_atom(i, label, {p.x, p.y, p.z}, radius);
}

// The turn that brings the template direction a onto t (Rodrigues' formula); t and a opposite
// give the inversion through the attachment point, which keeps every point finite.
V3 turn(V3 t, V3 a, V3 v) {
  // Both t and a must have unit length, since their dot product is taken as the cosine of the
  // turn. For a along z and t along x, n is -y, and v along z comes out along x.
  V3 n = cross(t, a);
  const float s = norm(n);
  // For parallel directions n is practically zero and is not divided; with c = 1 the point then
  // comes back unchanged.
  if (s > 1.0e-10f) n = n * (1.0f / s);
  const float c = dot(t, a);
  return v * c + n * ((1.0f - c) * dot(n, v)) + cross(v, n) * s;
}

void place(TemplateBuffer& buf, int points, V3 parent, V3 m, V3 u) {
  V3 t = m - parent;
  const float lt = norm(t);
  // When the anchor coincides with the parent there is no direction between them, so u serves
  // instead. It is used as given and must have unit length.
  t = lt < tiny ? u : t * (1.0f / lt);
  // The attachment point and the axis are read before the loop, because the loop overwrites the
  // points they come from.
  const V3 att = buf_point(buf, 2);
  V3 a = buf_point(buf, 1) - att;
  a = a * (1.0f / norm(a));
  for (int k = 1; k <= points; ++k) set_buf_point(buf, k, m + turn(t, a, buf_point(buf, k) - att));
}

int hydrogen_type_on(int centre_type) {
  if (centre_type == 6) return 21;
  if (centre_type == 8) return 23;
  return 5;
}

bool valid(int i) { return i >= 1 && i <= srot.NATOMS; }

}  // namespace

// H or D as the whole element symbol (a blank or a digit after it): the first letter alone
// would take mercury, holmium and hafnium (Hg, Ho, Hf) for hydrogens, which Rm.H would then
// delete and Add.H replace.
void haid(int& flag, const Label& label) {
  const auto s = label_symbol(label);
  flag = (s[0] == 'H' || s[0] == 'D') && s[1] == ' ' ? 1 : 0;
}

bool is_hydrogen(const Label& label) {
  int flag = 0;
  haid(flag, label);
  return flag == 1;
}

int template_points(int choice) {
  const Template* t = template_of(choice);
  return t ? t->points : 0;
}

int template_start(int choice) {
  const Template* t = template_of(choice);
  return t ? t->start : 0;
}

void pload(const Placement& rec, TemplateBuffer& buf, float parent_radius, float new_radius) {
  const Template* t = nullptr;
  // A start that matches no template leaves the buffer untouched.
  for (const Template& c : templates)
    if (c.start == rec.start) t = &c;
  if (!t) return;
  const int m = std::min(rec.points, t->points);
  for (int k = 1; k <= m; ++k)
    for (int c = 1; c <= 3; ++c)
      buf.p(k, c) = t->p[static_cast<size_t>(k - 1)][static_cast<size_t>(c - 1)];
  // Flags above 990 keep the template's own coordinates, without any fitting to the radii.
  if (rec.flag > 990) return;
  const V3 centre = buf_point(buf, 1);
  // Shifts point k along its line from the centre; a negative distance pulls it in. A point lying
  // on the centre has no direction and stays.
  const auto move_along = [&](int k, float by) {
    const V3 v = buf_point(buf, k) - centre;
    const float l = norm(v);
    if (l > 0.0f) set_buf_point(buf, k, buf_point(buf, k) + v * (by / l));
  };
  // The outer points of templates 2-6 lie about 1.0955 from their centre, those of 7-12 at 1.42.
  const float T = rec.start <= 57 ? 1.09f : 1.42f;
  // Brings the points from about T to 0.32 + new_radius from the centre. With a radius of 0.77, a
  // point at 1.42 moves by -0.33 to 1.09.
  for (int k = 2; k <= m; ++k) move_along(k, 0.32f - T + new_radius);
  if (rec.flag == place_empty) return;
  // The attachment point, now at 0.32 + new_radius, ends at half the sum of the two radii: 0.77
  // from the centre when both are 0.77.
  move_along(2, 0.5f * (parent_radius + new_radius) - 0.32f - new_radius);
}

// Corrects the type of the new atom by its number of bonds. points includes the centre, so one
// less is the number of bonds, the one to the parent among them. Where two tests apply the later
// wins: type 6 on a parent of type 4 becomes 82 even with no bonds.
void chkamty1(Placement& rec) {
  const int bonds_of_new = rec.points - 1;
  if (rec.new_type == 6) {
    if (bonds_of_new == 0) rec.new_type = 7;
    if (rec.parent_type == 4) rec.new_type = 82;
  } else if (rec.new_type == 1) {
    if (bonds_of_new == 3)
      rec.new_type = 2;
    else if (bonds_of_new == 2)
      rec.new_type = 4;
  } else if (rec.new_type == 8) {
    if (bonds_of_new == 0) rec.new_type = 10;
    if (rec.choice == 3) rec.new_type = 9;
  }
}

void chkamty2(Placement& rec) {
  if (rec.new_type == 7 && rec.parent_type == 2) rec.parent_type = 3;
}

// Other parent types leave htype as it was, so the caller must set a default first.
void hachk(int& htype, int parent_type) {
  if (parent_type == 6)
    htype = 21;
  else if (parent_type == 8)
    htype = 23;
  else if (parent_type == 15)
    htype = 44;
}

void store_built_atom(int i, const Label& label, Point3 p, float radius) {
  store_new_atom(i, label, p[0], p[1], p[2], radius);
  sdevic.CONN(i, conn_col::status) = 2;
}

// Clears every slot before filling, so no old neighbour survives behind a shorter list. The list
// may hold at most max_neighbours atoms.
void set_neighbours(int i, std::initializer_list<int> list) {
  for (int s = 1; s <= max_neighbours; ++s) neighbour(i, s) = 0;
  int s = 0;
  for (int j : list) neighbour(i, ++s) = j;
  sdevic.CONN(i, conn_col::count) = s;
}

void fplug1(TemplateBuffer& buf, int points, Point3 parent, Point3 anchor, Point3 u) {
  place(buf, points, {parent[0], parent[1], parent[2]}, {anchor[0], anchor[1], anchor[2]},
        {u[0], u[1], u[2]});
}

void write_template(Placement& rec, const TemplateBuffer& buf, int centre_slot,
                    const Label& element, float r_new, float r_h, int first_outer,
                    bool with_parent) {
  // Taken before NATOMS grows. The centre reuses an existing row, and only the outer atoms are
  // added at the end.
  const int first_new = srot.NATOMS + 1;
  // With 5 points and first_outer 3, points 3, 4 and 5 become three hydrogens.
  const int outer = rec.points - first_outer + 1;
  // The mark is carried over the rewriting of the row.
  const int kept_mark = sdevic.CONN(centre_slot, conn_col::mark);
  new_atom(centre_slot, element, buf_point(buf, 1), r_new);
  sdevic.CONN(centre_slot, conn_col::mark) = kept_mark;
  for (int k = 0; k < outer; ++k)
    new_atom(first_new + k, make_label("H"), buf_point(buf, first_outer + k), r_h);
  srot.NATOMS += outer;
  // Must run before the type is stored and before the hydrogens get theirs, since both use the
  // corrected value.
  chkamty1(rec);
  sdevic.CONN(centre_slot, conn_col::type) = rec.new_type;
  int s = 0;
  // The parent, when wanted, takes the first slot and the new atoms follow; without it they start
  // at slot 1.
  if (with_parent) neighbour(centre_slot, ++s) = rec.parent;
  for (int k = 0; k < outer; ++k) neighbour(centre_slot, ++s) = first_new + k;
  sdevic.CONN(centre_slot, conn_col::count) = s;
  const int htype = hydrogen_type_on(rec.new_type);
  for (int k = 0; k < outer; ++k) {
    sdevic.CONN(first_new + k, conn_col::type) = htype;
    set_neighbours(first_new + k, {centre_slot});
  }
}

void write_cp_ring(const Placement& rec, const TemplateBuffer& buf, float r_c, float r_h) {
  // Five carbons come first, then their hydrogens in the same order: with 20 atoms present,
  // carbons are 21 to 25 and hydrogens 26 to 30. The centre takes over the row of rec.hydrogen.
  const int c0 = srot.NATOMS + 1, h0 = c0 + 5;
  const int centre = rec.hydrogen;
  const int kept_mark = sdevic.CONN(centre, conn_col::mark);
  new_atom(centre, make_label("Cn"), buf_point(buf, 1), r_c);
  sdevic.CONN(centre, conn_col::mark) = kept_mark;
  sdevic.CONN(centre, conn_col::type) = 240;
  set_neighbours(centre, {rec.parent});
  for (int k = 0; k < 5; ++k) {
    const int c = c0 + k;
    new_atom(c, make_label("C"), buf_point(buf, 3 + k), r_c);
    sdevic.CONN(c, conn_col::type) = 113;
    // The next and the previous carbon, wrapping round the ring: for k = 0 they are c0 + 1 and c0
    // + 4. Each carbon's own hydrogen comes last.
    set_neighbours(c, {c0 + (k + 1) % 5, c0 + (k + 4) % 5, h0 + k});
    new_atom(h0 + k, make_label("H"), buf_point(buf, 8 + k), r_h);
    sdevic.CONN(h0 + k, conn_col::type) = 5;
    set_neighbours(h0 + k, {c});
  }
  srot.NATOMS += 10;
}

void delete_atom(int j) {
  if (!valid(j)) return;
  const int n = srot.NATOMS;
  // References to j must go while the numbers still match the old rows; after the shift, j would
  // mean the atom that followed it.
  for (int i = 1; i <= n; ++i)
    if (i != j) remove_neighbour(i, j);
  for (int i = j; i < n; ++i) {
    srot.LABEL[i] = srot.LABEL[i + 1];
    for (int c = 1; c <= 6; ++c) srot.REC(i, c) = srot.REC(i + 1, c);
    for (int c = 1; c <= 12; ++c) sdevic.CONN(i, c) = sdevic.CONN(i + 1, c);
  }
  // Row 2500 keeps the molecule count in its status cell; the other vacated rows are cleared.
  for (int c = 1; c <= 12; ++c)
    if (n != max_atoms || c != conn_col::status) sdevic.CONN(n, c) = 0;
  srot.NATOMS = n - 1;
  // Neighbour numbers follow the rows that moved down. Deleting atom 3 of 5 turns references to 4
  // and 5 into 3 and 4.
  for (int i = 1; i <= srot.NATOMS; ++i)
    for (int s = 1; s <= max_neighbours; ++s)
      if (neighbour(i, s) > j) --neighbour(i, s);

  // The display-only connections follow their atoms; a pair with the deleted atom goes.
  int kept = 0;
  // Compacts the list in place. kept never passes p, so no pair is overwritten before it has been
  // read.
  for (int p = 1; p <= workspace.marked_bond_count && p <= max_marked_bonds; ++p) {
    int a = marked_bonds.pair(p, 1), b = marked_bonds.pair(p, 2);
    if (a == j || b == j) continue;
    if (a > j) --a;
    if (b > j) --b;
    ++kept;
    marked_bonds.pair(kept, 1) = a;
    marked_bonds.pair(kept, 2) = b;
  }
  workspace.marked_bond_count = kept;
}

// Returns the new atom's number, or 0 with nothing changed when the model is full or the parent is
// not a current atom. The hydrogen lists its parent here, but the parent's own list is left to the
// caller.
int add_capping_hydrogen(int parent, float x, float y, float z, float radius) {
  if (srot.NATOMS >= max_atoms || !valid(parent)) return 0;
  const int i = ++srot.NATOMS;
  const Label h = make_label("H");
  store_new_atom(i, h, x, y, z, radius);
  // The default for parents that hachk does not single out.
  int type = 5;
  hachk(type, sdevic.CONN(parent, conn_col::type));
  sdevic.CONN(i, conn_col::type) = type;
  neighbour(i, 1) = parent;
  sdevic.CONN(i, conn_col::count) = 1;
  sdevic.CONN(i, conn_col::status) = 2;
  return i;
}

// Filling the model exactly to max_atoms is allowed. On refusal, outcome ends the message, so it
// should read as a sentence of its own.
bool room_for_atoms(int extra, std::string_view outcome) {
  if (srot.NATOMS + extra <= max_atoms) return true;
  show_message("The model holds " + std::to_string(srot.NATOMS) + " atoms; " +
               std::to_string(extra) + " more do not fit within " + std::to_string(max_atoms) +
               ". " + std::string(outcome));
  return false;
}
