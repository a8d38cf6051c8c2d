#pragma once
// Readers of a MOPAC listing (<job>.LST) and the logs made from it: the net charges, the charges
// log <job>_chg.log, the spin log <job>_spn.log, the orbital energies with their H.O.M.O. and
// L.U.M.O. marks, the total energy and the final coordinates.
#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace mopac {

// Orbital energies kept from a MOPAC 6 listing; further values overwrite the last.
constexpr int max_orbital_energies = 500;
// Models of more atoms get an empty charges log and leave the charges record alone.
constexpr int max_logged_atoms = 250;

// The net charges block: from the current position of `in`, the line that begins with
// "              NET ATOMIC CH", two lines skipped, then one line per atom, its columns 1-23
// blanked and the first number of the rest taken. Ends early at the end of the listing (or a
// line without a number): `charges` then holds what was read. A block of another number of
// atoms than `atoms`, or a charge that is not a finite number, is refused: `refused` says why
// and where ("line 171: ..."), for a message that names the listing before it.
struct NetCharges {
  bool found = false;
  std::vector<float> charges;
  std::string refused;
};
NetCharges read_net_charges(std::istream& in, int atoms);

// The charges log for the model's labels: "#MOP atom charges", then one "(A4,F16.4)" record per
// charge read; empty for models of more than 250 atoms. Its readers take the charge
// free-format after column 4, so a charge too wide for F16.4 widens its field.
std::string charges_log(const std::vector<float>& charges, int atoms);
// The spin log: "#MOP spin densities", then one "(A4,F19.7)" record per atom (widened as the
// charges log).
std::string spin_log(const std::vector<float>& spins);

// What UpDate reads from a listing, in the order it reads it. `fault` is set when the listing
// ended while a marker or an atom line was still awaited; the parts read before stay.
// Coordinates are given only when every atom's line was read. A value that is not a finite
// number, or a geometry or charges block of another number of atoms than the job's, refuses
// the whole listing: `refused` says why and where, and `fault` is set.
struct Update {
  bool fault = false;
  std::string refused;
  // MOPAC 6
  bool energy_found = false;
  float energy = 0.0f;      // eV
  std::string energy_text;  // columns 37-56 of the energy line, for the status bar
  bool orbitals_found = false;
  int filled = 0;  // filled levels, plus one for an open shell: the H.O.M.O.
  std::vector<float> orbitals;
  bool charges_found = false;
  std::vector<float> charges;
  // An open-shell energy run reached the spin densities: the spin log is written afresh, with
  // the densities read (none when the listing ends before its block).
  bool spin_log = false;
  std::vector<float> spins;
  // both engines
  bool coordinates_found = false;
  std::vector<std::array<float, 3>> coordinates;
};
// version: 0 MOPAC 6, above 0 MOPAC 2016 (only the final coordinates are read).
Update read_update(std::istream& listing, int version, int atoms, int multiplicity,
                   bool energy_run);

// Job-log records of a MOPAC 6 parse: the orbital energies from the highest down with the marks
// at the filled level and the one above, then the total energy in eV and kJ/mol. Fields too
// narrow for a value are widened (the job log is read by no program).
std::vector<std::string> orbital_log(const Update& u);

// What a listing tells of a run beside its results: whether it holds vibrations (the normal
// coordinate analysis a FORCE deck asks for), and the engine's reasons for a run that gave no
// result: the lines of MOPAC 22's closing account "Error and normal termination messages" other
// than "JOB ENDED NORMALLY", and the messages framed " ** ... **" after the deck's title line
// (" Mopac run for <job>"). Each reason once, without its frame, in the order met; at most 6.
struct RunAccount {
  bool vibrations = false;
  std::vector<std::string> reasons;
};
RunAccount run_account(std::istream& listing);

// The turn by 2 degrees about the x axis that every parsed geometry takes.
void turn_two_degrees(float& y, float& z);

}  // namespace mopac
