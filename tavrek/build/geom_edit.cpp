/*
 * Measures distances, angles and dihedrals from clicked atoms, and either turns part of the
 * molecule about a bond or saves a clicked bond or dihedral in marking files. Both click series
 * copy coordinates, numbers and labels into the shared pick slots of gvari, from which the
 * geometry routines and the status texts read. A rotation begins with bond_rotate_start, collects
 * atoms through bond_rotate_pick and, after the fourth, moves them with bond_turn. That last step
 * depends on the connectivity marks left by dring, so they must survive between turns.
 */
#include "tavrek/build/geom_edit.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/geometry.h"
#include "model/jobfile.h"
#include "model/joblog.h"
#include "model/lewis.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_ops.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

float px(int pick, int c) { return gvari.XYZP(pick, c); }


// The slot holds a copy of the coordinates, so it goes stale when the atom moves and has to be
// filled again before measuring. The atom number is used as an index without a test; callers check
// it.
void set_pick(int k, int atom) {
  for (int c = 1; c <= 3; ++c) gvari.XYZP(k, c) = srot.REC(atom, c);
  gvari.atom[k] = atom;
  gvari.label[k] = srot.LABEL[atom];
}

std::string_view lab(int pick) { return label_text(gvari.label[pick]); }

// Works on a copy because arad takes the label by reference and the caller's is constant. The mode
// selects the property: bond_length_analysis uses 0 for the radius, -6 for the atomic number and
// -11 for the electronegativity.
float lookup(const Label& label, int mode) {
  Label l = label;
  float v = 0.0f;
  arad(l, v, mode);
  return v;
}

void clear_marked_atoms() { display.marked_count = 0; }

void show_pick(int atom, int k) {
  show_status(9, label_trimmed(srot.LABEL[atom]) + " " + std::to_string(k));
}

// The order matches the contents built in write_marking: one atom, two atoms, four atoms.
constexpr std::string_view marking_files[] = {"ICONA.DAT", "ICONV.DAT", "IDHED.DAT"};

void remove_marking_files() {
  for (std::string_view f : marking_files) host::remove(f);
}

void clear_scan_marks() {
  for (int i = 1; i <= srot.NATOMS; ++i) srot.REC(i, rec_col::scan_mark) = 0.0f;
}

// Writes the three marking files of a complete marking, each through a temporary file; on a
// failure none of them is left.
bool write_marking(const BondRotation& s) {
  const Arr1<int, 4>& a = s.atom;
  // A marked bond has no atoms 3 and 4, so the third text is empty in that mode.
  const std::string contents[] = {
      textio::list_write({a[1]}) + "\n",
      textio::list_write({a[1], a[2]}) + "\n",
      s.mode == rotate_mark_dihedral ? textio::list_write({a[1], a[2], a[3], a[4]}) + "\n" : "",
  };
  for (int k = 0; k < 3; ++k) {
    std::string why;
    if (!replace_file(marking_files[k], contents[k], why)) {
      remove_marking_files();
      show_message("The marking was not saved: " + why);
      return false;
    }
  }
  return true;
}

// Stores the lower atom number first, so a bond clicked as 7, 3 is kept as 3, 7.
void set_highlight(int n, int a, int b) {
  display.bond_a[n] = std::min(a, b);
  display.bond_b[n] = std::max(a, b);
}

}  // namespace

bool angle_silent(float& a) { return pick_angle(a); }

void geom_start(GeomSeries& series) {
  matl(workspace.cell, gvari.cell);
  series.picks = 0;
  clear_marked_atoms();
  show_status(10, "Geometry");
  show_status(9, "Pick  Atoms");
}

void geom_restart(GeomSeries& series) {
  series.picks = 0;
  clear_marked_atoms();
}

