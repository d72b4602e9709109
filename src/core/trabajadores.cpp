#include "core/trabajadores.h"

namespace veldorantika::nucleo {

Trabajadores::~Trabajadores() {
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    terminando_ = true;
  }
  hayTrabajo_.notify_all();
  for (auto& hilo : hilos_) hilo.join();
}

void Trabajadores::encolar(std::function<void()> tarea) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  cola_.push_back(std::move(tarea));
  if (ociosos_ >= cola_.size())
    hayTrabajo_.notify_one();
  else
    hilos_.emplace_back(&Trabajadores::trabajar, this);
}

void Trabajadores::trabajar() {
  std::unique_lock<std::mutex> cerrojo(mutex_);
  while (true) {
    ++ociosos_;
    hayTrabajo_.wait(cerrojo, [this] { return terminando_ || !cola_.empty(); });
    --ociosos_;
    if (cola_.empty()) return;
    auto tarea = std::move(cola_.front());
    cola_.pop_front();
    cerrojo.unlock();
    tarea();
    cerrojo.lock();
  }
}

}  // namespace veldorantika::nucleo
