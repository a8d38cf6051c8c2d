#pragma once
// The fragment library of the build mode (nine job structure files under the library folder,
// each ending with a marker hydrogen on the atom by which the group attaches), the hydrogen join
// that attaches a group in place of a hydrogen, and the peptide name table.
#include "model/model.h"

#include <array>
#include <string>
#include <string_view>

constexpr int fragment_count = 9;
// Library file of fragment 1..9: the library folder of linep and a relative path such as
// "\aromatics\benzene.xyz".
std::string fragment_path(int fragment);
std::string_view fragment_relative_path(int fragment);

// add_fragment results.
constexpr int fragment_failed = 0, fragment_appended = 1, fragment_whole_model = 60;

// Reads fragment 1..9 and appends its atoms to the model, 0.5 beyond the model's extent along
// x, and writes the job files. 1 when the model had atoms (the group must now be attached), 60
// when it was empty (the group is the model), 0 when the file cannot be read whole or its atoms
// do not fit (with a message; the model is left as it was).
int add_fragment(int fragment);

// Number of items in a 120-character line: blanks followed by a character above ','.
void mparse(std::string_view line, int& count);

// Joins the molecule of p2 to that of p1 in place of their hydrogens h1 and h2: moves the atoms
// connected to h2 so that p1-h1-h2-p2 lie on a line and p1-p2 is the sum of their covalent
// radii, bonds p1 to p2 and deletes h1 and h2. False, with a message and nothing changed, when
// both hydrogens belong to one molecule or an atom lies on its hydrogen.
bool hydrogen_join(int p1, int h1, int h2, int p2);

constexpr int peptide_count = 19;
using PeptideName = std::array<char, 13>;  // blank padded
struct PeptideTable {
  Arr1<PeptideName, peptide_count> name;
};
void amino_names(PeptideTable& table);
