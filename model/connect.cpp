#include "model/connect.h"

#include "model/ccpr.h"
#include "model/cell_grid.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/notify.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

// The flood fills follow all eight neighbour slots: a terminal atom held only in slot 8 of a
// metal would otherwise be numbered as a molecule of its own.
constexpr int fill_slots = 8;

int& mark(int i) { return sdevic.CONN(i, conn_col::mark); }

bool valid_atom(int j) { return j >= 1 && j <= max_atoms; }

// Marks the neighbours of b, then sweeps atoms 1..n until a sweep marks nothing; the first five
// atoms marked by the sweeps go to L(3..7).
void flood_fill(Arr1<int, 7>& L, int b, int n) {
  for (int k = 1; k <= n; ++k) mark(k) = 0;
  for (int s = 1; s <= fill_slots; ++s) {
    const int j = neighbour(b, s);
    if (valid_atom(j)) mark(j) = 1;
  }
  int found = 0;
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = 1; k <= n; ++k) {
      if (mark(k) != 1) continue;
      for (int s = 1; s <= fill_slots; ++s) {
        const int j = neighbour(k, s);
        if (!valid_atom(j) || mark(j) == 1) continue;
        mark(j) = 1;
        grew = true;
        if (found < 5) L[3 + found++] = j;
      }
    }
  }
}

int slot_holding(int i, int j) {
  for (int s = 1; s <= fill_slots; ++s)
    if (neighbour(i, s) == j) return s;
  return 0;
}

// Molecule numbers from the seed's neighbours outwards: every atom reached gets the number v,
// and only atoms from the seed to n pass it on (atoms before the seed are numbered already).
// Each round starts at the first atom without a number; the marks hold the last round's atoms.
void number_molecules(Arr1<int, 7>& L, int& b, int n) {
  L[1] = dring_number;
  L[2] = b;
  if (n < 1 || n > max_atoms) return;
  const auto numbered = [](int k) { return srot.REC(k, rec_col::molecule) >= 0.5f; };
  if (numbered(n)) return;
  int seed = 1;
  float v = 1.0f;
  if (numbered(1)) {
    while (numbered(seed)) ++seed;
    v = std::round(srot.REC(seed - 1, rec_col::molecule)) + 1.0f;
  }
  for (int k = 1; k <= n; ++k) mark(k) = 0;
  std::vector<int> reached, queue;  // this round's marks up to n; atoms still to pass it on
  for (;;) {
    b = seed;
    for (int k : reached) mark(k) = 0;
    reached.clear();
    queue.clear();
    const auto reach = [&](int j) {
      mark(j) = 1;
      srot.REC(j, rec_col::molecule) = v;
      if (j <= n) reached.push_back(j);
      if (j >= seed && j <= n) queue.push_back(j);
    };
    srot.REC(seed, rec_col::molecule) = v;
    for (int s = 1; s <= fill_slots; ++s) {
      const int j = neighbour(seed, s);
      if (!valid_atom(j)) continue;
      if (mark(j) == 1) {  // a second slot holding the same atom numbers it again
        srot.REC(j, rec_col::molecule) = v;
        continue;
      }
      reach(j);
    }
    for (size_t q = 0; q < queue.size(); ++q)
      for (int s = 1; s <= fill_slots; ++s) {
        const int j = neighbour(queue[q], s);
        if (valid_atom(j) && mark(j) != 1) reach(j);
      }
    while (seed <= n && numbered(seed)) ++seed;
    if (seed > n) break;
    v += 1.0f;
  }
  NMOLS() = static_cast<int>(v);
}

}  // namespace

