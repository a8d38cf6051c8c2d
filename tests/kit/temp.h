#pragma once
// Temporary files of one test process, in a folder of its own that goes at exit, so that tests
// run side by side (ctest -j, other build trees) never share a file.
#include "tests/support/test_support.h"

#include <filesystem>
#include <string>

inline std::filesystem::path temp_file(const std::string& name) {
  static const test_support::TempFolder dir;
  return dir.path() / name;
}

inline std::string write_script(const std::string& name, const std::string& text) {
  auto path = temp_file(name);
  test_support::write_file(path, text);
  return path.string();
}

using test_support::read_file;
