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

// The loop; returns when the close box was used.
void viewer_loop();

}  // namespace vixo
