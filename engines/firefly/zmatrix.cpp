/*
 * Turns Cartesian atoms into a Z-matrix deck by way of MOPAC's dummy run. mopac_input writes that
 * run's input, read_zmatrix takes the internal coordinates from its output, and zmatrix_records
 * and with_zmatrix put them into the deck. For a relaxed scan, frozen_dihedral finds the
 * coordinate to hold and freeze_top writes its index into the deck's top half. Atoms and ZAtom
 * entries are matched by position, so both must stay in the same order.
 */
#include "engines/firefly/zmatrix.h"

#include "model/lines.h"
#include "platform/textio/textio.h"

#include <algorithm>

namespace firefly {

namespace {

std::string two(const Label& l) { return std::string(label_text(l).substr(0, 2)); }
std::string four(const Label& l) { return std::string(label_text(l)); }

}  // namespace

std::string mopac_input(std::span<const DeckAtom> atoms) {
  std::string out = " AM1 CHARGE= 0 SINGLET\n MOPAC DUMMY RUN\n ***************\n";
  // The 1 after each coordinate is MOPAC's flag for a coordinate that is to be optimised.
  for (const DeckAtom& a : atoms)
    out += textio::fmt("(A4,3(F12.5,I3))", {four(a.label), a.x, 1, a.y, 1, a.z, 1}) + "\n";
  return out;
}

std::optional<std::vector<ZAtom>> read_zmatrix(const Lines& output, int natoms,
                                               numbers::Refusal& refused) {
  refused = {};
  size_t i = 0;
  while (i < output.size() && textio::field(output[i], 40, 7) != "NB:NA:I") ++i;
  if (i == output.size()) return std::nullopt;
  i += 2;  // the heading and the record after it
  // Checked once here, so the loop can index output[i] without a test of its own.
  if (i + static_cast<size_t>(natoms) > output.size()) return std::nullopt;
  std::vector<ZAtom> z(static_cast<size_t>(natoms));
  for (int a = 1; a <= natoms; ++a, ++i) {
    ZAtom& t = z[static_cast<size_t>(a - 1)];
    // The length, angle and dihedral fields the record holds (F9.5, F14.5, F11.5): one that
    // is no finite number refuses the output.
    static constexpr struct {
      // First columns, counted from 1, and widths, which must agree with the formats below: 21X
      // puts the length at column 22, and 9 + 3 columns later the angle starts at 34.
      int first, width;
    } reals[] = {{22, 9}, {34, 14}, {51, 11}};
    // Atom 1 has no field to check, atom 2 a length, atom 3 also an angle, and from atom 4 on all
    // three are there.
    for (int f = 0; f < std::min(a - 1, 3); ++f) {
      float v = 0;
      std::string item;
      // Only a non-finite value is caught here; a field that is no number at all is left to the
      // formatted read below.
      if (numbers::field_finite(output[i], reals[f].first, reals[f].width, 5, v, item) ==
          numbers::Got::NotFinite) {
        refused = {i + 1, numbers::not_finite("the internal coordinate", item)};
        return std::nullopt;
      }
    }
    textio::Rd rd = textio::Rd::Ok;
    // Atom 1 is the origin and keeps its zeros, as none of these reads applies to it.
    if (a == 2) rd = textio::read_fmt(output[i], "(21X,F9.5)", {&t.bond});
    if (a == 3)
      rd = textio::read_fmt(output[i], "(21X,F9.5,3X,F14.5,17X,2I5)",
                            {&t.bond, &t.angle, &t.bond_atom, &t.angle_atom});
    // The atom numbers start at column 65 as for atom 3, whose 17X stands for the dihedral field
    // and its gaps, 3 + 11 + 3.
    if (a >= 4)
      rd = textio::read_fmt(output[i], "(21X,F9.5,3X,F14.5,3X,F11.5,3X,I4,2I5)",
                            {&t.bond, &t.angle, &t.dihedral, &t.bond_atom, &t.angle_atom,
                             &t.dihedral_atom});
    if (rd != textio::Rd::Ok) return std::nullopt;
    // The second atom can only be bonded to the first, so its reference is set rather than read.
    if (a == 2) t.bond_atom = 1;
  }
  return z;
}

std::string zmatrix_records(std::span<const DeckAtom> atoms, const std::vector<ZAtom>& z) {
  std::string out;
  // Each record refers only to what its atom has: the label alone, then one, two and at last three
  // pairs of atom number and value. The shorter of the two lists sets the count.
  for (size_t i = 0; i < atoms.size() && i < z.size(); ++i) {
    const std::string l = two(atoms[i].label);
    const ZAtom& t = z[i];
    if (i == 0) out += textio::fmt("(A2)", {l});
    if (i == 1) out += textio::fmt("(A2,I4,F9.3)", {l, 1, t.bond});
    if (i == 2)
      out += textio::fmt("(A2,2(I4,F9.3))", {l, t.bond_atom, t.bond, t.angle_atom, t.angle});
    if (i >= 3)
      out += textio::fmt("(A2,3(I4,F9.3))", {l, t.bond_atom, t.bond, t.angle_atom, t.angle,
                                             t.dihedral_atom, t.dihedral});
    out += "\n";
  }
  return out + " $END\n";
}

std::string with_zmatrix(std::string_view deck, const std::string& records) {
  // The last "C1" line is taken, so that an earlier line with the same text, such as a title, does
  // not match. A deck without one is returned unchanged.
  const size_t at = deck.rfind("\nC1\n");
  if (at == std::string_view::npos) return std::string(deck);
  // The four characters of the match stay, and everything after them goes, the old " $END"
  // included; the records bring their own.
  return std::string(deck.substr(0, at + 4)) + records;
}

std::optional<Frozen> frozen_dihedral(std::span<const DeckAtom> atoms, const std::vector<ZAtom>& z,
                                      int a2, int a3) {
  const int n = static_cast<int>(std::min(atoms.size(), z.size()));
  // A number outside the atoms gives four blanks, which keeps the log line's columns in place.
  auto label = [&](int a) {
    return a >= 1 && a <= n ? four(atoms[static_cast<size_t>(a - 1)].label) : std::string("    ");
  };
  for (int i = 4; i <= n; ++i) {
    const ZAtom& t = z[static_cast<size_t>(i - 1)];
    // The bond and angle atoms are the two ends of the dihedral's axis, so either order describes
    // the same rotation.
    if ((t.bond_atom == a2 && t.angle_atom == a3) || (t.bond_atom == a3 && t.angle_atom == a2)) {
      Frozen f;
      // Atoms 2 and 3 have 1 and 2 coordinates and later ones 3, the dihedral last: atom 4 gives 1
      // + 2 + 3 = 6, atom 5 gives 9.
      f.index = 3 * i - 6;
      f.log = textio::fmt("(A22,3(A4,A1),A4,A1,4I3,A1,F9.3)",
                          {"   Dihedral frozen is ", label(i), "-", label(t.bond_atom), "-",
                           label(t.angle_atom), "-", label(t.dihedral_atom), "(", i, t.bond_atom,
                           t.angle_atom, t.dihedral_atom, ")", t.dihedral});
      return f;
    }
  }
  return std::nullopt;
}

std::string freeze_top(std::string_view top, int index) {
  std::string out;
  for (std::string_view r : split_lines(top)) {
    // Trailing blanks have to go first, because the cut below counts from the record's end.
    std::string rec = trim_end(r);
    if (begins(rec, " $STATPT") && rec.size() < 42 && rec.size() >= 4) {
      // Takes off the closing "$END", which is put back after the new keyword; the record grows by
      // 16 characters.
      rec.resize(rec.size() - 4);
      rec += " IFREEZ(1)=" + textio::fmt("(I4)", {index}) + " $END";
    }
    out += rec + "\n";
  }
  return out;
}

}  // namespace firefly