void lbond() {
  static bool reported = false;
  ccpr[ccpr_word::bond_list] = 1.0f;
  int m = 0;
  bool full = false;
  for (int i = 1; i <= srot.NATOMS && !full; ++i) {
    const int c = sdevic.CONN(i, conn_col::count);
    for (int s = 1; s <= c && s <= max_neighbours; ++s) {
      const int j = neighbour(i, s);
      if (j <= i) continue;
      if (m == max_bonds) {
        full = true;
        break;
      }
      ++m;
      bonds.IB1[m] = i;
      bonds.IB2[m] = j;
    }
  }
  srot.NBONDS = m;
  if (full && !reported)
    show_message("The model has more than " + std::to_string(max_bonds) +
                 " bonds; only the first " + std::to_string(max_bonds) + " are listed");
  reported = full;
  for (int i = 1; i <= drawing.count && i <= max_slots; ++i) drawing.label[i] = srot.LABEL[i];
}

void rebond() {
  srot.NBONDS = 0;
  workspace.marked_bond_count = 0;
  ccpr[ccpr_word::bond_list] = 1.0f;
  const int n = srot.NATOMS;
  Arr1<float, max_atoms> r;
  for (int i = 1; i <= n; ++i) {
    for (int c = conn_col::first_slot; c <= conn_col::status; ++c) sdevic.CONN(i, c) = 0;
    Label l = srot.LABEL[i];
    arad(l, r[i], 0);
  }
  const float t = ccpr[ccpr_word::bond_tolerance];
  // Only atoms in neighbouring cells can be closer than the largest reach. The all-pairs loop
  // gave each atom its partners in ascending order, the first max_neighbours of them kept: the
  // same list is made atom by atom, cell by cell, keeping the lowest partners in order. The
  // distance test is the all-pairs one; it gives the same for (i, j) as for (j, i).
  // The work space stays between calls: at full capacity its buffers together pass the size
  // at which the allocator hands freed memory at the top of the heap back to the system, and
  // taking it back at every call cost more than the search itself.
  static std::vector<int> ids;
  static std::vector<float> xyz;
  static std::vector<CellGrid::Entry> around;
  static CellGrid grid;
  float r_max = -std::numeric_limits<float>::infinity();
  ids.resize(static_cast<size_t>(n));
  xyz.resize(3 * static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    if (r[i] > r_max) r_max = r[i];
    ids[static_cast<size_t>(i - 1)] = i;
    for (int c = 0; c < 3; ++c)
      xyz[3 * static_cast<size_t>(i - 1) + static_cast<size_t>(c)] = srot.REC(i, c + 1);
  }
  if (n < 2 || !(r_max + r_max + t > 0.0f)) return;
  grid.assign(r_max + r_max + t, ids, xyz);
  using Span = std::span<const CellGrid::Entry>;
  const auto bond_cell = [&](Span own, Span near) {
    for (const CellGrid::Entry& a : own) {
      const float ra = r[a.id];
      int lowest[max_neighbours], kept = 0;
      for (const CellGrid::Entry& b : near) {
        if (b.id == a.id || (kept == max_neighbours && b.id > lowest[max_neighbours - 1])) continue;
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (!(ra + r[b.id] + t > d)) continue;
        int s = kept < max_neighbours ? kept++ : max_neighbours - 1;
        for (; s > 0 && lowest[s - 1] > b.id; --s) lowest[s] = lowest[s - 1];
        lowest[s] = b.id;
      }
      for (int s = 1; s <= kept; ++s) neighbour(a.id, s) = lowest[s - 1];
      sdevic.CONN(a.id, conn_col::count) = kept;
    }
  };
  grid.each_cell(around, bond_cell);
}

void dring(Arr1<int, 7>& L, int a, int& b, int& n) {
  for (int k = 1; k <= 7; ++k) L[k] = 0;
  const int count = std::min(n, max_atoms);
  if (a == dring_number) {
    number_molecules(L, b, count);
    return;
  }
  L[1] = a;
  L[2] = b;
  if (a == dring_mark) {
    if (valid_atom(b)) flood_fill(L, b, count);
    return;
  }
  const int sa = valid_atom(a) && valid_atom(b) ? slot_holding(a, b) : 0;
  if (sa == 0) {
    n = 0;
    return;
  }
  const int sb = slot_holding(b, a);
  neighbour(a, sa) = 0;
  if (sb > 0) neighbour(b, sb) = 0;
  flood_fill(L, b, count);
  n = 1;
  for (int k = 1; k <= count && n == 1; ++k)
    if (mark(k) == 1 && slot_holding(k, a) > 0) n = 2;
  neighbour(a, sa) = b;
  if (sb > 0) neighbour(b, sb) = a;
}

