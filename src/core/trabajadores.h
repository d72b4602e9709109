// The task runtime: a pool of worker threads for work that must not run on
// the main thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veldorantika::nucleo {

// A task may wait a long time (the save command waits for the user's dialog),
// so a task never queues behind a waiting one: when no worker is idle, the
// pool starts another. Idle workers stay for the next tasks.
class Trabajadores {
 public:
  Trabajadores() = default;
  Trabajadores(const Trabajadores&) = delete;
  Trabajadores& operator=(const Trabajadores&) = delete;
  // Lets every queued and running task finish, then joins the workers.
  ~Trabajadores();

  void encolar(std::function<void()> tarea);

 private:
  void trabajar();

  std::mutex mutex_;
  std::condition_variable hayTrabajo_;
  std::deque<std::function<void()>> cola_;
  std::vector<std::thread> hilos_;
  std::size_t ociosos_ = 0;
  bool terminando_ = false;
};

}  // namespace veldorantika::nucleo
