#include "tavrek/icons.h"

#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// Drawing on the 16 x 16 picture of a toolbar button, in pixels from the lower left corner.
// A one-pixel line is sharp on a pixel's middle (x.5).
struct Pen {
  kit::Kit& k;
  static float u(float p) { return p / 16; }
  Pen& colour(kit::Rgb c) {
    k.colour(c);
    return *this;
  }
  Pen& width(float w) {
    k.line_width(w);
    return *this;
  }
  void line(float x0, float y0, float x1, float y1) {
    k.move_to(u(x0), u(y0));
    k.line_to(u(x1), u(y1));
  }
  // An arrowhead of two strokes at (x, y), pointing in direction a.
  void head(float x, float y, float a, float length = 3) {
    for (float s : {-0.7f, 0.7f})
      line(x, y, x - length * std::cos(a + s), y - length * std::sin(a + s));
  }
  Pen& arrow(float x0, float y0, float x1, float y1) {
    line(x0, y0, x1, y1);
    head(x1, y1, std::atan2(y1 - y0, x1 - x0));
    return *this;
  }
  void box(float x0, float y0, float x1, float y1, bool filled = true) {
    k.rectangle(u(x0), u(y0), u(x1), u(y1), filled);
  }
  void disc(float x, float y, float r) { k.circle(u(x), u(y), u(r), true); }
  void ring(float x, float y, float r) { k.circle(u(x), u(y), u(r), false); }
  // Text of `size` pixels, `width` sizes wide, centred on x, its baseline at y; it starts on a
  // whole pixel, so that upright strokes stay sharp.
  void text(const char* s, float size, float x, float y, float width) {
    k.text(u(std::round(x - 0.5f * width * size)), u(y), s, u(size));
  }
};

constexpr kit::Rgb black{0, 0, 0}, white{255, 255, 255}, grey{110, 110, 110},
    light{200, 200, 200};

// A program's button: a white letter (`width` sizes wide) on the program's colour.
void program_tile(Pen& p, kit::Rgb c, const char* letter, float width = 0.62f) {
  p.colour(c).box(1, 1, 15, 15);
  p.colour(white).text(letter, 12, 8, 3.5f, width);
}

void draw_tool(kit::Kit& k, int command) {
  Pen p{k};
  p.width(1);
  switch (command) {
  case 3:  // build: an atom bonded to a new one
    p.colour(grey).width(2).line(6, 6, 11.5f, 11.5f);
    p.colour(light).disc(11.5f, 11.5f, 2.5f);
    p.colour(grey).width(1).ring(11.5f, 11.5f, 2.5f);
    p.colour({40, 40, 40}).disc(6, 6, 3.5f);
    break;
  case 13: program_tile(p, {0, 120, 60}, "T"); break;
  case 14: program_tile(p, {20, 70, 190}, "M", 0.86f); break;
  case 15: program_tile(p, {220, 110, 0}, "F"); break;
  case 85: program_tile(p, {20, 20, 20}, "O", 0.78f); break;
  case 52: program_tile(p, {120, 40, 160}, "I", 0.3f); break;
  case 40: program_tile(p, {90, 90, 90}, "9"); break;
  case 65: program_tile(p, {170, 20, 40}, "V", 0.7f); break;
  case 84: program_tile(p, {0, 120, 140}, "\xce\xa8", 0.8f); break;  // Greek Psi
  case 31:  // point group
    p.colour({20, 50, 140}).text("PG", 10, 8, 4.5f, 1.4f);
    break;
  case 29:  // align: two axes in the picture, the principal one towards the viewer
    p.colour(grey).arrow(1.5f, 7.5f, 14.5f, 7.5f).arrow(7.5f, 1.5f, 7.5f, 14.5f);
    p.colour({20, 50, 140}).ring(7.5f, 7.5f, 3.5f);
    p.disc(7.5f, 7.5f, 1.3f);
    break;
  case 60: {  // redraw: a turning arrow, open at the top
    constexpr float pi = std::numbers::pi_v<float>;
    p.colour({0, 110, 0}).width(1.5f);
    float x = 0, y = 0, a = 0;
    for (int s = 0; s <= 14; ++s) {
      a = pi * (2.0f / 3 + 14.0f / 9 * static_cast<float>(s) / 14);  // 120 to 400 degrees
      const float nx = 8 + 5.5f * std::cos(a), ny = 7.5f + 5.5f * std::sin(a);
      if (s > 0) p.line(x, y, nx, ny);
      x = nx, y = ny;
    }
    p.head(x, y, a + pi / 2, 3.5f);
    break;
  }
  case 78:  // convert units: there and back
    p.colour(black).width(1.3f).arrow(1.5f, 10.5f, 14.5f, 10.5f).arrow(14.5f, 4.5f, 1.5f, 4.5f);
    break;
  case 64:  // hard copy and print: a printer with a sheet
    p.colour(black).box(4.5f, 9.5f, 11.5f, 14.5f, false);
    p.colour({90, 90, 90}).box(1, 5, 15, 10);
    p.colour(white).box(4, 1, 12, 6);
    p.colour(black).box(4.5f, 1.5f, 11.5f, 6.5f, false);
    p.line(6, 3.5f, 10, 3.5f);
    break;
  case 81:  // Lewis: an oxygen with its lone pairs
    p.colour({200, 0, 0}).text("O", 10, 8, 4, 0.78f);
    p.colour(black);
    for (float y : {6.5f, 9.5f}) {
      p.disc(2, y, 0.9f);
      p.disc(14, y, 0.9f);
    }
    break;
  case 83: {  // periodic table: the s block, the p block and between them the d block
    auto cell = [&](int col, int row, kit::Rgb c) {
      const float x = 1 + 3 * static_cast<float>(col), y = 11 - 3 * static_cast<float>(row);
      p.colour(c).box(x, y, x + 2, y + 2);
    };
    constexpr kit::Rgb s_block{220, 90, 60}, d_block{90, 130, 220}, p_block{60, 170, 90};
    cell(0, 0, s_block), cell(4, 0, p_block);
    for (int row = 1; row <= 3; ++row) {
      cell(0, row, s_block), cell(1, row, s_block);
      cell(3, row, p_block), cell(4, row, p_block);
      if (row >= 2) cell(2, row, d_block);
    }
    break;
  }
  case 86:  // a console window
    p.colour({30, 30, 30}).box(1, 2, 15, 14);
    p.colour(light).box(1, 12, 15, 14);
    p.colour(white).text(">_", 8, 7, 4.5f, 1.3f);
    break;
  default: break;
  }
}

// The commands of the display toolbar's buttons.
constexpr int toolbar_commands[] = {3, 13, 14, 15, 85, 52, 31, 29, 60, 40, 65, 78, 64, 81, 83, 84, 86};

}  // namespace

std::string toolbar_icon_name(int command) {
  char name[16];
  std::snprintf(name, sizeof name, "tool_%02d.png", command);
  return name;
}

void make_toolbar_icons() {
  for (int command : toolbar_commands)
    if (!make_icon(toolbar_icon_name(command), 16,
                   [command](kit::Kit& k) { draw_tool(k, command); }))
      return;
}
