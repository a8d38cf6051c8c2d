/*
 * Lets the user place atom labels and free texts with the cursor and stores their model positions
 * in vlabels. Both commands ask for confirmation, stop the rotation and set a flag, positioned_on
 * or extra_on, that viewer_loop reads to keep it stopped. They then read pick mode events, and
 * place_at_cursor turns each cursor position into a model position by repeated projection. The
 * right button goes on to the next label, while Esc or the close box ends the command.
 */
#include "vixo/labels.h"

#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/picking.h"
#include "vixo/scene.h"

#include <cmath>
#include <memory>
#include <string>

namespace vixo {

namespace {

// A dialog that cannot be loaded counts as a refusal.
bool confirmed() {
  std::unique_ptr<kit::Dialog> d = kit::the().load_dialog(confirm_labels_dialog);
  return d && d->show() == 1;
}

void end_labels() {
  kit::the().status(1, vstart.job);
  vview.picked_atom = 0;
  draw_scene();
}

// Follows the cursor with atom i's label until the right button (true: the next atom) or Esc
// or the close box (false).
bool move_label(int i, float s) {
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  while (pick_mode_event(key, kind, x, y, command)) {
    if (key == kit::button_right) return true;
    if (key == kit::key_esc) return false;
    Point& at = vlabels.at[i];
    // A first estimate from the cursor's distance to the atom on screen; place_at_cursor then
    // removes what error is left. Only x and y are set, as the depth was fixed when the atom was
    // picked.
    at[0] = vmodel.x[i] + (x - vscreen.x[i]) * s / vfile.model_scale;
    at[1] = vmodel.y[i] + (y - vscreen.y[i]) * s / vfile.model_scale;
    place_at_cursor(at, x, y, true);
    draw_scene();
  }
  return false;
}

}  // namespace

void place_at_cursor(Point& p, float cx, float cy, bool zoomed) {
  // An unzoomed point is divided by the zoom before projection: x 0.6 at zoom 1.5 is tested as
  // 0.4. A zoom of 0 counts as 1 to avoid dividing by it.
  const float zoom = zoomed || vview.zoom == 0.0f ? 1.0f : vview.zoom;
  for (size_t axis : {0u, 1u}) {
    const float target = axis == 0 ? cx : cy;
    // Where the window position follows p one to one, the difference halves each time: 0.4 falls
    // below 0.002 after eight steps. The limit of 1000 ends a search that does not settle, and a
    // difference that is not finite stops it before p is spoilt.
    for (int step = 0; step < 1000; ++step) {
      float w[2] = {0, 0};
      project_point({p[0] / zoom, p[1] / zoom, p[2] / zoom}, w[0], w[1]);
      const float d = target - w[axis];
      if (std::fabs(d) < 0.002f || !std::isfinite(d)) break;
      p[axis] += 0.5f * d;
    }
  }
}

void positioned_labels() {
  kit::Kit& k = kit::the();
  if (!confirmed()) return;
  vview.axis = 0;
  const int N = vmodel.N;
  // One atom has no logarithm to scale by: the correction steps place its label anyway.
  const float s = vcell.fractional == 1 ? 0.4f
                  : N > 1               ? 1.0f / std::log10(static_cast<float>(N))
                                        : 1.0f;
  vview.positioned_on = 1;
  project_atoms();
  draw_scene();
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  for (;;) {
    k.status(1, "Pos.Labels");
    const bool open = pick_mode_event(key, kind, x, y, command);
    k.status(1, " ");
    draw_scene();
    if (!open || ends_pick_mode(key)) return end_labels();
    // pick_atom gets the atom count in i and hands back the picked atom there; hit stays 0 for a
    // click beside the atoms.
    int i = N, hit = 0;
    pick_atom(i, hit, x, y);
    if (hit == 0) continue;
    if (i > max_positioned_labels) {
      k.message(kit::Icon::Info, kit::Buttons::Ok,
                "Atom " + std::to_string(i) + ": labels are placed for atoms 1 to " +
                    std::to_string(max_positioned_labels) + " only.",
                " ");
      continue;
    }
    k.status(1, textio::fmt("(A4)", {label_text(vmodel.label[i])}));
    vview.picked_atom = i;
    // Stored with the zoom applied, matching the zoomed placement in move_label.
    vlabels.at[i][2] = vview.zoom * vmodel.z[i];
    vlabels.placed[i] = 1.0f;
    draw_scene();
    if (!move_label(i, s)) return end_labels();
  }
}

void extra_labels() {
  kit::Kit& k = kit::the();
  if (!confirmed()) return;
  vview.axis = 0;
  std::unique_ptr<kit::Dialog> d = k.load_dialog(extra_labels_dialog);
  if (!d) return;
  for (int r = 1; r <= max_extra_labels; ++r) d->put_cell(extra_labels_grid, r, 1, vlabels.text[r]);
  d->show();
  for (int r = 1; r <= max_extra_labels; ++r) {
    std::string text = d->get_cell(extra_labels_grid, r, 1);
    if (text.size() > 40) text.resize(40);
    vlabels.text[r] = text;
  }
  d.reset();
  int key = 0, kind = 0, command = 0;
  float x = 0, y = 0;
  for (int r = 1; r <= max_extra_labels; ++r) {
    // Blank texts need no position and are passed over, so if all are blank extra_on is not set
    // here.
    if (vlabels.text[r].find_first_not_of(' ') == std::string::npos) continue;
    vview.extra_on = 1;
    k.status(1, "Pick Label Position " + textio::fmt("(I2)", {r}));
    for (;;) {
      if (!pick_mode_event(key, kind, x, y, command)) return;
      // The text stays where the last event put it.
      if (key == kit::button_right) break;
      if (key == kit::key_esc) {
        k.status(1, vstart.job);
        return;
      }
      // Extra labels are drawn at their stored position, without the zoom.
      Point& at = vlabels.extra_at[r];
      at[2] = 0.5f;
      place_at_cursor(at, x, y, false);
      draw_scene();
    }
  }
  k.status(1, vstart.job);
}

}  // namespace vixo
