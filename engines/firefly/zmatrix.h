#pragma once
// Z-matrix coordinates for a Firefly deck from one dummy run of MOPAC 6: its input INPUT, the
// internal coordinates read back from its output, the deck records, and the frozen dihedral of
// a relaxed scan.
#include "engines/firefly/deck.h"
#include "engines/firefly/text_lines.h"
#include "platform/textio/numbers.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace firefly {

// INPUT: " AM1 CHARGE= 0 SINGLET", " MOPAC DUMMY RUN", a star line, then one record per atom.
std::string mopac_input(std::span<const DeckAtom> atoms);

struct ZAtom {
  float bond = 0, angle = 0, dihedral = 0;
  int bond_atom = 0, angle_atom = 0, dihedral_atom = 0;
};
// The internal coordinates of `natoms` atoms after the output's "NB:NA:I" record (columns
// 40-46); nothing when the record is missing or fewer atom records follow it, nor when a length
// or an angle is not a finite number: `refused` then holds its line and value.
std::optional<std::vector<ZAtom>> read_zmatrix(const Lines& output, int natoms,
                                               numbers::Refusal& refused);

// The atom records of the Z-matrix form (first two characters of each label) and " $END".
std::string zmatrix_records(std::span<const DeckAtom> atoms, const std::vector<ZAtom>& z);

// The deck with its Cartesian atom records (after "C1") replaced by the Z-matrix records.
std::string with_zmatrix(std::string_view deck, const std::string& records);

// A relaxed scan freezes the dihedral of the first atom i (4 or later) whose bond and angle
// atoms are a2 and a3 in either order: index 3i - 6, and the job-log line naming it.
struct Frozen {
  int index = 0;
  std::string log;
};
std::optional<Frozen> frozen_dihedral(std::span<const DeckAtom> atoms, const std::vector<ZAtom>& z,
                                      int a2, int a3);

// The top half of the scan deck with " IFREEZ(1)=" + index on its $STATPT record (when that
// record is shorter than 42 characters); every other record stays.
std::string freeze_top(std::string_view top, int index);

}  // namespace firefly
