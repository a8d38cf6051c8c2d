#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>  // std::istreambuf_iterator
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace test_support {

namespace {

// "<suite>-<test>", with whatever is no letter or digit (the '/' of parameterised names) as '_'.
std::string test_name() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "test";
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
  return name;
}

}  // namespace

TempFolder::TempFolder() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  const std::string name = test_name();
  // create_directory is false when the name is taken, so a folder is never shared.
  do {
    path_ = base / (name + "-" + std::to_string(rd()));
  } while (!fs::create_directory(path_));
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string TempFolder::at(const std::string& rel) const { return (path_ / rel).string(); }

void TempFolder::write(const std::string& rel, const std::string& text) const {
  fs::create_directories((path_ / rel).parent_path());
  write_file(path_ / rel, text);
}

std::string TempFolder::read(const std::string& rel) const { return read_file(path_ / rel); }

bool TempFolder::has(const std::string& rel) const {
  std::error_code ec;
  return fs::symlink_status(path_ / rel, ec).type() != fs::file_type::not_found;
}

CurrentFolder::CurrentFolder() : old_(fs::current_path()) { fs::current_path(path()); }

CurrentFolder::~CurrentFolder() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

std::string staged(const std::string& program) {
  return std::string(SUITE_TREE) + "/vurnel/bin/" + program;
}

host::RunOptions output_to_file(const fs::path& folder, Output output) {
  host::RunOptions opt;
  opt.folder = folder.string();
  opt.stdout_file = (folder / "out.txt").string();
  opt.stderr_to_stdout = output == Output::StdoutAndStderr;
  return opt;
}

}  // namespace test_support
