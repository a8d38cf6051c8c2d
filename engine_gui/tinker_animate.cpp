/*
 * Shows a vibration mode as a movie by running VIBRATE and passing its frames through the model
 * and the job structure file. animate saves that file as <job>.bak, then repeats a cycle of
 * dialog, run, show_movie and restore until the mode is 0 or a step fails. Because the frames
 * overwrite both the file and the model, every way out of the loop leads to the final restore from
 * the backup.
 */
#include "engine_gui/tinker_animate.h"

#include "engines/tinker/frames.h"
#include "engines/tinker/run.h"
#include "engines/tinker/vibrate.h"
#include "model/ccpr.h"
#include "model/connect.h"
#include "model/jobfile.h"
#include "model/jobfiles.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

#include <algorithm>
#include <fstream>

namespace tinker {

namespace {

kit::Kit& K() { return kit::the(); }

// After `shown` the dialog comes up again for another mode; `ended` leaves the loop in animate.
enum class Movie { shown, ended };

// The job structure file from <job>.bak, read into the model.
void restore(const std::string& backup, const ModelFiles& io) {
  // The copy must come first, since the read takes whatever the job file then holds.
  host::copy(backup, job_file(".XYZ"));
  io.read();
}

// Five passes of the mode's seven frames. `ended` when the file is missing, ends before seven
// frames or holds a frame that does not read; a frame that does not read never reaches the model.
Movie show_movie(const std::string& frames, const std::function<void()>& redraw,
                 const ModelFiles& io) {
  for (int pass = 1; pass <= vibration_passes; ++pass) {
    // Opened anew for each pass, so that reading starts again at the first frame.
    std::ifstream in(host::resolve(frames), std::ios::binary);
    if (!host::exists(frames) || !in) return Movie::ended;
    host::remove_matching("", "MV", ".INS");
    for (int frame = 1; frame <= vibration_frames; ++frame) {
      std::vector<FrameAtom> atoms;
      std::string problem;
      const FrameRead r = read_frame(in, atoms, problem);
      if (r == FrameRead::end) return Movie::ended;
      if (r == FrameRead::cut) {
        K().message(kit::Icon::Warning, kit::Buttons::Ok,
                    frames + ": " + problem + ". The animation ends; the structure is restored.",
                    " ");
        return Movie::ended;
      }
      take_frame(atoms);
      // Each frame is written to the job file and read back, so the model is rebuilt as in an
      // ordinary load before lbond and the redraw.
      io.write();
      if (io.read() != 1) return Movie::ended;
      lbond();
      redraw();
      winsf(movie_tag(frame));
      K().wait(20);
    }
  }
  return Movie::shown;
}

}  // namespace

void register_animate_dialog() {
  kit::add_dialog(animate_dialog, {"ANIMATE", {
      kit::with_value(kit::int_field(animate_mode, "Vibration No."), "0"),
      kit::within(kit::real_field(animate_amplitude, "Amplitude", "(F4.2)"), 0.1, 1.0),
      kit::button(1, "OK", true),
  }});
}

void animate(int /*folder*/, const std::function<void()>& redraw, const ModelFiles& files) {
  // An empty callback falls back to wfile or ofile.
  const ModelFiles io{files.write ? files.write : std::function<bool()>(wfile),
                      files.read ? files.read : std::function<int()>(ofile)};
  const std::string job = job_name();
  const std::string backup = job + ".bak";
  // Copies the file on disk, not the arrays, so a restore brings back the structure as last saved.
  host::copy(job_file(".XYZ"), backup);
  const Programs programs = find_programs();
  const std::string vibrate = programs.of("VIBRATE");
  // Declared outside the loop, so the next dialog offers the amplitude last entered, while the
  // mode starts at 0 again.
  float amplitude = 0.1f;
  for (;;) {
    int m = 0;
    {
      auto d = K().load_dialog(animate_dialog);
      if (!d) break;
      d->put_int(animate_mode, 0);
      d->put_real(animate_amplitude, amplitude);
      d->show();
      m = d->get_int(animate_mode);
      amplitude = std::clamp(static_cast<float>(d->get_real(animate_amplitude)), 0.1f, 1.0f);
    }
    // Leaving the mode at its preset 0 is the normal way to finish.
    if (m <= 0) break;
    m = std::max(1, mode_limit(m, srot.NATOMS));
    ccpr[ccpr_word::last_vibration] = static_cast<float>(m);
    K().status(9, "Animating");
    if (vibrate.empty()) {
      K().message(kit::Icon::Warning, kit::Buttons::Ok, missing_message(programs), " ");
      break;
    }
    const std::string frames = frame_name(job, m);
    // Frames left by an earlier run of the same mode must not be there when VIBRATE starts.
    host::remove(frames);
    host::RunRecord record = run_record(job);
    prepare_run(job, record);
    std::string problem;
    if (!host::replace_file(answers_file, animate_answers(job, m, amplitude), problem)) {
      K().message(kit::Icon::Error, kit::Buttons::Ok,
                  std::string(answers_file) + " could not be written: " + problem, " ");
      break;
    }
    K().status(9, "Calculating");
    const host::RunResult r = K().run({vibrate}, run_options(job, record));
    // Only the frames this run wrote are shown.
    if (!r.wrote(frames)) {
      K().message(
          kit::Icon::Warning, kit::Buttons::Ok,
          "VIBRATE wrote no " + frames + ": mode " + std::to_string(m) + " is not animated.", " ");
      break;
    }
    if (show_movie(frames, redraw, io) == Movie::ended) break;
    // Puts the starting structure back, so the next mode is not calculated from the last frame
    // shown.
    restore(backup, io);
    lbond();
    redraw();
    winsf("MV01");
  }
  // Also runs when no movie was shown. The write that follows repeats the full save for the
  // restored model, with wfile's companion step when the default is used.
  restore(backup, io);
  io.write();
  io.read();
  lbond();
  redraw();
  K().status(9, " ");
  K().status(10, " ");
}

}  // namespace tinker
