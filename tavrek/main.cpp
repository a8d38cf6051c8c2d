// tavrek, the modeller.
#include "core/build_mode.h"
#include "core/display_mode.h"
#include "core/main_program.h"
#include "core/tavrek/resources.h"

int main(int argc, char** argv) {
  register_resources();
  mode_entries.build = build_mode;
  return main_program(argc, argv);
}
