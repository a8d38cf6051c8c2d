/*
 * Rebuilds the drawing copy from the model and draws it. A refresh passes the model through the
 * job files, then centres, scales and colours the copy, lists the bonds, projects the atoms for
 * picking and draws. The steps share the globals srot, drawing, rot and element_colours, with
 * atoms indexed from 1. Their order matters: projection reads the OpenGL state left by the
 * viewport step, and the copy back into the model needs the scale of the preceding preparation.
 */
#include "tavrek/refresh.h"

#include "model/ccpr.h"
#include "model/colours.h"
#include "model/connect.h"
#include "model/drawing.h"
#include "model/elements.h"
#include "model/emphasis_list.h"
#include "model/jobfile.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/scene.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <sstream>

Emphasis emphasis;
Screen screen;

namespace {

// Set while a repaint refreshes: the preparation keeps the colours of the same atoms.
bool keep_colours = false;

}  // namespace

// Marks are only ever set here, so the caller clears drawing.emphasis first. Label lines add up
// until a count line, which ends the reading even when its number is refused.
bool read_emphasis_list() {
  const auto records = emphasis_records(job_file(".FSA"), 159);
  if (!records) return false;
  bool any = false;
  for (const std::string& line : *records) {
    if (emphasis_comment(line)) continue;
    int n = 0;
    if (emphasis_first_n(line, n)) {
      // A count covering the whole model is refused, as it would single out nothing: with 10
      // atoms, 9 marks atoms 1 to 9 and 10 marks none.
      if (n >= 1 && n < srot.NATOMS) {
        for (int i = 1; i <= n; ++i) drawing.emphasis[i] = 1.0f;
        any = true;
      }
      break;
    }
    Label wanted = make_label(line.substr(0, 4));
    ulcase(wanted);
    for (int i = 1; i <= srot.NATOMS; ++i)
      if (srot.LABEL[i] == wanted) {
        drawing.emphasis[i] = 1.0f;
        any = true;
      }
  }
  return any;
}

