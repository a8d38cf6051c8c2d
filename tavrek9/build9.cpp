/*
 * Edits the molecule held in the shared tables srot (labels, coordinates) and sdevic (types,
 * neighbour lists), together with the pair record connections9. An editing command checks its
 * atoms and the free room first, then works out positions, rewrites neighbour slots and deletes
 * atoms, and calls lbond last to rebuild the bond list from the finished slots. The geometry
 * setters first let dring mark one side of a bond in the mark column of CONN, then move just the
 * marked atoms, so nothing may change those marks in between. Picks and some helper results travel
 * through gvari.
 */
#include "tavrek9/build9.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/geometry.h"
#include "model/jobfiles.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

Build9 build9;
// Holds atom numbers, so whatever deletes or drops atoms has to renumber or prune it;
// delete_atom9, clear_to_mol1 and purge9 do this.
std::vector<std::pair<int, int>> connections9;

namespace {

using V = std::array<float, 3>;
V operator-(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V operator+(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V operator*(V a, float f) { return {a[0] * f, a[1] * f, a[2] * f}; }
float dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V cross(V a, V b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float len(V a) { return std::sqrt(dot(a, a)); }
// Lengths below this count as zero; dividing by them would give a meaningless direction.
constexpr float tiny = 1.0e-4f;
constexpr float deg = 57.29578f;
constexpr int last_length = 52, last_angle = 53;  // ccpr words

V pos(int i) { return {srot.REC(i, 1), srot.REC(i, 2), srot.REC(i, 3)}; }
void put(int i, V p) {
  for (int c = 1; c <= 3; ++c) srot.REC(i, c) = p[static_cast<size_t>(c - 1)];
}
bool valid(int i) { return i >= 1 && i <= srot.NATOMS; }
int count_of(int i) { return sdevic.CONN(i, conn_col::count); }
int type_of(int i) { return sdevic.CONN(i, conn_col::type); }

// Right-handed turn of v about the unit axis n (Rodrigues' formula).
V turn(V v, V n, float degrees) {
  // The axis has to be a unit vector; any other length would scale the cross and dot terms and
  // change the length of v.
  const float t = degrees / deg, c = std::cos(t), s = std::sin(t);
  return v * c + cross(n, v) * s + n * (dot(n, v) * (1.0f - c));
}

// A unit vector perpendicular to the unit vector d.
V perpendicular(V d) {
  // The helper axis must not run along d, or the cross product vanishes. With |d[0]| below 0.9 the
  // product with x is at least 0.43 long; otherwise y is used and the product is at least 0.9
  // long.
  const V e = std::fabs(d[0]) < 0.9f ? V{1, 0, 0} : V{0, 1, 0};
  const V p = cross(d, e);
  return p * (1.0f / len(p));
}

bool room_for(int atoms) { return room_for_atoms(atoms, "Nothing was changed."); }

// Call before anything is changed: the callers raise the neighbour count and write the slot
// without a further check.
bool slots_for(int atom, int more) {
  if (count_of(atom) + more <= max_neighbours) return true;
  show_message(label_trimmed(srot.LABEL[atom]) + " has " + std::to_string(count_of(atom)) +
               " neighbours; at most " + std::to_string(max_neighbours) +
               " are held. Nothing was changed.");
  return false;
}

// tavrek9's default MM3 type of a label's element, 1 for an unknown one.
int amtyp9(const Label& label) {
  Label l = label;
  // The centroid dummy is caught before the element lookup, whose rounded result serves as index
  // into the MM3 table and is range-checked first.
  if (l[0] == 'C' && l[1] == 'n' && l[2] == ' ') return 240;
  const int z = static_cast<int>(std::lround(arad9(l, -6)));
  if (z < 1 || z > elements9) return 1;
  return atmrad9.mm3[static_cast<size_t>(z)];
}

// Appends a hydrogen bonded to atom a (type 5, 21 on type 6, 23 on type 8).
int append_hydrogen(int a, V p) {
  const int i = srot.NATOMS + 1;
  store_built_atom(i, make_label("H"), p, radius9(make_label("H")));
  int htype = 5;
  if (type_of(a) == 6 || type_of(a) == 8) hachk(htype, type_of(a));
  sdevic.CONN(i, conn_col::type) = htype;
  set_neighbours(i, {a});
  srot.NATOMS = i;
  neighbour(a, ++sdevic.CONN(a, conn_col::count)) = i;
  return i;
}

// Dihedral a-b-c-d of four points in degrees; none when three of them lie on a line.
std::optional<float> dihedral(V a, V b, V c, V d) {
  const V b1 = b - a, b2 = c - b, b3 = d - c;
  const V n1 = cross(b1, b2), n2 = cross(b2, b3);
  const float l2 = len(b2);
  if (len(n1) < 1.0e-6f || len(n2) < 1.0e-6f || l2 < 1.0e-6f) return std::nullopt;
  // m is n1 turned a quarter about b2 and as long as n1, so both atan2 arguments carry the same
  // factor and need no normalising. For a = (1,0,0), b = (0,0,0), c = (0,0,1), d = (0,1,1) they
  // are -1 and 0, and the result is +90.
  const V m = cross(n1, b2 * (1.0f / l2));
  return -std::atan2(dot(m, n2), dot(n1, n2)) * deg;
}

void set_pick(int k, int atom, const Label& label, V p) {
  gvari.atom[k] = atom;
  gvari.label[k] = label;
  for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = p[static_cast<size_t>(c - 1)];
}

// The midpoint of two neighbours is listed as this atom; another number when a real pick has it.
constexpr int midpoint_number = 1999;

// The turn about the axis m -> a that puts the hydrogen nearest to the dihedral `target` of
// n1-m-a-h, in steps of `step` degrees for at most one full turn; the first trial within 10
// degrees is kept. Every trial is measured by dangle with its listing, so the job log shows it:
// picks 1 to 3 are n1, m and a (set by the caller), pick 4 the hydrogen, atom h_atom.
V place_by_dihedral(V h0, V a, V axis, float step, float target, int h_atom) {
  const Label h_label = make_label("H");
  // n1, m and a on a line: no dihedral to aim at; the two hydrogens lie opposite.
  float phi = 0.0f;
  set_pick(4, h_atom, h_label, h0);
  if (!pick_dihedral(phi)) return step < 0 ? a + turn(h0 - a, axis, 180.0f) : h0;
  V best = h0;
  float best_off = 1.0e9f;
  // 72 steps of 5 degrees make the full turn, starting with h0 itself. If no trial comes within 10
  // degrees, the closest one seen is returned.
  for (int k = 0; k < 72; ++k) {
    const V h = a + turn(h0 - a, axis, step * static_cast<float>(k));
    set_pick(4, h_atom, h_label, h);
    dangle(phi, 1);
    float off = std::fabs(phi - target);
    // Angles wrap at 180: a phi of -175 against a target of 90 differs by 265, which is really 95.
    if (off > 180.0f) off = 360.0f - off;
    if (off <= 10.0f) return h;
    if (off < best_off) best_off = off, best = h;
  }
  return best;
}

// dring takes the atom count in n and hands back its verdict there, so a copy is passed to keep
// NATOMS intact. The marks it leaves in CONN are what the setters use afterwards.
int dring_bond(int a, int b) {
  Arr1<int, 7> L;
  int bb = b, n = srot.NATOMS;
  dring(L, a, bb, n);
  return n;
}

void delete_atoms9(std::vector<int> atoms) {
  // Highest number first, because a deletion shifts the later atoms down by one: removing 3 before
  // 7 would turn the old 7 into 6. Duplicates are dropped, since a second deletion of the same
  // number would hit the atom that moved into its place.
  std::sort(atoms.begin(), atoms.end(), std::greater<>());
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  for (int j : atoms) delete_atom9(j);
}

}  // namespace

float radius9(const Label& label) {
  Label l = label;
  return arad9(l, 0);
}

void build9_enter(char drive) {
  build9.dialog_pending = 0;
  build9.drive = drive;
  // The extents start inside out so that the first atom seen by recentre9 replaces both ends.
  build9.lo = {500.0f, 500.0f, 500.0f};
  build9.hi = {-500.0f, -500.0f, -500.0f};
  build9.first_atom = srot.NATOMS == 0 ? 1 : 0;
  build9.work = Placement{};
  build9.prev_x = build9.prev_y = 0.0f;
  gvari.degree = deg;
  gvari.list_unit = 56;
}

// Input is the work list: outside the first-atom case its hydrogen and parent must be two
// different atoms of the model. The new atom takes over the number of that hydrogen, so the slot
// of the parent that names it stays right.
Built9 build_atom9(Label element, int choice) {
  Placement& w = build9.work;
  const bool first = build9.first_atom == 1 || srot.NATOMS == 0;
  if (choice < 1 || choice > choice_cp_ring) return Built9::Reopen;
  // The terminal atom and the ring need a parent to attach to, which an empty model cannot give.
  if (first && (choice == choice_single || choice == choice_cp_ring)) return Built9::Reopen;
  if (!first && !(valid(w.hydrogen) && valid(w.parent) && w.hydrogen != w.parent)) {
    show_message("Click a hydrogen of the model to build on it.");
    return Built9::Refused;
  }
  ccpr[ccpr_word::build_choice] = choice == choice_cp_ring ? 6.0f : static_cast<float>(choice);
  ulcase(element);
  w.new_type = amtyp9(element);
  w.choice = choice;
  const float r_new = radius9(element), r_h = radius9(make_label("H"));

  if (first) {
    // The whole work list is replaced so that no parent or hydrogen of an earlier build remains;
    // new_type is carried over from the old one.
    w = Placement{.points = template_points(choice),
                  .start = template_start(choice),
                  .new_type = w.new_type,
                  .flag = place_empty,
                  .choice = choice};
    TemplateBuffer buf;
    // Every hydrogen, the one on point 2 too, lies r + 0.32 from the new atom.
    pload(w, buf, 0.32f, r_new);
    // One atom is counted before the template is written, since the new centre is atom 1 and its
    // hydrogens follow.
    srot.NATOMS = 1;
    sdevic.CONN(1, conn_col::mark) = 0;
    write_template(w, buf, 1, element, r_new, r_h, 2, false);
  } else {
    const int h = w.hydrogen;
    const V p = pos(w.parent), hp = pos(h);
    const float r_p = radius9(srot.LABEL[w.parent]);
    const float l = len(hp - p);
    if (l < tiny) {
      show_message(label_trimmed(srot.LABEL[h]) + " lies on " + label_trimmed(srot.LABEL[w.parent]) +
                   ": there is no bond direction to build along. Nothing was built.");
      return Built9::Refused;
    }
    const V u = (hp - p) * (1.0f / l);
    // With radii 0.77 and 0.66 the hydrogen at 1.09 moves out by 0.34 to 1.43, the sum of both
    // radii.
    if (choice == choice_single) {
      // The hydrogen lies r_p + 0.32 from its parent: the new atom ends r_p + r_new from it.
      put(h, hp + u * (r_new - 0.32f));
      srot.LABEL[h] = element;
      srot.REC(h, rec_col::radius) = r_new;
      w.points = 1;
      // The order matters: chkamty1 works on the list before the new type is stored, and chkamty2
      // runs before the parent type is read back from it.
      chkamty1(w);
      sdevic.CONN(h, conn_col::type) = w.new_type;
      chkamty2(w);
      sdevic.CONN(w.parent, conn_col::type) = w.parent_type;
    } else {
      w.points = template_points(choice);
      w.start = template_start(choice);
      const bool ring = choice == choice_cp_ring;
      // The hydrogen's own number is reused, so a template of 5 points asks for room for 3 more
      // atoms. The check comes before any coordinate is touched.
      if (!room_for(ring ? 10 : w.points - 2)) return Built9::Refused;
      V anchor;
      if (ring) {
        w.flag = place_centroid;
        const float sum = r_new + r_p;
        // The maximum keeps the root real: radii adding up to less than 1.12 would make the
        // difference negative and spread NaN into the ring positions.
        anchor = hp + u * (std::sqrt(std::max(0.0f, sum * sum - 1.2544f)) - (1.22f + r_p));
      } else {
        w.flag = place_normal;
        // For a hydrogen at r_p + 0.32 this puts the anchor halfway along the new bond: with both
        // radii 0.77 it moves back by 0.32, from 1.09 to 0.77.
        anchor = hp + u * (0.5f * (r_new + r_p) - (0.32f + r_p));
      }
      TemplateBuffer buf;
      pload(w, buf, r_p, r_new);
      fplug1(buf, w.points, p, anchor, u);
      if (ring)
        write_cp_ring(w, buf, radius9(make_label("C")), r_h);
      else
        write_template(w, buf, h, element, r_new, r_h, 3, true);
    }
  }
  // The ring and first-atom cases changed the flag; it is put back for the next build.
  w.flag = place_normal;
  lbond();
  return Built9::Done;
}

// The dummy gets no neighbours, so the bond list needs no rebuild. The picks are not checked here
// and must be valid atom numbers.
bool add_centroid9(const std::vector<int>& picks) {
  if (picks.size() < 2 || !room_for(1)) return false;
  V sum{};
  for (int a : picks) sum = sum + pos(a);
  const int i = srot.NATOMS + 1;
  store_built_atom(i, make_label("Cn"), sum * (1.0f / static_cast<float>(picks.size())), 0.3f);
  sdevic.CONN(i, conn_col::type) = 240;
  srot.NATOMS = i;
  return true;
}

bool add_h9(int a, int n) {
  if (!valid(a) || is_hydrogen(srot.LABEL[a]) || type_of(a) == 113 || type_of(a) == 240)
    return false;
  const int c = count_of(a);
  const V A = pos(a);
  const auto nb = [](int a1, int k) { return pos(neighbour(a1, k)); };
  if (n == 1) {
    if (c < 1 || c > 3) return false;
    // The new bond points away from the mean of the present neighbours: straight on from one,
    // along the outer bisector of two, opposite three. Three neighbours in a plane with the atom
    // at their centre leave no direction, and the call returns false.
    V q = nb(a, 1);
    if (c == 2) q = (nb(a, 1) + nb(a, 2)) * 0.5f;
    if (c == 3) q = (nb(a, 1) + nb(a, 2) + nb(a, 3)) * (1.0f / 3.0f);
    const V e = A - q;
    if (len(e) < tiny || !room_for(1) || !slots_for(a, 1)) return false;
    append_hydrogen(a, A + e * (1.08f / len(e)));
    lbond();
    return true;
  }
  if (n == 2) {
    if (c != 2 || !room_for(2) || !slots_for(a, 2)) return false;
    const V n1 = nb(a, 1), n2 = nb(a, 2), m = (n1 + n2) * 0.5f;
    V e = A - m;
    // A linear atom lies on the midpoint of its neighbours: any direction across the bonds.
    if (len(e) < tiny)
      e = len(n2 - n1) < tiny ? V{1, 0, 0} : perpendicular((n2 - n1) * (1.0f / len(n2 - n1)));
    const V d = e * (1.0f / len(e));
    // Each hydrogen leans 50 degrees from the outer bisector d, so two on opposite sides enclose
    // 100 degrees. Turning about d keeps this lean; the searches towards +90 and -90 put them on
    // either side of the plane of the neighbours.
    const V h0 = A + turn(d * 1.08f, perpendicular(d), 50.0f);
    const int first = srot.NATOMS + 1, n1_atom = neighbour(a, 1);
    // A number above max_atoms cannot belong to a real atom, so it serves when one of the picks is
    // itself 1999, for example the first new hydrogen in a model of 1998 atoms.
    const int m_atom = first == midpoint_number || first + 1 == midpoint_number ||
                               n1_atom == midpoint_number || a == midpoint_number
                           ? max_atoms + 1
                           : midpoint_number;
    set_pick(1, n1_atom, srot.LABEL[n1_atom], n1);
    set_pick(2, m_atom, make_label("M"), m);
    set_pick(3, a, srot.LABEL[a], A);
    // Both positions are found before either hydrogen is appended, so the numbers listed for them,
    // first and first + 1, are the ones they get.
    const V h1 = place_by_dihedral(h0, A, d, 5.0f, 90.0f, first);
    const V h2 = place_by_dihedral(h0, A, d, -5.0f, -90.0f, first + 1);
    append_hydrogen(a, h1);
    append_hydrogen(a, h2);
    lbond();
    return true;
  }
  if (n == 3) {
    if (c != 1 || !room_for(3) || !slots_for(a, 3)) return false;
    const V e = A - nb(a, 1);
    if (len(e) < tiny) return false;
    const V d = e * (1.0f / len(e));
    // A lean of 70 degrees from the extended bond gives 110 degrees to the existing neighbour; the
    // other two follow by turns of 120 degrees either way about that bond.
    const V t = turn(d * 1.08f, perpendicular(d), 70.0f);
    append_hydrogen(a, A + t);
    append_hydrogen(a, A + turn(t, d, 120.0f));
    append_hydrogen(a, A + turn(t, d, -120.0f));
    lbond();
    return true;
  }
  return false;
}

void delete_atom9(int j) {
  if (!valid(j)) return;
  delete_atom(j);
  std::vector<std::pair<int, int>> kept;
  // The pairs follow the renumbering in the model: deleting atom 4 turns (2,7) into (2,6) and
  // drops (4,9).
  for (auto [a, b] : connections9) {
    if (a == j || b == j) continue;
    kept.emplace_back(a > j ? a - 1 : a, b > j ? b - 1 : b);
  }
  connections9 = kept;
}

bool rm_h9(int atom) {
  if (!valid(atom) || !is_hydrogen(srot.LABEL[atom])) return false;
  delete_atom9(atom);
  lbond();
  return true;
}

Deleted9 delete_non_h9(int atom) {
  if (!valid(atom)) return Deleted9::Ignored;
  if (type_of(atom) == 113 || type_of(atom) == 240 || is_hydrogen(srot.LABEL[atom]))
    return Deleted9::Ignored;
  // Neighbours are sorted into two lists before any slot is rewritten. Caps are appended at the
  // end of the model, so the numbers in doomed stay valid until the deletion.
  std::vector<int> doomed{atom}, others;
  for (int s = 1; s <= std::min(count_of(atom), max_neighbours); ++s) {
    const int x = neighbour(atom, s);
    if (!valid(x) || x == atom) continue;
    (is_hydrogen(srot.LABEL[x]) ? doomed : others).push_back(x);
  }
  // Room is needed for all caps at once, because they are added before the old atoms go.
  if (!room_for(static_cast<int>(others.size()))) return Deleted9::Refused;
  const float ra = radius9(srot.LABEL[atom]);
  for (int x : others) {
    const V e = pos(atom) - pos(x);
    const float l = len(e);
    // The cap lies on the old bond at l + 0.32 - ra from x: a bond of 1.54 and a radius of 0.77
    // give 1.09. If both atoms coincide, the cap takes the place of the deleted atom.
    const V p = l < tiny ? pos(atom) : pos(atom) + e * ((0.32f - ra) / l);
    const int h = add_capping_hydrogen(x, p[0], p[1], p[2], radius9(make_label("H")));
    // The cap takes over the slot that named the atom, so x keeps its neighbour count and needs no
    // free slot.
    replace_neighbour(x, atom, h);
  }
  delete_atoms9(doomed);
  lbond();
  return srot.NATOMS == 0 ? Deleted9::LastAtom : Deleted9::Done;
}

// Just slot 1 of each hydrogen is read as its parent. Each parent's slot is redirected in place,
// so even a parent with full slots can be bonded; the atoms themselves do not move.
bool mk_bond9(int h1, int h2) {
  if (!valid(h1) || !valid(h2) || h1 == h2) return false;
  if (!is_hydrogen(srot.LABEL[h1]) || !is_hydrogen(srot.LABEL[h2])) return false;
  if (count_of(h1) < 1 || count_of(h2) < 1) return false;
  const int p1 = neighbour(h1, 1), p2 = neighbour(h2, 1);
  if (!valid(p1) || !valid(p2) || p1 == p2) return false;
  // Parents bonded already keep their one bond; the hydrogens' slots go with them.
  if (!holds_neighbour(p1, p2)) {
    replace_neighbour(p1, h1, p2);
    replace_neighbour(p2, h2, p1);
  }
  // The larger number goes first, so the smaller one is still right for the second call.
  delete_atom9(std::max(h1, h2));
  delete_atom9(std::min(h1, h2));
  lbond();
  return true;
}

Edit9 del_bond9(int a, int b) {
  if (!valid(a) || !valid(b) || a == b) return Edit9::Unchanged;
  // A ring bond, for which dring gives 2, is accepted here, unlike in the geometry setters:
  // cutting it moves no atoms.
  if (dring_bond(a, b) == 0 || !holds_neighbour(a, b)) return Edit9::NotAdjacent;
  const float d = len(pos(b) - pos(a));
  if (d < tiny || !room_for(2)) return Edit9::Unchanged;
  const V u = (pos(b) - pos(a)) * (1.0f / d);
  const float rh = radius9(make_label("H"));
  const V pa = pos(a) + u * (radius9(srot.LABEL[a]) + 0.32f);
  const V pb = pos(b) - u * (radius9(srot.LABEL[b]) + 0.32f);
  const int ha = add_capping_hydrogen(a, pa[0], pa[1], pa[2], rh);
  const int hb = add_capping_hydrogen(b, pb[0], pb[1], pb[2], rh);
  // The caps replace the partners in their slots; both counts stay as they were.
  replace_neighbour(a, b, ha);
  replace_neighbour(b, a, hb);
  lbond();
  return Edit9::Done;
}

Edit9 add_bond9(int a, int b, bool record) {
  if (!valid(a) || !valid(b) || a == b || holds_neighbour(a, b) || holds_neighbour(b, a)) return Edit9::Unchanged;
  // Both limits are tested before the first slot is written, so a refusal never leaves a bond
  // known to one atom alone.
  if (record && static_cast<int>(connections9.size()) >= max_connections9) return Edit9::Full;
  if (!slots_for(a, 1) || !slots_for(b, 1)) return Edit9::Full;
  neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
  neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  if (record) connections9.emplace_back(a, b);
  lbond();
  return Edit9::Done;
}

void del_conn9() {
  for (auto [a, b] : connections9)
    if (valid(a) && valid(b)) remove_connection(a, b);
  connections9.clear();
  lbond();
}

void del_mol9(int atom) {
  if (!valid(atom)) return;
  Arr1<int, 7> L;
  int b = atom, n = srot.NATOMS;
  dring(L, dring_mark, b, n);
  // The starting atom is marked explicitly so that it is deleted with the rest, even when it has
  // no neighbours.
  sdevic.CONN(atom, conn_col::mark) = 1;
  // Numbers are collected first, because deleting while scanning would shift atoms under the loop
  // index.
  std::vector<int> doomed;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (sdevic.CONN(i, conn_col::mark) == 1) doomed.push_back(i);
  delete_atoms9(doomed);
  lbond();
}

void clear_to_mol1() {
  const int n1 = ccpr_int(ccpr[t9w::molecule_atoms]);
  // No molecule 1 recorded, or none beyond it: the model stays.
  if (n1 < 1 || n1 >= srot.NATOMS) return;
  // Lowering the count drops the atoms, but the kept ones may still name them; those slots must go
  // before lbond reads the lists.
  for (int i = 1; i <= n1; ++i)
    for (int j = srot.NATOMS; j > n1; --j) remove_neighbour(i, j);
  srot.NATOMS = n1;
  std::erase_if(connections9, [n1](auto p) { return p.first > n1 || p.second > n1; });
  lbond();
}

bool duplicate() {
  const int n = srot.NATOMS;
  if (n < 3) return true;
  if (2 * n > max_atoms) {
    show_message("Duplicate would give " + std::to_string(2 * n) + " atoms; at most " +
                 std::to_string(max_atoms) + " are held. Nothing was changed.");
    return false;
  }
  for (int i = 1; i <= n; ++i) {
    const int k = n + i;
    srot.LABEL[k] = srot.LABEL[i];
    for (int c = 1; c <= 6; ++c) srot.REC(k, c) = srot.REC(i, c);
    srot.REC(k, 1) += 10.0f;
    for (int c = 1; c <= 12; ++c) sdevic.CONN(k, c) = sdevic.CONN(i, c);
    // Copied slots are shifted to point within the copy: with 12 atoms, neighbour 5 becomes 17.
    // Empty slots hold 0 and stay so. connections9 is not extended, so it names the original pairs
    // alone.
    for (int s = 1; s <= max_neighbours; ++s)
      if (neighbour(k, s) != 0) neighbour(k, s) += n;
  }
  srot.NATOMS = 2 * n;
  lbond();
  return true;
}

void invert9() {
  // Negating one coordinate gives the mirror image; bonds and types are unaffected, so no rebuild
  // is needed.
  for (int i = 1; i <= srot.NATOMS; ++i) srot.REC(i, 1) = -srot.REC(i, 1);
}

// Atoms after the fourth are ignored, and picks not filled keep their earlier contents. Numbers
// are used unchecked.
void set_picks9(std::initializer_list<int> atoms) {
  int k = 0;
  for (int a : atoms) {
    if (++k > 4) break;
    for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = srot.REC(a, c);
    gvari.atom[k] = a;
    gvari.label[k] = srot.LABEL[a];
  }
}

int bond_side9(int a, int b) { return dring_bond(a, b); }

Edit9 set_distance9(int a, int b, float value) {
  // This call also marks the side of b that the final loop moves.
  const int side = bond_side9(a, b);
  if (side == 0) return Edit9::NotAdjacent;
  if (side == 2) return Edit9::InRing;
  set_picks9({a, b});
  float current = 0.0f;
  distd(current);
  // For a length of 1.50 and a value of 1.40 this is -0.10, a shortening. Changes up to 0.001 are
  // ignored.
  const float d = std::fabs(value) - current;
  if (std::fabs(d) <= 0.001f) return Edit9::Unchanged;
  ccpr[last_length] = std::fabs(value);
  // bextn's shift points from atom 2 towards atom 1: atom 2's side moves by minus it.
  bextn(d);
  // bextn leaves the shift in the third pick, so it is taken from there before anything else fills
  // the picks.
  const V shift{gvari.XYZP(3, 1), gvari.XYZP(3, 2), gvari.XYZP(3, 3)};
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (sdevic.CONN(i, conn_col::mark) == 1) put(i, pos(i) - shift);
  return Edit9::Done;
}

Edit9 set_angle9(int a, int b, int c, float value) {
  // Just the bond b-c is tested and marked; a may be any atom, as it only sets the reference
  // direction.
  const int side = bond_side9(b, c);
  if (side == 0) return Edit9::NotAdjacent;
  if (side == 2) return Edit9::InRing;
  set_picks9({a, b, c});
  float current = 0.0f;
  if (!pick_angle(current)) return Edit9::Unchanged;
  const float d = std::fabs(value) - current;
  if (std::fabs(d) <= 0.001f) return Edit9::Unchanged;
  Arr2<float, 3, 3> m;
  if (!aextn(d, m)) return Edit9::Unchanged;
  // Stored once aextn has given a matrix, so a failed turn leaves the recorded angle alone.
  ccpr[last_angle] = std::fabs(value);
  const V centre = pos(b);
  for (int i = 1; i <= srot.NATOMS; ++i) {
    if (sdevic.CONN(i, conn_col::mark) != 1) continue;
    const V v = pos(i) - centre;
    float out[3];
    cartp(m, v.data(), out);
    put(i, centre + V{out[0], out[1], out[2]});
  }
  return Edit9::Done;
}

void turn_side9(int a, int b, float degrees) {
  const V axis = pos(b) - pos(a);
  if (len(axis) < tiny) return;
  // The axis and centre are taken before the loop, since b is itself among the atoms being
  // written.
  const V u = axis * (1.0f / len(axis)), centre = pos(b);
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (sdevic.CONN(i, conn_col::mark) == 1) put(i, centre + turn(pos(i) - centre, u, degrees));
}

Edit9 set_dihedral9(int a, int b, int c, int d, float value) {
  const int side = bond_side9(b, c);
  if (side == 0) return Edit9::NotAdjacent;
  if (side == 2) return Edit9::InRing;
  const std::optional<float> current = dihedral(pos(a), pos(b), pos(c), pos(d));
  if (!current) return Edit9::Unchanged;
  // A right-handed turn of c's side about b -> c raises the dihedral by the turn angle.
  const float t = value - *current;
  if (std::fabs(t) <= 0.01f) return Edit9::Unchanged;
  turn_side9(b, c, t);
  return Edit9::Done;
}

std::array<float, 3> origin_to_atom(int atom) {
  // Copied first, because the atom itself moves to zero during the loop. The number must be valid;
  // it is not checked here.
  const V o = pos(atom);
  for (int i = 1; i <= srot.NATOMS; ++i) put(i, pos(i) - o);
  return o;
}

std::array<float, 3> origin_to_centroid() {
  V o{};
  if (srot.NATOMS == 0) return o;
  for (int i = 1; i <= srot.NATOMS; ++i) o = o + pos(i);
  o = o * (1.0f / static_cast<float>(srot.NATOMS));
  for (int i = 1; i <= srot.NATOMS; ++i) put(i, pos(i) - o);
  return o;
}

std::array<float, 3> recentre9() {
  for (int i = 1; i <= srot.NATOMS; ++i)
    for (size_t c = 0; c < 3; ++c) {
      build9.lo[c] = std::min(build9.lo[c], srot.REC(i, static_cast<int>(c) + 1));
      build9.hi[c] = std::max(build9.hi[c], srot.REC(i, static_cast<int>(c) + 1));
    }
  V centre{};
  for (size_t c = 0; c < 3; ++c) {
    centre[c] = 0.5f * (build9.hi[c] + build9.lo[c]);
    // The next call starts its minima from these centres while the maxima stay, so the upper
    // extents do not shrink until build9_enter resets them. Extents of -1 and 3 give a centre of
    // 1, and lo becomes 1.
    build9.lo[c] = centre[c];
  }
  return centre;
}

// Call before the command and hand the result to molecule1_after once lbond has updated NBONDS;
// the old counts cannot be recovered later.
Molecule1 molecule1_before() {
  Molecule1 m;
  m.atoms = srot.NATOMS;
  m.bonds = srot.NBONDS;
  const int recorded = ccpr_int(ccpr[t9w::molecule_atoms]);
  m.whole = recorded < 1 || recorded >= srot.NATOMS;
  return m;
}

void molecule1_after(const Molecule1& before, bool added_beside) {
  if (!before.whole) return;
  const bool grew = srot.NATOMS > before.atoms;
  // Nothing new beside molecule 1 (or nothing added at all): the model is molecule 1.
  const int atoms = added_beside && grew ? before.atoms : srot.NATOMS;
  const int bond_count = added_beside && grew ? before.bonds : srot.NBONDS;
  ccpr[t9w::molecule_atoms] = static_cast<float>(atoms);
  ccpr[t9w::molecule_bonds] = static_cast<float>(bond_count);
}

void purge9() {
  // Cleared up to max_atoms rather than NATOMS, so that no stale neighbour or mark is met when
  // atoms are added again.
  for (int i = 1; i <= max_atoms; ++i)
    for (int c = 1; c <= conn_col::mark; ++c) sdevic.CONN(i, c) = 0;
  write_default_key(job_file(".KEY"));
  host::remove(job_file(".MAT"));
  for (int w : {t9w::molecule_atoms, t9w::molecule_bonds, t9w::multifit, t9w::fitted})
    ccpr[w] = 0.0f;
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  connections9.clear();
  show_status(4, textio::fmt("(I4)", {0}));
  show_status(6, textio::fmt("(I4)", {0}));
}
