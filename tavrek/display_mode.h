#pragma once
#include "model/jobfiles.h"
// The display mode: the modal command loop of the main window with menu 30001 and toolbar
// 30101, from which every other mode is entered. It returns when the program is to end, with
// srot.cont = 0 and the requests for the shut-down left in ccpr.
#include <functional>
#include <string>

// Resource numbers and the tool items of the display mode.
constexpr int display_menu = 30001, display_toolbar = 30101, about_dialog = 128;
constexpr int xyz_filter_string = 20001;

// Entries of the modes that later parts of the modeller provide. An entry left empty keeps its
// menu item and tool button disabled, and its command does nothing.
struct ModeEntries {
  std::function<void()> build;    // 3
  std::function<void()> tinker;   // 13
  std::function<void()> mopac;    // 14, and the MOPAC-return start
  std::function<void()> firefly;  // 15
  std::function<void()> iconc;    // 52
  std::function<void()> orca;     // 85
};
extern ModeEntries mode_entries;

// Item identifiers (40000 + command) of the commands that are not available in this program:
// they are disabled in menu and toolbar when the display mode starts.
bool command_available(int command);

// cursor_x, cursor_y: the last cursor position; release: the release number; drive: the suite
// drive; folder: the working-folder buffer; instance: the digit N.
void display_mode(float& cursor_x, float& cursor_y, int release, char& drive, std::string& folder,
                  char instance);

// The working folder as status part 9 shows it: longer than 34 characters, its first 16,
// "/../" and its last 17.
std::string folder_shown(const std::string& folder);

// The zoom after Z+ (39), Z- (41) or Zrst (42, and Redraw screen 60): steps of 0.1 within
// 0.2 .. 3.8, or 1.0.
float zoomed(int command, float zoom);

// wipef: model/jobfiles.h.
