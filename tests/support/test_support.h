#pragma once
// Shared by the tests: temporary folders, whole-file reads and writes, and running a program of
// the staged suite tree with its output in a file.
#include "platform/host/host.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A fresh empty folder under the system's temporary folder, named after the running test and
// removed with everything in it at the end.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `rel` below the folder, as a string for host calls and argument vectors.
  std::string at(const std::string& rel) const;
  // Writes `text` to `rel`, making any missing folders on the way.
  void write(const std::string& rel, const std::string& text) const;
  std::string read(const std::string& rel) const;
  // Anything by that name, a dangling link included.
  bool has(const std::string& rel) const;

private:
  std::filesystem::path path_;
};

// A TempFolder made the current folder; the old current folder comes back at the end.
class CurrentFolder : public TempFolder {
public:
  CurrentFolder();
  ~CurrentFolder();

private:
  std::filesystem::path old_;
};

// The whole file, bytes as they are; empty when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// The lines of a file without their '\n' (a CR stays).
std::vector<std::string> read_lines(const std::filesystem::path& p);
// Writes the bytes of `text`, replacing the file.
void write_file(const std::filesystem::path& p, const std::string& text);

// Where a program lies in the staged suite tree: <suite>/vurnel/bin/<name>.
std::string staged(const std::string& program);

enum class Output { Stdout, StdoutAndStderr };
// Runs in `folder`, standard output (and, if asked, standard error) into `folder`/out.txt.
host::RunOptions output_to_file(const std::filesystem::path& folder,
                                Output output = Output::StdoutAndStderr);

}  // namespace test_support
