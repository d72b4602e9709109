#include "posix/memoria.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

/** This process's resident size in bytes. */
long residente() {
  std::ifstream statm("/proc/self/statm");
  long total = 0;
  long paginas = 0;
  statm >> total >> paginas;
  return paginas * sysconf(_SC_PAGESIZE);
}

// Blocks freed between live ones stay resident, the allocator keeping them
// for what comes next; handing the free pages back gives them to the system.
TEST(Memoria, LasPaginasLibresDelMontonVuelvenAlSistema) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "la devolución de páginas libres es de glibc";
#endif
  constexpr std::size_t BLOQUE = 4096;
  constexpr std::size_t BLOQUES = 32768;  // 128 MiB
  std::vector<char*> bloques(BLOQUES);
  for (auto& b : bloques) {
    b = static_cast<char*>(std::malloc(BLOQUE));
    std::memset(b, 1, BLOQUE);
  }
  // One block in 64 stays, so that what is freed lies between live blocks.
  for (std::size_t i = 0; i < BLOQUES; ++i) {
    if (i % 64 == 0) continue;
    std::free(bloques[i]);
    bloques[i] = nullptr;
  }
  const long antes = residente();
  veldorantika::posix::devolverMemoriaLibre();
  const long despues = residente();
  for (char* b : bloques) std::free(b);
  EXPECT_GT(antes - despues, 64L << 20) << "antes " << antes << ", después " << despues;
}

}  // namespace
