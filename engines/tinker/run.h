#pragma once
// Tinker's programs and the files of a run in the job folder. Tinker reads its answers from
// TAVREK.INP (TAVREK2.inp for spacefill) and writes its listing to TAVREK.LOG; it is started
// from an argument vector, with no batch file.
#include "platform/host/host.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tinker {

// The programs the mode needs, by their names in the Tinker folder.
constexpr std::array<const char*, 7> program_names = {"MINIMIZE", "OPTIMIZE", "ANNEAL",   "DYNAMIC",
                                                      "VIBRATE",  "ANALYZE",  "spacefill"};

struct Programs {
  std::vector<std::string> path;     // by the order of program_names; empty when not found
  std::vector<std::string> missing;  // names not found
  std::vector<std::string> looked;   // the places looked at, for the message
  bool all() const { return missing.empty(); }
  // The program of a name of program_names (empty when it was not found).
  std::string of(std::string_view name) const;
  // The folder MINIMIZE was found in (empty when it was not).
  std::string folder() const;
};
// Each program is looked for in <root>/tovb (the mapped c:\tovb\, without regard to case,
// ".exe" dropped), then in the folder named by the first line of role "tinker" in
// PALDIR/hostprogs.def, then on PATH by its lower-case name.
Programs find_programs();
// "Tinker's programs A, B were not found. Looked in: ..." for a lookup that missed some.
std::string missing_message(const Programs& p);

// The answer file of every program but spacefill, and the listing.
constexpr const char* answers_file = "TAVREK.INP";
constexpr const char* spacefill_answers_file = "TAVREK2.inp";
constexpr const char* log_file = "TAVREK.LOG";

// A number of an answer without leading blanks: the shortest text that reads back as the
// single-precision value ("0.01", "1000").
std::string free_number(float v);
// A fixed format such as "(I9)" or "(F10.4)" with its leading blanks stripped.
std::string stripped(std::string_view format, float v);

// Answers, one per line, each ending in a newline.
std::string minimise_answers(std::string_view job, float rms);
// Protocol 1 linear (L), 2 sigmoidal (S), 3 exponential (E), by the nearest of the thresholds
// 1.5 and 2.5.
char protocol_letter(float protocol);
struct AnnealSettings {
  float t_start = 1000.0f, t_end = 0.0f, equil = 0.0f, cool = 4000.0f, protocol = 1.0f;
  float step = 1.0f, dump = 0.1f, weight = 0.0f;
};
std::string anneal_answers(std::string_view job, const AnnealSettings& s);
struct DynamicsSettings {
  int steps = 3000;
  float time_step = 1.0f, dump = 0.1f;
  int type = 1;  // 1..4: temperature asked for 2 and 4, pressure for 3 and 4
  float temperature = 300.0f, pressure = 1.0f;
};
std::string dynamics_answers(std::string_view job, const DynamicsSettings& s);

// The files the runs of Tinker's programs for the job produced (".<job>.tinker.made" in the
// current folder): the listing, the optimised structure, the frames. The archive <job>.arc that
// ANNEAL and DYNAMIC append to and the restart file <job>.dyn are carried, never cleared.
host::RunRecord run_record(std::string_view job);
// Before a run: the previous run's files go, and every spelling of a <job>.xyz_2 (beside one,
// Tinker would write its result to <job>.xyz_3).
void prepare_run(std::string_view job, host::RunRecord& record);
// The optimised structure MINIMIZE or OPTIMIZE left (<job>.xyz_2 as Tinker spells it) when the
// record holds it; empty otherwise.
std::string result_file(std::string_view job, const host::RunRecord& record);

// The options of a run: answers on standard input, listing to TAVREK.LOG, in a folder of its own
// inside the job folder, its files taken into `record`. The structure and key files are given to
// Tinker as <job>.xyz and <job>.key, the names it opens; the job's own files keep their spelling
// (<job>.XYZ stays <job>.XYZ).
host::RunOptions run_options(std::string_view job, host::RunRecord& record,
                             std::string_view answers = answers_file);
// Whether the run left a listing: TAVREK.LOG written by it and not empty (Tinker's programs
// begin with a banner). An earlier run's listing never counts.
bool listed(const host::RunResult& run);
// "<program> left no listing in TAVREK.LOG: Tinker did not run on <job>.xyz."
std::string no_listing_message(std::string_view program, std::string_view job);

}  // namespace tinker
