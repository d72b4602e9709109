#include "core/soltados.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Appends the file, as long as it was when opened, to `bytes`; leaves `bytes`
// as it was when it cannot.
bool anadirArchivo(const std::string& ruta, std::vector<std::uint8_t>& bytes, long long& modificado) {
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat datos {};
  if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
    ::close(fd);
    return false;
  }
  modificado = static_cast<long long>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000;
  const std::size_t inicio = bytes.size();
  const auto tamano = static_cast<std::size_t>(datos.st_size);
  bytes.resize(inicio + tamano);
  std::size_t leidos = 0;
  while (leidos < tamano) {
    const ssize_t n = ::read(fd, bytes.data() + inicio + leidos, tamano - leidos);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      bytes.resize(inicio);
      return false;
    }
    if (n == 0) break;
    leidos += static_cast<std::size_t>(n);
  }
  bytes.resize(inicio + leidos);
  ::close(fd);
  return true;
}

}  // namespace

std::string Soltados::registrar(std::vector<ArchivoSoltado> archivos) {
  token_ = nuevoToken();
  archivos_ = std::move(archivos);
  return token_;
}

std::optional<std::vector<ArchivoSoltado>> Soltados::tomar(std::string_view token) {
  if (token_.empty() || token != token_) return std::nullopt;
  token_.clear();
  return std::move(archivos_);
}

void Soltados::olvidar() {
  token_.clear();
  archivos_.clear();
}

Respuesta respuestaSoltados(const std::vector<ArchivoSoltado>& archivos) {
  std::size_t previsto = 0;
  for (const auto& archivo : archivos) {
    struct stat datos {};
    if (::stat(archivo.ruta.c_str(), &datos) == 0 && S_ISREG(datos.st_mode))
      previsto += static_cast<std::size_t>(datos.st_size);
  }
  Respuesta respuesta{200, "application/octet-stream", {}, {}};
  respuesta.cuerpo.reserve(previsto + 256 * (archivos.size() + 1));
  std::string indice = "[";
  for (const auto& archivo : archivos) {
    const std::size_t antes = respuesta.cuerpo.size();
    long long modificado = 0;
    if (!anadirArchivo(archivo.ruta, respuesta.cuerpo, modificado)) continue;
    if (indice.size() > 1) indice += ",";
    indice += "{\"nombre\":" + textoJson(decodificarUtf8(archivo.nombre)) + ",\"tipo\":" +
              textoJson(decodificarUtf8(archivo.tipo)) + ",\"tamano\":" +
              std::to_string(respuesta.cuerpo.size() - antes) + ",\"modificado\":" + std::to_string(modificado) + "}";
  }
  indice += "]";
  respuesta.cuerpo.insert(respuesta.cuerpo.end(), indice.begin(), indice.end());
  const auto largo = static_cast<std::uint32_t>(indice.size());
  for (int desplazamiento = 24; desplazamiento >= 0; desplazamiento -= 8)
    respuesta.cuerpo.push_back(static_cast<std::uint8_t>(largo >> desplazamiento));
  return respuesta;
}

}  // namespace veldorantika::nucleo
