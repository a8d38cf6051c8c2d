#pragma once
// What the viewer's benchmarks share: a temporary suite tree with the colour files, a grid of
// carbon atoms as the job "grid", and the kit on an empty script with its window bound to GL.
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace vixo_bench {

namespace fs = std::filesystem;

inline void write_text(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}

// A suite tree <temp>/<name>_<pid> with the colour files in vurnel/PALDIR; the host's root is
// set to it and the current folder is its work/ folder, which is returned.
inline fs::path bench_tree(const std::string& name) {
  const fs::path root = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
  fs::create_directories(root / "vurnel/PALDIR");
  fs::create_directories(root / "work");
  for (const char* f : {"RASCOL.DEF", "RASMAP1.DEF"})
    fs::copy_file(fs::path(SOURCE_ROOT) / "data/suite/vurnel/PALDIR" / f,
                  root / "vurnel/PALDIR" / f);
  host::set_root(root.string());
  fs::current_path(root / "work");
  return root / "work";
}

// grid.AGL and grid.BGL in `folder`: nx * ny * nz carbon atoms 1.5 A apart, bonded along the x
// rows and, with `columns`, along y at the start of each row, at most `max_bonds` bonds.
inline void write_grid(const fs::path& folder, int nx, int ny, int nz, bool columns,
                       int max_bonds) {
  std::string agl = "TITL  grid\nCELL 0.71069 1. 1. 1. 90. 90. 90.\nFVAR\n", bgl;
  char line[96];
  int n = 0, bonds = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        ++n;
        std::snprintf(line, sizeof line, "C%-3d  1  %9.4f%9.4f%9.4f 11.0   0.039\n", n % 1000,
                      1.5 * i, 1.5 * j, 1.5 * k);
        agl += line;
        auto bond = [&](int a) {
          std::snprintf(line, sizeof line, " %d %d\n", a, n);
          bgl.append(line);
          ++bonds;
        };
        if (i > 0 && bonds < max_bonds) bond(n - 1);
        if (columns && j > 0 && i == 0 && bonds < max_bonds) bond(n - nx);
      }
  write_text(folder / "grid.AGL", agl + "HKLF 4\n");
  write_text(folder / "grid.BGL", bgl);
}

// The kit on an empty script beside the tree's work folder, a window of 800 x 600 bound to GL;
// false, said on stdout, without OpenGL through EGL.
inline bool start_kit(const fs::path& work, int argc, char** argv, const std::string& title) {
  const fs::path root = work.parent_path();
  write_text(root / "script.txt", "");
  kit::init_script(argc, argv, (root / "script.txt").string(), (root / "log.txt").string());
  kit::Kit& k = kit::the();
  k.open_window(800, 600, title);
  if (k.gl_bind(kit::main_window)) return true;
  std::puts("no OpenGL through EGL on this machine");
  return false;
}

}  // namespace vixo_bench
