// The worker pool: a task that waits (a save waiting for its dialog) never
// holds up another one, nothing queued is lost when the pool ends, a failing
// task fails alone, and a task stuck for good does not hold up the end.
#include "core/trabajadores.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <new>
#include <stdexcept>

#include "core/puente.h"
#include "posix/recuperacion.h"
#include "posix/archivos.h"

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

TEST(Trabajadores, UnaTareaQueLanzaNoDetieneNadaMas) {
  std::atomic<int> hechas{0};
  {
    n::Trabajadores trabajadores;
    trabajadores.encolar([] { throw std::bad_alloc(); });
    trabajadores.encolar([] { throw std::runtime_error("roto"); });
    trabajadores.encolar([] { throw 7; });
    for (int i = 0; i < 10; ++i) trabajadores.encolar([&] { ++hechas; });
  }
  EXPECT_EQ(hechas.load(), 10);
}

// A read that never returns, as from a pipe that nobody writes to.
TEST(Trabajadores, UnaTareaAtascadaNoRetieneElFinal) {
  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  std::atomic<bool> leyo{false};
  const auto antes = std::chrono::steady_clock::now();
  {
    n::Trabajadores trabajadores;
    trabajadores.encolar([&leyo, lectura = tubo[0]] {
      char c;
      leyo = read(lectura, &c, 1) == 1;
    });
  }
  const auto duracion = std::chrono::steady_clock::now() - antes;
  EXPECT_GE(duracion, n::Trabajadores::ESPERA_AL_TERMINAR);
  EXPECT_LT(duracion, n::Trabajadores::ESPERA_AL_TERMINAR + std::chrono::seconds(3));
  // Let go, so that the thread left behind ends before the test's variables go.
  ASSERT_EQ(write(tubo[1], "x", 1), 1);
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!leyo && std::chrono::steady_clock::now() < hasta) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(leyo);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  close(tubo[0]);
  close(tubo[1]);
}

class VentanasQuietas : public n::Ventanas {
 public:
  void destruirPrincipal() override {}
};

// The save dialog failing in the worst ways a dialog can.
class SelectorQueLanza : public n::SelectorRuta {
 public:
  std::optional<std::string> elegir(const n::OpcionesDialogo&) override {
    if (sinMemoria) throw std::bad_alloc();
    throw std::runtime_error("el diálogo se rompió");
  }
  bool sinMemoria = true;
};

TEST(Trabajadores, UnaPeticionQueFallaSeRespondeComoFalla) {
  VentanasQuietas ventanas;
  SelectorQueLanza selector;
  veldorantika::posix::ArchivosPosix archivos;
  n::Trabajadores trabajadores;
  veldorantika::posix::RecuperacionPosix recuperacion("", archivos);
  n::Puente puente(ventanas, selector, archivos, trabajadores, recuperacion);
  const auto guardar = [&] {
    n::Peticion p{"POST", "ipc://localhost/guardar_archivo",
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"},
                   {"nombre", "hoja.png"}},
                  {{1, 2, 3}}};
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), true, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto r = futuro.get();
    EXPECT_EQ(r.estado, 500);
    return std::string(r.cuerpo.begin(), r.cuerpo.end());
  };
  EXPECT_EQ(guardar(), "No hay memoria suficiente para completar la operación.");
  selector.sinMemoria = false;
  EXPECT_EQ(guardar(), "Ocurrió un error inesperado en el programa.");
}

}  // namespace
