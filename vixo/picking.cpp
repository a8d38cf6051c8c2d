/*
 * Turns cursor positions into atom numbers and runs the modes built on that: picking, rotating,
 * marking a molecule and adding dashed bonds. project_atoms() fills vscreen, and pick_atom()
 * compares the cursor with it, so the atoms must be projected again after the view changes. The
 * pick loops take events through pick_mode_event(), which turns the close box into pending_close
 * and a false return. drag_rotate() reads events directly and leaves kind 3 for its caller to
 * handle.
 */
#include "vixo/picking.h"

#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/events.h"
#include "vixo/scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace vixo {

Vscreen vscreen;
int pending_close = 0;

bool pick_mode_event(int& key, int& kind, float& x, float& y, int& command) {
  get_viewer_event(key, kind, x, y, command);
  if (kind != 3) return true;
  pending_close = 1;
  return false;
}

void pick_prompt(const char* prompt) {
  kit::the().status(2, std::string(1, vstart.digit) + prompt);
}

void project_atoms() {
  GLdouble model[16], projection[16];
  GLint view[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, view);
  const float z = vview.zoom;
  vscreen.n = vmodel.N;
  for (int i = 1; i <= vmodel.N; ++i) {
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(vmodel.x[i] * z, vmodel.y[i] * z, vmodel.z[i] * z, model, projection, view, &wx, &wy,
               &wz);
    // Fractions do not depend on the window size in pixels: in a viewport starting at 0 and 800
    // wide, wx = 200 gives 0.25. A viewport without extent gives 0 instead of a division by zero.
    vscreen.x[i] = view[2] > 0 ? static_cast<float>((wx - view[0]) / view[2]) : 0.0f;
    vscreen.y[i] = view[3] > 0 ? static_cast<float>((wy - view[1]) / view[3]) : 0.0f;
  }
}

void pick_atom(int& n, int& hit, float x, float y) {
  hit = 0;
  const float t = vview.pick_tolerance;
  // Atoms beyond the last projection have no valid window position, so they are not tested.
  const int last = std::min(n, vscreen.n);
  for (int i = 1; i <= last; ++i) {
    if (std::fabs(vscreen.x[i] - x) < t && std::fabs(vscreen.y[i] - y) < t) {
      n = i;
      hit = 1;
      return;
    }
  }
}

int atom_at(float x, float y) {
  int n = vmodel.N, hit = 0;
  pick_atom(n, hit, x, y);
  return hit == 1 ? n : 0;
}

void begin_pick_mode(const char* prompt) {
  vview.axis = 0;
  pick_prompt(prompt);
  project_atoms();
}

void each_picked_atom(const std::function<void(int)>& f) {
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  while (pick_mode_event(key, kind, x, y, command) && !ends_pick_mode(key))
    if (const int n = atom_at(x, y)) f(n);
}

// Spreads breadth first, with emphasis doubling as the visited mark: an atom is marked before it
// enters the list, so rings end. With bonds 1-2 and 2-3 and seed 1, scanning 1 marks 1 and 2 and
// enters 2; scanning 2 skips 1 and enters 3. The seed is marked only together with a newly reached
// neighbour.
void mark_molecule(int atom, int hide) {
  // The work list is read through its own pointer while the scans append to it, so every
  // atom entered is scanned once and branches are followed to their ends.
  static Arr1<int, max_records> work;
  int entered = 1, next = 1;
  work[1] = atom;
  while (next <= entered) {
    const int a = work[next++];
    for (int k = 1; k <= vmodel.nbonds; ++k) {
      int j = 0;
      if (vmodel.b1[k] == a)
        j = vmodel.b2[k];
      else if (vmodel.b2[k] == a)
        j = vmodel.b1[k];
      if (j < 1 || j >= dashed || j > vmodel.N || vmodel.emphasis[j] >= 0.5f) continue;
      vmodel.emphasis[j] = vmodel.emphasis[a] = 1.0f;
      if (hide == 1) vmodel.hidden[j] = vmodel.hidden[a] = 1.0f;
      if (entered < max_records) work[++entered] = j;
    }
  }
}

