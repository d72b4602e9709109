// VELDORANTIKA PRINT: compares two fingerprint images by eye, offline.
#include "gtk/anfitrion.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main() {
#if defined(__GLIBC__)
  // Large blocks (the web view's frames, request bodies, files being saved)
  // are mapped on their own and given back when freed. Without a fixed
  // threshold glibc raises it after each such block is freed, and the next
  // ones are carved from the heap, which then only grows over a long session.
  // Only this process: in the engine's page process the same threshold
  // lowered the resident size but not its growth.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  veldorantika::gtk::Anfitrion anfitrion;
  return anfitrion.ejecutar();
}
