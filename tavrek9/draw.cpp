/*
 * Draws the molecule as bond lines and shaded discs, and on top of that the axes, atom labels and
 * search hits. redraw() projects the atoms through the saved view and leaves their window
 * positions in screen.at. draw_labels() and draw_search() place their text by these positions, so
 * redraw() must have run first. The view's items hold the depth order only during a drawing.
 */
#include "tavrek9/draw.h"

#include "gui/lincol.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/joblog.h"
#include "model/model.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "tavrek9/rules.h"
#include "tavrek9/view.h"

#include <cmath>
#include <vector>

Arr1<float, 20> defau;

// Monochrome leaves two colours, that of lincol 0 and one for all the rest. Otherwise 240 to 255
// form a grey ramp from 131 to 206: 247 gives 131 + 5 * 7 = 166.
NumberedColour colour9(int n) {
  if (defau[defau_word::monochrome] > 0.0f) return numbered_colour(n == lincol_number(0) ? 0 : 1);
  if (n == 208) return {220, 220, 220};
  if (n >= 240 && n <= 255) {
    const int g = 131 + 5 * (n - 240);
    return {g, g, g};
  }
  return numbered_colour(n);
}

void use_palette9() { set_lincol_palette(colour9); }

namespace {

// Window position of drawing item k in the saved view.
void project(int k, float& wx, float& wy) {
  Vec3 V;
  xyz(k, V, 2);
  pltxy(V, wx, wy);
}

// Runs parallel to view.item from index 1; entry 0 is unused.
std::vector<float> depth;

}  // namespace

void redraw() {
  const int n = srot.NATOMS;
  // An empty model returns before the window is cleared, so the caller has to clear it.
  if (n == 0) return;
  kit::Kit& k = kit::the();
  if (is_on(ccpr[t9w::set_up_view])) {
    view.p.fill(0.0f);
    view.p2.fill(0.0f);
    if (is_on(ccpr[t9w::keep_orientation]))
      reset_keeping_orientation(ccpr[t9w::view_distance]);
    else
      default_view(ccpr[t9w::view_distance]);
    lbond();
    ccpr[t9w::bond_list_built] = 1.0f;
    ccpr[t9w::set_up_view] = 0.0f;
  }
  // One atom has no logarithm to size by: it is drawn as two would be.
  const float t = 2.5f / std::max(ccpr[t9w::log_atoms], std::log(2.0f));
  // With log_atoms at 3.0 and atom_size at 1, t is 0.833: the disc and pick factors become 0.467
  // and the label offset 0.233.
  const float w = ccpr[t9w::atom_size];
  ccpr[t9w::label_offset] = 0.28f * t * w;
  ccpr[t9w::disc_radius] = 0.56f * t * w;
  ccpr[t9w::pick_radius] = 0.56f * t * w;
  const float lw = static_cast<float>(std::lround(ccpr[t9w::bond_width]));
  k.status(9, "Build Drawing");
  k.select(kit::main_window);
  k.clear({255, 255, 255});

  // Bonds come first, so that the discs cover their ends.
  for (int j = 1; j <= srot.NBONDS; ++j) {
    float x1, y1, x2, y2;
    project(bonds.IB1[j], x1, y1);
    project(bonds.IB2[j], x2, y2);
    k.line_width(lw);
    lincol(13);
    k.move_to(x1, y1);
    k.line_to(x2, y2);
  }
  k.line_width(1);

  depth.assign(static_cast<size_t>(n) + 1, 0.0f);
  for (int a = 1; a <= n; ++a) {
    Vec3 V;
    xyz(a, V, 2);
    DrawItem& it = view.item[static_cast<size_t>(a)];
    it.x = V[0];
    it.y = V[1];
    it.z = V[2];
    depth[static_cast<size_t>(a)] = V[2];
  }
  // Shell sort by rising depth, so that atoms with a larger z are drawn last and cover the others.
  // Ten atoms give gaps of 5, 2 and 1. Only idx moves with the depth; x, y and z stay where they
  // are.
  for (int gap = n / 2; gap > 0; gap /= 2)
    for (int i = gap + 1; i <= n; ++i)
      for (int j = i - gap; j > 0; j -= gap) {
        auto& dj = depth[static_cast<size_t>(j)];
        auto& dg = depth[static_cast<size_t>(j + gap)];
        if (!(dj > dg)) break;
        std::swap(dj, dg);
        std::swap(view.item[static_cast<size_t>(j)].idx, view.item[static_cast<size_t>(j + gap)].idx);
      }

  const bool discs = is_on(ccpr[t9w::draw_atoms]);
  for (int a = 1; a <= n; ++a) {
    // a is the place in the drawing order and j the atom found there, so the position is stored
    // under j.
    const int j = view.item[static_cast<size_t>(a)].idx;
    const float r = srot.REC(j, rec_col::radius) * ccpr[t9w::disc_radius];
    float x, y;
    project(a, x, y);
    const int colour = sdevic.CONN(j, conn_col::status);
    // Stored even when no disc is drawn, since picking and labels need it.
    screen.at[static_cast<size_t>(j)] = {x, y};
    const Label& l = srot.LABEL[j];
    if (discs && !(l[0] == 'B' && l[1] == 'X')) {
      lincol(colour);
      k.circle(x, y, r, true);
      lincol(colour + 1);
      k.circle(x, y, r, false);
      lincol(13);
      k.circle(x + 0.3f * r, y + 0.3f * r, 0.15f * r, true);
    }
  }
  // The bond loop projects by atom number, so item and atom numbers must agree again before the
  // next drawing.
  for (int a = 1; a <= n; ++a) view.item[static_cast<size_t>(a)].idx = a;
  k.status(4, textio::fmt("(I4)", {n}));
  k.status(6, textio::fmt("(I4)", {srot.NBONDS}));
  // The file is written once, until start_build_mode9() clears the word.
  if (!is_on(ccpr[t9w::bgl_written])) {
    write_bgl();
    ccpr[t9w::bgl_written] = 1.0f;
  }
  if (is_on(ccpr[t9w::draw_axes])) {
    float ox, oy;
    project(axis_item, ox, oy);
    const int colours[3] = {1, 5, 9};
    const char* names[3] = {"X", "Y", "Z"};
    for (int a = 1; a <= 3; ++a) {
      float ex, ey;
      project(axis_item + a, ex, ey);
      lincol(colours[a - 1]);
      k.move_to(ox, oy);
      k.line_to(ex, ey);
      k.text(ex, ey, names[a - 1]);
    }
    k.status(9, "Build Idle");
  }
  k.update_target();
}

