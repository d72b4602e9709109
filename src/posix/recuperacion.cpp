/*
 * Keeps one recovery record for the running process and lets a later process claim a record whose
 * owner has ended. The constructor claims a name by putting a locked lock file in the folder;
 * unless that succeeds, nombre_ stays empty and no record is written, read or claimed. Saves and
 * deletions carry numbers from siguienteOrden, and hecho_ turns away one that arrives after a
 * newer one was handled. tomarAnterior looks for a leftover record and holds it, with its lock, in
 * anterior_, until recuperarAnterior, descartarAnterior or apartar settles it. The mutex covers
 * the order numbers, the flags and anterior_.
 */
#include "posix/recuperacion.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <random>
#include <system_error>
#include <vector>

namespace veldorantika::posix {

using nucleo::Bloques;
using nucleo::TAMANO_MAXIMO_REGISTRO;

namespace {

constexpr const char* EXTENSION = ".json";
constexpr const char* EXTENSION_CERROJO = ".lock";
// This also ends in ".json", but a file set aside is not offered again: without that ending its
// name still carries ".danado", so esNombreDePrograma counts 23 characters after the dash instead
// of 16.
constexpr const char* EXTENSION_APARTADO = ".danado.json";

std::string textoError(int codigo) {
  return std::system_category().message(codigo) + " (os error " + std::to_string(codigo) + ")";
}

void anotar(const std::string& linea) {
  std::cerr << "veldorantika-print: " << linea << std::endl;
}

// Creates the folder and any missing folder above it, each readable by its owner only.
bool crearCarpetas(const std::string& ruta) {
  // Starting at 1 keeps the leading slash from yielding an empty path. "/a/b" makes "/a" at fin 2
  // and "/a/b" at fin 4.
  for (std::size_t fin = 1; fin <= ruta.size(); ++fin) {
    if (fin < ruta.size() && ruta[fin] != '/') continue;
    const std::string parte = ruta.substr(0, fin);
    if (::mkdir(parte.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also what mkdir gives for a plain file of that name, so the last part must be
  // checked to be a folder.
  struct stat datos {};
  return ::stat(ruta.c_str(), &datos) == 0 && S_ISDIR(datos.st_mode);
}

// A program's name in the folder: "<pid>-" and sixteen hexadecimal digits.
bool esNombreDePrograma(std::string_view nombre) {
  // "4321-00000000000000ff" passes: the dash is at 4 and 21 - 4 - 1 is 16. An empty pid, a missing
  // dash or an uppercase digit is refused.
  const auto guion = nombre.find('-');
  if (guion == 0 || guion == std::string_view::npos || nombre.size() - guion - 1 != 16) return false;
  for (std::size_t i = 0; i < guion; ++i)
    if (nombre[i] < '0' || nombre[i] > '9') return false;
  for (std::size_t i = guion + 1; i < nombre.size(); ++i)
    if (!((nombre[i] >= '0' && nombre[i] <= '9') || (nombre[i] >= 'a' && nombre[i] <= 'f'))) return false;
  return true;
}

// Pids are reused, so the random half keeps a new program from landing on the record of an old one
// with the same pid.
std::string nombreNuevo() {
  std::random_device azar;
  std::uniform_int_distribution<std::uint64_t> cifras;
  char ficha[17];
  std::snprintf(ficha, sizeof ficha, "%016llx", static_cast<unsigned long long>(cifras(azar)));
  return std::to_string(::getpid()) + "-" + ficha;
}

// A new lock file at `ruta`, already locked when it appears there, so that a
// program that finds it never takes it for the lock of a program that is gone.
// `reemplazar` lets it take the place of a file of that name.
int crearCerrojo(const std::string& carpeta, const std::string& ruta, bool reemplazar) {
  // The temporary name does not end in ".lock", so the scan in tomarAnterior passes over it.
  std::string plantilla = carpeta + "/.cerrojo-XXXXXX";
  // A flock lasts while any copy of the descriptor is open; close-on-exec keeps a program started
  // from this one from holding the lock on.
  const int fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  const bool listo = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                     (reemplazar ? ::rename(plantilla.c_str(), ruta.c_str()) == 0
                                 : ::link(plantilla.c_str(), ruta.c_str()) == 0);
  // Kept aside because unlink and close may change errno, and tomar tells EEXIST from other
  // failures by it.
  const int error = errno;
  // A link leaves the temporary name behind; a failed rename too.
  if (!(reemplazar && listo)) ::unlink(plantilla.c_str());
  if (!listo) {
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Reads a regular file of at most `maximo` bytes, or gives nothing and puts the reason in
// `motivo`. A symbolic link as the last part of the path is refused by O_NOFOLLOW.
std::optional<std::string> leerTodo(const std::string& ruta, std::size_t maximo, std::string& motivo) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    motivo = textoError(errno);
    return std::nullopt;
  }
  struct stat datos {};
  if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
    ::close(fd);
    motivo = "no es un archivo";
    return std::nullopt;
  }
  if (static_cast<std::uint64_t>(datos.st_size) > maximo) {
    ::close(fd);
    motivo = "tiene " + std::to_string(datos.st_size) + " bytes, más de " + std::to_string(maximo);
    return std::nullopt;
  }
  std::string texto;
  char bloque[65536];
  for (;;) {
    const ssize_t leidos = ::read(fd, bloque, sizeof bloque);
    if (leidos < 0 && errno == EINTR) continue;
    if (leidos < 0) {
      motivo = textoError(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (leidos == 0) break;
    texto.append(bloque, static_cast<std::size_t>(leidos));
    // Checked again while reading, since the file can grow after fstat; a text of exactly `maximo`
    // bytes is accepted.
    if (texto.size() > maximo) {
      ::close(fd);
      motivo = "tiene más de " + std::to_string(maximo) + " bytes";
      return std::nullopt;
    }
  }
  ::close(fd);
  return texto;
}

// Whether the text can be a session document at all: a JSON object. The page
// reads it as a session is read and may still refuse it.
bool esObjetoJson(const std::string& texto) {
  // The first character is tested as well because accept also takes valid JSON that is no object,
  // such as "[1]" or "3".
  const auto inicio = texto.find_first_not_of(" \t\r\n");
  return inicio != std::string::npos && texto[inicio] == '{' && nlohmann::json::accept(texto);
}

}  // namespace

RecuperacionPosix::RecuperacionPosix(std::string carpeta, nucleo::Archivos& archivos)
    : carpeta_(std::move(carpeta)), archivos_(archivos) {
  if (carpeta_.empty()) {
    anotar("no se guardará un registro de recuperación: no hay carpeta de estado (HOME sin definir)");
    return;
  }
  if (!crearCarpetas(carpeta_)) {
    anotar("no se guardará un registro de recuperación: no se pudo crear " + carpeta_ + ": " + textoError(errno));
    return;
  }
  const std::string nombre = nombreNuevo();
  cerrojo_ = crearCerrojo(carpeta_, carpeta_ + "/" + nombre + EXTENSION_CERROJO, true);
  if (cerrojo_ < 0) {
    anotar("no se guardará un registro de recuperación: no se pudo escribir en " + carpeta_ + ": " + textoError(errno));
    return;
  }
  // Set last: the other methods take an empty nombre_ to mean that there is no place in the
  // folder.
  nombre_ = nombre;
}

RecuperacionPosix::~RecuperacionPosix() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  // A record that was offered but never settled keeps its files, so a later start can offer it
  // again.
  if (anterior_) soltar(*anterior_, false);
  if (cerrojo_ < 0) return;
  // With a record left, the lock file stays beside it: the lock itself goes
  // with the program, and the next start finds the record free.
  struct stat datos {};
  if (::stat(rutaPropia().c_str(), &datos) != 0) ::unlink((carpeta_ + "/" + nombre_ + EXTENSION_CERROJO).c_str());
  ::close(cerrojo_);
}

// Takes no lock, because methods that already hold the non-recursive mutex_ call it. With an empty
// nombre_ the path would name no program's record, so they test that first.
std::string RecuperacionPosix::rutaPropia() const {
  return carpeta_ + "/" + nombre_ + EXTENSION;
}

std::uint64_t RecuperacionPosix::siguienteOrden() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  return ++ultimoOrden_;
}

std::optional<std::string> RecuperacionPosix::guardar(const Bloques& cuerpo, std::uint64_t orden) {
  std::size_t tamano = 0;
  for (const auto& bloque : cuerpo) tamano += bloque.size();
  // leerTodo refuses anything above this same limit, so a larger record could be written but never
  // read back.
  if (tamano > TAMANO_MAXIMO_REGISTRO) {
    anotar("registro de recuperación rechazado: tiene " + std::to_string(tamano) + " bytes, más de los " +
           std::to_string(TAMANO_MAXIMO_REGISTRO) + " que se pueden volver a abrir");
    return "El registro de recuperación es demasiado grande: " + std::to_string(tamano) + " bytes, el máximo es " +
           std::to_string(TAMANO_MAXIMO_REGISTRO) + ".";
  }
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (nombre_.empty()) return std::string("No hay carpeta para el registro de recuperación.");
  // With orders 1 and 2 given out, if 2 is handled first then hecho_ is 2 and a late 1 is dropped.
  // The drop counts as success, since newer work already stands in its place; an equal order goes
  // through.
  if (orden < hecho_ || terminado_) return std::nullopt;
  // Noted before the write, so an older save stays shut out even when this one fails.
  hecho_ = orden;

  if (auto falla = archivos_.reemplazar(rutaPropia(), cuerpo)) {
    const std::string texto = "No se pudo escribir el registro de recuperación: " + *falla;
    anotar(texto);
    return texto;
  }
  return std::nullopt;
}

void RecuperacionPosix::borrar(std::uint64_t orden) {
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (nombre_.empty() || orden < hecho_) return;
  // Without this, a save with an earlier order that arrives late would bring the deleted record
  // back.
  hecho_ = orden;
  ::unlink(rutaPropia().c_str());
}

void RecuperacionPosix::terminar() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  // Set under the same mutex as the write: a save under way finishes first and its file is removed
  // below, and a later one finds the flag.
  terminado_ = true;
  if (!nombre_.empty()) ::unlink(rutaPropia().c_str());
}

bool RecuperacionPosix::hayRegistro() const {
  std::lock_guard<std::mutex> cerrado(mutex_);
  struct stat datos {};
  return !nombre_.empty() && ::stat(rutaPropia().c_str(), &datos) == 0;
}

std::optional<std::string> RecuperacionPosix::leerPropio() const {
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (nombre_.empty()) return std::nullopt;
  std::string motivo;
  return leerTodo(rutaPropia(), TAMANO_MAXIMO_REGISTRO, motivo);
}

std::optional<RecuperacionPosix::Tomado> RecuperacionPosix::tomar(const std::string& nombre) {
  const std::string ruta = carpeta_ + "/" + nombre + EXTENSION_CERROJO;
  // The second round serves two races: the lock file appeared between the failed open and the
  // link, or it was replaced between the open and the flock.
  for (int intento = 0; intento < 2; ++intento) {
    int fd = ::open(ruta.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
      // A record without its lock: its program is gone (a running program
      // holds its lock before it writes any record).
      fd = crearCerrojo(carpeta_, ruta, false);
      if (fd >= 0) return Tomado{nombre, fd};
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    if (fd < 0) return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return std::nullopt;  // its program is running
    }
    // The lock must be that of the file still under this name.
    struct stat abierto {}, nombrado {};
    // Another program may unlink the file after it was opened here. The lock then belongs to a
    // file without a name, and a third program could lock a new file under the same name, leaving
    // two owners of one record. The device is compared too, as inode numbers are unique only
    // within one.
    if (::fstat(fd, &abierto) == 0 && ::stat(ruta.c_str(), &nombrado) == 0 && abierto.st_ino == nombrado.st_ino &&
        abierto.st_dev == nombrado.st_dev)
      return Tomado{nombre, fd};
    ::close(fd);
  }
  return std::nullopt;
}

void RecuperacionPosix::soltar(Tomado& tomado, bool borrarCerrojo) {
  // The name goes while the lock is still held. After the close another program could have claimed
  // the file, and the unlink would take away its lock.
  if (borrarCerrojo) ::unlink((carpeta_ + "/" + tomado.nombre + EXTENSION_CERROJO).c_str());
  if (tomado.cerrojo >= 0) ::close(tomado.cerrojo);
  tomado.cerrojo = -1;
}

void RecuperacionPosix::apartarArchivo(const std::string& nombre, const std::string& motivo) {
  const std::string ruta = carpeta_ + "/" + nombre + EXTENSION;
  const std::string apartado = carpeta_ + "/" + nombre + EXTENSION_APARTADO;
  // The rename keeps the content but replaces an earlier file set aside under the same name.
  if (::rename(ruta.c_str(), apartado.c_str()) == 0)
    anotar("el registro de recuperación " + ruta + " está dañado (" + motivo + "); se apartó como " + apartado);
  else
    anotar("el registro de recuperación " + ruta + " está dañado (" + motivo + ") y no se pudo apartar: " +
           textoError(errno));
}

std::optional<std::string> RecuperacionPosix::tomarAnterior() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (nombre_.empty()) return std::nullopt;
  // A repeated call reads the held record again without a new scan, so the answer is the same
  // until the record is settled.
  if (anterior_) {
    std::string motivo;
    return leerTodo(carpeta_ + "/" + anterior_->nombre + EXTENSION, TAMANO_MAXIMO_REGISTRO, motivo);
  }
  if (buscado_) return std::nullopt;
  buscado_ = true;

