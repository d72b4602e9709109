// The file system of a POSIX system (Linux) for the core.
#pragma once

#include "core/archivos.h"

namespace veldorantika::posix {

// Making one makes the process ignore SIGXFSZ: a write past the process's
// file-size limit then fails ("File too large (os error 27)") and the save
// says so, where the signal would end the program.
class ArchivosPosix final : public nucleo::Archivos {
 public:
  ArchivosPosix();
  std::unique_ptr<nucleo::ArchivoAbierto> abrirRegular(const std::string& ruta) override;
  std::optional<std::string> reemplazar(const std::string& ruta, const nucleo::Bloques& bloques) override;
};

}  // namespace veldorantika::posix
