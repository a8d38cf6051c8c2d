#pragma once
// Pictures of buttons, drawn through the kit into the suite's folder vurnel/PALDIR/icons, where
// the kit finds them by name. A picture already there is kept, so a user may put pictures of
// their own in its place. Both modellers draw the geometry pictures of their Build Options
// dialog here.
#include <functional>
#include <span>
#include <string>

namespace kit {
class Kit;
}

// Draws the picture `name` of size x size pixels when that file is missing: `draw` paints on a
// white square in the kit's default units (0..1 from the lower left corner). False when the
// picture is missing and cannot be written.
bool make_icon(const std::string& name, int size, const std::function<void(kit::Kit&)>& draw);

// Picture of geometry choice 1..12 ("build_06.png").
std::string build_icon_name(int choice);
// Draws the pictures of the twelve geometry choices that are missing; a picture that cannot be
// written leaves its radio button with its text.
void make_build_icons();

// A plain text button of a build toolbar with its tooltip; id 0 is a separator between groups.
struct TipButton {
  int id;
  const char* label;
  const char* tip;
};
// Registers toolbar `toolbar` of the buttons, each tooltip as the string of its button's id.
void add_tip_toolbar(int toolbar, std::span<const TipButton> buttons);
