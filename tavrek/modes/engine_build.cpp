/*
 * Wraps one stay in the build mode for an engine mode: the drawing is refreshed, status words of
 * ccpr are reset, the mode runs, and one of those words then tells whether the spin log is out of
 * date.
 */
#include "tavrek/modes/engine_build.h"

#include "gui/mread.h"
#include "model/ccpr.h"
#include "model/jobfile.h"
#include "model/linep.h"
#include "model/model.h"
#include "model/mru.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "tavrek/build/build_mode.h"
#include "tavrek/build/build_resources.h"
#include "tavrek/refresh.h"

void build_from_engine_mode(EngineBuild how) {
  kit::Kit& k = kit::the();
  if (how.copy_back) rot.axis = copy_back;
  prepare_drawing();
  update();
  ccpr[ccpr_word::bgl_written] = 0.0f;
  k.install_menu(build_menu);
  k.install_toolbar(build_toolbar);
  k.status(10, "Build Idle");
  for (int id : {40017, 40043, 40063}) k.set_item_enabled(id, false);
  ccpr[ccpr_word::not_c1] = 0.0f;
  project_atoms();
  wpgsb();
  if (how.mark_entry) ccpr[77] = 1.0f;
  build_mode();
  linep.set_line(host::current_folder());
  update_mru_list(job_name(), rot.job_length);
  // Read after build_mode() returns and then cleared, so that a later call does not delete a newer
  // spin log for a change already dealt with.
  if (is_on(ccpr[ccpr_word::built])) {
    host::remove(job_file("_spn.log"));
    ccpr[ccpr_word::built] = 0.0f;
  }
  ccpr[ccpr_word::model_changed] = 1.0f;
}
