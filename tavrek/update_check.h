#pragma once
// Two small duties of the display mode that read text left by others: the release check of
// Help/Update (the version file fetched over HTTP(S) and compared with our release number) and
// the charge display after Setup (charges of <job>_chg.log as atom labels and colours).
#include <functional>
#include <string>
#include <string_view>

constexpr int tavrek_release = 6001060;

// The version file's address: the first non-blank line of update.def in the settings folder;
// empty when the file is missing or holds none.
std::string version_address();

struct Fetched {
  bool ok = false;
  std::string body;
  std::string error;  // why it failed
};
// GET of an http or https address, at most 64 KiB, within timeout_ms; redirects are followed
// (at most 3). The body is only kept as text: nothing fetched is ever run.
Fetched fetch_text(const std::string& url, int timeout_ms);

// The release number of a version file: the first line whose columns 1-7 are "version", read
// as one free-format integer after column 7 (control characters in columns 1-30 count as
// blanks). False when there is no such line or no integer on it.
bool read_release(std::string_view text, int& release);

enum class UpdateOutcome { NoAddress, FetchFailed, NoRelease, Latest, NewerDeclined, Download };
using YesNoQuestion = std::function<bool(const std::string& question)>;

// Help/Update: replaces vurnel_ver.txt in the current folder with the version file and compares
// its release with ours. Every outcome is shown in a message box (ask is asked about a newer
// release; without ask the answer is No). On Yes the download page <d>:\vurnel\paldir\dload2.htm
// is opened beside us and srot.cont is set to 0: the caller waits 3 seconds, repainting, and
// leaves the display mode so that the program ends.
UpdateOutcome check_for_updates(int release, const YesNoQuestion& ask, int timeout_ms = 10000);

// After Setup: with "Atom Charge Labels" (ccpr word 70) on, word 69 shows the charges as labels;
// with word 70 or "Atom charge colours" (82) on, reads <job>_chg.log into the charges record.
// When the log is missing or its charge count is not the atom count, words 69, 70 and 82 are
// cleared (the user is told when the log holds no charges or the model has over 250 atoms). With
// colours on and CBMN (86) off, each atom of the drawing copy gets colour 16 + k of the contour
// level k nearest to its charge over the largest magnitude seen (word 83). Returns the number of
// charges read.
int charge_display();

// The label of atom i while charges are shown: its charge as "(F6.3)" when negative, else
// "(F5.3)" (-0.500, 0.250); empty for an atom beyond the 250 of the charges record.
std::string charge_label(int i);

// Colour number 17..48 of a charge scaled to -1..1: the last contour level within 0.04, else
// the nearest one.
int charge_colour(float x);
