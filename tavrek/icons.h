#pragma once
// Pictures of buttons, drawn by the modeller through the kit into the suite's folder
// vurnel/PALDIR/icons, where the kit finds them by name. A picture already there is kept, so a
// user may put pictures of their own in its place.
#include <functional>
#include <string>

namespace kit {
class Kit;
}

// Draws the picture `name` of size x size pixels when that file is missing: `draw` paints on a
// white square in the kit's default units (0..1 from the lower left corner). False when the
// picture is missing and cannot be written.
bool make_icon(const std::string& name, int size, const std::function<void(kit::Kit&)>& draw);

// Picture of the display toolbar's button of `command` ("tool_03.png").
std::string toolbar_icon_name(int command);
// Draws the 16 x 16 pictures of the display toolbar's buttons that are missing; a button
// without its picture shows its text.
void make_toolbar_icons();
