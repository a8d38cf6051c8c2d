#pragma once
// Starting ORCA and its helpers, and the job files around a run. ORCA is looked for at the
// suite's place (c:\orca\orca), by the role "orca" in PALDIR/hostprogs.def, then on PATH;
// orca_pltvib and orca_2mkl lie beside it.
#include "platform/host/host.h"

#include <string>
#include <vector>

namespace orca {

host::EngineLookup find_orca();
// A helper program in the folder of the ORCA program (name without regard to case); empty
// when there is none.
std::string helper(const host::EngineLookup& orca, const std::string& name);

// "orca <job>.INO" (the deck's spelling on disk) with its standard output to <job>.lst, run in
// the current folder. The program is the absolute path ORCA was found at (parallel runs start
// their workers by it).
std::vector<std::string> orca_argv(const host::EngineLookup& orca, const std::string& job);
// The name of the job's file <job><suffix> as it lies on disk; job + suffix when there is none.
// ORCA and its helpers open the names they are given exactly.
std::string on_disk(const std::string& job, const std::string& suffix);
// The name ORCA gives the files of a run: its deck's name on disk without ".INO" (a deck
// DVB.INO of the job dvb gives DVB.hess and DVB.gbw). orca_pltvib gets <base>.hess and
// orca_2mkl <base>, as they open what they are given exactly.
std::string deck_base(const std::string& job);

// The listing's file name: <job>.lst, or the spelling of an existing listing, so that a run
// never leaves two listings differing in case.
std::string listing_file(const std::string& job);

// Before a run: the job structure file <job>.XYZ is moved aside to "old_<job>.xyz" (ORCA
// writes its own <job>.xyz), and the results of an earlier run are deleted: the charges log,
// <job>.out, the IR, Raman and UV-visible lists and <job>.lst.v*.xyz. False (nothing moved)
// when the job structure file cannot be moved. structure: the job structure file's spelling,
// for after_run.
bool before_run(const std::string& job, std::string& structure);
// After a run, whether it left a listing or not: ORCA's <job>.xyz kept as <job>.out, and the
// job structure file put back under its own spelling.
void after_run(const std::string& job, const std::string& structure);

}  // namespace orca
