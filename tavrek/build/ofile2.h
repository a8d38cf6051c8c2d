#pragma once
// The build mode's merge command.

// The whole command: the file dialog (in the library folder, or in `filename` when ccpr word
// 76 is set, which it then clears), the merge, and the current folder restored on every path.
void ofile2();
