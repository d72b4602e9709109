// The recovery record on a POSIX system. Each running program has one record,
// `<pid>-<token>.json`, and beside it a lock file `<pid>-<token>.lock` that
// the program holds locked (flock) for as long as it runs: a record whose lock
// can be taken belongs to a program that is no longer running. The record is
// written through the file system's replacement (Archivos::reemplazar), so it
// is at every instant either the old one whole or the new one whole.
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/archivos.h"
#include "core/recuperacion.h"

namespace veldorantika::posix {

class RecuperacionPosix final : public nucleo::Recuperacion {
 public:
  // Takes this program's place in the folder, which is created when missing.
  // Without a usable folder the program keeps no record (and says so once on
  // standard error): every write then fails.
  RecuperacionPosix(std::string carpeta, nucleo::Archivos& archivos);
  // Gives up the place; the record, if one is left, stays for the next start.
  ~RecuperacionPosix() override;
  RecuperacionPosix(const RecuperacionPosix&) = delete;
  RecuperacionPosix& operator=(const RecuperacionPosix&) = delete;

  std::uint64_t siguienteOrden() override;
  std::optional<std::string> guardar(const nucleo::Bloques& cuerpo, std::uint64_t orden) override;
  void borrar(std::uint64_t orden) override;
  void terminar() override;
  bool hayRegistro() const override;
  std::optional<std::string> leerPropio() const override;
  std::optional<std::string> tomarAnterior() override;
  bool recuperarAnterior() override;
  void descartarAnterior() override;
  void apartar() override;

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
  void apartarArchivo(const std::string& nombre, const std::string& motivo);

  std::string carpeta_;
  nucleo::Archivos& archivos_;
  std::string nombre_;
  int cerrojo_ = -1;
  mutable std::mutex mutex_;
  std::uint64_t ultimoOrden_ = 0;
  std::uint64_t hecho_ = 0;
  bool buscado_ = false;
  bool terminado_ = false;
  std::optional<Tomado> anterior_;
};

}  // namespace veldorantika::posix
