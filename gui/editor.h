#pragma once
// The host's text editor, as the windowed programs open a file in it.
#include <string>

// Opens a file in the host's text editor and waits for it; says so when the host has none.
void open_in_editor(const std::string& file);
// True when the host has a text editor (nothing is started).
bool editor_available();
