// What tavrek9's tests under the script backend share: the kit started on a script as the
// program starts it, and the session's settings and view as at start.
#pragma once

#include "platform/kit/kit.h"
#include "tavrek9/draw.h"
#include "tavrek9/resources.h"
#include "tavrek9/rules.h"
#include "tavrek9/tables.h"
#include "tavrek9/view.h"
#include "tests/support/test_support.h"

#include <string>

namespace kit9_test {

// The kit on `script` (script.txt of `tree`, its transcript log.txt) with tavrek9's resources,
// palette and window of 14 x 10.5 units.
inline void start_kit(test_support::SuiteTree& tree, const std::string& script) {
  tree.write("script.txt", script);
  // The application keeps argv for its lifetime, so it outlives this call.
  static char name[] = "tavrek9";
  static char* argv[] = {name, nullptr};
  kit::init_script(1, argv, tree.at("script.txt"), tree.at("log.txt"));
  register_resources9();
  use_palette9();
  kit::the().open_window(800, 600, "Tavrek-9");
  kit::the().set_units(0.0f, 0.0f, 14.0f, 10.5f);
}

// The settings at their defaults, the view and the element rules fresh.
inline void fresh_session() {
  ccpr9_defaults();
  defau = {};
  view = View();
  srelim();
}

}  // namespace kit9_test
