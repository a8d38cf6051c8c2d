#include "model/lewis.h"

#include "model/jobfile.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/textio/textio.h"

#include <string>
#include <vector>

LewisWork lewis_work;

int nvalence(int Z) {
  if (Z >= 0 && Z <= 2) return Z;
  if (Z >= 3 && Z <= 10) return Z - 2;
  if (Z >= 11 && Z <= 18) return Z - 10;
  if (Z >= 19 && Z <= 20) return Z - 18;
  if (Z >= 31 && Z <= 36) return Z - 28;
  if (Z >= 37 && Z <= 38) return Z - 36;
  if (Z >= 49 && Z <= 54) return Z - 46;
  return 99;
}

namespace {

constexpr int hydrogen = 1, boron = 5, carbon = 6, nitrogen = 7, oxygen = 8, fluorine = 9;
constexpr int arsenic = 33, tellurium = 52;

class Passes {
public:
  explicit Passes(LewisWork& w) : w_(w) {}

  // Bonds a normally forms: v up to 4, 8 - v above.
  int normal(int a) const { return w_.v[a] <= 4 ? w_.v[a] : 8 - w_.v[a]; }
  // Hydrogens a can still bind, with its charges counted.
  int h_capacity(int a) const {
    const int e = w_.v[a] - w_.Chg[a] - w_.FC[a];
    return w_.v[a] <= 4 ? e : 8 - e;
  }
  int sum(int a) const { return w_.v[a] + w_.Chg[a] + w_.FC[a]; }
  // Elements from aluminium on may expand their shell to 2 v when they have three neighbours.
  int limit(int a) const { return w_.Z[a] >= 13 && w_.nb[a] >= 3 ? 2 * w_.v[a] : 8; }
  void tec(int a) { w_.TEC[a] = w_.Ve[a] + w_.Be[a]; }
  void raise(int j, int k) {
    w_.Bord[j] += k;
    w_.Be[w_.ia[j]] += k;
    w_.Be[w_.ib[j]] += k;
    tec(w_.ia[j]);
    tec(w_.ib[j]);
  }
  // a gives one electron to b.
  void give(int a, int b) {
    --w_.Ve[a];
    ++w_.FC[a];
    ++w_.Ve[b];
    --w_.FC[b];
    tec(a);
    tec(b);
  }
  void charge(int a, int q) {  // ionic charge q (+1 or -1) on a
    w_.Chg[a] += q;
    w_.Ve[a] -= q;
    tec(a);
  }
  int find_bond(int p, int q) const {
    for (int j = 1; j <= w_.nbonds; ++j)
      if ((w_.ia[j] == p && w_.ib[j] == q) || (w_.ia[j] == q && w_.ib[j] == p)) return j;
    return 0;
  }
  bool has_neighbour_z(int a, int z, int slots) const {
    for (int k = 1; k <= slots; ++k) {
      const int n = w_.nbr(a, k);
      if (n > 0 && w_.Z[n] == z) return true;
    }
    return false;
  }
  std::vector<int> ammonium() const {  // N with four neighbours, one of them hydrogen
    std::vector<int> list;
    for (int i = 1; i <= w_.natoms; ++i)
      if (w_.Z[i] == nitrogen && w_.nb[i] == 4 && has_neighbour_z(i, hydrogen, 4))
        list.push_back(i);
    return list;
  }

