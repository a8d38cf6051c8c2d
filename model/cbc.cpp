#include "model/cbc.h"

#include "model/ccpr.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/notify.h"
#include "model/units.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <string>

namespace {

constexpr int hydrogen = 1, carbon = 6, nitrogen = 7, oxygen = 8, deuterium_index = 93;

// Index of the label's element in the element table, 0 when it names no element (centroids
// "CEN" and dummy atoms "Q" included).
int element_index(const Label& label) {
  if (label[0] == 'Q' || label_text(label).substr(0, 3) == "CEN") return 0;
  std::array<char, 2> sym = label_symbol(label);
  if (sym[1] >= 'A' && sym[1] <= 'Z') sym[1] = static_cast<char>(sym[1] - 'A' + 'a');
  for (int k = 1; k <= max_elements; ++k)
    if (atmrad.ELSYM[k] == sym) return k;
  return 0;
}

int normal_bonds(int v) { return v <= 4 ? v : 8 - v; }

std::string digits(int n) { return std::to_string(n); }

// Right-aligned in two characters, wider only when the number needs it.
std::string i2(int n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(0, 2 - s.size(), ' ');
  return s;
}

// Charge with its sign behind the digits: 2+, 1-.
std::string charge_text(int q) { return std::to_string(q < 0 ? -q : q) + (q < 0 ? "-" : "+"); }

void log_line(std::string_view text) { job_log().write(textio::list_write({text})); }

// Whether atoms 1..n form one molecule, following all eight neighbour slots (an eight-coordinate
// metal keeps its eighth ligand in slot 8).
bool one_molecule(int n) {
  std::vector<char> seen(static_cast<size_t>(n) + 1, 0);
  std::vector<int> todo{1};
  seen[1] = 1;
  int reached = 1;
  while (!todo.empty()) {
    const int a = todo.back();
    todo.pop_back();
    const int count = std::clamp(sdevic.CONN(a, conn_col::count), 0, max_neighbours);
    for (int k = 1; k <= count; ++k) {
      const int b = neighbour(a, k);
      if (b < 1 || b > n || seen[static_cast<size_t>(b)]) continue;
      seen[static_cast<size_t>(b)] = 1;
      ++reached;
      todo.push_back(b);
    }
  }
  return reached == n;
}

}  // namespace

std::string cbc_text(std::string_view metal, int q, int nL, int nX) {
  std::string t = "Covalent Bond Classification ";
  if (q != 0) t += '[';
  t += metal;
  if (nX == 0)
    t += "L" + digits(nL);
  else if (nL == 0)
    t += "X" + digits(nX);
  else
    t += "L" + digits(nL) + "X" + digits(nX);
  if (q != 0) t += "]" + charge_text(q);
  t += "  OS " + i2(q + nX);
  return t;
}

