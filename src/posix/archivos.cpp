#include "posix/archivos.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <random>
#include <system_error>
#include <utility>

namespace veldorantika::posix {

namespace {

using nucleo::Bloques;

std::string textoError(int codigo) {
  std::string mensaje = std::system_category().message(codigo);
  while (!mensaje.empty() && (mensaje.back() == '\n' || mensaje.back() == '\r')) mensaje.pop_back();
  return mensaje + " (os error " + std::to_string(codigo) + ")";
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  Descriptor& operator=(Descriptor&& otro) noexcept {
    std::swap(fd_, otro.fd_);
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }
  // Closes it now and gives 0 or the system's error code.
  int cerrar() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

int abrir(const std::string& ruta, int banderas, mode_t modo = 0) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), banderas | O_CLOEXEC, modo);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

long long nanosegundos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

nucleo::DatosArchivo datosDe(const struct stat& s) {
  nucleo::DatosArchivo datos;
  datos.tamano = static_cast<std::uint64_t>(s.st_size);
  datos.modificado = static_cast<long long>(s.st_mtim.tv_sec) * 1000 + s.st_mtim.tv_nsec / 1000000;
  datos.dispositivo = static_cast<std::uint64_t>(s.st_dev);
  datos.nodo = static_cast<std::uint64_t>(s.st_ino);
  datos.modificadoNs = nanosegundos(s.st_mtim);
  datos.cambiadoNs = nanosegundos(s.st_ctim);
  return datos;
}

class ArchivoPosix final : public nucleo::ArchivoAbierto {
 public:
  ArchivoPosix(Descriptor fd, const struct stat& datos) : fd_(std::move(fd)), datos_(datosDe(datos)) {}
  const nucleo::DatosArchivo& datos() const override { return datos_; }

  bool leer(std::uint64_t desde, std::vector<std::uint8_t>& bytes) override {
    std::size_t leidos = 0;
    while (leidos < bytes.size()) {
      const ssize_t n =
          ::pread(fd_.fd(), bytes.data() + leidos, bytes.size() - leidos, static_cast<off_t>(desde + leidos));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      leidos += static_cast<std::size_t>(n);
    }
    bytes.resize(leidos);
    return true;
  }