  void octet_exceptions();
  int place_charge();
  void nitro_groups();
  void zwitterions();
  void hydrogen_bonds();
  void bond_orders();
  void dative(bool skip_fluorine);
  void oxygen_seven();
  void radical_pairs();
  void reduce_shells(bool single_bonds_too);
  void oxidation_states();
  void donor_bonds();

private:
  LewisWork& w_;
};

void Passes::octet_exceptions() {
  w_.exception = false;
  // Every atom is searched, so the result does not depend on where the atom stands.
  const struct {
    int z, carbons;
    const char* text;
  } cases[] = {{arsenic, 5, "Octet rule exception AsMe5"},
               {tellurium, 6, "Octet rule exception TeMe6"}};
  for (const auto& c : cases) {
    int atom = 0;
    for (int i = 1; i <= w_.natoms; ++i)
      if (w_.Z[i] == c.z) atom = i;
    if (atom == 0) continue;
    int n = 0;
    for (int j = 1; j <= w_.nbonds; ++j)
      if ((w_.ia[j] == atom && w_.Z[w_.ib[j]] == carbon) ||
          (w_.ib[j] == atom && w_.Z[w_.ia[j]] == carbon))
        ++n;
    if (n == c.carbons) show_message(c.text, MsgIcon::Information);
    w_.exception = true;
  }
}

int Passes::place_charge() {
  const int q = w_.charge;
  if (q > 0) {
    // Every ammonium nitrogen carries a charge; there is no limit to their number.
    const std::vector<int> nh = ammonium();
    if (!nh.empty()) {
      for (int a : nh) charge(a, +1);
      return 0;
    }
    // Otherwise the first atom with more neighbours than normal bonds takes one +1, whatever
    // the total; the rest of the charge is left to the passes.
    for (int a = 1; a <= w_.natoms; ++a)
      if (w_.nb[a] > normal(a)) {
        charge(a, +1);
        return 0;
      }
    if (q != 1) return 1;
    for (int a = 1; a <= w_.natoms; ++a)
      if (w_.nb[a] < normal(a)) {
        w_.Chg[a] = 1;
        --w_.Ve[a];
        tec(a);
        return 0;
      }
    return 1;
  }
  if (q < -1) {
    const int m = -q;
    const int en = w_.most_en;
    if (en == 0 || m > w_.count[en]) return 2;
    int placed = 0;
    for (int a = 1; a <= w_.natoms && placed < m; ++a)
      if (w_.Z[a] == w_.Z[en] && w_.nb[a] == 1) {
        w_.Chg[a] = -1;
        ++w_.Ve[a];
        tec(a);
        ++placed;
      }
    return placed < m ? 2 : 0;
  }
  if (q == -1) {
    int a = w_.most_en;
    if (a == 0 || w_.nb[a] != 1) {
      a = 0;
      for (int i = 1; i <= w_.natoms && a == 0; ++i)
        if (w_.nb[i] <= normal(i)) a = i;
    }
    if (a == 0) return 2;
    w_.Chg[a] = -1;
    ++w_.Ve[a];
    tec(a);
  }
  return 0;
}

// A nitrogen with three neighbours, two of them uncharged oxygens in slots 2 and 3, gets a double
// bond to the slot-2 oxygen and a single bond to its third partner; the slot-3 oxygen takes its
// bond later as a dative one (N+ and O-).
void Passes::nitro_groups() {
  auto qualifies = [&](int A, int B) {
    return w_.Z[A] == nitrogen && w_.nb[A] == 3 && (w_.Z[B] != oxygen || w_.Chg[B] == -1);
  };
  auto neutral_oxygen = [&](int n) { return n > 0 && w_.Z[n] == oxygen && w_.Chg[n] == 0; };
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    int A = 0, B = 0;
    if (qualifies(a, b)) A = a, B = b;
    if (qualifies(b, a)) A = b, B = a;
    if (A == 0) continue;
    const int o2 = w_.nbr(A, 2), o3 = w_.nbr(A, 3);
    if (!neutral_oxygen(o2) || !neutral_oxygen(o3)) continue;
    if (const int k = find_bond(A, o2)) raise(k, 2);
    // The group's third bond is always its bond to B: raising the slot-3 oxygen instead would
    // leave B unbonded when the nitrogen is the lower-numbered atom.
    if (const int k = find_bond(A, B)) raise(k, 1);
  }
}

void Passes::zwitterions() {
  if (w_.charge != 0) return;
  bool carboxylate = false;
  for (int c = 1; c <= w_.natoms; ++c) {
    if (w_.Z[c] != carbon || w_.nb[c] != 3) continue;
    int terminal = 0, later = 0;
    for (int k = 1; k <= 3; ++k) {
      const int o = w_.nbr(c, k);
      if (o > 0 && w_.Z[o] == oxygen && w_.nb[o] == 1) {
        ++terminal;
        later = o;
      }
    }
    if (terminal != 2) continue;
    charge(later, -1);
    carboxylate = true;
  }
  if (!carboxylate) return;
  for (int i = 1; i <= w_.natoms; ++i)  // an amine-borane nitrogen is no ammonium
    if (w_.Z[i] == nitrogen && w_.nb[i] == 4 && has_neighbour_z(i, boron, 4)) return;
  for (int a : ammonium()) charge(a, +1);
}

