#pragma once
// The normal modes of a Firefly frequency listing: frequencies, IR intensities, Raman
// activities and displacement vectors, read by the labels of each block; the spectrum lists
// <job>_IR.LST and <job>_RA.LST; the curve of the spectrum plot; the frames of the animation.
#include "engines/common/band_curve.h"
#include "engines/firefly/listing.h"
#include "engines/firefly/text_lines.h"
#include "platform/textio/numbers.h"

#include <optional>
#include <string>
#include <vector>

namespace firefly {

struct Vibrations {
  int natoms = 0;
  int m0 = 0;  // the last mode counted as a rotation or translation
  // Per mode 1..3N (index 0 is mode 1).
  std::vector<float> frequency, ir, raman;
  // Per block of five modes: the line of its first displacement row.
  std::vector<size_t> rows;
  int vibrations() const { return std::max(0, 3 * natoms - m0); }
};

enum class VibStatus {
  Read,
  NotStationary,  // "     * THIS IS NOT A STATIONARY": optimise first
  Unreadable,     // no mode section, or one cut short: no list
};
struct VibRead {
  VibStatus status = VibStatus::Unreadable;
  Vibrations v;
  numbers::Refusal refused;  // an Unreadable block's value that is no finite number, and its line
};
// The mode section of `listing` for a model of `natoms` atoms; `raman` asks for the Raman
// activities as well (a block without them is unreadable).
VibRead read_vibrations(const Lines& listing, int natoms, bool raman);
// The same, the listing given one line at a time.
class ModesRead {
public:
  ModesRead(int natoms, bool raman);
  // Outside the mode section most lines hold no marker: they are passed over here, inline.
  void line(std::string_view line) {
    const size_t i = lines_++;
    if (begins(line, "     * THIS IS NOT A STATIONARY")) not_stationary_ = true;
    if (at_ == At::Read || at_ == At::Unreadable || (at_ == At::Modes && !begins(line, " MODES ")))
      return;
    section(line, i);
  }
  VibRead result() const;

private:
  void section(std::string_view line, size_t i);  // line i in the mode section or its heading
  enum class At { Modes, Frequency, Labels, Rows, Read, Unreadable };
  At refuse(size_t i);  // Unreadable, keeping line i's refused value when there is one
  At at_ = At::Modes;
  bool raman_, not_stationary_ = false;
  Vibrations v_;
  size_t lines_ = 0;
  int first_ = 0, k_ = 0, row_ = 0;  // the block's first mode, its modes, its rows taken
  std::optional<std::vector<float>> freq_, ir_, act_;
  std::string refused_;
  numbers::Refusal refusal_;
};

// The input geometry of the run from the " INPUT CARD>" echo after " $DATA" (title and point
// group skipped): nothing unless every one of the `natoms` atom cards is in the echo, nor when a
// coordinate is not a finite number: `refused` then holds its line and value.
std::optional<std::vector<Xyz>> input_geometry(const Lines& listing, int natoms,
                                               numbers::Refusal& refused);

// The displacement vectors of mode `mode` (1..3N), one per atom; nothing when the rows are cut.
std::optional<std::vector<Xyz>> displacements(const Lines& listing, const Vibrations& v, int mode);

// <job>_IR.LST or <job>_RA.LST (Raman activities scaled so that the largest is 10.0).
std::string spectrum_list(const Vibrations& v, bool raman);
// The mode-choice entries "(F9.2,F10.5,I5)" of the first 100 vibrations.
std::vector<std::string> mode_choices(const Vibrations& v);

// The band list reader, its curve and the animation's frame helpers are shared with the MOPAC
// mode (engines/common/band_curve.h).
using spectrum::Curve;
using spectrum::curve_points;
using spectrum::Peak;
using spectrum::read_spectrum_list;
using spectrum::spectrum_curve;
using spectrum::step_divisor;
using spectrum::frame_after;
using spectrum::frame_name;
using spectrum::animation_atom_limit;
constexpr int choice_entries = 100;

}  // namespace firefly
