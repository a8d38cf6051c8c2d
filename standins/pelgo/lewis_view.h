#pragma once
// The picture of a Lewis structure: element symbols at the atoms' drawing coordinates seen along
// z, bonds as one to four lines by bond order (order 0 dashed), lone pairs as dot pairs and a
// lone electron as one dot, formal charges in a circle and oxidation states in parentheses.
#include "standins/pelgo/lewis_file.h"

#include <vector>

namespace kit {
class Kit;
}

namespace pelgo {

struct Point {
  float x = 0, y = 0;  // pixels from the lower left corner
};

struct AtomPlace {
  Point at;
  std::vector<Point> dots;  // the lone-pair and lone-electron dots
  Point charge, os;         // centres of the formal-charge and oxidation-state labels
};
struct Layout {
  float font = 20;  // height of an element symbol in pixels
  std::vector<AtomPlace> atoms;
};

// Places the structure in a picture of width x height pixels, keeping a strip at the bottom
// for the legend. Atoms that all fall on one point are spread on a circle; atoms that the view
// puts on one place (the hydrogens of a methyl group seen from the side) are moved apart.
Layout lay_out(const LewisFile& f, int width, int height);

// Draws the structure with its legend on the kit's selected target, in pixel units.
void draw_lewis(kit::Kit& k, const LewisFile& f, int width, int height);

}  // namespace pelgo