// Each click extends the measurement: the second gives a distance, the third an angle, the fourth
// a dihedral. An atom number outside the model is ignored and leaves the series as it was.
void geom_pick(GeomSeries& series, int atom) {
  if (atom < 1 || atom > srot.NATOMS) return;
  // Runs 1, 2, 3, 4 and then 1 again: after four picks 4 % 4 + 1 is 1, so a fifth click starts a
  // new series without a restart.
  const int k = series.picks % 4 + 1;
  series.picks = k;
  display.marked[k] = atom;
  display.marked_count = k;
  set_pick(k, atom);
  // Earlier picks are read again from the model, so the measurement uses their present
  // coordinates. Their numbers come from gvari.atom, which therefore carries the series from click
  // to click.
  for (int j = 1; j < k; ++j) set_pick(j, gvari.atom[j]);

  if (k == 1) {
    show_status(9, textio::fmt("(1X,A4,3F7.3,2I4)", {lab(1), px(1, 1), px(1, 2), px(1, 3),
                                                     sdevic.CONN(atom, conn_col::type), atom}));
    job_log().write(textio::fmt("(1X,A11)", {std::string_view("Atom Picked")}));
    job_log().write(
        textio::fmt("(5X,A4,1X,3(F9.5),3X,I5,'.'/)", {lab(1), px(1, 1), px(1, 2), px(1, 3)}));
  } else if (k == 2) {
    job_log().write(textio::fmt("(1X,A20)", {std::string_view("Distance Calculation")}));
    float d = 0.0f;
    dist(d, 0);
    bond_length_analysis();
  } else if (k == 3) {
    job_log().write(textio::fmt("(1X,A17)", {std::string_view("Angle Calculation")}));
    float d = 0.0f, a = 0.0f;
    distd(d);
    angle(a, 1);
    const std::string line =
        textio::fmt("(1X,A4,1X,A4,1X,A4,1X,F9.3)", {lab(1), lab(2), lab(3), a});
    job_log().write(line);
    show_status(9, line);
  } else {
    float d = 0.0f, phi = 0.0f;
    distd(d);
    job_log().write(textio::fmt("(1X,A20)", {std::string_view("Dihedral Calculation")}));
    dangle(phi, 1);
    show_status(9, textio::fmt("(1X,A4,A4,A4,A4,F9.3)", {lab(1), lab(2), lab(3), lab(4), phi}));
  }
}

// Compares the distance of picks 1 and 2 with the sum of their radii; both slots must be filled
// beforehand.
void bond_length_analysis() {
  int atom[2] = {gvari.atom[1], gvari.atom[2]};
  Label label[2] = {gvari.label[1], gvari.label[2]};
  int z[2], v[2];
  float e[2], r[2];
  for (int k = 0; k < 2; ++k) {
    z[k] = static_cast<int>(std::lround(lookup(label[k], -6)));
    v[k] = nvalence(z[k]);
    r[k] = lookup(label[k], 0);
    e[k] = lookup(label[k], -11);
  }
  float d = 0.0f;
  distd(d);
  const float R = r[0] + r[1];
  const float E = std::fabs(e[0] - e[1]);
  // Puts the atom of higher atomic number first; equal numbers keep the order of the clicks. Radii
  // and electronegativities need no swap, as only their sum and absolute difference are used from
  // here on.
  if (z[0] < z[1]) {
    std::swap(atom[0], atom[1]);
    std::swap(label[0], label[1]);
    std::swap(z[0], z[1]);
    std::swap(v[0], v[1]);
  }
  int kn[2], w[2];
  for (int k = 0; k < 2; ++k) {
    kn[k] = sdevic.CONN(atom[k], conn_col::count);
    // The neighbour count expected from the valence: 4 gives 4, 5 gives 3, 6 gives 2. Beyond
    // atomic number 10 a larger actual count is accepted as the expected one, so such an atom
    // still passes the test for the correction.
    w[k] = v[k] <= 4 ? v[k] : 8 - v[k];
    if (z[k] > 10 && kn[k] > w[k]) w[k] = kn[k];
  }
  const std::string_view l1 = label_text(label[0]), l2 = label_text(label[1]);
  constexpr std::string_view S = "(1X,A4,1X,A4,1X,F6.3,' CovSum',F6.2,A5,F4.2,1X,A3,F5.2)";
  constexpr std::string_view L =
      "(1X,A4,1X,A4,1X,F6.3,' CovSum',F5.2,' diff',F6.2,' dAEN',F5.2,1X,A4,F5.2)";
  const std::string_view den = " dEn ";
  const bool both_main = v[0] >= 3 && v[1] >= 3;
  if (both_main && w[0] == kn[0] && w[1] == kn[1]) {
    job_log_line(
        "Bond length with the electronegativity correction of J.Mol.Struct.128(1985)21-27");
    job_log_line("pc = -1.*0.085(ABS(X(1)-X(2)))**1.36");
    // A difference of 1.0 gives pc = -0.085. The value is reported beside the radius sum; R and
    // the logged d - R stay uncorrected.
    const float pc = -0.085f * std::pow(E, 1.36f);
    show_status(9, textio::fmt(S, {l1, l2, d, R, den, E, std::string_view("pc "), pc}));
    job_log().write(textio::fmt(L, {l1, l2, d, R, d - R, E, std::string_view("pc"), pc}));
  } else if (both_main) {
    // Between atoms of the same element the electronegativity difference is left out of both
    // lines.
    if (z[0] != z[1]) {
      show_status(9, textio::fmt(S, {l1, l2, d, R, den, E}));
      job_log().write(textio::fmt(L, {l1, l2, d, R, d - R, E}));
    } else {
      show_status(9, textio::fmt(S, {l1, l2, d, R, den}));
      job_log().write(textio::fmt(L, {l1, l2, d, R, d - R}));
    }
  } else if (v[0] == 1 || v[1] == 1) {
    show_status(9, textio::fmt(S, {l1, l2, d, R, den, E}));
    job_log().write(textio::fmt(L, {l1, l2, d, R, d - R, E}));
  }
  for (int k = 0; k < 2; ++k)
    if (v[k] >= 3 && v[k] <= 7 && kn[k] >= 5)
      job_log_line(std::string(label_text(label[k])) + " is hypervalent");
}