  struct Candidato {
    std::string nombre;
    struct timespec momento;
  };
  std::vector<Candidato> registros;
  std::vector<std::string> cerrojos;
  if (DIR* carpeta = ::opendir(carpeta_.c_str())) {
    while (const dirent* entrada = ::readdir(carpeta)) {
      const std::string_view archivo = entrada->d_name;
      for (const std::string_view extension : {std::string_view(EXTENSION), std::string_view(EXTENSION_CERROJO)}) {
        if (archivo.size() <= extension.size() || archivo.substr(archivo.size() - extension.size()) != extension)
          continue;
        const std::string nombre(archivo.substr(0, archivo.size() - extension.size()));
        if (!esNombreDePrograma(nombre) || nombre == nombre_) continue;
        if (extension == EXTENSION_CERROJO) {
          cerrojos.push_back(nombre);
          continue;
        }
        struct stat datos {};
        if (::lstat((carpeta_ + "/" + std::string(archivo)).c_str(), &datos) == 0)
          registros.push_back({nombre, datos.st_mtim});
      }
    }
    ::closedir(carpeta);
  }
  // Newest first, by seconds and then nanoseconds: a record at 100 s and 9 ns comes before one at
  // 100 s and 5 ns.
  std::sort(registros.begin(), registros.end(), [](const Candidato& a, const Candidato& b) {
    return a.momento.tv_sec != b.momento.tv_sec ? a.momento.tv_sec > b.momento.tv_sec
                                                : a.momento.tv_nsec > b.momento.tv_nsec;
  });

