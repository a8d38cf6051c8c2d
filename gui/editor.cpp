#include "gui/editor.h"

#include "platform/host/host.h"
#include "platform/kit/kit.h"

namespace {

std::string absolute(const std::string& file) {
  std::string path = host::resolve(file);
  if (!path.empty() && path[0] != '/') path = host::current_folder() + "/" + path;
  return path;
}

}  // namespace

bool editor_available() { return !host::host_program("editor", "x").empty(); }

void open_in_editor(const std::string& file) {
  const std::vector<std::string> argv = host::host_program("editor", absolute(file));
  if (argv.empty()) {
    kit::the().message(kit::Icon::Warning, kit::Buttons::Ok,
                       "No text editor was found.\rName one in vurnel/PALDIR/hostprogs.def.");
    return;
  }
  host::RunOptions o;
  o.wait = true;
  kit::the().run(argv, o);
}
