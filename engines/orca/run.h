#pragma once
// Starting ORCA and its helpers, and the job files around a run. ORCA is looked for at the
// suite's place (c:\orca\orca), by the role "orca" in PALDIR/hostprogs.def, then on PATH;
// orca_pltvib and orca_2mkl lie beside it.
#include "engines/orca/listing.h"
#include "platform/host/host.h"

#include <functional>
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

// The record of the files the ORCA runs of the job produced (ORCA's, its helpers' and those the
// suite derives from the listing), in the job folder as ".<job>.orca.made": the mode and the
// queue runner keep one record, so a run of either clears the other's results.
host::RunRecord run_record(const std::string& job);
// ORCA or a helper of the job in a folder of its own inside the current one (nothing it writes
// reaches a file outside the job folder through a link), its new files added to `record`; the
// wave function <base>.gbw, ORCA's start at its next run, is carried.
host::RunOptions run_options(const std::string& job, host::RunRecord& record);
// After such a run: every file it wrote goes into the record, one it wrote in place too (a file
// of an earlier run the record did not hold), but the carried ones.
void record_written(const host::RunResult& r, const host::RunOptions& o);
// Before a run: ORCA writes its coordinates to <base>.xyz (deck_base): a job structure file spelt
// exactly so is renamed to <base>.XYZ, the same job file to the suite, so that at every moment of
// the run, a killed run too, the job's structure lies whole under a name of its own;
// <base>.xyz.renamed records the spelling until it is back. False (nothing renamed) when that
// rename fails. structure: the job structure file's spelling, for after_run.
bool before_run(const std::string& job, std::string& structure);
// A job structure file left as <base>.XYZ by a run that was killed is put back under its own
// spelling <base>.xyz (ORCA's coordinates of that run beside it are deleted). Called by
// before_run, and by the queue runner before it reads the job.
void put_back_structure(const std::string& job);
// After a run, whether it left a listing or not: ORCA's <base>.xyz of this run kept as <job>.out
// (in the record), and the job structure file back under its own spelling.
void after_run(const std::string& job, const std::string& structure, const host::RunResult& r,
               host::RunRecord& record);

// How the run whose listing was read ended, for follow_up.
enum class RunEnd {
  Failed,            // no normal termination
  NotOptimisation,   // ended normally, no optimisation
  GeometryNotTaken,  // an optimisation whose geometry could not be taken
  GeometryTaken,     // the converged geometry is in the job's files
};
// Which runs that ended normally get a molden file: Update's rule skips an optimisation whose
// geometry was not taken and a geometry taken from the mode's semi-empirical deck; the queue
// runner converts the orbitals at every normal end, whatever the deck and its geometry.
enum class Molden { UnlessGeometryNotTaken, EveryNormalEnd };
// What Update and the queue runner leave beside a read listing, one way for both: the vibration
// frames of a completed IR or Raman table (orca_pltvib on <base>.hess), the molden file of a run
// that ended normally (orca_2mkl on <base>) as `molden` says, and no <job>_trj.xyz once an IR
// table was completed or a geometry taken. `helper` runs the named helper of ORCA with its
// arguments (with run_options, so that its files are in the run's record).
using HelperRun = std::function<void(const std::string& name, const std::vector<std::string>& args)>;
void follow_up(const std::string& job, const Scan& s, RunEnd end, bool semi_empirical,
               const HelperRun& helper, Molden molden = Molden::UnlessGeometryNotTaken);

}  // namespace orca
