/*
 * Adds atoms to the shared model for a numbered build choice and finds the atom nearest to a
 * cursor position. One of the start functions must first reset the placement record; build_choice
 * then checks it against the present model and goes to an isolated atom, a fragment, an empty
 * model or a clicked hydrogen. Bond lengths come from atom radii, and templates are laid out in a
 * buffer before they are written to srot and sdevic. The bond list is rebuilt once the atoms are
 * in place.
 */
#include "tavrek/build/build_ops.h"

#include "model/building.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/notify.h"
#include "model/vec3.h"
#include "tavrek/build/fragments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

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

// Shortest distance between parent and hydrogen that still gives a direction; it keeps the
// division in bond_direction away from zero.
constexpr float tiny = 1.0e-6f;

V3 atom_pos(int i) { return {srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)}; }
void set_pos(int i, V3 p) {
  srot.REC(i, 1) = p.x;
  srot.REC(i, 2) = p.y;
  srot.REC(i, 3) = p.z;
}

float radius_of(const Label& label) {
  Label l = label;
  float r = 0.0f;
  arad(l, r, 0);
  return r;
}

bool room_for(int extra) { return room_for_atoms(extra, "Nothing was built."); }

// The direction from the parent to its hydrogen, or a message when the two lie at one place.
bool bond_direction(const Placement& rec, V3& u, float& length) {
  const V3 v = atom_pos(rec.hydrogen) - atom_pos(rec.parent);
  length = norm(v);
  if (length < tiny) {
    show_message(label_trimmed(srot.LABEL[rec.hydrogen]) + " lies on " + label_trimmed(srot.LABEL[rec.parent]) +
                 ": there is no bond direction to build along. " + "Nothing was built.");
    return false;
  }
  u = v * (1.0f / length);
  return true;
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
    // The hydrogen's slot becomes the new atom, so the atom count stays the same. It moves
    // outwards by r_new - 0.31: with r_new = 0.77 and a bond of 1.08, it moves 0.46 to a bond of
    // 1.54.
    set_pos(h, hp + u * (r_new - 0.31f));
    srot.LABEL[h] = element;
    srot.REC(h, rec_col::radius) = r_new;
    rec.points = 1;
    // Each check gets the record before its type is copied to CONN, so a type changed in the
    // record is the one stored.
    chkamty1(rec);
    sdevic.CONN(h, conn_col::type) = rec.new_type;
    chkamty2(rec);
    sdevic.CONN(rec.parent, conn_col::type) = rec.parent_type;
    return Built::Done;
  }

  rec.points = template_points(rec.choice);
  rec.start = template_start(rec.choice);
  // The centre takes the hydrogen's slot and the attachment point is the parent, so neither needs
  // a new one: 5 points add 3 atoms. Room is checked before anything is written, and a refusal
  // leaves the model as it was.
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
    // For a hydrogen at r_p + 0.32 from the parent, m falls in the middle of the new bond. With
    // both radii 0.77 the shift is 0.77 - 0.32 - 0.77 = -0.32, which puts m 0.77 from the parent.
    m = hp + u * (0.5f * (r_p + r_new) - 0.32f - r_p);
  }
  pload(rec, buf, r_p, r_new);
  fplug1(buf, rec.points, {p.x, p.y, p.z}, {m.x, m.y, m.z}, {u.x, u.y, u.z});
  if (rec.choice == choice_cp_ring) {
    write_cp_ring(rec, buf, r_new, radius_of(make_label("H")));
    ccpr[ccpr_word::build_choice] = 6.0f;
  } else {
    // Writing starts at point 3 because the attachment point, number 2, is the parent already in
    // the model. On an empty model it starts at 2.
    write_template(rec, buf, h, element, r_new, radius_of(make_label("H")), 3, true);
  }
  return Built::Done;
}

