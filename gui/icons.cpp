/*
 * Draws button pictures into image files and registers toolbars with tooltips. make_icon hands a
 * blank bitmap to a drawing callback and saves the result; make_build_icons uses it for the
 * geometry choices, with draw_geometry flattening the template points that pload supplies.
 * add_tip_toolbar works apart from the pictures.
 */
#include "gui/icons.h"

#include "model/building.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::string icon_folder() { return host::root() + "/vurnel/PALDIR/icons"; }

constexpr int icon_size = 48;

// One geometry picture: the template in an oblique view, the bond to the parent in grey, the
// new atom dark and its hydrogens light.
void draw_geometry(kit::Kit& out, int choice) {
  // pload finds its template by start, not by choice. Choice 1 has no template, so its points are
  // 0 and the single-bond branch below draws it.
  Placement rec;
  rec.points = template_points(choice);
  rec.start = template_start(choice);
  rec.flag = place_centroid;  // the template as it stands, without rescaling
  std::array<float, max_template_points> u{}, v{};
  int n = 2;
  if (rec.points > 0) {
    TemplateBuffer buf;
    pload(rec, buf, 0.0f, 0.0f);
    n = rec.points;
    // A view with the bond to the parent pointing down and the first outer point in the plane
    // of the picture; depth shows as a slight oblique shift.
    using V = std::array<float, 3>;
    const auto point = [&](int k) { return V{buf.p(k, 1), buf.p(k, 2), buf.p(k, 3)}; };
    const auto sub = [](V a, V b) { return V{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    const auto dot = [](V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    // A vector too short to have a direction gives exactly zero, which the search for side reads
    // as not found yet.
    const auto unit = [&](V a) {
      const float l = std::sqrt(dot(a, a));
      return l > 1e-6f ? V{a[0] / l, a[1] / l, a[2] / l} : V{0, 0, 0};
    };
    const V up = unit(sub(point(1), point(2)));
    V side{0, 0, 0};
    // Takes the first outer point off the bond axis and removes its part along up. In a linear
    // template no point qualifies and side stays zero.
    for (int k = 3; k <= n && dot(side, side) == 0.0f; ++k) {
      const V w = sub(point(k), point(1));
      const float along = dot(w, up);
      side = unit(V{w[0] - along * up[0], w[1] - along * up[1], w[2] - along * up[2]});
    }
    // Falls back on the x axis, or on y when up lies nearly along x, since an axis parallel to up
    // would leave nothing to project.
    if (dot(side, side) == 0.0f) side = unit(std::fabs(up[0]) < 0.9f ? V{1, 0, 0} : V{0, 1, 0});
    {
      // Makes side perpendicular to up again, which the fallback axis need not be.
      const float along = dot(side, up);
      side = unit(V{side[0] - along * up[0], side[1] - along * up[1], side[2] - along * up[2]});
    }
    const V depth{up[1] * side[2] - up[2] * side[1], up[2] * side[0] - up[0] * side[2],
                  up[0] * side[1] - up[1] * side[0]};
    for (int k = 1; k <= n; ++k) {
      const auto i = static_cast<size_t>(k - 1);
      const V w = sub(point(k), point(1));
      // Depth moves a point right and up: 1.42 of depth shifts it by about 0.50 and 0.36.
      u[i] = dot(w, side) + 0.35f * dot(w, depth);
      v[i] = dot(w, up) + 0.25f * dot(w, depth);
    }
  } else {  // a single bond: the new atom above its parent
    v = {0.0f, -1.0f};
  }
  float lo_u = u[0], hi_u = u[0], lo_v = v[0], hi_v = v[0];
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    lo_u = std::min(lo_u, u[i]), hi_u = std::max(hi_u, u[i]);
    lo_v = std::min(lo_v, v[i]), hi_v = std::max(hi_v, v[i]);
  }
  // The lower limit of 0.5 keeps the scale finite when the points nearly coincide.
  const float span = std::max({hi_u - lo_u, hi_v - lo_v, 0.5f});
  // Centres the drawing and leaves a margin of 0.15. For the single bond the span is 1, so x is
  // 0.5 and y is 0.85 for the new atom and 0.15 for its parent.
  const auto x = [&](size_t i) { return 0.15f + 0.7f * (u[i] - (lo_u + hi_u - span) / 2) / span; };
  const auto y = [&](size_t i) { return 0.15f + 0.7f * (v[i] - (lo_v + hi_v - span) / 2) / span; };

  out.line_width(2.0f);
  // Bonds come first, so that the discs drawn afterwards cover their ends.
  for (size_t i = 1; i < static_cast<size_t>(n); ++i) {
    out.colour(i == 1 ? kit::Rgb{150, 150, 150} : kit::Rgb{60, 60, 60});
    out.move_to(x(0), y(0));
    out.line_to(x(i), y(i));
  }
  for (size_t i = 2; i < static_cast<size_t>(n); ++i) {
    out.colour({200, 200, 200});
    out.circle(x(i), y(i), 0.06f, true);
    out.colour({60, 60, 60});
    out.circle(x(i), y(i), 0.06f, false);
  }
  out.colour({150, 150, 150});
  out.circle(x(1), y(1), 0.05f, true);
  out.colour({40, 40, 40});
  out.circle(x(0), y(0), 0.10f, true);
}

}  // namespace

bool make_icon(const std::string& name, int size, const std::function<void(kit::Kit&)>& draw) {
  const std::string path = icon_folder() + "/" + name;
  if (host::exists(path)) return true;
  if (!host::make_folders(icon_folder())) return false;
  kit::Kit& k = kit::the();
  const kit::Target t = k.create_bitmap(size, size);
  if (t == 0) return false;
  k.select(t);
  k.clear({255, 255, 255});
  k.colour({0, 0, 0});
  k.line_width(1);
  draw(k);
  const bool saved = k.save_image(path);
  // The main window is selected again before the bitmap is destroyed, whether or not the save
  // worked.
  k.select(kit::main_window);
  k.destroy(t);
  return saved;
}

std::string build_icon_name(int choice) {
  char name[16];
  std::snprintf(name, sizeof name, "build_%02d.png", choice);
  return name;
}

// The first picture that cannot be written ends the loop, and later choices are not tried.
void make_build_icons() {
  for (int choice = 1; choice <= 12; ++choice)
    if (!make_icon(build_icon_name(choice), icon_size,
                   [choice](kit::Kit& k) { draw_geometry(k, choice); }))
      return;
}

void add_tip_toolbar(int toolbar, std::span<const TipButton> buttons) {
  std::vector<kit::ToolItem> tools;
  for (const TipButton& b : buttons) {
    if (b.id == 0) {
      tools.push_back(kit::tool(0, ""));
      continue;
    }
    // The string must be registered before the next line reads it back by the same id.
    kit::add_string(b.id, b.tip);
    tools.push_back(kit::tool(b.id, b.label, kit::string(b.id)));
  }
  kit::add_toolbar(toolbar, std::move(tools));
}
