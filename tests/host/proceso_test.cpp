// The program as a process: the session ending stops it at once with status
// 0, and a start that cannot open its window fails on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "sesion.h"

extern char** environ;

namespace {

struct Terminado {
  bool salio;
  int estado;
};

// Waits for the process for at most the given time; kills it after that.
Terminado esperarProceso(pid_t pid, double segundos) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  int estado = 0;
  while (waitpid(pid, &estado, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > fin) {
      kill(pid, SIGKILL);
      waitpid(pid, &estado, 0);
      return {false, -1};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {WIFEXITED(estado), WIFEXITED(estado) ? WEXITSTATUS(estado) : -1};
}

class Senal : public testing::TestWithParam<int> {};

// The program needs nothing beside it: a lone copy in another folder runs,
// started from yet another working folder.
TEST_P(Senal, TerminaEnSeguidaConCero) {
  prueba::Carpeta carpeta;
  const std::string copia = carpeta / "veldorantika-print";
  ASSERT_EQ(prueba::sistema(std::string("cp ") + PROGRAMA + " '" + copia + "'"), 0);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addchdir_np(&acciones, "/");
  pid_t pid = 0;
  char* argumentos[] = {const_cast<char*>(copia.c_str()), nullptr};
  ASSERT_EQ(posix_spawn(&pid, copia.c_str(), &acciones, nullptr, argumentos, environ), 0);
  posix_spawn_file_actions_destroy(&acciones);
  // Its window is on the screen.
  ASSERT_EQ(prueba::sistema("timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(pid) +
                            " --name 'VELDORANTIKA PRINT' >/dev/null"),
            0);
  const auto antes = std::chrono::steady_clock::now();
  kill(pid, GetParam());
  const Terminado t = esperarProceso(pid, 10);
  EXPECT_TRUE(t.salio);
  EXPECT_EQ(t.estado, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(FinDeSesion, Senal, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

TEST(Arranque, SinPantallaFallaEnLaSalidaDeErroresSinVentana) {
  const std::string orden = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + PROGRAMA + " 2>&1 >/dev/null";
  FILE* salida = popen(orden.c_str(), "r");
  ASSERT_NE(salida, nullptr);
  std::string errores;
  char bloque[256];
  while (std::fgets(bloque, sizeof bloque, salida)) errores += bloque;
  const int estado = pclose(salida);
  ASSERT_TRUE(WIFEXITED(estado));
  EXPECT_NE(WEXITSTATUS(estado), 0);
  EXPECT_EQ(errores.rfind("no se pudo iniciar la aplicación: ", 0), 0u) << errores;
}

}  // namespace
