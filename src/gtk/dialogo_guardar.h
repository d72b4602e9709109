// The system's save dialog for the save command: GtkFileChooserNative, shown
// on the main thread while the command's worker waits for the user.
#pragma once

#include <memory>

#include "core/guardado.h"

namespace veldorantika::gtk {

class DialogoGuardar final : public nucleo::SelectorRuta {
 public:
  DialogoGuardar();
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
