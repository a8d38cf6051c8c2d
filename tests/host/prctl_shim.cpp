// Preloaded into a program under test: prctl(PR_SET_CHILD_SUBREAPER) fails with EPERM, as where
// the system refuses it; every other prctl call is the system's.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/prctl.h>

namespace {
using Prctl = int (*)(int, ...);
Prctl real_prctl = nullptr;
__attribute__((constructor)) void find_real() {
  real_prctl = reinterpret_cast<Prctl>(dlsym(RTLD_NEXT, "prctl"));
}
}  // namespace

extern "C" int prctl(int option, ...) {
  va_list ap;
  va_start(ap, option);
  const unsigned long a2 = va_arg(ap, unsigned long), a3 = va_arg(ap, unsigned long),
                      a4 = va_arg(ap, unsigned long), a5 = va_arg(ap, unsigned long);
  va_end(ap);
  if (option == PR_SET_CHILD_SUBREAPER) {
    errno = EPERM;
    return -1;
  }
  return real_prctl(option, a2, a3, a4, a5);
}
