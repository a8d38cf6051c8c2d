/*
 * Writes a Firefly input deck record by record, and beside it the opening part of a dihedral-scan
 * deck. build_deck sends each record through one of two local helpers, which decide whether the
 * scan top shares it, and remembers the latest one. Element data come from arad, so the element
 * table must be set up before a deck is built or electrons are counted. electron_count supplies
 * the number that homo_number turns into an orbital index.
 */
#include "engines/firefly/deck.h"

#include "model/elements.h"
#include "model/lines.h"
#include "platform/textio/textio.h"

#include <algorithm>
#include <array>

namespace firefly {

namespace {

constexpr int deuterium = 93;

// clang-format off
constexpr std::array<const char*, 3> scf_words = {"RHF", "UHF", "GVB"};
constexpr std::array<const char*, 3> run_words = {"ENERGY  ", "OPTIMIZE", "HESSIAN "};
constexpr std::array<const char*, 5> method_words = {"MINI", "MIDI", "MNDO", "AM1 ", "PM3 "};
// clang-format on

// Element number of a label as the element table gives it: 1-92 for H to U, 93 for D, 0 for a
// label that names no element.
int element_number(const Label& label) {
  // arad gets a copy because it may rewrite the label; symbol4 depends on that rewriting to obtain
  // the symbol.
  Label l = label;
  float z = 0.0f;
  arad(l, z, -6);
  // A label that names no element gets a radius from arad, never a whole number.
  const int n = static_cast<int>(z + 0.5f);
  // Only a whole number passes: 6.0 gives 6, while a radius of 1.7 rounds to 2, differs from it
  // and gives 0.
  return n >= 1 && n <= max_elements && z == static_cast<float>(n) ? n : 0;
}

// The element symbol padded to four characters, as the Cartesian record begins; a label that
// names no element keeps its own four characters.
std::string symbol4(const Label& label) {
  Label l = label;
  float z = 0.0f;
  arad(l, z, -6);
  return std::string(label_text(l));
}

void add(std::string& text, std::string_view record) {
  text.append(trim_end(record));
  text.push_back('\n');
}

std::string i_field(int w, int v) { return textio::fmt("(I" + std::to_string(w) + ")", {v}); }

}  // namespace

int nuclear_charge(const Label& label) {
  const int z = element_number(label);
  return z == deuterium ? 1 : z;
}

// Deuterium is tested first, since its table number 93 would otherwise count as 93 - 86 = 7. In
// the rows from 19 and 37 the filled d shell is taken off once the count passes 12: zinc (30)
// keeps 12, gallium (31) gives 31 - 28 = 3.
int valence_count(int z) {
  if (z == deuterium) return 1;
  if (z > 86) return z - 86;
  if (z >= 57) return z - 68;
  if (z >= 55) return z - 54;
  if (z >= 37) return z - 36 > 12 ? z - 46 : z - 36;
  if (z >= 19) return z - 18 > 12 ? z - 28 : z - 18;
  if (z >= 11) return z - 10;
  if (z >= 3) return z - 2;
  return z;
}

int electron_count(int method, std::span<const DeckAtom> atoms) {
  int n = 0;
  for (const DeckAtom& a : atoms) {
    if (!semi_empirical(method)) {
      n += nuclear_charge(a.label);
    } else if (label_text(a.label).substr(0, 3) != "Dum") {
      const int z = element_number(a.label);
      if (z > 0) n += valence_count(z);
    }
  }
  return n;
}

// The division drops the odd electron and the extra 1 restores it: 9 electrons, charge 0,
// multiplicity 2 give 4 + 1 = 5.
int homo_number(int electrons, int charge, int multiplicity) {
  return (electrons - charge) / 2 + (multiplicity > 1 ? 1 : 0);
}

// Without a " $HESS" record the first loop runs to the end, so nothing is appended and the result
// is 0.
int copy_hess(const Lines& punch, std::string& out) {
  size_t i = 0;
  while (i < punch.size() && !begins(punch[i], " $HESS")) ++i;
  for (; i < punch.size(); ++i) {
    add(out, punch[i]);
    if (begins(punch[i], " $END")) return 1;
  }
  return 0;
}

Deck build_deck(const DeckChoice& c, std::string_view job, std::span<const DeckAtom> atoms,
                const std::string* punch) {
  Deck d;
  const bool semi = semi_empirical(c.method);
  const std::string scf = scf_words.at(static_cast<size_t>(std::clamp(c.scf, 1, 3) - 1));
  const std::string maxit = i_field(4, c.maxit);
  std::string& inp = d.inp;
  std::string& top = d.top;
  // Holds the latest record put into inp, whichever helper added it, for the scan top below.
  std::string last;
  // A record of the deck that the scan deck's top also takes when a profile is asked for.
  auto both = [&](const std::string& r) {
    add(inp, r);
    if (c.profile) add(top, r);
    last = r;
  };
  auto deck_only = [&](const std::string& r) {
    add(inp, r);
    last = r;
  };

  if (!semi && c.dft) {
    std::string r = " $CONTRL DFTTYP=" + std::string(c.dispersion ? "B97D   " : "B3LYP  ") +
                    " SCFTYP=" + scf + " MAXIT=" + maxit;
    if (c.wfn) r = trim_end(r) + " AIMPAC=1";
    both(r);
  } else {
    both(" $CONTRL SCFTYP=" + scf + " MAXIT=" + maxit);
  }
  const std::string run_word =
      c.raman ? "RAMAN   " : run_words.at(static_cast<size_t>(std::clamp(c.run_type, 1, 3) - 1));
  // NZVAR counts the internal coordinates as 3N - 6, so 12 atoms give 30.
  if (c.zmat)
    both(" RUNTYP=" + std::string(run_words.at(static_cast<size_t>(std::clamp(c.run_type, 1, 3) - 1))) +
         " ICHARG=" + i_field(3, c.charge) + " MULT=" + i_field(3, c.multiplicity) +
         " COORD=ZMT NZVAR=" + i_field(4, 3 * static_cast<int>(atoms.size()) - 6) + " $END");
  else
    both(" RUNTYP=" + run_word + " ICHARG=" + i_field(3, c.charge) +
         " MULT=" + i_field(3, c.multiplicity) + " $END");
  // Both early returns replace the whole Deck, so the records already written to inp and top are
  // dropped. A missing or cut-off $HESS group only sets the status, and the deck is still
  // completed.
  if (c.raman) {
    if (semi) {
      d = Deck{DeckStatus::SemiEmpiricalRaman, {}, {}};
      return d;
    }
    if (!punch) {
      d = Deck{DeckStatus::NoPunch, {}, {}};
      return d;
    }
    if (copy_hess(split_lines(*punch), inp) == 0) d.status = DeckStatus::NoHessian;
  }
  if (semi) {
    // The method is not clamped as the other choices are: at() throws for a value below 1.
    both(" $BASIS GBASIS=" + std::string(method_words.at(static_cast<size_t>(c.method - 1))) +
         " $END");
  } else {
    std::string basis = c.method == 6 ? "GBASIS=N21  NGAUSS=3 NDFUNC=0 NPFUNC=0"
                                      : "GBASIS=N31  NGAUSS=6 NDFUNC=0 NPFUNC=0";
    // Positions 28 and 37 are the digits after NDFUNC= and NPFUNC=. Both basis strings must keep
    // the same layout for these writes to hit them; counts above 9 become 9 to stay one digit.
    if (c.nd >= 1) basis[28] = static_cast<char>('0' + std::min(c.nd, 9));
    if (c.np >= 1) basis[37] = static_cast<char>('0' + std::min(c.np, 9));
    both(" $BASIS " + basis + " diffsp=.f. diffs=.f. $END");
  }
  both(" $SCF DIRSCF=.TRUE. $END");
  both(" $STATPT OPTTOL=" + textio::fmt("(F7.5)", {c.opttol}) + "  NSTEP=" + i_field(4, c.nstep) +
       " $END");
  if (c.chelpg) {
    both(" $ELPOT IEPOT=1 WHERE=PDC $END");
    both(" $PDC PTSEL=CHELPG $END");
  }
  // The time limit never exceeds its five columns.
  deck_only(" $SYSTEM TIMLIM=" + i_field(5, std::clamp(c.timlim, 0, 99999)) +
            " MEMORY= 30000000 $END");
  if (c.nbo) deck_only(" $NBO CMO file=" + std::string(job) + " archive $END");
  if (!semi && c.plot_kind != 0) {
    deck_only(" $CUBE MESH=regular $END");
    if (c.plot_kind == 1)
      deck_only(" $ELDENS IEDEN=1 MORB=0 $END");
    else if (c.multiplicity >= 2)
      deck_only(" $ELDENS IEDEN=1 spind=.t. diffd=.t. skiphf=.f. derivs(1)=0,1,2 $END");
    else
      deck_only(" $ELDENS IEDEN=1 ICORBS(1)=" + textio::fmt("(I4)", {-c.orbital}) + " ," +
                i_field(4, c.orbital) + " $END");
  }
  // The last record before $DATA came through deck_only and is not in top yet. It is $SYSTEM
  // unless an NBO or cube record followed.
  add(top, last);
  both(" $DATA");
  both(std::string(job) + " Firefly run");
  both("C1");
  // Atoms and the closing $END go to inp alone, so top breaks off after the C1 record.
  for (const DeckAtom& a : atoms)
    add(inp, textio::fmt("(A4,F5.1,3F12.5)",
                         {std::string_view(symbol4(a.label)),
                          static_cast<float>(nuclear_charge(a.label)), a.x, a.y, a.z}));
  add(inp, " $END");
  return d;
}

}  // namespace firefly