void drag_rotate(int& key, int& kind, float& x, float& y, int& command) {
  kit::Kit& k = kit::the();
  for (;;) {
    get_viewer_event(key, kind, x, y, command);
    // Tested before the drag branch, since that branch continues the loop and would never let a
    // release through.
    if (kind == 3 || command == 411) break;
    if (command == 311) {
      vview.drag = 1;
      k.track_pointer(true);
    }
    if (vview.drag == 1) {
      // Lower detail while the pointer drags; 32 is set again before the final draw.
      vview.detail = 8;
      if (drag_turn(x, y)) draw_scene();
      continue;
    }
    if (key_turn(key)) draw_scene();
  }
  vview.drag = 0;
  k.track_pointer(false);
  vview.axis = 0;
  vview.detail = 32;
  command = 999;
  draw_scene();
}

void capped_increment(int& count) { count = std::min(count + 1, 8000); }

std::optional<std::string> dashed_bond_refusal() {
  const std::string name = vstart.job + ".BGL";
  std::ifstream in(host::resolve(name), std::ios::binary);
  textio::Reader reader(in);
  std::string record;
  int held = 0;
  while (in && reader.line(record) == textio::Rd::Ok) {
    int a = 0, b = 0;
    const textio::Rd rd = textio::list_read(record, {&a, &b});
    if (rd == textio::Rd::End && textio::trimmed_length(record) == 0) continue;
    // Counts what rewriting the file would lose. Unreadable records count too, though the bond
    // list cannot hold them; readable pairs starting with 0 do not. Ten good pairs and one
    // unreadable record give 11 against 10 bonds read, which refuses the change.
    if (rd != textio::Rd::Ok || a != 0) ++held;
  }
  if (held > vmodel.nbonds)
    return name + " holds " + std::to_string(held) + " pairs, " + std::to_string(vmodel.nbonds) +
           " were read: it is left as it is and no dashed bond is added.";
  if (vmodel.nbonds >= max_bonds)
    return "The bond list is full (" + std::to_string(max_bonds) +
           " pairs): no dashed bond is added.";
  return std::nullopt;
}

bool add_dashed_bond(int first, int second) {
  if (const auto refused = dashed_bond_refusal()) {
    show_message(*refused);
    return false;
  }
  ++vmodel.nbonds;
  // Both ends carry the offset, so mark_molecule(), which compares them with plain atom numbers,
  // does not follow the bond.
  vmodel.b1[vmodel.nbonds] = first + dashed;
  vmodel.b2[vmodel.nbonds] = second + dashed;
  std::string text;
  for (int k = 1; k <= vmodel.nbonds; ++k)
    text += textio::list_write({vmodel.b1[k], vmodel.b2[k]}) + "\n";
  std::string problem;
  if (!host::replace_file(vstart.job + ".BGL", text, problem)) {
    show_message(problem);
    return false;
  }
  return true;
}

void add_dashed_bonds() {
  kit::Kit& k = kit::the();
  begin_pick_mode(" Pick Atom Pairs Rt.Click to end");
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  // The next event that is not a rotation; false when the action ends.
  auto next_event = [&] {
    for (;;) {
      if (!pick_mode_event(key, kind, x, y, command)) return false;
      if (key != 'R' && key != 'r') return !ends_pick_mode(key);
      drag_rotate(key, kind, x, y, command);
      if (kind == 3) {
        // drag_rotate() bypasses pick_mode_event(), so the close box has to be recorded here.
        pending_close = 1;
        return false;
      }
      // The rotation moved the atoms in the window, so the old positions no longer fit the cursor.
      project_atoms();
    }
  };
  // Asked before the first pick, so that the user does not choose a pair that cannot be added;
  // add_dashed_bond() asks again for each pair.
  if (const auto refused = dashed_bond_refusal())
    show_message(*refused);
  else
    while (next_event()) {
      const int first = atom_at(x, y);
      if (first != 0) k.status(1, label_text(vmodel.label[first]));
      // Ending between the two picks drops the first atom. A click that meets no atom still counts
      // as one of the two, and the pair is then not added.
      if (!next_event()) break;
      const int second = atom_at(x, y);
      if (second != 0) k.status(1, label_text(vmodel.label[second]));
      if (first != 0 && second != 0) add_dashed_bond(first, second);
      draw_scene();
    }
  k.status(1, vstart.job);
}

}  // namespace vixo