  std::optional<std::string> encontrado;
  for (const auto& registro : registros) {
    // Older records are left untouched with their locks free; this process scans only once, so
    // they wait for another start.
    if (encontrado) break;
    auto tomado = tomar(registro.nombre);
    if (!tomado) continue;
    std::string motivo;
    auto texto = leerTodo(carpeta_ + "/" + registro.nombre + EXTENSION, TAMANO_MAXIMO_REGISTRO, motivo);
    if (texto && !esObjetoJson(*texto)) {
      texto.reset();
      motivo = "no es un documento JSON";
    }
    if (!texto) {
      apartarArchivo(registro.nombre, motivo);
      soltar(*tomado, true);
      continue;
    }
    // Keeping the descriptor open keeps the lock, so no other program can claim this record while
    // it is being offered.
    anterior_ = std::move(tomado);
    encontrado = std::move(texto);
  }
  // Locks left by programs that are gone without a record: nothing to offer.
  for (const auto& nombre : cerrojos) {
    // A lock with a record beside it stays, the one just claimed included. A running program that
    // has no record yet is left alone too, because tomar cannot get its lock.
    struct stat datos {};
    if (::stat((carpeta_ + "/" + nombre + EXTENSION).c_str(), &datos) == 0) continue;
    if (auto tomado = tomar(nombre)) soltar(*tomado, true);
  }
  return encontrado;
}

bool RecuperacionPosix::recuperarAnterior() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (!anterior_) return false;
  // Taking a fresh order shuts out saves numbered before the recovery. If the last one given was
  // 3, hecho_ becomes 4, a pending 3 is dropped and the next save gets 5.
  hecho_ = ++ultimoOrden_;
  const bool hecho = ::rename((carpeta_ + "/" + anterior_->nombre + EXTENSION).c_str(), rutaPropia().c_str()) == 0;
  if (!hecho) anotar("no se pudo tomar el registro de recuperación de " + anterior_->nombre + ": " + textoError(errno));
  // After a successful rename the old lock guards nothing and is deleted. After a failure it stays
  // beside its record, released, for a later start to claim.
  soltar(*anterior_, hecho);
  anterior_.reset();
  return hecho;
}

void RecuperacionPosix::descartarAnterior() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  if (!anterior_) return;
  ::unlink((carpeta_ + "/" + anterior_->nombre + EXTENSION).c_str());
  // The lock is released only after the record is gone, so no other start can claim it in between.
  soltar(*anterior_, true);
  anterior_.reset();
}

void RecuperacionPosix::apartar() {
  std::lock_guard<std::mutex> cerrado(mutex_);
  // A held record is the one set aside; once recuperarAnterior has moved it, the content lies
  // under this program's own name and the lines below handle it.
  if (anterior_) {
    apartarArchivo(anterior_->nombre, "la página no lo pudo abrir como sesión");
    soltar(*anterior_, true);
    anterior_.reset();
    return;
  }
  if (nombre_.empty()) return;
  // Saves numbered earlier are dropped from here on, while a newer one writes a fresh record under
  // the same name.
  hecho_ = ++ultimoOrden_;
  apartarArchivo(nombre_, "la página no lo pudo abrir como sesión");
}

}  // namespace veldorantika::posix
