/*
 * Builds the viewer's command menu as one nested list of numbered items and popups, hands it to
 * the kit under viewer_menu, and then has the tool and media dialogs registered.
 */
#include "vixo/resources.h"

#include "platform/kit/kit.h"
#include "vixo/hardcopy.h"
#include "vixo/setup_dialog.h"
#include "vixo/viewer_main.h"

namespace vixo {

// Command numbers do not follow the menu's order (40021 sits in ROT, 40009 before it), so look
// through the whole list before taking a new one.
void register_resources() {
  using kit::item;
  using kit::popup;
  // clang-format off
  kit::add_menu(viewer_menu, {
      item(40001, "&Setup"),
      popup("Rot.Step", {item(40003, "0.2-deg"), item(40004, "3-deg"), item(40005, "10-deg")}),
      item(40006, "&Z+"),
      item(40007, "Z-"),
      item(40008, "Z_&Reset"),
      item(40013, "A+"),
      item(40014, "A-"),
      item(40018, "Tp+"),
      item(40019, "Tp-"),
      item(40009, "&HardCopy"),
      popup("ROT", {item(40010, "R_X"), item(40011, "R_Y"), item(40012, "R_Z"),
                    item(40021, "Movie")}),
      popup("Labels", {item(40015, "Pos.Labels"), item(40017, "Xtra Labels")}),
      item(40020, "Reset Graphics"),
      item(40022, "+L"),
      item(40023, "+E"),
  });
  // clang-format on
  register_tool_dialogs();
  register_media_dialogs();
}

}  // namespace vixo
