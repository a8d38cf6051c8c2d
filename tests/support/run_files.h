#pragma once
// What a run leaves in its job folder, found by the test itself (the folder before and after,
// never a list of the code's): the files that appeared, links at each of those names to files
// outside the folder, and whether any of those outside files was written.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// The regular files below `folder` (a subfolder's as "sub/name"), each with its bytes; a link is
// taken as the bytes it leads to.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles folder_files(const std::filesystem::path& folder);
// The files of `folder` that are new, or whose bytes changed, since `before`.
std::vector<std::string> appeared(const FolderFiles& before, const std::filesystem::path& folder);

enum class LinkKind { Symbolic, Hard };
const char* link_kind_name(LinkKind kind);

// At each of `names` in `folder`, a link of `kind` to a new file of `outside` (made when absent,
// on the same file system for a hard link) holding the bytes that lay at the name, so that the
// next run finds what the last left. Its time is set ten years back, so that a write of the same
// bytes shows too.
class OutsideLinks {
public:
  OutsideLinks(const std::filesystem::path& folder, const std::vector<std::string>& names,
               const std::filesystem::path& outside, LinkKind kind);
  // The outside files that were written (their bytes or their time changed) or that are gone,
  // by the name of their link.
  std::vector<std::string> written() const;

private:
  struct Outside {
    std::string name;
    std::filesystem::path file;
    std::string bytes;
    std::filesystem::file_time_type when;  // set long ago: a write changes it
  };
  std::vector<Outside> files_;
};

// The pattern for a command that runs engines: `run` once in `folder` as it stands gives the
// files that appeared (returned; `expect_run` is asked whether that run did its work); then, for
// symbolic and then hard links, links at each of those names to files of `outside` and `run`
// again: every outside file must be left as it was (a failure names the file and the kind).
// At the end the links still there go and `run` runs once more, so that the folder is as a run
// leaves it.
std::vector<std::string> expect_no_write_through(const std::filesystem::path& folder,
                                                 const std::filesystem::path& outside,
                                                 const std::function<void()>& run,
                                                 const std::function<void()>& expect_run = {});

}  // namespace test_support
