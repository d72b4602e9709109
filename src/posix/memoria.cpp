#include "posix/memoria.h"

// Any C library header defines __GLIBC__ on glibc; without one before the
// test below, it is never defined and the trim is compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace veldorantika::posix {

void devolverMemoriaLibre() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace veldorantika::posix
