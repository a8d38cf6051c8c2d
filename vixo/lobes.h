#pragma once
// Lobes of a density map: the map points F..N of vmodel grouped into connected sets of one sign
// (two points are joined when nearer than 3 grid steps), and the outline bonds drawn along the
// z columns of each lobe.
#include "vixo/records.h"

#include <string>
#include <vector>

namespace vixo {

// Whether map points i and j join one lobe: the same sign (radius above 0 or not) and a
// distance below `reach`.
inline bool joined(int i, int j, float reach) {
  if ((vmodel.radius[i] > 0.0f) != (vmodel.radius[j] > 0.0f)) return false;
  const float dx = vmodel.x[i] - vmodel.x[j], dy = vmodel.y[i] - vmodel.y[j],
              dz = vmodel.z[i] - vmodel.z[j];
  return dx * dx + dy * dy + dz * dz < reach * reach;
}

// Lobe numbers of points f..n: lobe 1 grows from point f, each further lobe from the
// unassigned point of highest index. Points are found through a grid of cells of side `reach`,
// so only the 27 cells around a point are searched. At most 180 lobes are numbered; points of
// further lobes keep lobe 0. Returns the number of lobes the map has (also beyond 180).
int group_lobes(int f, int n, float reach);

// Outline bonds of lobes 1..count into vmodel.o1/o2 (vmodel.noutline): the points of each lobe
// in index order are gathered into columns of equal x; a closed column of at least 4 points
// is joined along its upper chain (z above the column's mean) and back along its lower chain.
// Bonds beyond the capacity are counted in `dropped`.
void outline_lobes(int f, int n, int count, int& dropped);

}  // namespace vixo
