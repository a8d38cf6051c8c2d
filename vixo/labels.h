#pragma once
// Text in the viewer's scene: an atom's own label placed beside it ("Pos.Labels", atoms 1 to
// 200) and up to twenty free texts placed anywhere ("Xtra Labels"). Both stop the rotation
// until the Setup box "Pos/Xtra Labels" is switched off.
#include "vixo/records.h"

namespace vixo {

// Dialogs: 107 asks whether to go on, 108 holds the twenty free texts (grid 1044).
constexpr int confirm_labels_dialog = 107, extra_labels_dialog = 108;
constexpr int extra_labels_grid = 1044;

// Menu command 15.
void positioned_labels();
// Menu command 17.
void extra_labels();

// Moves p in x, then in y, until its window position lies within 0.002 of the cursor (cx, cy),
// each step adding half the remaining difference. zoomed: p is drawn at zoom x p.
void place_at_cursor(Point& p, float cx, float cy, bool zoomed);

}  // namespace vixo
