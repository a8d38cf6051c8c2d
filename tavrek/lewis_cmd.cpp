/*
 * Runs the Lewis analysis and, only when it returns LewisDone, opens the result in the viewer and
 * waits until that ends.
 */
#include "tavrek/lewis_cmd.h"

#include "model/cbc.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"

std::vector<std::string> pelgo_argv(char instance) {
  return {"c:\\vurnel\\bin\\pelgo.exe", std::string(1, instance)};
}

void lewis_and_os(char instance) {
  if (lewis_command() != LewisRoute::LewisDone) return;
  host::RunOptions o;
  o.wait = true;
  o.end_with_caller = false;  // the user's own window: our end does not close it
  kit::Kit& k = kit::the();
  // Only the start is tested; how the viewer ends is not looked at.
  if (!k.run(pelgo_argv(instance), o).started)
    k.message(kit::Icon::Warning, kit::Buttons::Ok,
              "The Lewis viewer pelgo could not be started.\rThe structure is in lewis.brt and "
              "in the job log.");
}