void Passes::hydrogen_bonds() {
  for (int j = 1; j <= w_.nbonds; ++j) {
    int H = 0, X = 0;
    if (w_.Z[w_.ib[j]] == hydrogen)
      H = w_.ib[j], X = w_.ia[j];
    else if (w_.Z[w_.ia[j]] == hydrogen)
      H = w_.ia[j], X = w_.ib[j];
    if (H == 0) continue;
    if (w_.Chg[H] != 0 || w_.Be[H] != 0) continue;
    if (w_.TEC[X] >= 8 || h_capacity(X) <= w_.Be[X]) continue;
    raise(j, 1);  // leaves the hydrogen with its one bond electron
  }
}

void Passes::bond_orders() {
  const int s = w_.max_nb < 4 ? -1 : 1;
  auto pass = [&](bool a_pass) {
    for (int j = 1; j <= w_.nbonds; ++j) {
      const int a = w_.ia[j], b = w_.ib[j];
      if (w_.Z[a] == hydrogen || w_.Z[b] == hydrogen) continue;
      if (w_.Z[a] == boron && w_.Z[b] == boron) continue;
      if (a_pass && (w_.mark[a] == 1 || w_.mark[b] == s)) continue;
      // The partner of v >= 5 keeps to its octet (8 - S) and the other end may take up to S
      // of the partner. Between a terminal atom and a central atom that may expand its shell
      // (PCl5, SO4 2-), the central atom takes that role whichever of the two is numbered first.
      int cap_a = sum(a), cap_b = sum(b);
      if (w_.v[a] >= 5 && w_.v[b] >= 5 && w_.Z[b] >= 13 && w_.nb[a] < w_.nb[b]) {
        cap_a = 8 - sum(a);
        cap_b = sum(a);
      } else if (w_.v[b] >= 5) {
        cap_b = 8 - sum(b);
        cap_a = sum(b);
      }
      if (w_.Be[a] >= cap_a || w_.Be[b] >= cap_b) continue;
      if (w_.nbe(a) <= 0 || w_.nbe(b) <= 0) continue;
      const int la = a_pass ? 8 : limit(a), lb = a_pass ? 8 : limit(b);
      if (w_.TEC[a] >= la || w_.TEC[b] >= lb) continue;
      raise(j, 1);
    }
  };
  for (int run = 1; run <= 3; ++run) {
    pass(true);
    pass(false);
    bool room = false;
    for (int j = 1; j <= w_.nbonds && !room; ++j) {
      const int a = w_.ia[j], b = w_.ib[j];
      room = w_.TEC[a] < limit(a) && w_.TEC[b] < limit(b);
    }
    if (!room) break;
  }
}

void Passes::dative(bool skip_fluorine) {
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    if (skip_fluorine && (w_.Z[a] == fluorine || w_.Z[b] == fluorine)) continue;
    if (w_.nbe(a) >= 2 && w_.TEC[b] < 7 && w_.Z[b] != hydrogen) {
      raise(j, 1);
      give(a, b);
    }
    if (w_.nbe(b) >= 2 && w_.TEC[a] < 7 && w_.Z[a] != hydrogen) {
      raise(j, 1);
      give(b, a);
    }
  }
}

void Passes::oxygen_seven() {
  bool done = false;
  auto short_oxygen = [&](int o) { return w_.Z[o] == oxygen && w_.nb[o] == 1 && w_.TEC[o] == 7; };
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    if (short_oxygen(a) && w_.nbe(a) > 0 && w_.nbe(b) > 0) {
      give(b, a);
      done = true;
    }
    if (short_oxygen(b) && w_.nbe(a) > 0 && !done) {
      give(a, b);
      done = true;
    }
  }
}

void Passes::radical_pairs() {
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    if (w_.TEC[a] == 7 && w_.TEC[b] == 7 && w_.Ve[a] > 0 && w_.Ve[b] > 0 && w_.nbe(a) > 0 &&
        w_.nbe(b) > 0)
      raise(j, 1);
  }
}

