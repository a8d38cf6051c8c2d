/*
 * Plain string work on job names, paths and record lines; nothing here touches the disk.
 */
#include "tools/common/files.h"

#include "platform/host/host.h"
#include "platform/textio/textio.h"

namespace tools_common {

bool job_name(const std::vector<std::string>& args, std::string& name, std::string& problem) {
  name = args.empty() ? std::string() : args[0];
  // Trimming comes before the empty test, so a name of blanks alone counts as missing.
  name.resize(textio::trimmed_length(name));
  if (name.empty()) {
    problem = "no job name given";
    return false;
  }
  if (name.find_first_of("/\\") != std::string::npos) {
    problem = "job name \"" + name + "\" holds a path separator";
    return false;
  }
  return true;
}

std::string in_folder(const std::string& folder, std::string_view name) {
  return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

void cut80(std::string& line) {
  textio::chop_cr(line);
  // Shorter lines are not padded, so code that takes columns must check the length.
  if (line.size() > 80) line.resize(80);
}

}  // namespace tools_common
