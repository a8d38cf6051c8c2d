/*
 * Makes a uniquely named folder on construction, and the methods resolve their relative names
 * against it.
 */
#pragma once
// A temporary folder for one test, removed with everything in it at the end.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>

struct TempTree {
  std::filesystem::path dir;
  TempTree() {
    std::string t = (std::filesystem::temp_directory_path() / "host_test.XXXXXX").string();
    // mkdtemp fills in the X's within t itself; on failure dir stays empty, which the destructor
    // checks.
    dir = mkdtemp(t.data()) ? t : std::string();
  }
  ~TempTree() {
    // With ec, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  std::string path(const std::string& rel) const { return (dir / rel).string(); }
  void write(const std::string& rel, const std::string& text) const {
    std::filesystem::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << text;
  }
  std::string read(const std::string& rel) const {
    // A file that cannot be opened reads as "".
    std::ifstream in(dir / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool has(const std::string& rel) const {
    std::error_code ec;
    // Links are not followed, so a dangling one counts as present.
    return std::filesystem::symlink_status(dir / rel, ec).type() !=
           std::filesystem::file_type::not_found;
  }
};
