#pragma once
// The event getter of the modes and the status-bar helper. Command numbers: a menu or toolbar
// item minus 40000 (40001..40086 except 40019 and 40036; 41019 gives 19), 311 a key or button
// press, 411 a button release, 500 the close box, 0 anything else.

// Waits for one GUI event. key, redraw and command start at 0; x and y keep their values unless
// the event is a key, a button or a move. redraw: 1 resized, 2 exposed, 3 a command 1..199
// arrived or a key code above 3 was delivered.
void mread(int& key, int& redraw, float& x, float& y, int& command);

// Writes one blank into status parts 7 and 8.
void wpgsb();
