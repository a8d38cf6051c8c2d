#pragma once
// The inputs of an electron-localisation analysis with DGRID from the job's AIMPAC
// wavefunction <job>.WFN: the batch file <job>_D.BAT that converts it, the script <job>_D.inp,
// and the ELF input generator pranik.
#include <string>
#include <string_view>

namespace firefly {

// <job>_D.inp: the 29 records of the density, basin, overlap and delocalisation run.
std::string dgrid_script(std::string_view job);

enum class Dgrid {
  NoWavefunction,  // no <job>.WFN of the job's last Firefly run in the job folder: nothing done
  NoDgrid,         // neither DGRID 5.1 nor 5.0 found: only pranik is run
  Written,         // <job>_D.BAT and <job>_D.inp written, pranik run
};
// In the current folder, with the programs in <drive>:\vurnel\bin. The batch file names the
// found DGRID by its host path; pranik runs in a folder of its own, its files in the record.
Dgrid write_dgrid_input(std::string_view job, char drive);

}  // namespace firefly
