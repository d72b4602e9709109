#include "core/soltados.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "core/guardado.h"
#include "core/json.h"

namespace veldorantika::nucleo {

namespace {

std::string nuevoToken() {
  static constexpr char HEX[] = "0123456789abcdef";
  std::random_device azar;
  std::string token;
  for (int i = 0; i < 8; ++i) {
    const std::uint32_t valor = azar();
    for (int b = 0; b < 4; ++b) {
      token += HEX[(valor >> (8 * b + 4)) & 0xF];
      token += HEX[(valor >> (8 * b)) & 0xF];
    }
  }
  return token;
}

long long milisegundos(const struct timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// An open descriptor, closed when it goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& otro) noexcept : fd_(otro.fd_) { otro.fd_ = -1; }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Opens a regular file for reading without ever waiting: the path is looked
// at before it is opened, so that a pipe or a device is never opened at all,
// and the descriptor is looked at again, since the path may have been
// replaced in between. Without blocking, a pipe swapped in opens at once.
Descriptor abrirRegular(const std::string& ruta, struct stat& datos) {
  if (::stat(ruta.c_str(), &datos) != 0 || !S_ISREG(datos.st_mode)) return Descriptor(-1);
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  Descriptor abierto(fd);
  struct stat vistos {};
  if (fd < 0 || ::fstat(fd, &vistos) != 0 || !S_ISREG(vistos.st_mode) || vistos.st_dev != datos.st_dev ||
      vistos.st_ino != datos.st_ino)
    return Descriptor(-1);
  datos = vistos;
  return abierto;
}

std::optional<ArchivoListado> listarArchivo(const ArchivoSoltado& archivo) {
  struct stat datos {};
  if (abrirRegular(archivo.ruta, datos).fd() < 0) return std::nullopt;
  return ArchivoListado{archivo, static_cast<std::uint64_t>(datos.st_size), milisegundos(datos.st_mtim),
                        static_cast<std::uint64_t>(datos.st_dev), static_cast<std::uint64_t>(datos.st_ino)};
}

// Reads up to `largo` bytes from `desde`; fewer only at the end of the file.
bool leer(int fd, std::uint64_t desde, std::vector<std::uint8_t>& bytes) {
  std::size_t leidos = 0;
  while (leidos < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + leidos, bytes.size() - leidos, static_cast<off_t>(desde + leidos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  bytes.resize(leidos);
  return true;
}

}  // namespace

std::string Soltados::registrar(std::vector<ArchivoSoltado> archivos) {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  token_ = nuevoToken();
  listado_ = false;
  archivos_ = std::move(archivos);
  listados_.clear();
  return token_;
}

void Soltados::olvidar() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  token_.clear();
  listado_ = false;
  archivos_.clear();
  listados_.clear();
}

std::optional<Respuesta> Soltados::listar(std::string_view token) {
  std::vector<ArchivoSoltado> archivos;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (token_.empty() || token != token_ || listado_) return std::nullopt;
    listado_ = true;
    archivos = std::move(archivos_);
  }
  // Looked at without the lock: a slow disk holds up no other drop.
  std::vector<ArchivoListado> listados;
  for (const auto& archivo : archivos)
    if (auto listado = listarArchivo(archivo)) listados.push_back(std::move(*listado));

  std::string indice = "[";
  for (const auto& l : listados) {
    if (indice.size() > 1) indice += ",";
    indice += "{\"nombre\":" + textoJson(decodificarUtf8(l.archivo.nombre)) + ",\"tipo\":" +
              textoJson(decodificarUtf8(l.archivo.tipo)) + ",\"tamano\":" + std::to_string(l.tamano) +
              ",\"modificado\":" + std::to_string(l.modificado) + "}";
  }
  indice += "]";
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (token == token_) listados_ = std::move(listados);
  }
  return respuestaJson(std::move(indice));
}

Respuesta Soltados::trozo(std::string_view token, std::uint64_t archivo, std::uint64_t desde, std::uint64_t largo) {
  ArchivoListado listado;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    if (token_.empty() || token != token_ || !listado_)
      return respuestaFalla(403, TEXTO_SOLTADOS_NO_DISPONIBLES);
    if (archivo >= listados_.size()) return respuestaFalla(400, "No existe ese archivo soltado.");
    listado = listados_[archivo];
  }
  if (listado.tamano > MAX_BYTES_SOLTADO) return respuestaFalla(413, "El archivo es demasiado grande.");
  if (desde > listado.tamano || largo > MAX_BYTES_TROZO) return respuestaFalla(400, "Parte no válida del archivo.");

  struct stat datos {};
  const Descriptor abierto = abrirRegular(listado.archivo.ruta, datos);
  if (abierto.fd() < 0 || static_cast<std::uint64_t>(datos.st_dev) != listado.dispositivo ||
      static_cast<std::uint64_t>(datos.st_ino) != listado.nodo ||
      static_cast<std::uint64_t>(datos.st_size) != listado.tamano || milisegundos(datos.st_mtim) != listado.modificado)
    return respuestaFalla(409, "El archivo soltado cambió o desapareció mientras se leía.");
  Respuesta respuesta{200, "application/octet-stream", {}, {}};
  respuesta.cuerpo.resize(static_cast<std::size_t>(std::min(largo, listado.tamano - desde)));
  if (!leer(abierto.fd(), desde, respuesta.cuerpo)) return respuestaFalla(500, "No se pudo leer el archivo soltado.");
  return respuesta;
}

}  // namespace veldorantika::nucleo
