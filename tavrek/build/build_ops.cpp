#include "tavrek/build/build_ops.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/notify.h"
#include "tavrek/build/fragments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

struct Template {
  int points;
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

// Turn about x that gives a clear first view of a template built on an empty model, degrees.
float first_view_angle(int choice) {
  switch (choice) {
  case 2:
  case 3: return 30.5f;
  case 4: return 2.5f;
  case 5: return 33.5f;
  case 6: return 100.0f;
  default: return 20.5f;
  }
}

const Template* template_of(int choice) {
  if (choice < 2 || choice > choice_cp_ring) return nullptr;
  return &templates[static_cast<size_t>(choice - 2)];
}

struct V3 {
  float x = 0, y = 0, z = 0;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator*(V3 a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float norm(V3 a) { return std::sqrt(dot(a, a)); }

constexpr float tiny = 1.0e-6f;

V3 atom_pos(int i) { return {srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)}; }
void set_pos(int i, V3 p) {
  srot.REC(i, 1) = p.x;
  srot.REC(i, 2) = p.y;
  srot.REC(i, 3) = p.z;
}
V3 buf_point(const TemplateBuffer& b, int k) { return {b.p(k, 1), b.p(k, 2), b.p(k, 3)}; }
void set_buf_point(TemplateBuffer& b, int k, V3 v) {
  b.p(k, 1) = v.x;
  b.p(k, 2) = v.y;
  b.p(k, 3) = v.z;
}

float radius_of(const Label& label) {
  Label l = label;
  float r = 0.0f;
  arad(l, r, 0);
  return r;
}

std::string trimmed(const Label& l) {
  std::string s(label_text(l));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Clears an atom's record and connectivity row and gives it a label, position and radius.
void new_atom(int i, const Label& label, V3 p, float radius) {
  store_new_atom(i, label, p.x, p.y, p.z, radius);
  sdevic.CONN(i, conn_col::status) = 2;
}

void set_neighbours(int i, std::initializer_list<int> list) {
  for (int s = 1; s <= max_neighbours; ++s) neighbour(i, s) = 0;
  int s = 0;
  for (int j : list) neighbour(i, ++s) = j;
  sdevic.CONN(i, conn_col::count) = s;
}

bool room_for(int extra) {
  if (srot.NATOMS + extra <= max_atoms) return true;
  show_message("The model holds " + std::to_string(srot.NATOMS) + " atoms; " +
               std::to_string(extra) + " more do not fit within " + std::to_string(max_atoms) +
               ". Nothing was built.");
  return false;
}

// The direction from the parent to its hydrogen, or a message when the two lie at one place.
bool bond_direction(const Placement& rec, V3& u, float& length) {
  const V3 v = atom_pos(rec.hydrogen) - atom_pos(rec.parent);
  length = norm(v);
  if (length < tiny) {
    show_message(trimmed(srot.LABEL[rec.hydrogen]) + " lies on " + trimmed(srot.LABEL[rec.parent]) +
                 ": there is no bond direction to build along. " + "Nothing was built.");
    return false;
  }
  u = v * (1.0f / length);
  return true;
}

// The turn that brings the template direction a onto t (Rodrigues' formula); t and a opposite
// give the inversion through the attachment point, which keeps every point finite.
V3 turn(V3 t, V3 a, V3 v) {
  V3 n = cross(t, a);
  const float s = norm(n);
  if (s > 1.0e-10f) n = n * (1.0f / s);
  const float c = dot(t, a);
  return v * c + n * ((1.0f - c) * dot(n, v)) + cross(v, n) * s;
}

// Moves the template so that its attachment point lies on the midpoint m and its centre on the
// line parent -> m.
void fplug1(TemplateBuffer& buf, int points, V3 parent, V3 m, V3 u) {
  V3 t = m - parent;
  const float lt = norm(t);
  t = lt < tiny ? u : t * (1.0f / lt);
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

// Writes the placed template into the model: the centre in `centre_slot`, the points from
// `first_outer` on appended as hydrogens bonded to it, after the parent when there is one.
void write_template(Placement& rec, const TemplateBuffer& buf, int centre_slot,
                    const Label& element, float r_new, int first_outer, bool with_parent) {
  const float rh = radius_of(make_label("H"));
  const int first_new = srot.NATOMS + 1;
  const int outer = rec.points - first_outer + 1;
  const int kept_mark = sdevic.CONN(centre_slot, conn_col::mark);
  new_atom(centre_slot, element, buf_point(buf, 1), r_new);
  sdevic.CONN(centre_slot, conn_col::mark) = kept_mark;
  for (int k = 0; k < outer; ++k)
    new_atom(first_new + k, make_label("H"), buf_point(buf, first_outer + k), rh);
  srot.NATOMS += outer;
  chkamty1(rec);
  sdevic.CONN(centre_slot, conn_col::type) = rec.new_type;
  int s = 0;
  if (with_parent) neighbour(centre_slot, ++s) = rec.parent;
  for (int k = 0; k < outer; ++k) neighbour(centre_slot, ++s) = first_new + k;
  sdevic.CONN(centre_slot, conn_col::count) = s;
  const int htype = hydrogen_type_on(rec.new_type);
  for (int k = 0; k < outer; ++k) {
    sdevic.CONN(first_new + k, conn_col::type) = htype;
    set_neighbours(first_new + k, {centre_slot});
  }
}

// Ring-centroid ring: the centroid "Cn" bonded to the parent only, five ring carbons bonded to
// their ring neighbours and their hydrogens.
void write_cp_ring(const Placement& rec, const TemplateBuffer& buf, float r_c) {
  const float rh = radius_of(make_label("H"));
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
    set_neighbours(c, {c0 + (k + 1) % 5, c0 + (k + 4) % 5, h0 + k});
    new_atom(h0 + k, make_label("H"), buf_point(buf, 8 + k), rh);
    sdevic.CONN(h0 + k, conn_col::type) = 5;
    set_neighbours(h0 + k, {c});
  }
  srot.NATOMS += 10;
}

Built place_on_hydrogen(Placement& rec, const Label& element, float r_new) {
  V3 u;
  float length = 0.0f;
  if (!bond_direction(rec, u, length)) return Built::Refused;
  const int h = rec.hydrogen;
  const V3 p = atom_pos(rec.parent);
  const V3 hp = atom_pos(h);
  const float r_p = radius_of(srot.LABEL[rec.parent]);

  if (rec.choice == choice_single) {
    set_pos(h, hp + u * (r_new - 0.31f));
    srot.LABEL[h] = element;
    srot.REC(h, rec_col::radius) = r_new;
    rec.points = 1;
    chkamty1(rec);
    sdevic.CONN(h, conn_col::type) = rec.new_type;
    chkamty2(rec);
    sdevic.CONN(rec.parent, conn_col::type) = rec.parent_type;
    return Built::Done;
  }

  rec.points = template_points(rec.choice);
  rec.start = template_start(rec.choice);
  const int added = rec.choice == choice_cp_ring ? 10 : rec.points - 2;
  if (!room_for(added)) return Built::Refused;

  TemplateBuffer buf;
  V3 m;
  if (rec.choice == choice_cp_ring) {
    rec.flag = place_centroid;
    const float sum = r_p + r_new;
    // A parent smaller than the ring's reach sits on the ring's axis at the least distance.
    const float reach = std::sqrt(std::max(0.0f, sum * sum - 1.2544f));
    m = hp + u * (reach - 1.22f - r_p);
  } else {
    m = hp + u * (0.5f * (r_p + r_new) - 0.32f - r_p);
  }
  pload(rec, buf, r_p, r_new);
  fplug1(buf, rec.points, p, m, u);
  if (rec.choice == choice_cp_ring) {
    write_cp_ring(rec, buf, r_new);
    ccpr[ccpr_word::build_choice] = 6.0f;
  } else {
    write_template(rec, buf, h, element, r_new, 3, true);
  }
  return Built::Done;
}

Built place_on_empty(Placement& rec, const Label& element, float r_new) {
  if (rec.choice == choice_cp_ring) return Built::Reopen;
  if (rec.choice == choice_single) {
    new_atom(1, element, {0, 0, 0}, r_new);
    int type = 0;
    amtyp(element, type);
    sdevic.CONN(1, conn_col::type) = type;
    set_neighbours(1, {2});
    new_atom(2, make_label("H1"), {r_new + 0.32f, 0, 0}, radius_of(make_label("H")));
    sdevic.CONN(2, conn_col::type) = 5;
    set_neighbours(2, {1});
    srot.NATOMS = 2;
    return Built::Done;
  }
  rec.points = template_points(rec.choice);
  rec.start = template_start(rec.choice);
  TemplateBuffer buf;
  pload(rec, buf, 0.0f, r_new);
  // Every point but the centre becomes a hydrogen, the attachment point the first of them.
  srot.NATOMS = 1;
  write_template(rec, buf, 1, element, r_new, 2, false);
  const float a = first_view_angle(rec.choice) / 57.29578f;
  const float ca = std::cos(a), sa = std::sin(a);
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const float y = srot.REC(i, 2), z = srot.REC(i, 3);
    srot.REC(i, 2) = y * ca - z * sa;
    srot.REC(i, 3) = y * sa + z * ca;
  }
  return Built::Done;
}

}  // namespace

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
  for (const Template& c : templates)
    if (c.start == rec.start) t = &c;
  if (!t) return;
  const int m = std::min(rec.points, t->points);
  for (int k = 1; k <= m; ++k)
    for (int c = 1; c <= 3; ++c)
      buf.p(k, c) = t->p[static_cast<size_t>(k - 1)][static_cast<size_t>(c - 1)];
  if (rec.flag > 990) return;
  const V3 centre = buf_point(buf, 1);
  const auto move_along = [&](int k, float by) {
    const V3 v = buf_point(buf, k) - centre;
    const float l = norm(v);
    if (l > 0.0f) set_buf_point(buf, k, buf_point(buf, k) + v * (by / l));
  };
  // The outer points of templates 2-6 lie about 1.0955 from their centre, those of 7-12 at 1.42.
  const float T = rec.start <= 57 ? 1.09f : 1.42f;
  for (int k = 2; k <= m; ++k) move_along(k, 0.32f - T + new_radius);
  if (rec.flag == place_empty) return;
  move_along(2, 0.5f * (parent_radius + new_radius) - 0.32f - new_radius);
}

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

