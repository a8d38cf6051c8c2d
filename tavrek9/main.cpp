// tavrek9, the second modeller: the molecule drawn flat.
#include "tavrek9/program.h"
#include "tavrek9/resources.h"

int main(int argc, char** argv) {
  register_resources9();
  return main_program9(argc, argv);
}
