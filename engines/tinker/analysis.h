#pragma once
// The smaller Tinker analyses: the answers of spacefill and of ANALYZE, the dihedral energy
// profile's table, the per-atom charge lines of the key file, and lines appended to the key.
#include "engines/common/dihedral_profile.h"

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace tinker {

// spacefill (TAVREK2.inp): <job>.xyz; the choice (1 van der Waals, 2 accessible, 3 contact and
// reentrant); for 2 and 3 the probe radius "(F4.1)"; the hydrogen answer; "N".
std::string spacefill_answers(std::string_view job, int choice, float probe, bool hydrogens);
// ANALYZE: <job>.xyz, the qualifier letter, and "ALL" after "A" or "P".
std::string analyze_answers(std::string_view job, char letter);

// The dihedral energy profile: one point per ANALYZE run.
constexpr float profile_cap = 9999.0f;  // kcal/mol
class Profile : public engines_common::ProfileTable {
 public:
  // Points with their energies (capped at 9999 kcal/mol) at the measured dihedrals.
  Profile() : ProfileTable(4.184f, profile_cap) {}
  // A point whose listing held no energy: left out of the table, the extremes and the graph.
  void add_missing(int point, float dihedral);
  // The job-log records: the heading, a blank, the points "(F9.2,F14.2,F13.3)", a blank, the
  // extremes; then one line per point without energy.
  std::vector<std::string> report() const;

 private:
  std::vector<std::string> missing_;
};

// The key-file charge line "(A7,I5,F10.4)": "CHARGE ", -atom, the charge.
std::string charge_line(int atom, float charge);
// True when a line of the key begins "CHARGE" in any case.
bool key_has_charges(std::istream& key);
// The charge lines of atoms 1..atoms from a charges log (its title skipped; per atom the first
// number after column 4). Empty, with `problem` saying why, when the log holds fewer readable
// charge lines than the model has atoms.
std::vector<std::string> charge_lines(std::istream& charges_log, int atoms, std::string& problem);

// Appends the lines after the last line of `path` (a line end added first when the file ends
// without one); creates the file when there is none. The file is replaced whole through a
// temporary file (append_job_file). False, `problem` saying why, when it cannot be written.
bool append_lines(std::string_view path, const std::vector<std::string>& lines,
                  std::string& problem);

}  // namespace tinker
