#pragma once
// Temporary files of one test process, in a folder of its own, so that tests run side by side
// (ctest -j, other build trees) never share a file.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

inline std::filesystem::path temp_file(const std::string& name) {
  static const std::filesystem::path dir = [] {
    std::random_device rd;
    auto d = std::filesystem::temp_directory_path() /
             ("kit_tests_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir / name;
}

inline std::string write_script(const std::string& name, const std::string& text) {
  auto path = temp_file(name);
  std::ofstream(path) << text;
  return path.string();
}

inline std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}
