#pragma once
// The job files written beside <job>.XYZ each time the model is saved, the movie frames and the
// shut-down copy of the SHELX-style file for the viewer.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Writes <job>.KEY when absent, <job>.INS (none for a one-atom model), SYMMOL.INP (only for
// more than two atoms) and tobrel.lst for the current model, and shows the atom and bond counts
// in status parts 4 and 6. tavrek9 writes only <job>.INS, without LATT and SFAC, and SYMMOL.INP.
enum class Companions { Modeller, Tavrek9 };
void wfile_companions(Companions who = Companions::Modeller);
// The modeller's <job>.INS of the current model.
std::string job_ins_text();

// Deletes the trajectory files <job>.0*, <job>.1*, <job>.2* and <job>.dyn of the current folder
// when delete_dyn is 1 (the Setup box "Delete dynamics files on Exit" is ticked), and the movie
// frames MV*.INS when answer is 1.
void wipef(const std::string& job, int delete_dyn, int answer);

// The default key file's parameter line: "parameters " and the Tinker parameter file mm3 in the
// suite's tovb folder, as a path of this host.
std::string key_parameter_line();
// Replaces `path` with the two default key-file lines; false when it cannot be written.
bool write_default_key(std::string_view path);

// Writes the movie frame MV0<c3><c4>.INS (c3, c4 the third and fourth characters of the tag)
// and gives the atoms new labels: C1, C2, ... for carbons, H1, ... for hydrogens and one shared
// counter for every other element. Box points, centres and dummy atoms keep theirs.
void winsf(std::string_view tag);

// Removes the marked bonds from the connectivity table and writes <job><s>.XYZ and <job><s>.INS,
// s the k-th (1..6) of "XP", "XM", "YP", "YM", "ZP", "ZM".
void wfile2(int k);

// Shut-down copy for the viewer: <job>.INS to <job>.AGL, or, when the model left no <job>.INS,
// removes <job>.AGL so that the viewer never shows an earlier model. A copy that fails is told.
void copy_ins_to_agl();

// The shut-down's save of a model with atoms: <job>.XYZ, <job>.INS with the viewer's copy
// <job>.AGL (none for one atom), the modeller's <job>.KEY when absent and the program's `more`
// files (path, text; tavrek9's view matrices), put in place together or not at all, so that a
// full disk leaves every one of them as it was. False, with a message naming the file, when
// they were not written. The scratch inputs SYMMOL.INP and tobrel.lst, deleted at the end, are
// not written.
bool save_job_files(Companions who,
                    const std::vector<std::pair<std::string, std::string>>& more = {});