void hachk(int& htype, int parent_type) {
  if (parent_type == 6)
    htype = 21;
  else if (parent_type == 8)
    htype = 23;
  else if (parent_type == 15)
    htype = 44;
}

bool start_on_hydrogen(Placement& rec, int h) {
  rec = Placement{};
  if (h < 1 || h > srot.NATOMS || !is_hydrogen(srot.LABEL[h])) return false;
  const int p = sdevic.CONN(h, conn_col::count) > 0 ? neighbour(h, 1) : 0;
  if (p < 1 || p > srot.NATOMS || p == h) {
    show_message(trimmed(srot.LABEL[h]) + " is bonded to no atom: there is nothing to build on.");
    return false;
  }
  rec.hydrogen = h;
  rec.parent = p;
  rec.parent_type = sdevic.CONN(p, conn_col::type);
  rec.flag = place_normal;
  return true;
}

void start_on_empty(Placement& rec) {
  rec = Placement{};
  rec.flag = place_empty;
}

Built add_isolated_atom(const Label& element) {
  if (!room_for(1)) return Built::Refused;
  const float r = radius_of(element);
  const float axis_end = srot.NATOMS == 0 ? 0.0f : srot.REC(origin_slot + 1, rec_col::x);
  const int i = srot.NATOMS + 1;
  new_atom(i, element, {axis_end + 2.0f + r, 0, 0}, r);
  int type = 0;
  amtyp(element, type);
  sdevic.CONN(i, conn_col::type) = type;
  srot.NATOMS = i;
  lbond();
  ccpr[ccpr_word::built] = 1.0f;
  return Built::Done;
}

