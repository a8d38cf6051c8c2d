/*
 * Passes messages and status texts to installed hooks and remembers the latest ones. The text is
 * stored before a hook is called, so the hook and later readers see the same string. Without a
 * message hook the text goes to standard error, while a status text is just kept.
 */
#include "model/notify.h"

#include <array>
#include <cstdio>

namespace {
MessageHook message_hook;
StatusHook status_hook;
std::string last_text;
// Eleven entries let parts 1 to 10 index directly; entry 0 is not used.
std::array<std::string, 11> status_texts;
int shown = 0;
}  // namespace

void show_message(std::string_view text, MsgIcon icon) {
  last_text.assign(text);
  ++shown;
  if (message_hook) {
    message_hook(last_text, icon);
    return;
  }
  std::string plain = last_text;
  for (char& c : plain)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s\n", plain.c_str());
}

void show_message(std::initializer_list<std::string_view> lines, MsgIcon icon) {
  std::string text;
  for (std::string_view l : lines) {
    if (!text.empty()) text += '\r';
    text += l;
  }
  show_message(text, icon);
}

void show_status(int part, std::string_view text) {
  if (part < 1 || part > 10) return;
  status_texts[static_cast<size_t>(part)].assign(text);
  if (status_hook) status_hook(part, status_texts[static_cast<size_t>(part)]);
}

void set_message_hook(MessageHook hook) { message_hook = std::move(hook); }
void set_status_hook(StatusHook hook) { status_hook = std::move(hook); }

const std::string& last_message() { return last_text; }

const std::string& last_status(int part) {
  // An invalid part needs a lasting empty string, because a reference is returned.
  static const std::string none;
  if (part < 1 || part > 10) return none;
  return status_texts[static_cast<size_t>(part)];
}

int message_count() { return shown; }

// The hooks stay installed.
void reset_notify() {
  last_text.clear();
  for (auto& s : status_texts) s.clear();
  shown = 0;
}
