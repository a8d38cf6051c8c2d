// vixo, the structure and density viewer.
#include "vixo/resources.h"
#include "vixo/viewer_main.h"

int main(int argc, char** argv) {
  vixo::register_resources();
  return vixo::viewer_main(argc, argv);
}
