// tavrek, the modeller.
#include "tavrek/build/build_mode.h"
#include "tavrek/display_mode.h"
#include "tavrek/handover_requests.h"
#include "tavrek/main_program.h"
#include "tavrek/modes/firefly/firefly_mode.h"
#include "tavrek/modes/iconc/iconc_mode.h"
#include "tavrek/modes/mopac/mopac_mode.h"
#include "tavrek/modes/orca/orca_mode.h"
#include "tavrek/modes/tinker/tinker_mode.h"
#include "tavrek/resources.h"

// Ties the modes to the main program: mode_entries and the resources are filled in before
// main_program, which returns only when the program is to end.
int main(int argc, char** argv) {
  register_resources();
  mode_entries.build = build_mode;
  register_orca_resources();
  // The mode's orca1.pdb becomes <job>_orca.pdb; without ORCA nothing happens.
  mode_entries.orca = [] {
    // The result can be dropped: a short file or a failed write has already been reported, and a
    // missing orca1.pdb is passed over silently.
    if (use_orca()) take_orca_result();
  };
  mode_entries.firefly = firefly_mode;
  register_mopac_resources();
  mode_entries.mopac = mopac_mode;
  register_tinker_resources();
  mode_entries.tinker = use_tinker;
  register_iconc_resources();
  mode_entries.iconc = iconc_mode;
  return main_program(argc, argv);
}