// Old scan marks go first, whichever choice follows. The result is true when atoms are now to be
// picked, and false after clearing.
bool mark_bond(BondRotation& state, int choice) {
  clear_scan_marks();
  if (choice == 3) {
    display.marked_count = 0;
    display.highlight = 0;
    display.highlight2 = 0;
    return false;
  }
  bond_rotate_start(state, choice == 2 ? rotate_mark_dihedral : rotate_mark_bond);
  return true;
}

// The whole state is replaced first, so the mode has to be set after that.
void bond_rotate_start(BondRotation& state, int mode) {
  state = BondRotation{};
  state.mode = mode;
  clear_marked_atoms();
  if (mode == rotate_mark_bond)
    show_status(9, "Pick 2 adjacent atoms");
  else if (mode == rotate_mark_dihedral)
    show_status(9, "Pick 4 adjacent atoms");
  else
    show_status(9, "Pick 4 atoms 3,4 move (cursors)");
  show_status(10, "Rot.Bond");
}

// Ignored leaves the state untouched, so the user can simply click another atom. After four picks
// further clicks are ignored until a new start or an abort.
RotStep bond_rotate_pick(BondRotation& state, int atom) {
  if (atom < 1 || atom > srot.NATOMS || state.picks >= 4) return RotStep::Ignored;
  const bool marking = state.mode != rotate_turn;
  const int k = state.picks + 1;
  // The atoms of a bond or dihedral are different atoms.
  for (int j = 1; j < k; ++j)
    if (state.atom[j] == atom) return RotStep::Ignored;
  // The bond's atoms are no hydrogens, except for a marked bond.
  if ((k == 3 || (k == 2 && !marking)) && is_hydrogen(srot.LABEL[atom])) return RotStep::Ignored;

  state.picks = k;
  state.atom[k] = atom;
  display.marked[k] = atom;
  display.marked_count = k;
  show_pick(atom, k);
  if (k == 1 && marking) {
    srot.REC(atom, rec_col::scan_mark) = 1.0f;
    show_status(10, "Atom St.");
  }
  if (k == 2 && marking) {
    set_highlight(1, state.atom[1], atom);
    display.highlight = display.highlight2 = 1;
    show_status(10, "Bond St.");
    if (state.mode == rotate_mark_bond) {
      clear_scan_marks();
      clear_marked_atoms();
      return write_marking(state) ? RotStep::Marked : RotStep::Refused;
    }
  }
  if (k < 4) return RotStep::Picked;

  Arr1<int, 7> L;
  // n goes in as the number of atoms and comes back as the verdict: 1 lets the series go on, 0
  // means atoms 2 and 3 are not bonded, and other values mean a ring, where one side cannot turn
  // alone.
  int b = state.atom[3], n = srot.NATOMS;
  dring(L, state.atom[2], b, n);
  if (n != 1) {
    show_message(n == 0 ? "Atoms not Adjacent" : "Atoms in Ring");
    bond_rotate_abort(state);
    return RotStep::Refused;
  }
  if (marking) {
    set_highlight(2, state.atom[2], state.atom[3]);
    display.highlight = display.highlight2 = 2;
    show_status(10, "Bond St.");
    clear_marked_atoms();
    return write_marking(state) ? RotStep::Marked : RotStep::Refused;
  }
  // The fourth click already turns the bond by one positive step.
  bond_turn(state, 1);
  return RotStep::Turning;
}

