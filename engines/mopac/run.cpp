#include "engines/mopac/run.h"

#include "engines/common/engine_files.h"
#include "engines/mopac/deck.h"

namespace mopac {

host::EngineLookup find_mopac2016() {
  return host::find_engine(
      {"c:\\PROGRAM FILES (x86)\\MOPAC\\MOPAC2016.EXE", "c:\\PROGRAM FILES\\MOPAC\\MOPAC2016.EXE"},
      "mopac", {"mopac"});
}

host::EngineLookup find_mopac6() {
  return host::find_engine({"c:\\vurnel\\bin\\mopac6.exe"}, "mopac6", {"mopac6"});
}

int mopac2016_code(const host::EngineLookup& lookup) {
  if (lookup.command.empty()) return mopac6;
  return lookup.place == 1 ? mopac2016_x86 : mopac2016;
}

host::EngineLookup find_engine_for(int version) {
  return version == mopac6 ? find_mopac6() : find_mopac2016();
}

std::string engine_name(int version) { return version == mopac6 ? "MOPAC 6" : "MOPAC 2016"; }

std::vector<std::string> engine_argv(const host::EngineLookup& lookup, int version,
                                     std::string_view job) {
  std::vector<std::string> argv = lookup.command;
  if (version != mopac6) argv.push_back(std::string(job) + ".MOP");
  return argv;
}

std::string listing_of(std::string_view job, int version) {
  return version == mopac6 ? std::string("output") : std::string(job) + ".out";
}

void clear_run_files(std::string_view job) {
  const std::string j(job);
  engines_common::clear_results({"INPUT", "output", j + ".out", j + ".mgf", "for013", "graph.dat",
                                 "spn.dat", "dens.dat", "punch"});
  host::remove_matching("", "for01");
  // What else either engine writes beside its deck; kept when plain (the archive, the density
  // an OLDENS deck reads again), but never a link for the engine to write through.
  engines_common::unlink_engine_files({j + ".arc", j + ".aux", j + ".den", j + ".res", j + ".log",
                                       j + ".brz", j + ".esp", j + ".pdb", j + ".temp", j + ".mep",
                                       "shutdown"});
}

std::vector<std::string> deck_copies(std::string_view job, int version) {
  std::vector<std::string> names = {"INPUT"};
  if (version != mopac6) names.push_back(std::string(job) + ".MOP");
  return names;
}

bool collect_listing(std::string_view job, int version) {
  const std::string j(job);
  const bool listed =
      host::exists(listing_of(job, version)) && host::copy(listing_of(job, version), j + ".LST");
  for (const std::string& f :
       {std::string("output"), std::string("punch"), std::string("graph.dat"), j + ".mpf"})
    host::remove(f);
  return listed;
}

void remove_scratch() {
  host::remove_matching("", "for01");
  host::remove("shutdown");
}

}  // namespace mopac
