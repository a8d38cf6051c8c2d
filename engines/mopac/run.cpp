/*
 * Locates a MOPAC executable, builds the arguments and options of one run, and gathers what the
 * run leaves behind. The version code ties the steps together: it selects the lookup, the deck
 * names, the arguments and the listing name, so one run must use the same code throughout.
 * collect_listing comes last, because it needs the result of the finished run.
 */
#include "engines/mopac/run.h"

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

// Place 1 is the first path in find_mopac2016's list, so the "(x86)" path must stay first there.
// The empty command is tested before the place.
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

host::RunOptions run_options(std::string_view job, int version, const std::string& folder,
                             host::RunRecord& record) {
  const std::string j(job);
  host::RunOptions o;
  o.wait = true;
  o.folder = folder;
  o.own_folder = true;
  o.spelt = deck_copies(job, version);
  // The options hold the address of the record, so the record must outlive them.
  o.record = &record;
  o.carried = {j + ".den", j + ".res"};
  return o;
}

std::vector<std::string> deck_copies(std::string_view job, int version) {
  std::vector<std::string> names = {"INPUT"};
  if (version != mopac6) names.push_back(std::string(job) + ".MOP");
  return names;
}

bool collect_listing(std::string_view job, int version, const host::RunResult& run,
                     host::RunRecord& record) {
  const std::string j(job);
  const bool listed =
      run.wrote(listing_of(job, version)) && host::copy(listing_of(job, version), j + ".LST");
  if (listed) record.add(j + ".LST");
  // These files go whether or not a listing was found. The deletion must follow the copy, since
  // "output" is itself the MOPAC 6 listing.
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
