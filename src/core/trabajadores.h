// The task runtime: a pool of worker threads for work that must not run on
// the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace veldorantika::nucleo {

// A task may wait a long time (the save command waits for the user's dialog,
// a read may wait for a slow disk), so a task never queues behind a waiting
// one: when no worker is idle, the pool starts another. Idle workers stay for
// the next tasks.
//
// No task can take the process down or keep it alive: an exception that
// escapes a task is caught and written to standard error, and the pool's end
// waits for its tasks only for a short while.
class Trabajadores {
 public:
  // How long the end of the pool waits for queued and running tasks.
  static constexpr std::chrono::milliseconds ESPERA_AL_TERMINAR{2000};

  Trabajadores();
  Trabajadores(const Trabajadores&) = delete;
  Trabajadores& operator=(const Trabajadores&) = delete;
  // Lets every queued and running task finish within ESPERA_AL_TERMINAR.
  // After that, tasks not yet started are dropped and a task still running
  // (stuck in a read that never returns) is left to the end of the process.
  ~Trabajadores();

  void encolar(std::function<void()> tarea);

 private:
  struct Estado;  // shared with the workers, which may outlive the pool

  std::shared_ptr<Estado> estado_;
  std::vector<std::thread> hilos_;
};

}  // namespace veldorantika::nucleo