// Turns the atoms with mark 1 by one step about the line from atom 2 to atom 3; sign -1 turns
// back. Less than four picks do nothing.
void bond_turn(const BondRotation& state, int sign) {
  const int a2 = state.atom[2], a3 = state.atom[3];
  if (state.picks < 4 || a2 < 1 || a3 < 1) return;
  // Copied before the loop, which may rewrite atom 3 itself; its offset from this origin is zero,
  // so it stays in place.
  const float c0[3] = {srot.REC(a3, 1), srot.REC(a3, 2), srot.REC(a3, 3)};
  float k[3] = {c0[0] - srot.REC(a2, 1), c0[1] - srot.REC(a2, 2), c0[2] - srot.REC(a2, 3)};
  const float len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
  // Atoms 2 and 3 at one place give no axis: nothing turns, and only the dihedral is shown.
  if (len > 0.0f) {
    for (float& c : k) c /= len;
    const float t = static_cast<float>(sign) * ccpr[ccpr_word::rot_step] / 57.29578f;
    const float ct = std::cos(t), st = std::sin(t);
    for (int i = 1; i <= srot.NATOMS; ++i) {
      if (sdevic.CONN(i, conn_col::mark) != 1) continue;
      const float v[3] = {srot.REC(i, 1) - c0[0], srot.REC(i, 2) - c0[1], srot.REC(i, 3) - c0[2]};
      const float kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
      // The product is v x k, not k x v, which fixes the sense of a positive step. With the axis
      // along z and a step of 90 degrees, an offset of (1, 0, 0) goes to (0, -1, 0).
      const float vk[3] = {v[1] * k[2] - v[2] * k[1], v[2] * k[0] - v[0] * k[2],
                           v[0] * k[1] - v[1] * k[0]};
      for (int c = 0; c < 3; ++c)
        srot.REC(i, c + 1) = c0[c] + ct * v[c] + (1.0f - ct) * kv * k[c] + st * vk[c];
    }
  }
  // Must come before the status text: dihedral_of fills the four pick slots whose labels are
  // shown.
  const float phi = dihedral_of(state.atom[1], a2, a3, state.atom[4]);
  show_status(9, textio::fmt("(1X,A4,A4,A4,A4,F9.3)", {lab(1), lab(2), lab(3), lab(4), phi}));
}

// Keeps the mode, so the next click begins a new series of the same kind. The old atom numbers
// remain, but with picks at 0 bond_turn does not use them.
void bond_rotate_abort(BondRotation& state) {
  if (state.mode != rotate_turn) {
    remove_marking_files();
    clear_scan_marks();
  }
  state.picks = 0;
  clear_marked_atoms();
  show_status(9, " ");
}

// Overwrites pick slots 1 to 4 with these atoms, so earlier contents of the slots are lost.
float dihedral_of(int a1, int a2, int a3, int a4) {
  set_pick(1, a1);
  set_pick(2, a2);
  set_pick(3, a3);
  set_pick(4, a4);
  float phi = 0.0f;
  dangle(phi, 0);
  return phi;
}