void prepare_drawing() {
  // Taken before the count is overwritten, to tell below whether the old colours still fit the
  // atoms.
  const int drawn = drawing.count;
  drawing.count = srot.NATOMS;
  // Only the scale is undone, not the centring, so the model ends up about the origin of the
  // drawing copy. Colours, emphasis and scale stay as they were.
  if (rot.axis == copy_back) {
    const float s = rot.scale > 0.0f ? rot.scale : 1.0f;
    for (int i = 1; i <= drawing.count; ++i) {
      srot.REC(i, rec_col::x) = drawing.x[i] / s;
      srot.REC(i, rec_col::y) = drawing.y[i] / s;
      srot.REC(i, rec_col::z) = drawing.z[i] / s;
    }
    rot.axis = 0;
    return;
  }
  const int n = srot.NATOMS;
  double sx = 0.0, sy = 0.0, sz = 0.0;
  for (int i = 1; i <= n; ++i) {
    drawing.x[i] = srot.REC(i, rec_col::x);
    drawing.y[i] = srot.REC(i, rec_col::y);
    drawing.z[i] = srot.REC(i, rec_col::z);
    drawing.radius[i] = srot.REC(i, rec_col::radius);
    sx += drawing.x[i];
    sy += drawing.y[i];
    sz += drawing.z[i];
  }
  // Leaves before the means are divided by n.
  if (n == 0) {
    srot.NATOMS = 0;
    emphasis.count = 0;
    return;
  }
  emphasis.count = n;
  for (int i = 1; i <= n; ++i) drawing.emphasis[i] = 0.0f;
  // The flag follows the list of this preparation: a job without a list (or a list that names
  // no atom) is drawn whole, never at a tenth of its size.
  emphasis.flag = read_emphasis_list() ? 1 : 0;

  const float mx = static_cast<float>(sx / n), my = static_cast<float>(sy / n),
              mz = static_cast<float>(sz / n);
  float lo = 1000.0f, hi = -1000.0f;
  for (int i = 1; i <= n; ++i) {
    drawing.x[i] -= mx;
    drawing.y[i] -= my;
    drawing.z[i] -= mz;
    for (float v : {drawing.x[i], drawing.y[i], drawing.z[i]}) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  // The largest centred coordinate is brought to 1, but a small model is never enlarged: extremes
  // of -4 and 2.5 give a scale of 0.25, extremes within 1 give 1.
  const float e = std::max(std::fabs(lo), std::fabs(hi));
  const float s = 1.0f / std::max(1.0f, e);
  rot.scale = s;
  for (int i = 1; i <= n; ++i) {
    drawing.x[i] *= s;
    drawing.y[i] *= s;
    drawing.z[i] *= s;
  }
  int count = 0;
  list_elements(element_colours.list, count, srot.LABEL, n);
  read_element_colours(element_colours.list, count, rot.drive, element_colours.colours);
  // Colours are held by atom index, so a repaint keeps them only while the atom count is
  // unchanged.
  if (!is_on(ccpr[ccpr_word::colour_by_molecule]) && !(keep_colours && drawn == n))
    colour_by_element(count);
}

void repaint_update() {
  keep_colours = true;
  update();
  keep_colours = false;
}

void colour_by_element(int count) {
  const std::span<const Label> keys(element_colours.list.v.data(), static_cast<size_t>(count));
  const std::span<const int> values(element_colours.colours.v.data(), static_cast<size_t>(count));
  for (int i = 1; i <= srot.NATOMS; ++i) {
    // Colour 2 is the starting value for a label that the lookup does not match.
    int c = 2;
    label_lookup(srot.LABEL[i], c, keys, values);
    drawing.colour[i] = static_cast<float>(c);
  }
}

void colour_atoms() {
  if (!is_on(ccpr[ccpr_word::colour_by_molecule])) {
    int count = 0;
    list_elements(element_colours.list, count, srot.LABEL, srot.NATOMS);
    read_element_colours(element_colours.list, count, rot.drive, element_colours.colours);
    colour_by_element(count);
    return;
  }
  // Cleared so that no molecule number of an earlier geometry survives; an atom still at 0
  // afterwards gets colour 3.
  for (int i = 1; i <= srot.NATOMS; ++i) srot.REC(i, rec_col::molecule) = 0.0f;
  Arr1<int, 7> L;
  int b = 1, n = srot.NATOMS;
  dring(L, dring_number, b, n);
  for (int i = 1; i <= srot.NATOMS; ++i) {
    const int m = static_cast<int>(std::lround(srot.REC(i, rec_col::molecule)));
    drawing.colour[i] = static_cast<float>(m + 3 > 11 ? m - 5 : m + 3);
  }
}

void set_viewport() {
  const kit::Size size = kit::the().window_size();
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fb);
  // An off-screen target has a single colour buffer; only the window has front and back.
  if (fb == 0) glDrawBuffer(GL_FRONT_AND_BACK);
  glViewport(0, 0, size.w, size.h);
  if (fb == 0) glDrawBuffer(GL_BACK);
  set_projection();
}

void project_atoms() {
  GLdouble model[16], proj[16];
  GLint view[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, view);
  const int n = std::min(drawing.count, max_atoms);
  // A viewport without width or height is taken as 1, which avoids a division by zero.
  const double w = view[2] > 0 ? view[2] : 1, h = view[3] > 0 ? view[3] : 1;
  for (int i = 1; i <= n; ++i) {
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(drawing.x[i] * rot.zoom, drawing.y[i] * rot.zoom, drawing.z[i] * rot.zoom, model,
               proj, view, &wx, &wy, &wz);
    screen.SX[i] = static_cast<float>(wx / w);
    screen.SY[i] = static_cast<float>(wy / h);
  }
}

void viewport_project_draw() {
  set_viewport();
  project_atoms();
  gl_draw_scene();
}

void update() {
  // A file that could not be written holds an older model: the one in memory is kept.
  if (wfile()) ofile();
  prepare_drawing();
  lbond();
  viewport_project_draw();
}
