// The file system as the core sees it: the core names files by their path and
// leaves every call to the system to the platform, which provides this
// interface as it provides the save dialog (SelectorRuta).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/peticion.h"

namespace veldorantika::nucleo {

// One version of a file: a file written, replaced or touched since differs
// from it in at least one of these, even with the same size and time.
struct DatosArchivo {
  std::uint64_t tamano = 0;
  long long modificado = 0;  // milliseconds since 1970, as the page shows it
  // The system's own marks, compared whole: the file's device and node, and
  // its modification and change (status) times in nanoseconds.
  std::uint64_t dispositivo = 0, nodo = 0;
  long long modificadoNs = 0, cambiadoNs = 0;

  bool operator==(const DatosArchivo& otro) const {
    return tamano == otro.tamano && modificado == otro.modificado && dispositivo == otro.dispositivo &&
           nodo == otro.nodo && modificadoNs == otro.modificadoNs && cambiadoNs == otro.cambiadoNs;
  }
  bool operator!=(const DatosArchivo& otro) const { return !(*this == otro); }
};

// A regular file open for reading.
class ArchivoAbierto {
 public:
  virtual ~ArchivoAbierto() = default;
  // The file as it was when it was opened.
  virtual const DatosArchivo& datos() const = 0;
  // Fills `bytes` from offset `desde`; at the end of the file it keeps only
  // what was read. False when the system fails the read.
  virtual bool leer(std::uint64_t desde, std::vector<std::uint8_t>& bytes) = 0;
};

class Archivos {
 public:
  virtual ~Archivos() = default;

  // Opens a regular file for reading without ever waiting: a pipe, a device,
  // a socket or a folder is never opened. Null when the path names no regular
  // file or it cannot be opened.
  virtual std::unique_ptr<ArchivoAbierto> abrirRegular(const std::string& ruta) = 0;

  // Puts the blocks, in order, at the path in place of the file there, so
  // that the path holds the whole old file or the whole new one at every
  // instant, also when the program is killed: the bytes go to a new file
  // beside it, which then takes the old one's place. A symbolic link is
  // followed: its target is replaced and the link stays. Only where the
  // folder refuses a new file but the file itself is writable are the bytes
  // written into the file in place, with its space reserved first. Anything
  // but a regular file at the path is refused before anything is written. On
  // a failure the old file stays as it was and nothing else is left. Gives
  // the system's description of a failure ("Permission denied (os error
  // 13)"), or nothing.
  virtual std::optional<std::string> reemplazar(const std::string& ruta, const Bloques& bloques) = 0;
};

}  // namespace veldorantika::nucleo