 private:
  Descriptor fd_;
  nucleo::DatosArchivo datos_;
};

// The error that refuses a file that is not a regular one, as the system's
// space reservation (fallocate) reports each kind: a folder, a pipe, anything
// else (a device, a socket).
int codigoNoRegular(mode_t modo) {
  if (S_ISDIR(modo)) return EISDIR;
  if (S_ISFIFO(modo)) return ESPIPE;
  return ENODEV;
}

std::string carpetaDe(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  if (barra == std::string::npos) return ".";
  return barra == 0 ? "/" : ruta.substr(0, barra);
}

std::string nombreDe(const std::string& ruta) {
  const auto barra = ruta.rfind('/');
  return barra == std::string::npos ? ruta : ruta.substr(barra + 1);
}

// Where a chain of symbolic links at `ruta` ends: the path itself when it is
// no link, and the place a link names even when nothing is there yet. Gives
// 0 or the system's error code.
int seguirEnlaces(const std::string& ruta, std::string& destino) {
  destino = ruta;
  std::vector<char> enlace(256);
  for (int saltos = 0; saltos < 40; ++saltos) {
    ssize_t largo;
    while ((largo = ::readlink(destino.c_str(), enlace.data(), enlace.size())) >= 0 &&
           static_cast<std::size_t>(largo) == enlace.size())
      enlace.resize(enlace.size() * 2);
    if (largo < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;
    const std::string siguiente(enlace.data(), static_cast<std::size_t>(largo));
    destino = siguiente.front() == '/' ? siguiente : carpetaDe(destino) + "/" + siguiente;
  }
  return ELOOP;
}

// Writes bytes [desde, hasta) of the blocks, taken as one sequence, at the
// file's position; a write that the system interrupts is repeated. Gives the
// failure's description, or nothing.
std::optional<std::string> escribirTramo(int fd, const Bloques& bloques, std::size_t desde, std::size_t hasta) {
  std::size_t posicion = 0;
  for (const auto& bloque : bloques) {
    const std::size_t base = posicion;
    posicion += bloque.size();
    const std::size_t inicio = std::max(desde, base), fin = std::min(hasta, posicion);
    if (inicio >= fin) continue;
    const std::uint8_t* datos = bloque.data() + (inicio - base);
    std::size_t quedan = fin - inicio;
    while (quedan > 0) {
      const ssize_t escritos = ::write(fd, datos, quedan);
      if (escritos < 0 && errno == EINTR) continue;
      if (escritos < 0) return textoError(errno);
      if (escritos == 0) return std::string("failed to write whole buffer");
      datos += escritos;
      quedan -= static_cast<std::size_t>(escritos);
    }
  }
  return std::nullopt;
}

std::size_t totalDe(const Bloques& bloques) {
  std::size_t total = 0;
  for (const auto& bloque : bloques) total += bloque.size();
  return total;
}

int sincronizar(int fd) {
  int resultado;
  do {
    resultado = ::fsync(fd);
  } while (resultado != 0 && errno == EINTR);
  return resultado == 0 ? 0 : errno;
}

// Makes the file's blocks for its first `tamano` bytes exist, growing the file
// to that size when it is smaller. Gives 0 or the system's error code.
int reservar(int fd, std::size_t tamano) {
  if (tamano == 0) return 0;
  int resultado;
  do {
    resultado = ::fallocate(fd, 0, 0, static_cast<off_t>(tamano));
  } while (resultado != 0 && errno == EINTR);
  return resultado == 0 ? 0 : errno;
}

void restaurarTamano(int fd, std::size_t tamano) {
  while (::ftruncate(fd, static_cast<off_t>(tamano)) != 0 && errno == EINTR) {
  }
}

// The write into the file itself, for a folder that refuses a new file: never
// O_TRUNC, so that the file keeps its content until the new one is known to
// fit, and under an exclusive lock, so that two saves at once do not mix.
std::optional<std::string> escribirEnElSitio(const std::string& ruta, const Bloques& bloques) {
  Descriptor archivo(abrir(ruta, O_WRONLY | O_NONBLOCK | O_NOCTTY));
  if (archivo.fd() < 0) return textoError(errno);
  const int fd = archivo.fd();
  // A file system without locks still takes the write.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat datos {};
  if (::fstat(fd, &datos) != 0) return textoError(errno);
  // Swapped for something else since it was looked at.
  if (!S_ISREG(datos.st_mode)) return textoError(codigoNoRegular(datos.st_mode));

  const std::size_t total = totalDe(bloques);
  const auto antes = static_cast<std::size_t>(datos.st_size);
  const int reserva = reservar(fd, total);
  if (reserva == EOPNOTSUPP || reserva == ENOSYS) {
    // The file system cannot reserve space: the part beyond the old end goes
    // first, so that lack of space shows before any old byte is overwritten;
    // the old end is restored if it does.
    if (total > antes) {
      if (::lseek(fd, static_cast<off_t>(antes), SEEK_SET) < 0) return textoError(errno);
      if (auto error = escribirTramo(fd, bloques, antes, total)) {
        restaurarTamano(fd, antes);
        return error;
      }
      if (::lseek(fd, 0, SEEK_SET) < 0) return textoError(errno);
    }
    if (auto error = escribirTramo(fd, bloques, 0, std::min(antes, total))) return error;
  } else if (reserva != 0) {
    // A reservation that failed part way may have grown the file.
    restaurarTamano(fd, antes);
    return textoError(reserva);
  } else if (auto error = escribirTramo(fd, bloques, 0, total)) {
    return error;
  }
  if (total < antes && ::ftruncate(fd, static_cast<off_t>(total)) != 0) return textoError(errno);
  if (const int error = archivo.cerrar()) return textoError(error);
  return std::nullopt;
}

// A new hidden file beside `destino`, created exclusively (no file of that
// name exists before), with the old file's permissions and owner when there
// is one. Gives 0 or the system's error code of its creation.
int crearTemporal(const std::string& destino, const struct stat* viejo, std::string& ruta, Descriptor& archivo) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device azar;
  // Short enough for any name: the system refuses names over 255 bytes.
  const std::string base = carpetaDe(destino) + "/." + nombreDe(destino).substr(0, 200) + ".";
  // Never wider than the old file's, whatever the process's umask leaves.
  const mode_t modo = viejo ? (viejo->st_mode & 0777) : 0666;
  for (int intento = 0; intento < 100; ++intento) {
    ruta = base;
    for (std::uint32_t valor = azar(), i = 0; i < 8; ++i, valor >>= 4) ruta += HEX[valor & 0xF];
    const int fd = abrir(ruta, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, modo);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    archivo = Descriptor(fd);
    if (viejo) {
      // The owner first: changing it clears the set-user and set-group bits.
      struct stat nuevo {};
      if (::fstat(fd, &nuevo) == 0 && (nuevo.st_uid != viejo->st_uid || nuevo.st_gid != viejo->st_gid))
        (void)!::fchown(fd, viejo->st_uid, viejo->st_gid);
      (void)!::fchmod(fd, viejo->st_mode & 07777);
    }
    return 0;
  }
  return EEXIST;
}

// Whether a folder that refused a new file with this error may still hold a
// writable file: it forbids creating, or has no room for a new name.
bool carpetaRechazaNuevos(int codigo) {
  return codigo == EACCES || codigo == EPERM || codigo == EROFS || codigo == ENOSPC || codigo == EDQUOT;
}

}  // namespace

