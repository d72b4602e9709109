/*
 * Runs queued tasks on threads that are started on demand and then reused. encolar pushes a task
 * and either wakes an idle worker or starts one; the workers loop over the queue, and the
 * destructor tells them to drain it and waits for vivos to reach zero. One mutex guards the whole
 * shared state and is released while a task runs.
 */
#include "core/trabajadores.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <iostream>
#include <mutex>
#include <system_error>

namespace veldorantika::nucleo {

struct Trabajadores::Estado {
  std::mutex mutex;
  std::condition_variable hayTrabajo;
  std::condition_variable terminado;
  std::deque<std::function<void()>> cola;
  std::size_t ociosos = 0;
  std::size_t vivos = 0;
  bool terminando = false;
  bool abandonado = false;
};

namespace {

void ejecutar(const std::function<void()>& tarea) {
  try {
    tarea();
  } catch (const std::exception& error) {
    std::cerr << "veldorantika-print: una tarea falló: " << error.what() << std::endl;
  } catch (...) {
    std::cerr << "veldorantika-print: una tarea falló" << std::endl;
  }
}

}  // namespace

Trabajadores::Trabajadores() : estado_(std::make_shared<Estado>()) {}

Trabajadores::~Trabajadores() {
  {
    std::unique_lock<std::mutex> cerrojo(estado_->mutex);
    estado_->terminando = true;
    estado_->hayTrabajo.notify_all();
    // The wait releases the mutex, which lets workers take the remaining tasks and count
    // themselves out.
    estado_->terminado.wait_for(cerrojo, ESPERA_AL_TERMINAR, [this] { return estado_->vivos == 0; });
    estado_->abandonado = true;
    estado_->cola.clear();
  }
  // The workers hold the shared state: one still running needs nothing of the pool.
  for (auto& hilo : hilos_) hilo.detach();
}

void Trabajadores::encolar(std::function<void()> tarea) {
  std::lock_guard<std::mutex> cerrojo(estado_->mutex);
  estado_->cola.push_back(std::move(tarea));
  // A worker that was notified but has not woken still counts as idle, and its task as queued:
  // with one idle worker and two queued tasks, 1 >= 2 fails and a thread is started.
  if (estado_->ociosos >= estado_->cola.size()) {
    estado_->hayTrabajo.notify_one();
    return;
  }
  try {
    hilos_.emplace_back([estado = estado_] {
      std::unique_lock<std::mutex> cerrojo(estado->mutex);
      while (true) {
        ++estado->ociosos;
        estado->hayTrabajo.wait(cerrojo, [&] { return estado->terminando || !estado->cola.empty(); });
        --estado->ociosos;
        if (estado->cola.empty() || estado->abandonado) break;
        auto siguiente = std::move(estado->cola.front());
        estado->cola.pop_front();
        cerrojo.unlock();
        ejecutar(siguiente);
        siguiente = nullptr;  // what the task holds goes before the next wait
        cerrojo.lock();
      }
      --estado->vivos;
      estado->terminado.notify_all();
    });
    // The new thread must first take the mutex held here, so vivos is raised before that thread
    // can lower it.
    ++estado_->vivos;
  } catch (const std::system_error& error) {
    // No thread to spare: a busy worker takes the task when it is free.
    std::cerr << "veldorantika-print: no se pudo iniciar un hilo de trabajo: " << error.what() << std::endl;
  }
}

}  // namespace veldorantika::nucleo
