// The worker pool: a task that waits (a save waiting for its dialog) never
// holds up another one, and nothing queued is lost when the pool ends.
#include "core/trabajadores.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace n = veldorantika::nucleo;

namespace {

TEST(Trabajadores, UnaTareaQueEsperaNoDetieneALaSiguiente) {
  n::Trabajadores trabajadores;
  // Each task waits for the one queued after it: with a fixed number of
  // workers, the last ones could never start and the first never end.
  constexpr int TAREAS = 40;
  std::vector<std::promise<void>> hechas(TAREAS);
  std::vector<std::shared_future<void>> avisos;
  for (auto& p : hechas) avisos.push_back(p.get_future().share());
  for (int i = 0; i < TAREAS; ++i)
    trabajadores.encolar([&, i] {
      if (i + 1 < TAREAS) avisos[i + 1].wait_for(std::chrono::seconds(20));
      hechas[i].set_value();
    });
  EXPECT_EQ(avisos[0].wait_for(std::chrono::seconds(20)), std::future_status::ready);
}

TEST(Trabajadores, AlTerminarCompletaTodoLoEncolado) {
  std::atomic<int> hechas{0};
  {
    n::Trabajadores trabajadores;
    for (int i = 0; i < 200; ++i)
      trabajadores.encolar([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        ++hechas;
      });
  }
  EXPECT_EQ(hechas.load(), 200);
}

}  // namespace
