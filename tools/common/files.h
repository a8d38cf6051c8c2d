#pragma once
// File handling that the console tools share: the job name argument, names in a folder,
// 80-column records and files written whole.
#include <string>
#include <string_view>
#include <vector>

namespace tools_common {

// The job name: the first argument without trailing blanks. The job's files lie in the current
// folder, so a name that holds a path separator is refused, as is a missing one; `problem` then
// says why.
bool job_name(const std::vector<std::string>& args, std::string& name, std::string& problem);

// `name` in `folder`; `name` alone when the folder is empty.
std::string in_folder(const std::string& folder, std::string_view name);

// Fixed-column records are read as 80-character lines, without the CR of a CR LF line end.
void cut80(std::string& line);

}  // namespace tools_common
