#pragma once
// The viewer's event getters and its modal loop: keys, drags, menu commands and the continuous
// rotation, until the window's close box.
namespace vixo {

// One GUI event, waited for: key code (or mouse button), kind (1 resize, 2 expose, 3 close
// box), the cursor position (for a resize the new width and height) and the command (1..23
// for menu items 40001..40023, 311 button press, 411 button release).
void get_viewer_event(int& key, int& kind, float& x, float& y, int& command);
// One waiting event, if any: a key press gives its code; an expose or resize sets redraw to 1.
void peek_viewer_event(int& key, int& redraw);

// The turn of a drag to (x, y) from the last pointer position: about axis 2 (sign of the move
// across) when it moved more across than up or down, else about axis 1 (up turns +); the last
// position moves on. False, nothing changed, when the pointer did not move.
bool drag_turn(float x, float y);
// The turn of a cursor key: Up -3, Down +3, Right +2, Left -2, Shift+Right +1, Shift+Left -1
// (axis and sign); false, axis 0, for any other key.
bool key_turn(int key);

// The loop; returns when the close box was used.
void viewer_loop();

}  // namespace vixo
