/*
 * Prepares a DGRID analysis of a job's wavefunction and runs pranik on the job. write_dgrid_input
 * first asks the run record whether the wavefunction is current, then looks for an installed
 * DGRID, writes the batch file and the script from dgrid_script, and finally starts pranik. The
 * same record object serves the check and the run.
 */
#include "engines/firefly/dgrid.h"

#include "platform/host/host.h"

namespace firefly {

std::string dgrid_script(std::string_view job) {
  const std::string j(job);
  const std::string bar = ":--------------";
  std::string out;
  // The order matters: compute saves field_1, basin reads it and saves basin_1, overlap uses that
  // to save sij_1, and DI reads sij_1.
  for (const std::string& r :
       {"::" + j, std::string(":--------------------------------------------------|"),
        "wfn_1=" + j + ".gwf", std::string("compute"),
        std::string(":-----------------------------------------"), std::string("using wfn_1"),
        std::string("rho"), std::string("save field_1"),
        std::string("mesh=0.10 rho=0.001 parallel"), std::string("compute_end"),
        std::string("basin"), std::string(":---------------------"),
        std::string("using field_1"), std::string("save basin_1"),
        std::string("crop using field_1 0.0001"), std::string(":---------------------"),
        std::string("basin_end"), std::string("overlap"), bar, std::string("using wfn_1"),
        std::string("over basin_1"), std::string("save sij_1"), bar,
        std::string("overlap_end"), std::string("DI"), bar, std::string("using sij_1"), bar,
        std::string("DI_end")})
    out += r + "\n";
  return out;
}

Dgrid write_dgrid_input(std::string_view job, char drive) {
  const std::string j(job);
  // Only the wavefunction of the job's last Firefly run: one an earlier run left is not the
  // model's.
  host::RunRecord record("", j + ".firefly");
  if (!record.has(j + ".WFN")) return Dgrid::NoWavefunction;
  const std::string bin = std::string(1, drive) + ":\\vurnel\\bin\\";
  Dgrid result = Dgrid::NoDgrid;
  // The newer version is tried first and the break keeps 5.0 from overwriting its batch file.
  for (const char* version : {"DGRID-5.1-WIN", "DGRID-5.0-WIN"}) {
    const std::string program = bin + version + ".EXE";
    if (!host::exists(program)) continue;
    host::replace_file(j + "_D.BAT", host::map_path(program) + " " + j + ".WFN\n");
    host::replace_file(j + "_D.inp", dgrid_script(job));
    result = Dgrid::Written;
    break;
  }
  // pranik in a folder of its own: nothing it writes reaches a file outside the job folder.
  host::RunOptions o;
  o.wait = true;
  o.own_folder = true;
  o.record = &record;
  // Reached with or without a DGRID, so NoDgrid still means pranik was started.
  host::run({bin + "pranik", j}, o);
  return result;
}

}  // namespace firefly
