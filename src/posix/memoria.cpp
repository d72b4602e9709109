#include "posix/memoria.h"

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
