#pragma once
// The numbered line colours of the 2-D drawing (plots of the engine modes), on the kit.

// Selects the numbered line colour 16 i + 8 (208 for i = 13) on the kit's current target.
void lincol(int i);

// A program whose palette differs from the numbered colours gives its own lookup of a colour
// number (0..255); nullptr restores the numbered colours.
struct NumberedColour;
void set_lincol_palette(NumberedColour (*lookup)(int n));
