#pragma once
// The viewer's main program: the window, the command line, the first read and drawing of the
// job, the event loop and, at the close, the hand-back to the modeller or the launcher.

namespace vixo {

// The viewer's menu.
constexpr int viewer_menu = 30001;
constexpr int status_part_widths[] = {2000, 4000, 1000, 300, 1000, 1000};

// Runs the viewer; returns the exit code when no successor was started (2 when the launcher
// could not be found, 1 for a refused job name).
int viewer_main(int argc, char** argv);

}  // namespace vixo