// An atom with more than nine electrons gives up a bond: the bond order falls by one and the
// pair of electrons goes to the partner as a charge pair (atom +1, partner -1).
void Passes::reduce_shells(bool single_bonds_too) {
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    if (single_bonds_too ? w_.Bord[j] == 0 : w_.Bord[j] <= 1) continue;
    if (w_.TEC[a] > 9) {
      raise(j, -1);
      charge(a, +1);
      charge(b, -1);
    }
    if (w_.TEC[b] > 9 && w_.Bord[j] > 0) {
      raise(j, -1);
      charge(b, +1);
      charge(a, -1);
    }
  }
}

void Passes::oxidation_states() {
  for (int i = 1; i <= w_.natoms; ++i) w_.OS[i] = w_.Chg[i] + w_.FC[i];
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    if (w_.Z[a] == w_.Z[b]) continue;
    if (w_.EN[a] > w_.EN[b]) {
      w_.OS[a] -= w_.Bord[j];
      w_.OS[b] += w_.Bord[j];
    } else if (w_.EN[a] < w_.EN[b]) {
      w_.OS[a] += w_.Bord[j];
      w_.OS[b] -= w_.Bord[j];
    }
  }
}

// A bond between oppositely charged atoms is a donor bond. Where the atoms share a bond, the
// positive atom gave the electron pair (H3N->BH3, C=N(+)-O(-)); where the bond was given up to
// a charge pair (Cl(-) ... P(+)), the negative atom holds the pair it would donate.
void Passes::donor_bonds() {
  std::vector<int> total(static_cast<size_t>(w_.natoms) + 1, 0);
  for (int i = 1; i <= w_.natoms; ++i) total[static_cast<size_t>(i)] = w_.Chg[i] + w_.FC[i];
  w_.ndonor = 0;
  for (int j = 1; j <= w_.nbonds; ++j) {
    const int a = w_.ia[j], b = w_.ib[j];
    int& ta = total[static_cast<size_t>(a)];
    int& tb = total[static_cast<size_t>(b)];
    if (ta == 0 || tb == 0 || (ta > 0) == (tb > 0)) continue;
    const int pos = ta > 0 ? a : b, neg = ta > 0 ? b : a;
    const bool shared = w_.Bord[j] > 0;
    w_.donor[j] = 1;
    w_.donor_atom[j] = shared ? pos : neg;
    w_.acceptor_atom[j] = shared ? neg : pos;
    ++w_.ndonor;
    total[static_cast<size_t>(pos)] -= 1;
    total[static_cast<size_t>(neg)] += 1;
    w_.donor_total[j] = total[static_cast<size_t>(w_.donor_atom[j])];
    w_.acceptor_total[j] = total[static_cast<size_t>(w_.acceptor_atom[j])];
  }
}

std::string_view lab(const LewisWork& w, int i) { return label_text(w.label[i]); }

void write_listing(const LewisWork& w) {
  OutUnit& log = job_log();
  for (int j = 1; j <= w.nbonds; ++j) {
    const int a = w.ia[j], b = w.ib[j];
    log.write(textio::fmt("(A4,I2,A1,A4,I2,A7,I2)",
                          {lab(w, a), a, " ", lab(w, b), b, " B.ord ", w.Bord[j]}));
  }
  log.write(textio::list_write({" "}));
  log.write(textio::fmt("(A45)", {"At. no. ATN V.e  TEC  nbe  Chg    FC   B.e OS"}));
  for (int i = 1; i <= w.natoms; ++i)
    log.write(textio::fmt("(A4,2I3,7I5)", {lab(w, i), i, w.Z[i], w.Ve[i], w.TEC[i], w.nbe(i),
                                           w.Chg[i], w.FC[i], w.Be[i], w.OS[i]}));
  for (int j = 1; j <= w.nbonds; ++j) {
    if (w.donor[j] == 0) continue;
    const int d = w.donor_atom[j], c = w.acceptor_atom[j];
    log.write(textio::fmt("(A11,A4,A1,I2,A1,I2,A1,A4,A1,I2,A1,I2)",
                          {"Donor Bond ", lab(w, d), " ", d, " ", w.donor_total[j], " ", lab(w, c),
                           " ", c, " ", w.acceptor_total[j]}));
  }
}

std::string padded80(std::string_view s) {
  std::string r(s);
  r.resize(80, ' ');
  return r;
}

}  // namespace

