/*
 * Edits the model's atom and neighbour records in place. A command first checks its atoms and,
 * where it adds hydrogens, the free room and the distances, so a refusal leaves the model as it
 * was. Commands that add or remove single atoms then finish in changed(), while purge clears the
 * tables and sets the same flag itself. Deleting an atom shifts the numbers of others, so atom
 * numbers are collected and used before the first deletion.
 */
#include "tavrek/build/removal.h"

#include "model/building.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/elements.h"
#include "model/jobfiles.h"
#include "model/joblog.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/textio/textio.h"
#include "tavrek/build/build_ops.h"
#include "tavrek/build/fragments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

bool valid(int i) { return i >= 1 && i <= srot.NATOMS; }
int& mark(int i) { return sdevic.CONN(i, conn_col::mark); }
int count_of(int i) { return sdevic.CONN(i, conn_col::count); }

// Gives the covalent radius from arad, which works on a local copy, so the label in the model
// stays as it is.
float radius_of(const Label& label) {
  Label l = label;
  float r = 0.0f;
  arad(l, r, 0);
  return r;
}

float distance(int a, int b) {
  float s = 0.0f;
  for (int c = 1; c <= 3; ++c) {
    const float d = srot.REC(a, c) - srot.REC(b, c);
    s += d * d;
  }
  return std::sqrt(s);
}

// Filling the model to exactly max_atoms is allowed. Call it before the first change, since
// nothing here undoes a half-made edit.
bool room_for(int extra) {
  if (srot.NATOMS + extra <= max_atoms) return true;
  show_message("The model holds " + std::to_string(srot.NATOMS) + " atoms; the " +
               std::to_string(extra) + " capping hydrogens do not fit within " +
               std::to_string(max_atoms) + ". Nothing was changed.");
  return false;
}

// Guards the divisions by the distance when a hydrogen is placed on the line between two atoms.
bool apart(int a, int b) {
  if (distance(a, b) > 1.0e-6f) return true;
  show_message(label_trimmed(srot.LABEL[a]) + " and " + label_trimmed(srot.LABEL[b]) +
               " lie at one place: there is no direction for a capping hydrogen. Nothing was "
               "changed.");
  return false;
}

// Deletes the given atoms, the highest number first, so the numbers still to go stay valid.
void delete_atoms(std::vector<int> atoms) {
  std::sort(atoms.begin(), atoms.end(), std::greater<>());
  // A number listed twice would delete a second, different atom, the one that moved into the freed
  // number. For example 3, 7, 7 becomes 7, 3.
  atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
  for (int j : atoms) delete_atom(j);
}

// Runs lbond on the edited lists and raises the built flag. After the build mode, the display mode
// removes the job's _spn.log when it finds this flag set, and clears it.
void changed() {
  lbond();
  ccpr[ccpr_word::built] = 1.0f;
}

}  // namespace

int add_capping_hydrogen(int parent, float x, float y, float z) {
  return add_capping_hydrogen(parent, x, y, z, radius_of(make_label("H")));
}

bool mk_bond(int h1, int h2) {
  if (!valid(h1) || !valid(h2) || !is_hydrogen(srot.LABEL[h1]) || !is_hydrogen(srot.LABEL[h2]))
    return false;
  // The parent is the hydrogen's first neighbour. A hydrogen without neighbours gives 0, which
  // valid() rejects below.
  const int p1 = count_of(h1) > 0 ? neighbour(h1, 1) : 0;
  const int p2 = count_of(h2) > 0 ? neighbour(h2, 1) : 0;
  if (!valid(p1) || !valid(p2) || p1 == p2) return false;
  if (!hydrogen_join(p1, h1, h2, p2)) return false;
  changed();
  display.marked_count = 0;
  return true;
}

