// The modeller's start as the program makes it, for the start benchmark: main_program on a job
// path, with the program's resources, in the suite tree given. When the program ends it prints
// the frames it drew and the milliseconds from the start time given by the caller (nanoseconds
// of the system clock) to the first and to the last of them.
//   tavrek_start_app <start-ns> <suite root> <job.XYZ>
#include "tavrek/main_program.h"
#include "tavrek/resources.h"
#include "tavrek/scene.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const long long start = std::stoll(argv[1]);
  std::string program = std::string(argv[2]) + "/vurnel/bin/tavrek";
  char* args[] = {program.data(), argv[3], nullptr};
  register_resources();
  const int code = main_program(2, args);
  std::printf("%ld %.1f %.1f\n", frames_drawn.count, (frames_drawn.first_ns - start) / 1e6,
              (frames_drawn.last_ns - start) / 1e6);
  return code;
}
