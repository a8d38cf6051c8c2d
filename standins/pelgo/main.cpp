// pelgo, the Lewis viewer: shows the Lewis structure of lewis.brt in a window until its close box.
// "pelgo N" (the modeller's instance digit) or "pelgo" reads lewis.brt in the current folder;
// "pelgo <path>" reads the file at that path.
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "standins/pelgo/lewis_file.h"
#include "standins/pelgo/lewis_view.h"

#include <fstream>
#include <string>

namespace {

bool is_instance_digit(const std::string& s) { return s.size() == 1 && s[0] >= '0' && s[0] <= '9'; }

}  // namespace

int main(int argc, char** argv) {
  host::set_root_from_argv0(argv[0]);
  kit::init(argc, argv);
  kit::Kit& k = kit::the();

  std::string path = "lewis.brt";
  if (argc > 1 && !is_instance_digit(argv[1])) path = argv[1];
  const std::string file = host::resolve(path);

  pelgo::LewisFile lewis;
  std::ifstream in(file, std::ios::binary);
  std::string error;
  if (!in || host::is_folder(file)) {
    k.message(kit::Icon::Error, kit::Buttons::Ok,
              "The Lewis file " + file + " cannot be opened.\rRun the Lewis analysis first.");
    return 1;
  }
  if (!pelgo::read_lewis(in, lewis, error)) {
    k.message(kit::Icon::Error, kit::Buttons::Ok,
              "The Lewis file " + file + " cannot be read:\r" + error);
    return 1;
  }

  k.open_window(640, 480, "pelgo - Lewis structure - " + file);
  auto draw = [&] {
    const kit::Size s = k.window_size();
    k.select(kit::main_window);
    pelgo::draw_lewis(k, lewis, s.w, s.h);
    k.update_target();
  };
  draw();
  for (;;) {
    const kit::Event e = k.wait_event();
    if (e.kind == kit::Ev::Close) break;
    if (e.kind == kit::Ev::Resize || e.kind == kit::Ev::Expose) draw();
  }
  k.close_window();
  return 0;
}
