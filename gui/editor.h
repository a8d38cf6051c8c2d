#pragma once
// The host's programs as the windowed programs open a file in them: the text editor, waited
// for, and the viewers, started beside the program.
#include <string>
#include <string_view>

// A file of the current folder as an absolute path, as the host's programs are given it.
std::string absolute_path(const std::string& file);

// Opens a file in the host's text editor and waits for it; says so when the host has none.
void open_in_editor(const std::string& file);
// True when the host has a text editor (nothing is started).
bool editor_available();

// Starts a viewer of a role ("html_viewer", "image_viewer", "terminal") on a file beside the
// program. When the host has none, or the one it has cannot be started or gives up at once
// (sensible-browser on a machine without a browser), the user is told: what is the kind of
// program, shown (what was to be shown) the message's last line.
void open_beside(std::string_view role, const std::string& file, std::string_view what,
                 const std::string& shown);