ArchivosPosix::ArchivosPosix() {
  struct sigaction ignorar {};
  ignorar.sa_handler = SIG_IGN;
  sigemptyset(&ignorar.sa_mask);
  ::sigaction(SIGXFSZ, &ignorar, nullptr);
}

std::unique_ptr<nucleo::ArchivoAbierto> ArchivosPosix::abrirRegular(const std::string& ruta) {
  // The path is looked at before it is opened, so that a pipe or a device is
  // never opened at all, and the descriptor is looked at again, since the
  // path may have been replaced in between. Without blocking, a pipe swapped
  // in opens at once.
  struct stat datos {};
  if (::stat(ruta.c_str(), &datos) != 0 || !S_ISREG(datos.st_mode)) return nullptr;
  Descriptor abierto(abrir(ruta, O_RDONLY | O_NONBLOCK | O_NOCTTY));
  struct stat vistos {};
  if (abierto.fd() < 0 || ::fstat(abierto.fd(), &vistos) != 0 || !S_ISREG(vistos.st_mode) ||
      vistos.st_dev != datos.st_dev || vistos.st_ino != datos.st_ino)
    return nullptr;
  return std::make_unique<ArchivoPosix>(std::move(abierto), vistos);
}

std::optional<std::string> ArchivosPosix::reemplazar(const std::string& ruta, const Bloques& bloques) {
  std::string destino;
  if (const int error = seguirEnlaces(ruta, destino)) return textoError(error);
  struct stat viejo {};
  const bool existe = ::stat(destino.c_str(), &viejo) == 0;
  if (!existe && errno != ENOENT) return textoError(errno);
  // A pipe would hold the write for ever, and renaming over a device would
  // take its name: neither is written.
  if (existe && !S_ISREG(viejo.st_mode)) return textoError(codigoNoRegular(viejo.st_mode));

  std::string temporal;
  Descriptor archivo;
  if (const int error = crearTemporal(destino, existe ? &viejo : nullptr, temporal, archivo)) {
    if (existe && carpetaRechazaNuevos(error)) return escribirEnElSitio(destino, bloques);
    return textoError(error);
  }
  const auto fallar = [&](int codigo) {
    ::unlink(temporal.c_str());
    return textoError(codigo);
  };
  if (auto error = escribirTramo(archivo.fd(), bloques, 0, totalDe(bloques))) {
    ::unlink(temporal.c_str());
    return error;
  }
  if (const int error = sincronizar(archivo.fd())) return fallar(error);
  if (const int error = archivo.cerrar()) return fallar(error);
  if (::rename(temporal.c_str(), destino.c_str()) != 0) return fallar(errno);
  // The new name itself survives a power loss once the folder is on disk.
  Descriptor carpeta(abrir(carpetaDe(destino), O_RDONLY | O_DIRECTORY));
  if (carpeta.fd() >= 0) sincronizar(carpeta.fd());
  return std::nullopt;
}

}  // namespace veldorantika::posix