void bonds_restore(int n, const Arr1<int, max_bonds>& saved1, const Arr1<int, max_bonds>& saved2,
                   const Arr1<Label, max_slots>& labels) {
  srot.NBONDS = std::clamp(n, 0, max_bonds);
  for (int k = 1; k <= srot.NBONDS; ++k) {
    bonds.IB1[k] = saved1[k];
    bonds.IB2[k] = saved2[k];
  }
  for (int i = 1; i <= drawing.count && i <= max_slots; ++i) drawing.label[i] = labels[i];
}

int remove_neighbour(int i, int j) {
  if (!valid_atom(i)) return 0;
  const int c = std::clamp(sdevic.CONN(i, conn_col::count), 0, max_neighbours);
  int kept = 0;
  for (int s = 1; s <= c; ++s) {
    const int v = neighbour(i, s);
    if (v != j) neighbour(i, ++kept) = v;
  }
  for (int s = kept + 1; s <= max_neighbours; ++s) neighbour(i, s) = 0;
  sdevic.CONN(i, conn_col::count) = kept;
  return c - kept;
}

int take_neighbours(int i, std::span<const int> numbers, int atoms, int offset) {
  int kept = 0, dropped = 0;
  for (const int v : numbers) {
    if (v >= 1 && v <= atoms && kept < max_neighbours)
      neighbour(i, ++kept) = v + offset;
    else
      ++dropped;
  }
  for (int s = kept + 1; s <= max_neighbours; ++s) neighbour(i, s) = 0;
  sdevic.CONN(i, conn_col::count) = kept;
  return dropped;
}

bool holds_neighbour(int i, int j) {
  for (int s = 1; s <= max_neighbours; ++s)
    if (neighbour(i, s) == j) return true;
  return false;
}

void replace_neighbour(int i, int from, int to) {
  for (int s = 1; s <= max_neighbours; ++s)
    if (neighbour(i, s) == from) neighbour(i, s) = to;
}

void remove_connection(int a, int b) {
  remove_neighbour(a, b);
  remove_neighbour(b, a);
}

bool marked_pair(int a, int b) {
  for (int p = 1; p <= std::min(workspace.marked_bond_count, max_marked_bonds); ++p) {
    const int x = marked_bonds.pair(p, 1), y = marked_bonds.pair(p, 2);
    if ((x == a && y == b) || (x == b && y == a)) return true;
  }
  return false;
}

void reconnect_marked_bonds() {
  const auto holds = [](int i, int j) {
    for (int s = 1; s <= std::min(sdevic.CONN(i, conn_col::count), max_neighbours); ++s)
      if (neighbour(i, s) == j) return true;
    return false;
  };
  const auto room = [](int i) { return sdevic.CONN(i, conn_col::count) < max_neighbours; };
  int kept = 0;
  for (int p = 1; p <= std::min(workspace.marked_bond_count, max_marked_bonds); ++p) {
    const int a = marked_bonds.pair(p, 1), b = marked_bonds.pair(p, 2);
    if (a < 1 || b < 1 || a > srot.NATOMS || b > srot.NATOMS || a == b || holds(a, b) || !room(a) ||
        !room(b))
      continue;
    neighbour(a, ++sdevic.CONN(a, conn_col::count)) = b;
    neighbour(b, ++sdevic.CONN(b, conn_col::count)) = a;
    ++kept;
    marked_bonds.pair(kept, 1) = a;
    marked_bonds.pair(kept, 2) = b;
  }
  workspace.marked_bond_count = kept;
}

void drop_marked_bonds() {
  for (int p = 1; p <= std::min(workspace.marked_bond_count, max_marked_bonds); ++p)
    remove_connection(marked_bonds.pair(p, 1), marked_bonds.pair(p, 2));
  workspace.marked_bond_count = 0;
  lbond();
}
