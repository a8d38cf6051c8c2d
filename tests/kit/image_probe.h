#pragma once
// Reads pictures back through ImageMagick, a reader independent of the kit's writers.
#include "platform/host/host.h"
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
  o.timeout_ms = 30000;
  host::RunResult r = host::run({"convert", file, "-format", f, "info:"}, o);
  Probe p;
  if (!r.started || r.exit_code != 0) return p;
  std::ifstream in(out);
  p.ok = static_cast<bool>(in >> p.w >> p.h >> p.r >> p.g >> p.b);
  return p;
}
