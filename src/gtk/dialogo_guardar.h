// The system's save dialog for the save command: GtkFileChooserNative, shown
// on the main thread while the command's worker waits for the user.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "core/guardado.h"

namespace veldorantika::gtk {

class DialogoGuardar final : public nucleo::SelectorRuta {
 public:
  // `principal` gives the main window, or null when there is none; the
  // dialog stays above it and opens over it, without disabling it.
  explicit DialogoGuardar(std::function<GtkWindow*()> principal);
  ~DialogoGuardar() override;

  // On a worker thread: hands the dialog to the main thread and waits.
  std::optional<std::string> elegir(const nucleo::OpcionesDialogo& opciones) override;

  // On the main thread, when the program ends: every open or waiting dialog
  // answers as closed without a choice, and no other one opens.
  void cerrar();

  struct Estado;

 private:
  std::shared_ptr<Estado> estado_;
};

}  // namespace veldorantika::gtk
