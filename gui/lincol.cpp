// The numbered line colours of the 2-D drawing, selected on the kit.
#include "gui/lincol.h"

#include "model/colours.h"
#include "platform/kit/kit.h"

namespace {
NumberedColour (*palette_lookup)(int) = nullptr;
}

void set_lincol_palette(NumberedColour (*lookup)(int n)) { palette_lookup = lookup; }

void lincol(int i) {
  const int n = lincol_number(i);
  const NumberedColour c = palette_lookup ? palette_lookup(n) : numbered_colour(n);
  kit::the().colour({c.r, c.g, c.b});
}
