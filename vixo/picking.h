#pragma once
// Picking in the viewer: the window positions of the atoms, the atom under the cursor, a mark
// spread over a whole molecule, the rotation mode of the pick modes, and the Setup action
// "Add Dashed Bonds".
#include "vixo/records.h"

#include <functional>
#include <optional>
#include <string>

namespace vixo {

// Window positions of atoms 1..N as fractions of the viewport (from the left and bottom), as
// project_atoms left them.
struct Vscreen {
  int n = 0;
  Arr1<float, max_records> x, y;
};
extern Vscreen vscreen;

// Set when a pick mode met the window's close box: the viewer loop ends at once.
extern int pending_close;

// The next event of a pick mode; false after the window's close box (pending_close is then set).
bool pick_mode_event(int& key, int& kind, float& x, float& y, int& command);
// The right mouse button or Esc, which end the pick modes.
inline bool ends_pick_mode(int key) { return key == 3 || key == 27; }
// Status-bar part 2 of a pick mode: the instance digit followed by the prompt.
void pick_prompt(const char* prompt);

// Projects atoms 1..N at their zoomed positions through the current OpenGL matrices.
void project_atoms();

// The first atom of 1..n whose window position lies strictly within the pick tolerance of the
// cursor (x, y) in both directions: n := that atom, hit := 1. Without one, hit := 0 and n is
// kept. The first atom wins, not the nearest.
void pick_atom(int& n, int& hit, float x, float y);

// The atom at the cursor (x, y) among 1..N as pick_atom finds it; 0 for none.
int atom_at(float x, float y);

// Starts a pick mode: the model stands still, the prompt shows and the atoms are projected.
void begin_pick_mode(const char* prompt);
// f(atom) for each atom picked until the right button, Esc or the close box; a click on no atom
// passes.
void each_picked_atom(const std::function<void(int)>& f);

// Emphasises (with hide = 1 also hides) every atom joined to the seed through plain bonds that
// is not yet emphasised; dashed bonds and emphasised atoms are never passed.
void mark_molecule(int atom, int hide);

// The rotation mode of a pick mode ("R"): drags and cursor keys turn the model until a button
// release or the close box; command is 999 on return.
void drag_rotate(int& key, int& kind, float& x, float& y, int& command);

// count := min(count + 1, 8000).
void capped_increment(int& count);

// Why a dashed bond cannot be added to the bond list and <job>.BGL, or nothing: the list is
// full, or the bond list file holds pairs that the list does not (rewriting it would lose them).
std::optional<std::string> dashed_bond_refusal();
// Appends the dashed bond (first, second) and rewrites <job>.BGL whole; false (with a message)
// when refused.
bool add_dashed_bond(int first, int second);

// The Setup action "Add Dashed Bonds": pairs of atoms picked until the right button or Esc.
void add_dashed_bonds();

}  // namespace vixo
