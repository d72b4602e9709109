// VELDORANTIKA PRINT: compares two fingerprint images by eye, offline.
#include <cstdlib>

#include "gtk/anfitrion.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main() {
#if defined(__GLIBC__)
  // Large blocks (the web view's frames, textures, decoded prints, request
  // bodies, files being saved) are mapped on their own and given back when
  // freed. Without a fixed threshold glibc raises it after each such block is
  // freed, and the next ones are carved from the heaps, which then only grow
  // over a long session. This process sets it here; the engine's processes,
  // started later, take it from the environment (unless the user set one).
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", 0);
#endif
  veldorantika::gtk::Anfitrion anfitrion;
  return anfitrion.ejecutar();
}
