/*
 * Shows a vibration by moving the model's own coordinates and redrawing after each step. The
 * animation works on a copy of the start positions, writes it into the model before every redraw
 * and puts the start back at the end. Saving copies the frame files found in the current folder,
 * so it belongs after an animation.
 */
#include "tavrek/modes/vibration_dialog.h"

#include "engines/common/band_curve.h"
#include "model/ccpr.h"
#include "model/jobfiles.h"
#include "model/lines.h"
#include "model/model.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/refresh.h"

#include <optional>

void register_vibration_dialog() {
  // clang-format off
  kit::add_dialog(animate_dialog, {"20         Animate Vibration", {
      kit::label(1001, "Freg. cm**-1 Intensity   No."),
      kit::choice(anim_ctl::modes, ""),
      kit::with_value(kit::spin(anim_ctl::amplitude, "Amplitude", 1, 10), "5"),
      kit::check_box(anim_ctl::steps40, "40 steps"),
      kit::label(1002, "Default 20 Steps"),
      kit::button(1, "OK", true),
      kit::button(2, "Cancel"),
  }});
  // clang-format on
}

AtomPositions model_positions() {
  AtomPositions p;
  for (int i = 1; i <= srot.NATOMS; ++i)
    p.push_back({srot.REC(i, rec_col::x), srot.REC(i, rec_col::y), srot.REC(i, rec_col::z)});
  return p;
}

void set_model_positions(const AtomPositions& p) {
  // Atoms count from 1 and the list from 0; atoms beyond the end of a shorter list keep their
  // place.
  for (int i = 1; i <= srot.NATOMS && static_cast<size_t>(i) <= p.size(); ++i) {
    srot.REC(i, rec_col::x) = p[static_cast<size_t>(i - 1)][0];
    srot.REC(i, rec_col::y) = p[static_cast<size_t>(i - 1)][1];
    srot.REC(i, rec_col::z) = p[static_cast<size_t>(i - 1)][2];
  }
}

void animate_vibration(const AtomPositions& start, const AtomPositions& d, int amplitude,
                       bool forty) {
  kit::Kit& k = kit::the();
  k.status(9, "Animating Vibrations");
  // A 20-frame movie would otherwise keep MV21 to MV40 of an earlier 40-frame one.
  host::remove_matching("", "MV", ".INS");
  ccpr[ccpr_word::movie_files] = 1.0f;
  ccpr[ccpr_word::fast_drawing] = 1.0f;
  const float divisor = spectrum::step_divisor(amplitude);
  AtomPositions at = start;
  for (int cycle = 1; cycle <= 4; ++cycle)
    for (int phase = 1; phase <= 4; ++phase)
      for (int step = 1; step <= 10; ++step) {
        // The steps of a phase add up to 55 d / divisor: phase 1 goes out, 2 returns, 3 goes to
        // the other side and 4 returns. Amplitude 5 gives the divisor 115, so the peak is about
        // 0.48 d.
        const float sign = phase == 1 || phase == 4 ? 1.0f : -1.0f;
        for (size_t i = 0; i < at.size() && i < d.size(); ++i)
          for (size_t c = 0; c < 3; ++c)
            at[i][c] += sign * static_cast<float>(step) * d[i][c] / divisor;
        set_model_positions(at);
        update();
        if (cycle == 1)
          if (const int f = spectrum::frame_after(phase, step, forty))
            winsf(spectrum::frame_name(f));
        if (phase == 1) k.wait(5);
      }
  // The summed float steps may miss the start by rounding, so it is restored exactly.
  set_model_positions(start);
  update();
}

void save_movie_frames() {
  kit::Kit& k = kit::the();
  if (k.message(kit::Icon::Question, kit::Buttons::YesNo, "Save movie files to another folder?",
                " ", kit::answer_no) != kit::answer_yes)
    return;
  const std::optional<std::string> folder = k.choose_folder(" Select a DIR for movie files");
  if (!folder || folder->empty()) return;
  host::remove_matching(*folder, "MV", ".INS");
  for (const host::Entry& e : host::list_folder(".")) {
    const std::string upper = upper_case(e.name);
    // More than six characters means something stands between "MV" and ".INS"; the upper-case copy
    // lets lower-case names match too.
    if (!e.folder && upper.size() > 6 && upper.starts_with("MV") && upper.ends_with(".INS"))
      host::copy(e.name, *folder + "/" + e.name);
  }
}
