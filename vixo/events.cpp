/*
 * Turns window events into changes of the shared view state in vview and redraws the scene after
 * them. viewer_loop takes one event at a time through get_viewer_event, handles keys, then menu
 * commands, then expose and resize, and comes to turning last. A turn is never computed here:
 * drag_turn, key_turn and continuous_rotation set vview.axis and vview.sign, and draw_scene does
 * the rest, so axis must be 0 before any redraw that should leave the model as it is. Placed
 * labels end the pass before the turning steps are reached.
 */
#include "vixo/events.h"

#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/emphasis_actions.h"
#include "vixo/hardcopy.h"
#include "vixo/labels.h"
#include "vixo/movie.h"
#include "vixo/picking.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"
#include "vixo/setup_dialog.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace vixo {

namespace {

// A key with a modifier arrives as the sum of both codes, so Ctrl+Up differs from plain Up and
// does not match the cases for plain keys in key_turn.
constexpr int ctrl_up = kit::key_up + kit::key_ctrl, ctrl_down = kit::key_down + kit::key_ctrl;
constexpr int ctrl_right = kit::key_right + kit::key_ctrl;
constexpr int ctrl_left = kit::key_left + kit::key_ctrl;
constexpr int shift_right = kit::key_right + kit::key_shift;
constexpr int shift_left = kit::key_left + kit::key_shift;

// The status shows 2.2 times the stored size: 0.2 appears as "Asize 0.44".
void show_atom_size() {
  kit::the().status(5,
                    textio::fmt("(A6,F4.2)", {std::string_view("Asize "), vview.atom_size * 2.2f}));
}

// The view is set up again after each bind, before anything is drawn.
void rebind() {
  kit::Kit& k = kit::the();
  k.gl_release();
  k.gl_bind(kit::main_window);
  setup_gl_view();
  draw_scene();
}

void redraw_still() {
  vview.axis = 0;
  draw_scene();
}

void read_again() {
  read_structure(vview.reader_scale);
  draw_scene();
}

// Axis and sign stay set for the whole run, so every draw_scene turns the model one step further.
// Both are back at 0 on return, which stops later redraws from turning it.
void continuous_rotation(int axis) {
  kit::Kit& k = kit::the();
  vview.axis = axis;
  vview.sign = 1.0f;
  vview.pause = 0;
  k.status(1, "Press Esc to stop");
  for (bool stop = false; !stop;) {
    draw_scene();
    // Every key queued since the last frame is taken now: a burst of Up presses or a held key
    // would otherwise be taken one a frame, each adding its pause, with Esc waiting behind them.
    // Esc ends the spin whatever came before it. The kit gives queued keys ahead of other
    // events, so the first peek that gives no key ends them; that event is dropped.
    for (;;) {
      int key = 0, redraw = 0;
      peek_viewer_event(key, redraw);
      if (key == 0) break;
      if (key == kit::key_up) ++vview.pause;
      if (key == kit::key_down) --vview.pause;
      if (key == kit::key_esc) {
        stop = true;  // keys after it stay queued for the viewer
        break;
      }
    }
    // The count acts only above 0: after three Up presses each frame is followed by a wait of 30,
    // and a Down press brings that to 20.
    if (!stop && vview.pause > 0) k.wait(vview.pause * 10);
  }
  k.status(1, vstart.job);
  vview.axis = 0;
  vview.sign = 0.0f;
}

// The change is a hundredth of the turning step: with step 2 a size of 0.20 becomes 0.22, with
// step 10 it becomes 0.30. In map mode the point factor changes instead and the atom size stays.
// Both are held between 0.01 and 1.
void atom_size(int command) {
  const float d = 0.01f * vview.step;
  const bool larger = command == 13;
  if (map_mode()) {
    vview.map_point_factor = larger ? std::min(1.0f, vview.map_point_factor + d)
                                    : std::max(0.01f, vview.map_point_factor - d);
  } else {
    vview.atom_size =
        larger ? std::min(1.0f, vview.atom_size + d) : std::max(0.01f, vview.atom_size - d);
    // small_size follows only while no emphasis is in use; with emphasis on, it keeps the size
    // last set without it.
    if (vview.emphasis_in_use == 0) vview.small_size = vview.atom_size;
  }
  show_atom_size();
}

// The twelve cell points, counted from 1 like the atoms, move by the same amount, or the cell
// would drift away from its contents.
void move_model(float dx, float dy) {
  for (int i = 1; i <= vmodel.N; ++i) {
    vmodel.x[i] += dx;
    vmodel.y[i] += dy;
  }
  for (int k = 1; k <= 12; ++k) {
    vcell.p[k][0] += dx;
    vcell.p[k][1] += dy;
  }
}

}  // namespace

