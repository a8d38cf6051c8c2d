/*
 * Installs two hooks that carry the model's messages and status texts to the kit, which is looked
 * up at each call.
 */
#include "gui/notify_kit.h"

#include "model/notify.h"
#include "platform/kit/kit.h"

namespace {

kit::Icon kit_icon(MsgIcon icon) {
  switch (icon) {
  case MsgIcon::Information: return kit::Icon::Info;
  case MsgIcon::Warning: return kit::Icon::Warning;
  case MsgIcon::Error: return kit::Icon::Error;
  }
  // Reached only by a value outside the three named icons.
  return kit::Icon::Warning;
}

}  // namespace

void notify_through_kit() {
  set_message_hook([](const std::string& text, MsgIcon icon) {
    kit::the().message(kit_icon(icon), kit::Buttons::Ok, text, " ");
  });
  set_status_hook([](int part, const std::string& text) { kit::the().status(part, text); });
}
