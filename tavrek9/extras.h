#pragma once
// Routines of the flat drawing that no command calls yet: messages written into the window, a
// look at the next event without waiting, the Tinker program count, the job files opened anew,
// a blanked rectangle and the element-colour file.
#include <span>
#include <string>

#include "model/model.h"

// Writes the line buffer as text at x 0.5 and the current height, which then drops by 0.32; a
// restart flag of 0, or a height below 0.5, clears the window and starts again at 10.0.
void sout(int restart);
// Reports the fault in the view record's fault word (with the value and the second number) in the
// window and clears it; fault 14 is dropped silently while messages are off (defau word 1 is 0).
void erpnt(float value, int second);
// The next event without waiting: a key or a button press gives its key and the cursor (flag 1
// for a button); expose and resize clear the window and set the flag.
void smread(int& key, int& flag, float& x, float& y, int& command);
// Lists the programs in <d>:\tovb (at most 20); flag 1 when there are more than 10.
void stinker(char drive, int& flag);
// The job log and ERR.DAT created anew, the key file when absent, then the model read.
void opfiles(char drive);
// The element types of the labels into uniq (see unique_types), then waits for one event.
void unique(std::span<const Label> labels);
// A filled rectangle in colour number 0.
void wipe1(float x1, float y1, float x2, float y2);
// The element colours of c:\vurnel\PALDIR\PALWCOL.DEF for the symbols; colours still 0 become 1.
// bond and back take the "BOND" and "BACK" records.
void coldef(std::span<const Label> symbols, std::span<int> colours, int& bond, int& back);