void get_viewer_event(int& key, int& kind, float& x, float& y, int& command) {
  // All results are cleared first, so an event fills only what it carries and the caller can test
  // key, kind and command independently. A menu command therefore comes with position (0, 0).
  key = kind = command = 0;
  x = y = 0.0f;
  kit::Kit& k = kit::the();
  const kit::Event e = k.wait_event();
  switch (e.kind) {
  case kit::Ev::Key:
  case kit::Ev::MouseMove:
    key = e.id;
    x = e.x, y = e.y;
    break;
  case kit::Ev::Command:
    if (e.id >= 40001 && e.id <= 40023) command = e.id - 40000;
    break;
  case kit::Ev::MouseDown:
  case kit::Ev::MouseUp:
    key = e.id;
    x = e.x, y = e.y;
    command = e.kind == kit::Ev::MouseDown ? 311 : 411;
    break;
  case kit::Ev::Expose: kind = 2; break;
  case kit::Ev::Resize: {
    // The size is asked from the window, not taken from the event, and travels to the caller in x
    // and y.
    const kit::Size s = k.window_size();
    kind = 1;
    x = static_cast<float>(s.w), y = static_cast<float>(s.h);
    break;
  }
  case kit::Ev::Close: kind = 3; break;
  default: break;
  }
}

void peek_viewer_event(int& key, int& redraw) {
  key = 0;
  redraw = 0;
  const kit::Event e = kit::the().peek_event();
  if (e.kind == kit::Ev::Key) key = e.id;
  if (e.kind == kit::Ev::Expose || e.kind == kit::Ev::Resize) redraw = 1;
}

bool drag_turn(float x, float y) {
  const float dx = x - vview.last_x, dy = y - vview.last_y;
  if (dx == 0.0f && dy == 0.0f) return false;
  // Only the direction of the move counts, not its length. A move from (0.2, 0.1) to (0.5, 0.2) is
  // 0.3 across and 0.1 in y, giving axis 2 with sign +1. An exact diagonal goes to axis 1.
  if (std::fabs(dx) > std::fabs(dy)) {
    vview.axis = 2;
    vview.sign = dx > 0 ? 1.0f : -1.0f;
  } else {
    vview.axis = 1;
    vview.sign = dy > 0 ? -1.0f : 1.0f;
  }
  vview.last_x = x, vview.last_y = y;
  return true;
}

bool key_turn(int key) {
  switch (key) {
  case kit::key_up: vview.axis = 3, vview.sign = -1.0f; break;
  case kit::key_down: vview.axis = 3, vview.sign = 1.0f; break;
  case kit::key_right: vview.axis = 2, vview.sign = 1.0f; break;
  case kit::key_left: vview.axis = 2, vview.sign = -1.0f; break;
  case shift_right: vview.axis = 1, vview.sign = 1.0f; break;
  case shift_left: vview.axis = 1, vview.sign = -1.0f; break;
  default: vview.axis = 0; return false;
  }
  return true;
}

