// The numbered line colours of the 2-D drawing, selected on the kit.
#include "gui/lincol.h"

#include "model/colours.h"
#include "platform/kit/kit.h"

void lincol(int i) {
  const NumberedColour c = numbered_colour(lincol_number(i));
  kit::the().colour({c.r, c.g, c.b});
}
