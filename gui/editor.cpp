/*
 * Finds the host's programs by role and runs them on a file through the kit. An empty argument
 * vector from host_program means that there is no such program, and the user then gets a message
 * with a hint for that role.
 */
#include "gui/editor.h"

#include "platform/host/host.h"
#include "platform/kit/kit.h"

std::string absolute_path(const std::string& file) {
  // An empty result stays empty instead of becoming the bare folder.
  std::string path = host::resolve(file);
  if (!path.empty() && path[0] != '/') path = host::current_folder() + "/" + path;
  return path;
}

// The file name is a dummy; only whether a command comes back matters.
bool editor_available() { return !host::host_program("editor", "x").empty(); }

void open_in_editor(const std::string& file) {
  const std::vector<std::string> argv = host::host_program("editor", absolute_path(file));
  if (argv.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No text editor was found.\r" + host::host_program_hint("editor"));
    return;
  }
  host::RunOptions o;
  o.wait = true;
  o.end_with_caller = false;  // the user's own window: our end does not close it
  kit::the().run(argv, o);
}

void open_beside(std::string_view role, const std::string& file, std::string_view what,
                 const std::string& shown) {
  const std::vector<std::string> argv = host::host_program(role, file);
  if (!argv.empty()) {
    host::RunOptions o;
    o.wait = false;
    // Exit code -1 or 0 counts as opened. Another code, or a failed start, falls through to the
    // message for a missing program.
    o.watch_ms = 1000;
    const host::RunResult r = kit::the().run(argv, o);
    if (r.started && (r.exit_code == -1 || r.exit_code == 0)) return;
  }
  std::string text =
      "No " + std::string(what) + " was found.\r" + host::host_program_hint(role);
  if (!shown.empty()) text += "\r" + shown;
  kit::the().message(kit::Icon::Warning, kit::Buttons::Ok, text);
}