bool del_bond(int a, int b) {
  if (!valid(a) || !valid(b) || a == b || is_hydrogen(srot.LABEL[a]) || is_hydrogen(srot.LABEL[b]))
    return false;
  Arr1<int, 7> L;
  int bb = b, n = srot.NATOMS;
  // n goes in as the number of atoms and is read afterwards as the result. The copy bb leaves b
  // intact for the steps below.
  dring(L, a, bb, n);
  if (n == 0 && !holds_neighbour(a, b)) {
    show_message("Atoms not Adjacent");
    return false;
  }
  if (!apart(a, b) || !room_for(2)) return false;
  const float d = distance(a, b);
  // Fraction of the way from a to b at which the new hydrogen sits, 0.32 being the hydrogen's
  // share. With a radius of 0.77 and d = 1.54 it is 1.09 / 1.54, about 0.71, so h1 lies 1.09 from
  // a.
  const float fa = (radius_of(srot.LABEL[a]) + 0.32f) / d;
  const float fb = (radius_of(srot.LABEL[b]) + 0.32f) / d;
  float pa[3], pb[3];
  for (int c = 1; c <= 3; ++c) {
    const float ab = srot.REC(b, c) - srot.REC(a, c);
    pa[c - 1] = srot.REC(a, c) + ab * fa;
    pb[c - 1] = srot.REC(b, c) - ab * fb;
  }
  const int h1 = add_capping_hydrogen(a, pa[0], pa[1], pa[2]);
  const int h2 = add_capping_hydrogen(b, pb[0], pb[1], pb[2]);
  // Both directions must be replaced, or one atom would still list the other as bonded.
  replace_neighbour(a, b, h1);
  replace_neighbour(b, a, h2);
  changed();
  return true;
}

bool mk_conn(int a, int b) {
  if (workspace.marked_bond_count >= max_marked_bonds) {
    show_message("At most " + std::to_string(max_marked_bonds) +
                 " connections can be made; remove them with Rm.CONN first.");
    return false;
  }
  if (!valid(a) || !valid(b) || a == b || holds_neighbour(a, b)) return false;
  // Both atoms are checked before either list is touched, so a full second atom cannot leave a
  // one-sided connection.
  for (int i : {a, b})
    if (count_of(i) >= max_neighbours) {
      show_message(label_trimmed(srot.LABEL[i]) + " has " + std::to_string(max_neighbours) +
                   " neighbours already; no connection was made.");
      return false;
    }
  // The count goes up first and then serves as the slot: with 3 neighbours, b goes into slot 4.
  neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
  neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
  // The pair is recorded so that rm_conn can find it again. The built flag is left alone, as this
  // connection is only for display.
  const int p = ++workspace.marked_bond_count;
  marked_bonds.pair(p, 1) = a;
  marked_bonds.pair(p, 2) = b;
  lbond();
  return true;
}

void rm_conn() {
  for (int p = 1; p <= workspace.marked_bond_count && p <= max_marked_bonds; ++p) {
    const int a = marked_bonds.pair(p, 1), b = marked_bonds.pair(p, 2);
    if (valid(a) && valid(b)) remove_connection(a, b);
  }
  workspace.marked_bond_count = 0;
  lbond();
}

bool del_mol(int atom) {
  if (!valid(atom)) return false;
  Arr1<int, 7> L;
  int b = atom, n = srot.NATOMS;
  // The atoms to delete are read from the mark column afterwards, where 1 means part of this
  // molecule.
  dring(L, dring_mark, b, n);
  // An atom without neighbours is a molecule of its own.
  mark(atom) = 1;
  // Collected in full before deleting, because the marks are looked up by atom numbers that
  // deletions shift.
  std::vector<int> doomed;
  for (int i = 1; i <= srot.NATOMS; ++i)
    if (mark(i) == 1) doomed.push_back(i);
  delete_atoms(doomed);
  changed();
  return true;
}

bool rm_h(int atom) {
  if (!valid(atom) || !is_hydrogen(srot.LABEL[atom])) return false;
  delete_atom(atom);
  changed();
  return true;
}

bool rm_cent() {
  bool any = false;
  // The search starts again from atom 1 after each deletion, since the numbers have shifted, and
  // ends when no centroid is left.
  for (;;) {
    int c = 0;
    for (int i = 1; i <= srot.NATOMS && c == 0; ++i)
      if (sdevic.CONN(i, conn_col::type) == 240) c = i;
    if (c == 0) break;
    delete_atom(c);
    any = true;
    // The whole label is replaced, so a number after "Ch" is lost too. This runs only once a
    // centroid has been deleted.
    for (int i = 1; i <= srot.NATOMS; ++i)
      if (srot.LABEL[i][0] == 'C' && srot.LABEL[i][1] == 'h') srot.LABEL[i] = make_label("C");
  }
  if (any) changed();
  return any;
}

