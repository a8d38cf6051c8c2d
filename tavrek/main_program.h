#pragma once
// The modeller's entry point: start-up (window, command line, settings, working folder, job
// choice, job log, key file, model), the main loop around the display mode, and the shut-down
// that writes the job files and hands the job over to one successor or stops.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line as the modeller reads it. Mode words are compared by their leading
// characters, case-sensitively.
struct StartArgs {
  bool plain = false;          // no job argument: the scratch job "ptest"
  bool path_start = false;     // one argument, the path of the job structure file
  bool standalone = false;     // "ITX": not started by the launcher
  bool viewer_return = false;  // "ITVX"
  bool mopac_return = false;   // "MOPA..." after a MOPAC plot
  bool t9_return = false;      // "T9" as third or fourth argument
  bool fit = false;            // "FIT": colour by molecule
  int instance = 1;            // N, 0..9
  int plot_variant = 0;        // 0 MOPAC, 1 MOPAS, 2 MOPAD
  float orbital = 0.0f;        // the orbital number after a MOPA word
  std::string job;             // argument 1, or the name taken from the path
  std::string folder;          // path start: the folder of the path
  std::string refused;         // why the path given cannot be taken (the job is then none)
};
// args[0] is the program's path. The instance is the leading digit of argument 2, so the
// viewer's "<job> 2: ITVX" keeps instance 2; anything that gives no digit 0..9 is instance 1.
StartArgs parse_command_line(const std::vector<std::string>& args);

// The suite drive from a path: its first character, lower-cased, when that is a letter; else c.
char drive_of(std::string_view path);

// A job name that every successor and engine can receive as one argument: 1..50 characters,
// no blank, no control character, no path separator, no colon (a drive in the suite's paths).
bool acceptable_job_name(std::string_view name);
// Tells the user why `name` cannot be a job name.
void refuse_job_name(std::string_view name);
// After the job was read: when its file holds atom lines beyond its title's count, asks whether
// the file may be rewritten with the atoms read. False on No: the job is not to be opened, and
// its file is never rewritten.
bool agree_to_lines_beyond();

// Successors of the shut-down, in the order in which their requests are tested.
enum class Successor { Tavrek9, Vixo, VixoPlot, Launcher };
// The successor that the requests of ccpr ask for: tavrek9 (word 56) before the viewer (68)
// before the viewer for a MOPAC plot (57); none when no request is set.
std::optional<Successor> requested_successor();
// "<nn>": ccpr word 67 rounded, within 0..99, two digits ("05", "99").
std::string orbital_digits(float word);
// The argument vector of a successor; the program is a drive path that the host maps.
std::vector<std::string> successor_argv(Successor s, char drive, std::string_view job, int instance,
                                        bool standalone, float orbital, int variant);

// The whole program: returns the exit code when it stops without a hand-over.
int main_program(int argc, char** argv);
