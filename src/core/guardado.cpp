#include "core/guardado.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "core/mayusculas.h"
#include "core/utf8.h"

namespace veldorantika::nucleo {

namespace {

int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string textoError(int codigo) {
  std::string mensaje = std::system_category().message(codigo);
  while (!mensaje.empty() && (mensaje.back() == '\n' || mensaje.back() == '\r')) mensaje.pop_back();
  return mensaje + " (os error " + std::to_string(codigo) + ")";
}

std::string fallaEscritura(const std::string& ruta, const std::string& error) {
  return "No se pudo escribir en " + decodificarUtf8(ruta) + ": " + error;
}

// The name as a file name only: a path separator, NUL or control character
// would let a suggested name choose another folder than the one the dialog
// shows, or show one name and write another, so each becomes "_"; so do the
// dots of "." and "..". The page's own names hold none of these.
std::string soloNombreDeArchivo(std::string_view nombre) {
  if (nombre == "." || nombre == "..") return std::string(nombre.size(), '_');
  std::string salida;
  salida.reserve(nombre.size());
  for (std::size_t i = 0; i < nombre.size(); ++i) {
    const auto u = static_cast<unsigned char>(nombre[i]);
    const bool c1 = u == 0xC2 && i + 1 < nombre.size() && static_cast<unsigned char>(nombre[i + 1]) <= 0x9F;
    if (u < 0x20 || u == 0x7F || u == '/' || u == '\\' || c1) {
      salida += '_';
      if (c1) ++i;
    } else {
      salida += nombre[i];
    }
  }
  return salida;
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

}  // namespace

std::string decodificarPorcentajes(std::string_view texto) {
  std::string bytes;
  bytes.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '%' && i + 2 < texto.size() && valorHex(texto[i + 1]) >= 0 && valorHex(texto[i + 2]) >= 0) {
      bytes += static_cast<char>(valorHex(texto[i + 1]) * 16 + valorHex(texto[i + 2]));
      i += 2;
    } else {
      bytes += texto[i];
    }
  }
  return bytes;
}

std::string nombreSugerido(const Cabeceras& cabeceras) {
  const std::string* valor = buscarCabecera(cabeceras, "nombre");
  if (!valor) return {};
  for (const char c : *valor) {
    const auto u = static_cast<unsigned char>(c);
    if (u != '\t' && (u < 32 || u > 126)) return {};
  }
  return soloNombreDeArchivo(decodificarUtf8(decodificarPorcentajes(*valor)));
}

std::string extensionDe(std::string_view nombre) {
  const auto punto = nombre.rfind('.');
  if (punto == std::string_view::npos) return {};
  return std::string(nombre.substr(punto + 1));
}

OpcionesDialogo opcionesDialogo(const Cabeceras& cabeceras) {
  OpcionesDialogo opciones;
  opciones.nombre = nombreSugerido(cabeceras);
  const std::string extension = extensionDe(opciones.nombre);
  if (!extension.empty()) {
    opciones.filtro = Filtro{mayusculas(extension), "*." + extension};
    opciones.extensionPredeterminada = extension;
  }
  return opciones;
}

std::string conExtension(std::string ruta, std::string_view extension) {
  const auto barra = ruta.rfind('/');
  const std::string_view nombre = std::string_view(ruta).substr(barra == std::string::npos ? 0 : barra + 1);
  if (extension.empty() || !extensionDe(nombre).empty()) return ruta;
  if (nombre.empty() || nombre.back() != '.') ruta += '.';
  ruta += extension;
  return ruta;
}

std::optional<std::string> escribirArchivo(const std::string& ruta, const Bloques& bloques) {
  // Never O_TRUNC: an existing file keeps its content until the new one is
  // known to fit.
  int fd;
  do {
    fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fallaEscritura(ruta, textoError(errno));
  const auto fallar = [&](const std::string& error) {
    ::close(fd);
    return fallaEscritura(ruta, error);
  };

  struct stat datos {};
  if (::fstat(fd, &datos) != 0) return fallar(textoError(errno));
  std::size_t total = 0;
  for (const auto& bloque : bloques) total += bloque.size();

  if (!S_ISREG(datos.st_mode)) {
    // A device or a pipe has no content to keep: the bytes go in order.
    if (auto error = escribirTramo(fd, bloques, 0, total)) return fallar(*error);
  } else {
    const auto antes = static_cast<std::size_t>(datos.st_size);
    const int reserva = reservar(fd, total);
    if (reserva == EOPNOTSUPP || reserva == ENOSYS) {
      // The file system cannot reserve space: the part beyond the old end
      // goes first, so that lack of space shows before any old byte is
      // overwritten; the old end is restored if it does.
      if (total > antes) {
        if (::lseek(fd, static_cast<off_t>(antes), SEEK_SET) < 0) return fallar(textoError(errno));
        if (auto error = escribirTramo(fd, bloques, antes, total)) {
          restaurarTamano(fd, antes);
          return fallar(*error);
        }
        if (::lseek(fd, 0, SEEK_SET) < 0) return fallar(textoError(errno));
      }
      if (auto error = escribirTramo(fd, bloques, 0, std::min(antes, total))) return fallar(*error);
    } else if (reserva != 0) {
      // A reservation that failed part way may have grown the file.
      restaurarTamano(fd, antes);
      return fallar(textoError(reserva));
    } else if (auto error = escribirTramo(fd, bloques, 0, total)) {
      return fallar(*error);
    }
    if (total < antes && ::ftruncate(fd, static_cast<off_t>(total)) != 0) return fallar(textoError(errno));
  }
  if (::close(fd) != 0 && errno != EINTR) return fallaEscritura(ruta, textoError(errno));
  return std::nullopt;
}

Respuesta guardarArchivo(const Peticion& peticion, SelectorRuta& selector) {
  if (!esCuerpoEnBruto(peticion) || peticion.cuerpoIncompleto) return respuestaFalla(400, FALLA_CONTENIDO);
  const auto ruta = selector.elegir(opcionesDialogo(peticion.cabeceras));
  if (!ruta) return respuestaJson("false");
  if (auto falla = escribirArchivo(*ruta, peticion.cuerpo)) return respuestaFalla(500, *falla);
  return respuestaJson("true");
}

}  // namespace veldorantika::nucleo
