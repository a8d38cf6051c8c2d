#pragma once
// The build modes' merge command (the modeller's Add.Mol, tavrek9's Add.Mol and Use Library).

// The whole command: the file dialog (in the library folder, or in `filename` when ccpr word
// 76 is set, which it then clears), the merge, and the current folder restored on every path.
// True when atoms were merged.
bool ofile2();
