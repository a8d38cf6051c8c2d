#pragma once
// Coordination polyhedra: a tetrahedron about every atom of a name with exactly four bonded
// neighbours, an octahedron about every one with exactly six. Neighbours come from the bond
// list in its order; the name "pppp" removes every polyhedron of the kind.
#include "model/model.h"

namespace vixo {

// Adds to vpolyhedra (up to 40 of each kind; a further one replaces the 40th).
void add_tetrahedra(const Label& name);
void add_octahedra(const Label& name);

}  // namespace vixo