std::string lewis_brt_text(const LewisWork& w) {
  std::string t;
  auto rec = [&t](const std::string& r) {
    t += r;
    t += '\n';
  };
  if (w.exception) rec(textio::fmt("(A6)", {"IEXCPT"}));
  rec(textio::fmt("(A11,2I4)", {"TITL  LEWIS", w.natoms, w.nbonds}));
  rec(textio::fmt("(A34)", {"CELL  0.71069 1. 1. 1. 90. 90. 90."}));
  rec(textio::fmt("(A7)", {"LATT -1"}));
  rec(textio::fmt("(A4)", {"FVAR"}));
  for (int i = 1; i <= w.natoms; ++i)
    rec(textio::fmt("(A4,A3,3F9.4,A8)", {lab(w, i), " 1 ", w.x[i], w.y[i], w.z[i], " 11. .05"}));
  for (int j = 1; j <= w.nbonds; ++j) {
    const int a = w.ia[j], b = w.ib[j];
    rec(textio::fmt("(A7,3F9.4,A8)", {"BM   1 ", (w.x[a] + w.x[b]) * 0.5f, (w.y[a] + w.y[b]) * 0.5f,
                                      (w.z[a] + w.z[b]) * 0.5f, " 11. .05"}));
  }
  rec(textio::fmt("(A6)", {"HKLF 4"}));
  rec(textio::fmt("(A4)", {"ATOM"}));
  rec(textio::list_write({w.natoms}));
  rec(padded80("Name.  no.  LPe  chg  OS  Atno  coor"));
  for (int i = 1; i <= w.natoms; ++i)
    rec(textio::fmt("(A4,6I5)",
                    {lab(w, i), i, w.nbe(i), w.Chg[i] + w.FC[i], w.OS[i], w.Z[i], w.nb[i]}));
  rec(textio::fmt("(A7)", {"ENDATOM"}));
  rec(textio::fmt("(A4)", {"BOND"}));
  rec(textio::list_write({w.nbonds}));
  rec(padded80("        atom        atom           bond order"));
  for (int j = 1; j <= w.nbonds; ++j) rec(textio::list_write({w.ia[j], w.ib[j], w.Bord[j]}));
  rec(textio::fmt("(A7)", {"ENDBOND"}));
  rec(textio::fmt("(A5)", {"ALLEN"}));
  rec(textio::list_write({w.natoms}));
  for (int i = 1; i <= w.natoms; ++i) rec(textio::fmt("(I4,F6.3)", {i, w.EN[i]}));
  rec(textio::fmt("(A8)", {"ENDALLEN"}));
  rec(textio::fmt("(A9)", {"DONORBOND"}));
  rec(textio::list_write({w.ndonor}));
  for (int j = 1; j <= w.nbonds; ++j)
    if (w.donor[j] != 0) rec(textio::fmt("(I2,A1,I2)", {w.donor_atom[j], " ", w.acceptor_atom[j]}));
  rec(textio::fmt("(A8)", {"ENDDONOR"}));
  return t;
}

int lewis_structure(LewisWork& w) {
  Passes p(w);
  p.octet_exceptions();
  w.ndonor = 0;
  for (int j = 1; j <= lewis_max; ++j) {
    w.Bord[j] = 0;
    w.donor[j] = w.donor_atom[j] = w.acceptor_atom[j] = 0;
    w.donor_total[j] = w.acceptor_total[j] = 0;
  }
  for (int i = 1; i <= lewis_max; ++i) w.TEC[i] = w.Chg[i] = w.FC[i] = w.Be[i] = 0;

  if (const int code = p.place_charge(); code != 0) return code;
  w.max_nb = 0;
  for (int i = 1; i <= w.natoms; ++i) {
    w.TEC[i] = w.Ve[i];
    if (w.nb[i] > w.max_nb) w.max_nb = w.nb[i];
  }
  p.nitro_groups();
  p.zwitterions();
  p.hydrogen_bonds();
  p.bond_orders();
  p.dative(true);
  p.dative(false);
  p.oxygen_seven();
  p.radical_pairs();
  p.reduce_shells(false);
  p.dative(false);
  if (!w.exception) p.reduce_shells(true);
  p.oxidation_states();
  p.donor_bonds();

  write_listing(w);
  std::string why;
  if (!replace_file("lewis.brt", lewis_brt_text(w), why)) {
    show_message({why, "The Lewis file is not written."});
    return 3;
  }
  return 0;
}
