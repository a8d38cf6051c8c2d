#pragma once
// The settings and working-folder files of the settings folder <root>/vurnel/PALDIR: tavrek.def
// (library folder, scratch folder, user level), dir<N>.def (working folder of instance N),
// DIR.DEF (the last folder), the launcher's run marker vrn_run<N>.dat; and ckfile, which
// classifies a job name against the current folder.
#include <array>
#include <string>
#include <string_view>

// A file of the settings folder; every drive letter names the same suite root.
std::string settings_file(std::string_view name);

// Start-up: reads tavrek.def into the library and scratch folders of linep and the user level
// into ccpr word 63. An absent file is created with "c:\tavrek\library", "c:\tavrek\scratch"
// and the level 1; a file with a missing or unreadable record is rewritten with the folders
// read so far (defaults for the others) and the level 1.
void read_settings();
// Records 1 and 2 of tavrek.def into the library and scratch folders; false, and linep left as
// it was, when the file cannot be read.
bool read_settings_folders();
// Setup: writes the user level as record 3 of tavrek.def (list-directed), keeping records 1
// and 2; an absent file is written with the folders of linep.
bool write_user_level(float level);

// dir<N>.def, N = 0..9: created holding "<d>:\tavrek\scratch" when absent.
void ensure_dir_def(int n);
// Its folder; false when the file is absent or empty.
bool read_dir_def(int n, std::string& folder);
void write_dir_def(int n, std::string_view folder);
// Start-up: creates dir<N>.def when absent, reads its folder into `folder` and makes that folder
// current; false when the folder cannot be entered (the current folder then stays).
bool enter_working_folder(int n, std::string& folder);

// DIR.DEF: the last folder.
bool read_last_folder(std::string& folder);
void write_last_folder(std::string_view folder);

// The folder of the job that instance N now works on, where the next start of the instance and
// every hand-back (viewer, MOPAC plot, tavrek9) read it: dir<N>.def, and DIR.DEF as the last
// folder.
void record_job_folder(int n, std::string_view folder);

// The launcher runs instance N: vrn_run<N>.dat exists and holds more than one byte.
bool launcher_running(int n);

// Classifies the job (its first `length` characters) in the current folder; the caller sets
// result to 0 first. Adds 1 when <job>.INS is absent, 2 when <job>.XYZ is absent and 10 for
// every "LIBRARY" (any case) in the folder's name; gives -5 for the job "ptest" in the scratch
// folder. Leaves the upper-cased folder name in the line buffer.
void ckfile(std::array<char, 50>& job, int length, int& result);
// The number of "LIBRARY" (any case) in a folder's name below the suite root: 10 for each, the
// rule by which ckfile refuses library folders.
int library_count(std::string_view folder);
