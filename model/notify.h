#pragma once
// Message boxes and status-bar texts for code that also runs without a window. A program with
// a window installs hooks (the modeller points them at the kit); without a hook the texts go to
// standard error. The last texts are kept, so tests can read what was shown.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

enum class MsgIcon { Information, Warning, Error };

// A message box with an OK button and a title of one blank.
void show_message(std::string_view text, MsgIcon icon = MsgIcon::Warning);
// Lines of one message, joined with carriage returns.
void show_message(std::initializer_list<std::string_view> lines, MsgIcon icon = MsgIcon::Warning);
// Text of status-bar part 1..10 of the main window.
void show_status(int part, std::string_view text);

using MessageHook = std::function<void(const std::string& text, MsgIcon icon)>;
using StatusHook = std::function<void(int part, const std::string& text)>;
void set_message_hook(MessageHook hook);  // an empty hook restores standard error
void set_status_hook(StatusHook hook);

const std::string& last_message();         // empty when none was shown
const std::string& last_status(int part);  // parts 1..10
int message_count();                       // messages shown since the start or the last reset
void reset_notify();                       // forget the last texts and the count
