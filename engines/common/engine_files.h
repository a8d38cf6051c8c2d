#pragma once
// The files an outside engine writes in its working folder. The engine opens them by the names it
// knows and writes through whatever lies there: a link left at such a name (symbolic, or a hard
// link, a file with other names) would have it overwrite a file outside the job folder.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engines_common {

// Before a run: removes every link at the names, under any spelling, in `folder` (the current
// folder when empty), so the engine writes a new file of the folder. A plain file stays: one the
// engine appends to or reads again (a restart file), or one the caller clears itself. Returns
// how many links went.
int unlink_engine_files(const std::vector<std::string>& names, std::string_view folder = {});
// The same for every name that `written` takes as one the engine writes ("for011", "for012", ...
// for the names beginning "for01").
int unlink_engine_files_if(const std::function<bool(std::string_view name)>& written,
                           std::string_view folder = {});
// Whether `name` begins with `prefix`, without regard to case: a family of work files.
std::function<bool(std::string_view)> beginning(std::string prefix);

// Before a run: removes every spelling of each name, a plain file too, in the current folder. For
// the results the suite reads back as the run's own: an earlier run's must never stand for them.
void clear_results(const std::vector<std::string>& names);

}  // namespace engines_common
