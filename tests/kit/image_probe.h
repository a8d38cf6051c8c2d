#pragma once
// Reads pictures back through ImageMagick, a reader independent of the kit's writers.
#include "platform/host/host.h"
#include "tests/support/test_support.h"
#include "temp.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

struct Probe {
  bool ok = false;
  int w = 0, h = 0, r = 0, g = 0, b = 0;
};

// Size of the picture and the colour of pixel (x, y), counted from the top left.
inline Probe probe(const std::string& file, int x, int y) {
  auto out = temp_file("kit_probe.txt");
  std::string px = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
  std::string f = "%w %h %[fx:int(255*" + px + ".r+0.5)] %[fx:int(255*" + px +
                  ".g+0.5)] %[fx:int(255*" + px + ".b+0.5)]";
  host::RunOptions o;
  o.stdout_file = out.string();
  o.timeout_ms = static_cast<int>(test_support::hang_bound(60).count());
  host::RunResult r = host::run({"convert", file, "-format", f, "info:"}, o);
  Probe p;
  if (!r.started || r.exit_code != 0) return p;
  std::ifstream in(out);
  p.ok = static_cast<bool>(in >> p.w >> p.h >> p.r >> p.g >> p.b);
  return p;
}

// The columns of the non-white pixels within the rectangle of w x h at (x, y) (from the top
// left): the first and one past the last, in the picture's columns; ok false when all is white.
struct Ink {
  bool ok = false;
  int left = 0, right = 0;
};
inline Ink ink_columns(const std::string& file, int x, int y, int w, int h) {
  auto out = temp_file("kit_ink.txt");
  const std::string crop = std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                           "+" + std::to_string(y);
  host::RunOptions o;
  o.stdout_file = out.string();
  o.timeout_ms = static_cast<int>(test_support::hang_bound(60).count());
  host::RunResult r = host::run(
      {"convert", file, "-crop", crop, "+repage", "-fuzz", "30%", "-format", "%@", "info:"}, o);
  Ink ink;
  if (!r.started || r.exit_code != 0) return ink;
  int bw = 0, bh = 0, bx = 0, by = 0;
  char sep1 = 0, sep2 = 0, sep3 = 0;
  std::ifstream in(out);
  if (!(in >> bw >> sep1 >> bh >> sep2 >> bx >> sep3 >> by) || bw <= 0 || bw >= w) return ink;
  return {true, x + bx, x + bx + bw};
}