void viewer_loop() {
  kit::Kit& k = kit::the();
  for (;;) {
    // A pick mode met the close box.
    if (pending_close == 1) return;
    // Kept to tell whether T or t had an effect once the value is clamped: at 1.0 another T ends
    // at 1.0 again and no rebind follows.
    const float transparency = vview.polyhedra_transparency;
    k.status(2, std::string(1, vstart.digit));
    int key = 0, kind = 0, command = 0;
    float x = 0, y = 0;
    get_viewer_event(key, kind, x, y, command);

    if (key == 'T') vview.polyhedra_transparency += 0.1f;
    if (key == 't') vview.polyhedra_transparency -= 0.1f;
    vview.polyhedra_transparency = std::clamp(vview.polyhedra_transparency, 0.0f, 1.0f);
    if (key == 'A' || key == 'a') {
      vview.show_axes = vview.show_axes == 0 ? 1 : 0;
      draw_scene();
    }
    if (vstart.morphology == 0 && (key == 'Z' || key == 'z')) {
      // The scale is applied by the reader, so the structure has to be read again for each change.
      // Two presses of Z give 1.21 times the first scale.
      vview.reader_scale *= 1.1f;
      read_again();
    }
    if (vstart.morphology == 0 && (key == 'X' || key == 'x')) {
      vview.reader_scale *= 0.9f;
      read_again();
    }
    if (key == 'L' || key == 'l') {
      vview.atom_labels = vview.atom_labels == 1 ? 0 : 1;
      k.status(4, vview.atom_labels == 1 ? "L" : " ");
      draw_scene();
    }
    if (vview.polyhedra_transparency != transparency) rebind();
    if (kind == 1 || kind == 2) show_atom_size();
    if (command == 20) rebind();
    if (command == 23) emphasise_picked_atoms();
    if (command == 22) {
      vview.atom_labels = vview.atom_labels == 1 ? 0 : 1;
      draw_scene();
    }
    // Tested a second time because the atom picking just above may have met the close box, and no
    // further drawing should follow it.
    if (kind == 3 || pending_close == 1) return;

    if (key == ctrl_right || key == ctrl_left || key == ctrl_up || key == ctrl_down) {
      const float d = 0.01f * vview.step;
      move_model(key == ctrl_right  ? d
                 : key == ctrl_left ? -d
                                    : 0.0f,
                 key == ctrl_up     ? d
                 : key == ctrl_down ? -d
                                    : 0.0f);
      vview.axis = 0;
      vview.detail = 32;
      draw_scene();
    }
    // Set anew on each pass, which undoes the coarser spheres of a drag.
    vview.detail = map_mode() ? 12 : 32;

    switch (command) {
    case 1: setup_command(); break;
    case 15: positioned_labels(); break;
    case 17: extra_labels(); break;
    case 6: vview.zoom = std::min(3.8f, vview.zoom + 0.05f), redraw_still(); break;
    case 7: vview.zoom = std::max(0.2f, vview.zoom - 0.05f), redraw_still(); break;
    case 8: vview.zoom = 1.0f, redraw_still(); break;
    case 13:
    case 14: atom_size(command), redraw_still(); break;
    case 18:
      vview.emphasis_transparency = std::max(0.0f, vview.emphasis_transparency - 0.1f);
      redraw_still();
      break;
    case 19:
      vview.emphasis_transparency = std::min(1.0f, vview.emphasis_transparency + 0.1f);
      redraw_still();
      break;
    case 10:
    case 11:
    // Commands 10, 11 and 12 become axes 1, 2 and 3.
    case 12: continuous_rotation(command - 9); break;
    case 9: hard_copy(); break;
    case 21: movie(); break;
    default: break;
    }

    if (kind == 2) {
      redraw_still();
      vview.last_x = x, vview.last_y = y;
    }
    if (kind == 1) {
      vview.axis = 0;
      GLint fb = 0;
      glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
      // GL_FRONT_AND_BACK and GL_BACK are valid only for the window's own framebuffer, number 0;
      // with a framebuffer object bound these calls would raise a GL error.
      if (fb == 0) glDrawBuffer(GL_FRONT_AND_BACK);
      glViewport(0, 0, static_cast<int>(x), static_cast<int>(y));
      if (fb == 0) glDrawBuffer(GL_BACK);
      draw_scene();
    }

    // Placed labels freeze every rotation.
    if (vview.positioned_on == 1 || vview.extra_on == 1) {
      vview.axis = 0;
      continue;
    }
    if (command == 411) {
      vview.drag = 0;
      k.track_pointer(false);
      redraw_still();
      vview.last_x = x, vview.last_y = y;
      continue;
    }
    // The last turn is forgotten here, so an event that is neither drag nor cursor key leaves no
    // rotation behind for the next redraw.
    vview.sign = 0.0f;
    vview.axis = 0;
    if (command == 311) {
      vview.drag = 1;
      k.track_pointer(true);
    }
    if (vview.drag == 1) {
      // Fewer sphere segments while dragging keep the frames quick; map mode keeps its 12.
      vview.detail = map_mode() ? 12 : 8;
      if (drag_turn(x, y)) draw_scene();
      continue;
    }
    if (key_turn(key)) {
      draw_scene();
      continue;
    }
    // The step also scales atom size changes and Ctrl+arrow moves, through 0.01 * step.
    if (command == 3) vview.step = 0.2f;
    if (command == 4) vview.step = 2.0f;  // the "3-deg" item turns by 2 degrees
    if (command == 5) vview.step = 10.0f;
  }
}

}  // namespace vixo
