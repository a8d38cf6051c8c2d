/*
 * Runs the viewer from start to hand-back: it opens the window, takes in the command line, reads
 * the structure, draws the first frame and enters the event loop. Start values come before the
 * command line, which comes before the first read. When the loop ends, or when there is nothing to
 * show, end_viewer closes the window and starts the successor program, if one is named.
 */
#include "vixo/viewer_main.h"

#include "gui/notify_kit.h"
#include "model/model.h"
#include "model/notify.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/textio/textio.h"
#include "vixo/command_line.h"
#include "vixo/crystal.h"
#include "vixo/elements.h"
#include "vixo/emphasis.h"
#include "vixo/events.h"
#include "vixo/reader.h"
#include "vixo/records.h"
#include "vixo/scene.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <string>
#include <vector>

namespace vixo {

namespace {

// Denormal results and operands become zero, as the viewer's arithmetic expects.
void flush_denormals() {
#if defined(__SSE__)
  // Bit 15 flushes denormal results to zero and bit 6 treats denormal operands as zero; other
  // control bits are kept. The setting belongs to the calling thread.
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
}

// Close of the window and the hand-back; returns the exit code when no successor started.
int end_viewer() {
  kit::Kit& k = kit::the();
  k.gl_release();
  k.close_window();
  std::vector<std::string> argv = hand_back_argv();
  if (argv.empty()) return 0;
  if (argv[0].ends_with("vurnel.exe")) {
    // The launcher lies outside the suite: it is looked for like an outside program.
    const host::EngineLookup found = host::find_engine({argv[0]}, "launcher", {"vurnel"});
    if (found.command.empty()) {
      k.message(kit::Icon::Error, kit::Buttons::Ok, host::engine_missing("vurnel", found), " ");
      return 2;
    }
    std::vector<std::string> launcher = found.command;
    // The found command may be several words; it replaces only argv[0], and the original arguments
    // follow it.
    launcher.insert(launcher.end(), argv.begin() + 1, argv.end());
    argv = launcher;
  }
  k.hand_over(argv);
  return 2;  // hand_over does not return
}

}  // namespace

int viewer_main(int argc, char** argv) {
  // Comes first so that all later arithmetic on this thread runs in the same mode.
  flush_denormals();
  host::set_root_from_argv0(argc > 0 ? argv[0] : "vixo");
  kit::init(argc, argv);
  kit::Kit& k = kit::the();
  notify_through_kit();
  k.open_window(800, 600, "Vixo OpenGL Graphics  -  structure and density viewer");
  k.install_menu(viewer_menu);
  k.status_parts({std::begin(status_part_widths), std::end(status_part_widths)});
  k.gl_bind(kit::main_window);

  vview_start_values();
  install_crystal_files();
  // A value here is the text of the refusal; the viewer then ends with 1 and hands nothing back.
  if (const auto refused = read_command_line(k.args())) {
    k.message(kit::Icon::Error, kit::Buttons::Ok, *refused, " ");
    k.gl_release();
    k.close_window();
    return 1;
  }
  rot.drive = vstart.drive;
  vstart.os_version = 1000;
  vstart.title = vstart.job;

  read_structure(vview.reader_scale);
  k.status(3, " ");
  if (vfile.crystal == 1) {
    vview.atom_size = 0.005f;
    vview.zoom = 0.7f;
  }
  if (vstart.special == 1) {
    vstart.title.assign(1, ' ');
    if (vstart.mopac == 1 && vstart.variant == 1) vstart.title = "Spin Plot";
    if (vstart.mopac == 1 && vstart.variant == 2) vstart.title = "Density";
    if (vstart.mopac == 1 && vstart.variant == 0) {
      vstart.title = "M.O. ";
      vstart.title.append(textio::list_write({vfile.ipsi}));
    }
  }
  if (vstart.title.size() > 30) vstart.title.resize(30);
  k.status(1, vstart.title);
  k.status(2, std::string(1, vstart.digit));
  // In morphology mode an empty atom list is accepted and the viewer carries on.
  if (vmodel.N == 0 && vstart.morphology == 0) {
    k.message(kit::Icon::Info, kit::Buttons::Ok, "No Suitable Input", " ");
    return end_viewer();
  }
  setup_gl_view();
  // Spheres get 12 steps of detail in a density map and 32 otherwise, set before the first frame.
  vview.detail = map_mode() ? 12 : 32;
  read_colour_map();
  draw_scene();
  read_emphasis_list();
  viewer_loop();
  return end_viewer();
}

}  // namespace vixo
