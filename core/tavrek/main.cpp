// tavrek, the modeller.
#include "core/main_program.h"
#include "core/tavrek/resources.h"

int main(int argc, char** argv) {
  // Done first, so the resources are registered before main_program starts.
  register_resources();
  return main_program(argc, argv);
}