Classification classify_metal(const LewisWork& w, int M, int q) {
  Classification c;
  const int n = w.nb[M];
  auto other = [&](int a, int not_this) {  // the first neighbour of a other than not_this
    for (int k = 1; k <= w.nb[a]; ++k)
      if (w.nbr(a, k) != not_this) return w.nbr(a, k);
    return 0;
  };
  auto saturated = [&](int a) { return a > 0 && w.v[a] < 15 && w.nb[a] == normal_bonds(w.v[a]); };
  auto is_ligand = [&](int a) {
    for (int k = 1; k <= n; ++k)
      if (w.nbr(M, k) == a) return true;
    return false;
  };
  for (int k = 1; k <= n; ++k) c.ligands.push_back({w.nbr(M, k), Unclassified, 1});

  // Carbon ligand atoms bonded to each other form one pi fragment (ethylene, allyl, Cp,
  // benzene): k atoms give k/2 L and, for odd k, one X. Taken one by one, each ring carbon
  // (four neighbours with the metal) would count as X: an eta-5 Cp would give five X and the
  // iron of ferrocene +10. Grouped, Cp is L2X and ferrocene FeL4X2 with iron +2, as chemists
  // count it.
  std::vector<int> fragment(c.ligands.size(), 0);
  int fragments = 0;
  for (size_t s = 0; s < c.ligands.size(); ++s) {
    if (fragment[s] != 0 || w.Z[c.ligands[s].atom] != carbon) continue;
    bool joined = false;
    for (size_t t = 0; t < c.ligands.size(); ++t) {
      const int b = c.ligands[t].atom;
      if (t == s || w.Z[b] != carbon) continue;
      for (int k = 1; k <= w.nb[b]; ++k)
        if (w.nbr(b, k) == c.ligands[s].atom) joined = true;
    }
    if (!joined) continue;
    // Flood the fragment through carbon ligand atoms.
    fragment[s] = ++fragments;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t t = 0; t < c.ligands.size(); ++t) {
        if (fragment[t] != 0 || w.Z[c.ligands[t].atom] != carbon) continue;
        const int b = c.ligands[t].atom;
        for (int k = 1; k <= w.nb[b] && fragment[t] == 0; ++k) {
          const int nbk = w.nbr(b, k);
          if (nbk == M || !is_ligand(nbk)) continue;
          for (size_t u = 0; u < c.ligands.size(); ++u)
            if (c.ligands[u].atom == nbk && fragment[u] == fragments) {
              fragment[t] = fragments;
              grew = true;
            }
        }
      }
    }
  }
  for (int f = 1; f <= fragments; ++f) {
    const int k = static_cast<int>(std::count(fragment.begin(), fragment.end(), f));
    for (size_t s = 0; s < c.ligands.size(); ++s)
      if (fragment[s] == f) c.ligands[s] = {c.ligands[s].atom, TypePi, k};
    c.nL += k / 2;
    c.nX += k % 2;
  }

  for (size_t s = 0; s < c.ligands.size(); ++s) {
    if (fragment[s] != 0) continue;
    const int a = c.ligands[s].atom;
    const int nba = w.nb[a], Za = w.Z[a], va = w.v[a];
    int type = Unclassified;
    if (nba == 2) {  // M-a-o-p ending in a terminal atom: thiocyanate, azide, cyanate
      const int o = other(a, M);
      if (o > 0 && w.nb[o] == 2) {
        const int p = other(o, a);
        if (p > 0 && w.nb[p] == 1) type = TypeX;
      }
    }
    // The first rule whose conditions hold sets the type.
    if (type == Unclassified) {
      if (Za == hydrogen && nba == 1)
        type = TypeX;  // hydride
      else if (Za == carbon && nba == 1)
        type = TypeX;
      else if (va == 7 && nba == 1)
        type = TypeX;  // halide
      // A chalcogen with two substituents (water, ether, thioether) donates a lone pair; one
      // with a saturated substituent (hydroxide, alkoxide, thiolate) is X; a bare one is X2.
      else if (va == 6 && nba == 3)
        type = TypeL;
      else if (va == 6 && nba == 1)
        type = TypeX2;
      else if (va == 6 && nba == 2 && saturated(other(a, M)))
        type = TypeX;
      else if (va == 5 && nba == 4)
        type = TypeL;
      else if (va == 4 && nba == 4)
        type = TypeX;
      else if (Za == carbon && nba == 2) {
        const int o = other(a, M);
        if (o > 0 && w.nb[o] == 1) {
          if (w.Z[o] == oxygen)
            type = TypeL;  // carbonyl
          else if (w.Z[o] == nitrogen)
            type = TypeX;  // cyanide
        }
      } else if (Za == nitrogen && nba == 3) {
        int unsaturated = 0;
        for (int k = 1; k <= 3; ++k) {
          const int m = w.nbr(a, k);
          if (m > 0 && w.v[m] < 15 && w.nb[m] < normal_bonds(w.v[m])) ++unsaturated;
        }
        type = unsaturated == 2 ? TypeL : TypeX;  // pyridine L, amide X
      }
    }
    c.ligands[s].type = type;
    if (type == TypeL) ++c.nL;
    if (type == TypeX) ++c.nX;
    if (type == TypeX2) c.nX += 2;
  }
  c.OS = q + c.nX;
  const std::array<char, 2> sym = label_symbol(w.label[M]);
  const std::string metal = sym[1] == ' ' ? std::string(1, sym[0]) : std::string(sym.data(), 2);
  c.text = cbc_text(metal, q, c.nL, c.nX);
  return c;
}

