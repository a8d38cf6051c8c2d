#pragma once
// The display mode's "Lewis and OS analysis" (command 81): the analysis of the model and, when
// it wrote lewis.brt, the Lewis viewer pelgo on it, run visible and waited for.
#include <string>
#include <vector>

// The viewer's command line: "c:\vurnel\bin\pelgo.exe" and the instance digit N; pelgo reads
// lewis.brt in the current folder, where the analysis wrote it.
std::vector<std::string> pelgo_argv(char instance);

// Runs lewis_command() (which reports its own failures and the metal classification) and shows
// a written Lewis structure in pelgo; a viewer that cannot be started is reported.
void lewis_and_os(char instance);