void draw_labels() {
  kit::Kit& k = kit::the();
  lincol(10);
  const float dx = ccpr[t9w::label_offset] + 0.05f, dy = ccpr[t9w::label_offset] + 0.1f;
  for (int a = 1; a <= srot.NATOMS; ++a) {
    const auto& w = screen.at[static_cast<size_t>(a)];
    std::string text(label_text(srot.LABEL[a]));
    if (is_on(ccpr[t9w::type_labels])) text = textio::fmt("(I3)", {sdevic.CONN(a, conn_col::type)});
    k.text(w[0] + dx, w[1] + dy, text);
  }
  k.update_target();
}

bool label_matches(const std::string& name, const Label& label) {
  std::string n = name;
  n.resize(4, ' ');
  // A star in the second place compares one character, in the third place two: C* fits CL1, and
  // C1* fits C12. Without one, all four must agree, padding included.
  size_t count = 4;
  if (n[1] == '*') count = 1;
  else if (n[2] == '*') count = 2;
  for (size_t c = 0; c < count; ++c)
    if (n[c] != label[c]) return false;
  return true;
}

bool draw_search(const std::string& name) {
  kit::Kit& k = kit::the();
  bool any = false;
  lincol(13);
  std::string n = name;
  n.resize(4, ' ');
  // Exact hits are written beside the atom, wildcard hits right at its position.
  const bool exact = n[1] != '*' && n[2] != '*';
  for (int a = 1; a <= srot.NATOMS; ++a) {
    if (!label_matches(name, srot.LABEL[a])) continue;
    any = true;
    const auto& w = screen.at[static_cast<size_t>(a)];
    k.text(w[0] + (exact ? 0.1f : 0.0f), w[1] + (exact ? 0.2f : 0.0f), label_text(srot.LABEL[a]));
  }
  k.update_target();
  return any;
}
