#pragma once
// The files of an ICONC run in the job folder: where `inputc`, `iconc` and their data files
// are, the stale results removed before a run, the two runs' argument vectors and redirections,
// and the results read back: the total energy (ENERTOT.DAT), the energy levels and the net
// charges of the listing iconc.out, the charges log and the density-grid request.
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/textio/numbers.h"

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace iconc {

// The engine data files copied into the job folder before a command's runs.
constexpr std::string_view data_files[] = {"atomdef.dat", "voi.dat", "Foi.dat"};

// What a run needs: the two programs (the suite's bin folder, the roles "inputc" and "iconc" of
// hostprogs.def, PATH) and the folder beside `iconc` that holds its data files.
struct Installation {
  host::EngineLookup inputc, iconc;
  std::string data_folder;  // host path; empty when iconc was not found
  std::string problem;      // what is missing and where it was looked for; empty when complete
};
Installation find_installation();

// Copies the data files from the installation into the current folder; false when one could
// not be copied.
bool copy_data_files(const Installation& in);

// Files a run leaves; removed before each run so that a failed run shows no old result.
constexpr std::string_view run_results[] = {"ENERTOT.DAT", "enerni.dat", "iconc.out",
                                            "iconcinp.kar"};
void remove_run_results();

// The files the runs for the job produced (".<job>.iconc.made"): the listings, the energies,
// and what the mode derives from them (<job>.LST, the charges log).
host::RunRecord run_record(std::string_view job);
// The two runs: `inputc` reads inputc.inp and writes inputc.lst, `iconc` reads iconcinp.kar and
// writes iconc.out, both started by the path found, each in a folder of its own inside `folder`,
// their files taken into `record`.
host::RunOptions inputc_options(const std::string& folder, host::RunRecord& record);
host::RunOptions iconc_options(const std::string& folder, host::RunRecord& record);

// The files the end of the ICONC mode deletes from the job folder (never an "inputc.exe" of the
// user's: the suite runs the installed program and copies none there).
constexpr std::string_view scratch_files[] = {"iconc.out",   "atomdef.dat",  "voi.dat",
                                              "Foi.dat",     "iconcinp.kar", "enerni.dat",
                                              "enertot.dat", "inputc.inp",   "inputc.lst"};

// The total energy in eV: the fourth real of line 4 after its first 20 columns. False, energy
// unchanged, when the stream is not open, the file ends before line 4 or the line holds fewer
// than four numbers (a cut file gives no energy rather than 0 eV), or one of them is not a finite
// number (`refused`, when given, then says which and where).
bool read_enertot(std::istream& in, float& energy, numbers::Refusal* refused = nullptr);
// The same from ENERTOT.DAT of the current folder (false when there is none).
bool read_enertot(float& energy, numbers::Refusal* refused = nullptr);

// The energy levels of a listing for the job log: the line beginning "ENERGY LEVELS (eV)" cut
// to 44 characters, then every following line with 5 or more characters up to the end or the
// line beginning "SUM OF ONE-ELECTRON", trimmed. Empty when the heading is missing.
std::vector<std::string> energy_levels(std::istream& listing);

// The job-log records of the total energy: a blank record, " ICONC energy" and
// " Total Energy =" with the energy in eV and kJ/mol.
std::vector<std::string> energy_records(float energy);
constexpr float kj_per_ev = 96.4845f;

// The net charges of the listing: after the line beginning "ATOM      NET CHG." two lines are
// skipped, then each atom takes the next line, its first 7 columns blanked and the first number
// of the rest taken; a centroid (MM3 type 240) takes no line and has charge 0. The log is
// "#ICONC atom charges" and one "(A4,F16.4)" record per atom with the label, and empty for
// models of more than 250 atoms. The table ends early at the end of the listing or a line
// without a number.
// A charge that is not a finite number refuses the table: `refused` says where, and nothing is
// read or logged.
struct NetCharges {
  bool found = false;          // the heading was there
  numbers::Refusal refused;
  std::string log;             // <job>_chg.log, records ended by '\n'
  std::vector<float> charges;  // atoms 1.. in order, as far as read
};
NetCharges read_charges(std::istream& listing, std::span<const Label> labels,
                        std::span<const int> types);
constexpr int centroid_type = 240;

// pppdens.KEW as the ICONC mode writes it: one list-directed record 0, 0.2, 1, 64.
std::string pppdens_kew();

}  // namespace iconc