Built build_choice(Placement& rec, Label& element, int choice) {
  ulcase(element);
  if (choice < 1 || choice > last_choice) return Built::Reopen;
  if (choice == choice_isolated) return add_isolated_atom(element);
  // The first atoms are placed only into an empty model, so no atom is ever written over; a
  // model with atoms is built on through a clicked hydrogen.
  const bool empty = srot.NATOMS == 0;
  const bool on_hydrogen = !empty && rec.flag == place_normal && rec.hydrogen >= 1 &&
                           rec.hydrogen <= srot.NATOMS && rec.parent >= 1 &&
                           rec.parent <= srot.NATOMS;
  if (!empty && !on_hydrogen && choice < first_fragment_choice) {
    show_message("Click a hydrogen of the model to build on it.");
    return Built::Refused;
  }

  ccpr[ccpr_word::build_choice] = static_cast<float>(choice);
  if (choice == choice_cp_ring) element = make_label("C");
  amtyp(element, rec.new_type);
  rec.choice = choice;

  Built result = Built::Done;
  if (choice >= first_fragment_choice) {
    const int h1 = rec.hydrogen, p1 = rec.parent, n0 = srot.NATOMS;
    const int got = add_fragment(choice - first_fragment_choice + 1);
    if (got == fragment_failed) return Built::Refused;
    if (got == fragment_appended && on_hydrogen) {
      const int h2 = srot.NATOMS;
      const int p2 = sdevic.CONN(h2, conn_col::count) > 0 ? neighbour(h2, 1) : 0;
      if (!hydrogen_join(p1, h1, h2, p2)) {
        // The group stays out of the model rather than lying unattached beside it.
        srot.NATOMS = n0;
        result = Built::Refused;
      }
      show_status(9, " ");
    }
    if (result == Built::Done) ccpr[ccpr_word::built] = 1.0f;
  } else {
    const float r_new = radius_of(element);
    result = empty ? place_on_empty(rec, element, r_new) : place_on_hydrogen(rec, element, r_new);
    if (result == Built::Done) ccpr[ccpr_word::built] = 1.0f;
  }
  lbond();
  rec.flag = place_normal;
  return result;
}

void pick_nearest_atom(int n, std::span<const float> sx, std::span<const float> sy, float cx,
                       float cy, float threshold, int& atom, int& hit) {
  atom = 0;
  hit = 0;
  float best = 100.0f;
  const int count = std::min({n, static_cast<int>(sx.size()), static_cast<int>(sy.size())});
  for (int i = 1; i <= count; ++i) {
    const size_t k = static_cast<size_t>(i - 1);
    const float d = std::fabs(sx[k] - cx) + std::fabs(sy[k] - cy);
    if (d < best) {
      best = d;
      atom = i;
    }
  }
  if (atom > 0 && best < threshold) hit = 1;
}
