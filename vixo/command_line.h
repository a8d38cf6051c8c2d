#pragma once
// The viewer's command line "<job> <N> [mode word] [orbital] [ITX]" into vstart and the mode
// effects on vview, and the argument vector of the hand-back at the end.
#include <optional>
#include <string>
#include <vector>

namespace vixo {

// Longest job name the viewer accepts.
constexpr int max_job_name = 50;

// Fills vstart from the arguments (argument 0 the program's path) and applies the mode
// effects; vview must hold its start values. Returns the reason when the job name cannot be
// used (over 50 characters, a path separator or a control character); nothing is read or
// written then.
std::optional<std::string> read_command_line(const std::vector<std::string>& args);

// The hand-back at the end: empty when the viewer only stops (Firefly and morphology modes).
// For the launcher, the vector names "<d>:\vurnel\bin\vurnel.exe".
std::vector<std::string> hand_back_argv();

}  // namespace vixo
