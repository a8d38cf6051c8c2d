#pragma once
// The engines and the files of a MOPAC run in the working folder: which MOPAC runs, its argument
// vector, the options of a run in a folder of its own, and the listing collected after it.
#include "platform/host/host.h"

#include <string>
#include <string_view>
#include <vector>

namespace mopac {

// MOPAC 2016: "PROGRAM FILES (x86)" (version code 2), "PROGRAM FILES" (1, where the build links
// Debian's MOPAC), the role "mopac" in hostprogs.def (1), "mopac" on PATH (1).
host::EngineLookup find_mopac2016();
// MOPAC 6: the suite's bin folder, the role "mopac6", "mopac6" on PATH.
host::EngineLookup find_mopac6();
// The version code of a MOPAC 2016 lookup: 2 when found under "(x86)", 1 elsewhere, 0 when not
// found.
int mopac2016_code(const host::EngineLookup& lookup);
// The lookup for a version code (MOPAC 6 for 0).
host::EngineLookup find_engine_for(int version);
// The name of the engine in messages.
std::string engine_name(int version);

// The argument vector of a run: MOPAC 2016 gets the deck <job>.MOP, MOPAC 6 no argument (it
// reads "INPUT").
std::vector<std::string> engine_argv(const host::EngineLookup& lookup, int version,
                                     std::string_view job);

// The options of a run of the engine in a folder of its own inside `folder`, its files taken into
// `record`: the deck copies given by their exact names; the density and restart files (<job>.den,
// <job>.res) that OLDENS and RESTART decks read again are carried, never cleared with the run's.
host::RunOptions run_options(std::string_view job, int version, const std::string& folder,
                             host::RunRecord& record);
// The copies of the deck <job>.INP that a run reads, by the names the engine opens: "INPUT",
// and <job>.MOP for MOPAC 2016 (the name engine_argv gives it). The engine opens them by these
// exact names, so each is written under its name with no other spelling beside it.
std::vector<std::string> deck_copies(std::string_view job, int version);
// After a run: copies the listing ("output", or <job>.out whatever its case) that the run wrote
// to <job>.LST, taken into `record`, and deletes "output", "punch", "graph.dat" and <job>.mpf.
// False, copying nothing, when the run wrote no listing (one an earlier run left is not taken).
bool collect_listing(std::string_view job, int version, const host::RunResult& run,
                     host::RunRecord& record);
// The listing file a run of the version leaves.
std::string listing_of(std::string_view job, int version);
// The MOPAC 6 scratch files "for01*" and "shutdown".
void remove_scratch();

}  // namespace mopac
