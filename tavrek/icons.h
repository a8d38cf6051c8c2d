#pragma once
// Pictures of buttons, drawn by the modeller through the kit into the suite's folder
// vurnel/PALDIR/icons, where the kit finds them by name. A picture already there is kept, so a
// user may put pictures of their own in its place.
#include "gui/icons.h"

#include <string>


// Picture of the display toolbar's button of `command` ("tool_03.png").
std::string toolbar_icon_name(int command);
// Draws the 16 x 16 pictures of the display toolbar's buttons that are missing; a button
// without its picture shows its text.
void make_toolbar_icons();
