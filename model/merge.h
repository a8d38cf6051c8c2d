#pragma once
// Merging another job into the current one: its atoms go behind the model's, placed beside it
// along x, and its charges log and key-file CHARGE lines follow, renumbered for the new atoms.
#include <string>
#include <string_view>

// The folder of the last job chosen for a merge; the display mode shares it.
extern std::string filename;

// Merges the job structure file at `path` into the model and writes the job files; then the
// other job's companions: into an empty model its key file replaces <job>.KEY; otherwise the
// records after the title of its charges log are appended to <job>_chg.log and its key-file
// lines (but PARAMETERS lines) to <job>.KEY, a CHARGE line of an atom (a negative number)
// renumbered by the atoms that were there before. Nothing at all is merged, and the model and
// files stay as they were, when the file cannot be read whole, its atoms would not fit within
// 2500, or a CHARGE value of its key file is not a finite number; a message then says why.
// True when atoms were merged.
bool merge_job(std::string_view path);
