#pragma once
// The normal modes of a Firefly frequency listing: frequencies, IR intensities, Raman
// activities and displacement vectors, read by the labels of each block; the spectrum lists
// <job>_IR.LST and <job>_RA.LST; the curve of the spectrum plot; the frames of the animation.
#include "engines/firefly/listing.h"
#include "engines/firefly/text_lines.h"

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
};
// The mode section of `listing` for a model of `natoms` atoms; `raman` asks for the Raman
// activities as well (a block without them is unreadable).
VibRead read_vibrations(const Lines& listing, int natoms, bool raman);

// The input geometry of the run from the " INPUT CARD>" echo after " $DATA" (title and point
// group skipped): nothing unless every one of the `natoms` atom cards is in the echo.
std::optional<std::vector<Xyz>> input_geometry(const Lines& listing, int natoms);

// The displacement vectors of mode `mode` (1..3N), one per atom; nothing when the rows are cut.
std::optional<std::vector<Xyz>> displacements(const Lines& listing, const Vibrations& v, int mode);

// <job>_IR.LST or <job>_RA.LST (Raman activities scaled so that the largest is 10.0).
std::string spectrum_list(const Vibrations& v, bool raman);
// The mode-choice entries "(F9.2,F10.5,I5)" of the first 100 vibrations.
std::vector<std::string> mode_choices(const Vibrations& v);

// The peaks of a spectrum list: frequency and intensity of each row up to "  END".
struct Peak {
  float frequency = 0, intensity = 0;
};
std::vector<Peak> read_spectrum_list(const Lines& list);

// The spectrum curve: 1900 points, point k for 2(k + 99) cm-1, heights in plot fractions, IR
// bands pointing down from 0.9, Raman bands up from 0.2.
constexpr int curve_points = 1900;
struct Curve {
  std::vector<float> x, y;          // index 0 is point 1
  std::vector<std::string> log;     // the scaled peaks "(F9.2,F10.5,I5)"
};
Curve spectrum_curve(const std::vector<Peak>& peaks, float scale, bool raman);

// The animation: the divisor 155 - 8A of amplitude A, the frame written after step `step`
// (1..10) of quarter `quarter` (1..4) of the first cycle (0 for none), and the frame names.
float step_divisor(int amplitude);
int frame_after(int quarter, int step);
std::string frame_name(int frame);  // "MV01".."MV20"
constexpr int animation_atom_limit = 35;
constexpr int choice_entries = 100;

}  // namespace firefly
