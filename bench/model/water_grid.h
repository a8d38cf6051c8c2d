/*
 * Fills the shared srot and sdevic tables in place, numbering atoms from 1 and writing the atom
 * total last.
 */
#pragma once
// The 2500-atom job of the benchmarks: 833 waters and one argon on a grid, 1666 bonds, with
// covalent radii set as the modeller holds them.
#include "model/model.h"

#include <string>

namespace bench {

inline void build_water_grid() {
  int i = 0;
  for (int w = 0; w < 833; ++w) {
    // Ten per row, ten rows per layer: w = 234 gives column 4, row 3, layer 2, so 12.4, 9.3, 6.2.
    const float x = 3.1f * static_cast<float>(w % 10), y = 3.1f * static_cast<float>(w / 10 % 10),
                z = 3.1f * static_cast<float>(w / 100);
    // The three numbers must be consecutive, since the loop below reaches the hydrogens as o + 1
    // and o + 2.
    const int o = ++i, h1 = ++i, h2 = ++i;
    const float pos[3][3] = {{x, y, z + 0.119262f},
                             {x, y + 0.763239f, z - 0.477047f},
                             {x, y - 0.763239f, z - 0.477047f}};
    const char* names[3] = {"O", "H", "H"};
    for (int k = 0; k < 3; ++k) {
      // Numbers wrap after 99, so labels repeat: w = 99 gives O1 again.
      srot.LABEL[o + k] = make_label(names[k] + std::to_string(w % 99 + 1));
      for (int c = 1; c <= 3; ++c) srot.REC(o + k, c) = pos[k][c - 1];
      srot.REC(o + k, 4) = k == 0 ? 0.66f : 0.31f;
    }
    sdevic.CONN(o, conn_col::type) = 6;
    sdevic.CONN(h1, conn_col::type) = sdevic.CONN(h2, conn_col::type) = 21;
    neighbour(o, 1) = h1;
    neighbour(o, 2) = h2;
    sdevic.CONN(o, conn_col::count) = 2;
    // Each bond is entered from both ends.
    neighbour(h1, 1) = neighbour(h2, 1) = o;
    sdevic.CONN(h1, conn_col::count) = sdevic.CONN(h2, conn_col::count) = 1;
  }
  srot.LABEL[++i] = make_label("Ar1");
  srot.REC(i, 1) = -5.0f;
  sdevic.CONN(i, conn_col::type) = 53;
  srot.NATOMS = i;
}

}  // namespace bench
