#pragma once
// The run of RunOptions::own_folder: run() hands such a run here, which runs it again in the
// fresh folder and takes what it wrote into the job folder.
#include "platform/host/host.h"

namespace host {

RunResult run_in_own_folder(const std::vector<std::string>& argv, const RunOptions& options);

}  // namespace host