bool d2h() {
  bool any = false;
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const auto s = label_symbol(srot.LABEL[i]);
    // The blank second character keeps two-letter symbols such as Dy out.
    if (s[0] == 'D' && s[1] == ' ') {
      srot.LABEL[i][0] = 'H';
      any = true;
    }
  }
  return any;
}

Deleted delete_non_h(int atom) {
  if (!valid(atom)) return Deleted::Ignored;
  const int type = sdevic.CONN(atom, conn_col::type);
  if (type == 113 || type == 240 || is_hydrogen(srot.LABEL[atom])) return Deleted::Ignored;

  // The atom and its hydrogens go into doomed; its other neighbours stay and are capped.
  std::vector<int> doomed{atom}, others;
  for (int s = 1; s <= count_of(atom) && s <= max_neighbours; ++s) {
    const int x = neighbour(atom, s);
    if (!valid(x) || x == atom) continue;
    if (is_hydrogen(srot.LABEL[x]))
      doomed.push_back(x);
    else
      others.push_back(x);
  }
  // All neighbours are checked before the first hydrogen is added, so a refusal never leaves some
  // of them capped.
  for (int x : others)
    if (!apart(atom, x)) return Deleted::Refused;
  if (!room_for(static_cast<int>(others.size()))) return Deleted::Refused;

  // Each other neighbour gets a hydrogen on the line to the deleted atom, rA - 0.32 nearer to
  // it than the atom was.
  const float ra = radius_of(srot.LABEL[atom]);
  for (int x : others) {
    // Negative when ra exceeds 0.32, which moves the point from the atom towards x. With ra = 0.77
    // and a distance of 1.54, f is about -0.29 and the hydrogen ends 1.09 from x.
    const float f = (0.32f - ra) / distance(atom, x);
    float p[3];
    for (int c = 1; c <= 3; ++c)
      p[c - 1] = srot.REC(atom, c) + (srot.REC(atom, c) - srot.REC(x, c)) * f;
    const int h = add_capping_hydrogen(x, p[0], p[1], p[2]);
    replace_neighbour(x, atom, h);
  }
  // Deletion comes last because the numbers in others must hold while the caps are placed.
  delete_atoms(doomed);
  changed();
  return srot.NATOMS == 0 ? Deleted::LastAtom : Deleted::Done;
}

std::string reset_key_question() {
  return "The model has no atoms left.\rReset the key file " + job_name() +
         ".KEY to its two default lines?";
}

bool reset_key_file() { return write_default_key(job_file(".KEY")); }

bool purge_allowed() { return job_name() == "ptest" || ccpr[ccpr_word::user_level] >= 1.5f; }

bool purge_asks() { return job_name() != "ptest"; }

std::string purge_question() {
  return "Do you really want to purge all files\rfor the " + job_name() + " job";
}

// Neither checks purge_allowed nor asks the question; the caller has to do both first.
void purge() {
  // Clears the table up to max_atoms, not just NATOMS, so atoms added later start from empty
  // records.
  for (int i = 1; i <= max_atoms; ++i)
    for (int c = 1; c <= conn_col::mark; ++c) sdevic.CONN(i, c) = 0;
  write_default_key(job_file(".KEY"));
  for (const char* ending : {".XYZ", ".MAT", ".engrad", ".gbw", ".ino", ".opt", ".xyz", "_trj.xyz",
                             ".molden.input", ".txt", ".ins", "_orca.pdb"})
    host::remove(job_file(ending));
  srot.NATOMS = 0;
  srot.NBONDS = 0;
  workspace.marked_bond_count = 0;
  display.marked_count = 0;
  ccpr[ccpr_word::total_charge] = 0.0f;
  ccpr[ccpr_word::multiplicity] = 1.0f;
  ccpr[ccpr_word::built] = 1.0f;
  // Parts 4 and 6 are where the display mode shows the numbers of atoms and bonds.
  show_status(4, textio::fmt("(I4)", {0}));
  show_status(6, textio::fmt("(I4)", {0}));
  lbond();
  job_log_line("Purge Used");
}

int total_charge_start() { return ccpr_int(ccpr[ccpr_word::total_charge]); }

void store_total_charge(int charge) { ccpr[ccpr_word::total_charge] = static_cast<float>(charge); }
