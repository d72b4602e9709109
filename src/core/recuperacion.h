// The recovery record: while the page has unsaved work, the host keeps that
// work (the session document the page hands over) in a file of its own state
// folder, so that a crash of the page or of the program loses nothing.
//
// Each running program has one record, `<pid>-<token>.json`, and beside it a
// lock file `<pid>-<token>.lock` that the program holds locked for as long as
// it runs: a record whose lock can be taken belongs to a program that is no
// longer running. The record is only ever written in this folder, through a
// temporary file of the same folder that is flushed and then renamed over the
// old record, so the record is at every instant either the old one whole or
// the new one whole.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "core/peticion.h"

namespace veldorantika::nucleo {

// The largest record written: what the session reader accepts.
inline constexpr std::size_t TAMANO_MAXIMO_REGISTRO = 5242880;

inline constexpr std::string_view NOMBRE_CARPETA_ESTADO = "veldorantika-print";

// The folder of the records: `$XDG_STATE_HOME/veldorantika-print`, or, when
// that is unset, empty or not an absolute path, `$HOME/.local/state/
// veldorantika-print`; empty when neither gives an absolute path.
std::string carpetaRecuperacion(const char* xdgEstado, const char* casa);

class Recuperacion {
 public:
  // Takes this program's place in the folder, which is created when missing.
  // Without a usable folder the program keeps no record (and says so once on
  // standard error): every write then fails.
  explicit Recuperacion(std::string carpeta);
  // Gives up the place; the record, if one is left, stays for the next start.
  ~Recuperacion();
  Recuperacion(const Recuperacion&) = delete;
  Recuperacion& operator=(const Recuperacion&) = delete;

  // The number that orders this program's writes and deletions: an operation
  // given an older number than one already done is skipped, so that a late
  // write never brings back a record deleted after it was asked for.
  std::uint64_t siguienteOrden();

  // Writes the record with these bytes. Gives the failure's text, or nothing.
  // A record larger than TAMANO_MAXIMO_REGISTRO is refused.
  std::optional<std::string> guardar(const Bloques& cuerpo, std::uint64_t orden);
  // Deletes this program's record, if any.
  void borrar(std::uint64_t orden);
  // Deletes the record and keeps any write asked for later from making it
  // again: the window is going, with nothing left to keep.
  void terminar();
  bool hayRegistro() const;
  // The content of this program's own record, if it has one.
  std::optional<std::string> leerPropio() const;

  // The record of a program that is no longer running, taken (its lock held)
  // so that no other program offers it meanwhile: the newest one. Records that
  // cannot be a session document are set aside on the way. Looks only once in
  // the program's life; the record taken is given again until it is settled.
  std::optional<std::string> tomarAnterior();
  // The taken record becomes this program's own (its old content replaced).
  bool recuperarAnterior();
  // The taken record is deleted.
  void descartarAnterior();
  // Sets aside (renames, never deletes) the taken record, or without one this
  // program's own record: the page could not read it.
  void apartar();

  const std::string& carpeta() const { return carpeta_; }
  // The path of this program's record.
  std::string rutaPropia() const;

 private:
  struct Tomado {
    std::string nombre;  // without extension
    int cerrojo = -1;
  };

  std::optional<Tomado> tomar(const std::string& nombre);
  void soltar(Tomado& tomado, bool borrarCerrojo);
  void apartarArchivo(const std::string& ruta, const std::string& motivo);

  std::string carpeta_;
  std::string nombre_;
  int cerrojo_ = -1;
  mutable std::mutex mutex_;
  std::uint64_t ultimoOrden_ = 0;
  std::uint64_t hecho_ = 0;
  bool buscado_ = false;
  bool terminado_ = false;
  std::optional<Tomado> anterior_;
};

}  // namespace veldorantika::nucleo
