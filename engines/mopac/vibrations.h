#pragma once
// The normal modes of a MOPAC FORCE listing (<job>.LST): the orientation of the force
// calculation, the mode blocks (frequencies and displacements), the transition dipoles as IR
// intensities; the band list <job>_IR.LST and the rows of the animation dialog.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace mopac {

using Xyz = std::array<float, 3>;

// Vibration modes of N atoms: 3N - 6, 3N - 5 when every atom lies on one line, 1 below 3 atoms.
int mode_count(const std::vector<Xyz>& atoms);

struct NormalModes {
  bool gradient_too_large = false;  // " ** GRADIENT IS TOO LARGE": no stationary point
  // Why the listing was refused, with its line ("line 120: ..."): a value that is not a finite
  // number, or an orientation of another number of atoms than the job's. Nothing else is
  // given then.
  std::string refused;
  std::vector<Xyz> orientation;     // the atoms of the force calculation, when all were read
  int modes = 0;                    // o
  int read = 0;                     // modes whose block was read
  // Per mode 1..o (index 0 is mode 1); a mode not read has frequency and intensity 0.
  std::vector<float> frequency, intensity;
  std::vector<std::vector<Xyz>> displacement;  // per mode, per atom; empty when not read
};

// Reads the listing for a model of `atoms` atoms (positions `model` when the listing has no
// orientation block). The blocks follow "           NORMAL" or, with `mass_weighted`,
// "           MASS-W": each block's "Root No." line names its modes, its frequency line holds
// one value per mode, and each of its 3N rows begins with the row index followed by one value
// per mode. Intensities: after "          DESCRIPTION OF VIB", the number after the label of the
// " T-DIPOLE" (MOPAC 2016) or " TRANSITION DIPOLE" (MOPAC 22) line that follows a " VIBRATION"
// line, for that mode; a mode without one has 0.
NormalModes read_normal_modes(std::string_view listing, int atoms, const std::vector<Xyz>& model,
                              bool mass_weighted);

// <job>_IR.LST: "  ", "  IR Spectrum", "  freq.cm**-1  Int.  No.", one "(F9.2,F10.5,I5)" row per
// mode, "  END". It is read list-directed: a value too wide for its field widens it.
std::string band_list(const NormalModes& m);
// The rows of the band list without the line ends: the entries of the animation dialog.
std::vector<std::string> band_rows(const NormalModes& m);

}  // namespace mopac