Built place_on_empty(Placement& rec, const Label& element, float r_new) {
  // The ring needs a parent to sit on, so the dialog is asked for again and nothing is written.
  if (rec.choice == choice_cp_ring) return Built::Reopen;
  if (rec.choice == choice_single) {
    store_built_atom(1, element, {0, 0, 0}, r_new);
    int type = 0;
    amtyp(element, type);
    sdevic.CONN(1, conn_col::type) = type;
    set_neighbours(1, {2});
    store_built_atom(2, make_label("H1"), {r_new + 0.32f, 0, 0}, radius_of(make_label("H")));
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
  write_template(rec, buf, 1, element, r_new, radius_of(make_label("H")), 2, false);
  const float a = first_view_angle(rec.choice) / 57.29578f;
  const float ca = std::cos(a), sa = std::sin(a);
  for (int i = 1; i <= srot.NATOMS; ++i) {
    // Both old values are read first, since the new z still needs the old y. The turn is about x,
    // so that column is untouched.
    const float y = srot.REC(i, 2), z = srot.REC(i, 3);
    srot.REC(i, 2) = y * ca - z * sa;
    srot.REC(i, 3) = y * sa + z * ca;
  }
  return Built::Done;
}

}  // namespace

bool start_on_hydrogen(Placement& rec, int h) {
  // Cleared before the tests, so a refused click cannot leave the hydrogen of an earlier one in
  // the record.
  rec = Placement{};
  if (h < 1 || h > srot.NATOMS || !is_hydrogen(srot.LABEL[h])) return false;
  const int p = sdevic.CONN(h, conn_col::count) > 0 ? neighbour(h, 1) : 0;
  if (p < 1 || p > srot.NATOMS || p == h) {
    show_message(label_trimmed(srot.LABEL[h]) + " is bonded to no atom: there is nothing to build on.");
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
  // The atom goes beyond the end of the x axis: an end at 3.5 and a radius of 0.77 give x = 6.27.
  // On an empty model the end counts as 0 and x is 2.77.
  const float axis_end = srot.NATOMS == 0 ? 0.0f : srot.REC(origin_slot + 1, rec_col::x);
  const int i = srot.NATOMS + 1;
  store_built_atom(i, element, {axis_end + 2.0f + r, 0, 0}, r);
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
  // The stored numbers are checked against the present count, as they index the atom arrays later.
  // Fragments may go on without a clicked hydrogen.
  const bool on_hydrogen = !empty && rec.flag == place_normal && rec.hydrogen >= 1 &&
                           rec.hydrogen <= srot.NATOMS && rec.parent >= 1 &&
                           rec.parent <= srot.NATOMS;
  if (!empty && !on_hydrogen && choice < first_fragment_choice) {
    show_message("Click a hydrogen of the model to build on it.");
    return Built::Refused;
  }

  ccpr[ccpr_word::build_choice] = static_cast<float>(choice);
  // The caller's label is changed too, so the dialog shows C the next time. This comes before
  // amtyp, which derives the type from the label.
  if (choice == choice_cp_ring) element = make_label("C");
  amtyp(element, rec.new_type);
  rec.choice = choice;

  Built result = Built::Done;
  if (choice >= first_fragment_choice) {
    // The old count is kept for undoing: add_fragment raises it, and a failed join puts it back.
    const int h1 = rec.hydrogen, p1 = rec.parent, n0 = srot.NATOMS;
    const int got = add_fragment(choice - first_fragment_choice + 1);
    if (got == fragment_failed) return Built::Refused;
    if (got == fragment_appended && on_hydrogen) {
      // The last atom of the appended group is taken as the hydrogen to join at, and its first
      // neighbour as the atom that gets the new bond.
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
  // This runs after a refused join as well, so the bond list fits the count that was put back.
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
    // The distance is the sum of both offsets: 0.006 across and 0.005 up count as 0.011. On a tie
    // the lower atom number stays.
    const float d = std::fabs(sx[k] - cx) + std::fabs(sy[k] - cy);
    if (d < best) {
      best = d;
      atom = i;
    }
  }
  if (atom > 0 && best < threshold) hit = 1;
}
