// The recovery record: while the page has unsaved work, the host keeps that
// work (the session document the page hands over) in a file of its own state
// folder, so that a crash of the page or of the program loses nothing. One
// record per running program; the platform keeps it (posix/recuperacion.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/peticion.h"

namespace veldorantika::nucleo {

// The largest record written: what the session reader accepts.
inline constexpr std::size_t TAMANO_MAXIMO_REGISTRO = 5242880;

inline constexpr std::string_view NOMBRE_CARPETA_ESTADO = "veldorantika-print";

// The folder of the records: `$XDG_STATE_HOME/veldorantika-print`, or, when
// that is unset, empty or not an absolute path, `$HOME/.local/state/
// veldorantika-print`; empty when neither gives an absolute path.
std::string carpetaRecuperacion(const char* xdgEstado, const char* casa);

// This program's record, and the records that programs no longer running left.
// The record is written only at its own place, never at a path anyone names.
class Recuperacion {
 public:
  virtual ~Recuperacion() = default;

  // The number that orders this program's writes and deletions: an operation
  // given an older number than one already done is skipped, so that a late
  // write never brings back a record deleted after it was asked for.
  virtual std::uint64_t siguienteOrden() = 0;

  // Writes the record with these bytes. Gives the failure's text, or nothing.
  // A record larger than TAMANO_MAXIMO_REGISTRO is refused.
  virtual std::optional<std::string> guardar(const Bloques& cuerpo, std::uint64_t orden) = 0;
  // Deletes this program's record, if any.
  virtual void borrar(std::uint64_t orden) = 0;
  // Deletes the record and keeps any write asked for later from making it
  // again: the window is going, with nothing left to keep.
  virtual void terminar() = 0;
  virtual bool hayRegistro() const = 0;
  // The content of this program's own record, if it has one.
  virtual std::optional<std::string> leerPropio() const = 0;

  // The record of a program that is no longer running, taken so that no other
  // program offers it meanwhile: the newest one. Records that cannot be a
  // session document are set aside on the way. Looks only once in the
  // program's life; the record taken is given again until it is settled.
  virtual std::optional<std::string> tomarAnterior() = 0;
  // The taken record becomes this program's own (its old content replaced).
  virtual bool recuperarAnterior() = 0;
  // The taken record is deleted.
  virtual void descartarAnterior() = 0;
  // Sets aside (renames, never deletes) the taken record, or without one this
  // program's own record: the page could not read it.
  virtual void apartar() = 0;
};

}  // namespace veldorantika::nucleo