LewisRoute lewis_command() {
  const int natoms = srot.NATOMS;
  if (natoms > lewis_atoms_max) {
    show_message("The Lewis analysis takes at most 100 atoms; the model has " +
                 std::to_string(natoms) + ".");
    return LewisRoute::NotAnalysed;
  }
  if (natoms < 1) return LewisRoute::NotAnalysed;
  if (srot.NBONDS > lewis_max) {
    show_message("The Lewis analysis takes at most 300 bonds; the model has " +
                 std::to_string(srot.NBONDS) + ".");
    return LewisRoute::NotAnalysed;
  }
  // A fresh molecule numbering, so that an earlier one cannot hide a second molecule.
  for (int i = 1; i <= natoms; ++i) srot.REC(i, rec_col::molecule) = 0.0f;
  NMOLS() = 0;
  Arr1<int, 7> L;
  int b = 0, n = natoms;
  dring(L, dring_number, b, n);
  if (!one_molecule(natoms)) return LewisRoute::NotAnalysed;

  LewisWork& w = lewis_work;
  w = LewisWork{};
  w.natoms = natoms;
  int metals = 0, metal = 0;
  float most = -100.0f, least = 100.0f;
  for (int i = 1; i <= natoms; ++i) {
    const Label label = srot.LABEL[i];
    int z = element_index(label);
    if (z == 0) {
      show_message("The Lewis analysis needs elements; atom " + std::to_string(i) + " is " +
                   std::string(label_text(label)) + ".");
      return LewisRoute::NotAnalysed;
    }
    w.EN[i] = atmrad.ELNEG[z];
    if (z == deuterium_index) z = hydrogen;  // an isotope of hydrogen, never a metal
    w.Z[i] = z;
    w.v[i] = nvalence(z);
    w.Ve[i] = w.v[i];
    w.label[i] = label;
    w.nb[i] = std::clamp(sdevic.CONN(i, conn_col::count), 0, max_neighbours);
    for (int k = 1; k <= max_neighbours; ++k) w.nbr(i, k) = neighbour(i, k);
    w.count[i] = 1;
    if (w.v[i] == 99) {
      ++metals;
      metal = i;
    }
    if (z != hydrogen) {
      if (w.EN[i] > most) most = w.EN[i], w.most_en = i;
      if (w.EN[i] < least) least = w.EN[i], w.least_en = i;
    }
    if (i <= drawing.count) {
      w.x[i] = drawing.x[i];
      w.y[i] = drawing.y[i];
      w.z[i] = drawing.z[i];
    }
  }
  if (metals >= 2) return LewisRoute::NotAnalysed;
  for (int i = 1; i <= natoms; ++i)
    for (int j = 1; j <= natoms; ++j)
      if (j != i && w.Z[j] == w.Z[i]) ++w.count[i];
  if (w.most_en > 0) w.mark[w.most_en] = 1;
  if (w.least_en > 0) w.mark[w.least_en] = -1;
  for (int j = 1; j <= natoms; ++j) {
    if (w.most_en > 0 && w.Z[j] == w.Z[w.most_en]) w.mark[j] = w.mark[w.most_en];
    if (w.least_en > 0 && j != w.least_en && w.Z[j] == w.Z[w.least_en])
      w.mark[j] = w.mark[w.least_en];
  }
  w.nbonds = srot.NBONDS;
  for (int j = 1; j <= w.nbonds; ++j) {
    w.ia[j] = bonds.IB1[j];
    w.ib[j] = bonds.IB2[j];
  }
  w.charge = ccpr_int(ccpr[ccpr_word::total_charge]);

  if (metal == 0) {
    const int code = lewis_structure(w);
    if (code == 0) return LewisRoute::LewisDone;
    if (code == 1 || code == 2) {
      job_log().write(textio::list_write({"Lewis IERR =", code}));
      show_message(std::string("No Lewis structure: the ") + (code == 1 ? "positive" : "negative") +
                   " total charge of " + std::to_string(w.charge) +
                   " cannot be placed on the molecule.");
    }
    return LewisRoute::LewisFailed;
  }

  for (int k = 1; k <= w.nb[metal]; ++k) {
    int a = w.nbr(metal, k), ring = natoms;
    dring(L, metal, a, ring);
    if (ring == 2) log_line("Metal in chelate");
  }
  const Classification c = classify_metal(w, metal, w.charge);
  log_line(c.text);
  log_line("ligands");
  log_line("no. name type");
  for (const Ligand& g : c.ligands) {
    const std::string_view lab = label_text(w.label[g.atom]);
    switch (g.type) {
    case TypeL:
      job_log().write(textio::fmt("(I3,A2,A4,2A1)", {g.atom, "  ", lab, " ", "L"}));
      break;
    case TypeX:
      job_log().write(textio::fmt("(I3,A2,A4,2A1)", {g.atom, "  ", lab, " ", "X"}));
      break;
    case TypeX2:
      job_log().write(textio::fmt("(I3,A2,A4,A1,A2)", {g.atom, "  ", lab, " ", "X2"}));
      break;
    case TypePi:
      job_log().write(
          textio::fmt("(I3,A2,A4,A1,A)", {g.atom, "  ", lab, " ", "h" + std::to_string(g.hapto)}));
      break;
    default: break;
    }
  }
  show_message("CBC " + c.text.substr(29), MsgIcon::Information);
  return LewisRoute::Classified;
}
