#pragma once
// The recent-jobs list: the ten last jobs as paths of their structure files ("<folder>/<job>.xyz"),
// entry 1 the most recent, kept in workspace.MRU and across runs in mrul.def in the settings
// folder; entry k is the text of menu item 40066 + k.
#include <functional>
#include <string>
#include <string_view>

// Entries 1, 2, ... from mrul.def, up to ten; entries not read stay blank. Nothing when absent.
void read_mru();
// Replaces mrul.def with the ten entries, each trimmed; an entry shorter than three characters
// is written as one blank.
void write_mru();

// Puts the job of the folder held in the line buffer of linep at the top of the list: a new job
// pushes the others down and drops entry 10; a job already listed moves up from its place.
// The folder keeps its case (host folders may differ only in case); the job name is stored in
// lower case and compared without regard to case. Then sets the ten menu texts.
void update_mru_list(std::string_view job, int length);

// Sets the text of a menu item; the modeller points it at its window's menu.
using MenuTextHook = std::function<void(int id, const std::string& text)>;
void set_menu_text_hook(MenuTextHook hook);

constexpr int mru_first_item = 40067;  // items 40067..40076 hold entries 1..10
