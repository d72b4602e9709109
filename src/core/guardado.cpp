/*
 * Carries out a save: the request is checked, the dialog is prepared from its headers, and the
 * blocks go to the chosen path through Archivos. The suggested name is untrusted input, so it is
 * decoded first and cleaned afterwards, and the dialog's filter and default extension are derived
 * from the cleaned name.
 */
#include "core/guardado.h"

#include <string>

#include "core/mayusculas.h"
#include "core/utf8.h"

namespace veldorantika::nucleo {

namespace {

// Gives -1 for anything but a hexadecimal digit; callers test for that before computing with the
// value.
int valorHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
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
    // The control characters U+0080 to U+009F are the bytes C2 80 to C2 9F in UTF-8. The pair
    // becomes one "_", while C2 A0 stays. This relies on the text being valid UTF-8 already.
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

}  // namespace

std::string decodificarPorcentajes(std::string_view texto) {
  std::string bytes;
  bytes.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // An incomplete or invalid escape such as "%4" at the end or "%zz" is copied literally. "%41"
    // gives 4 * 16 + 1 = 65, "A". Decoded bytes are not scanned again, so "%2541" gives "%41".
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
  // Cleaning must come last: "a%2Fb" passes the check above and only shows its slash once decoded,
  // ending as "a_b".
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
  // Only the part after the last slash counts, so the dot in "/a.b/foto" is not taken for an
  // extension.
  const auto barra = ruta.rfind('/');
  const std::string_view nombre = std::string_view(ruta).substr(barra == std::string::npos ? 0 : barra + 1);
  if (extension.empty() || !extensionDe(nombre).empty()) return ruta;
  // "foto." already has its dot and becomes "foto.png", not "foto..png". `nombre` points into
  // `ruta` and must not be read once `ruta` has grown.
  if (nombre.empty() || nombre.back() != '.') ruta += '.';
  ruta += extension;
  return ruta;
}

std::optional<std::string> escribirArchivo(const std::string& ruta, const Bloques& bloques, Archivos& archivos) {
  if (auto error = archivos.reemplazar(ruta, bloques)) return fallaEscritura(ruta, *error);
  return std::nullopt;
}

Respuesta guardarArchivo(const Peticion& peticion, SelectorRuta& selector, Archivos& archivos) {
  // Refused before the dialog opens, so the user is not asked for a place for bytes that cannot be
  // saved.
  if (!esCuerpoEnBruto(peticion) || peticion.cuerpoIncompleto) return respuestaFalla(400, FALLA_CONTENIDO);
  const auto ruta = selector.elegir(opcionesDialogo(peticion.cabeceras));
  // Closing the dialog without a choice is a normal answer with status 200, not a failure.
  if (!ruta) return respuestaJson("false");
  if (auto falla = escribirArchivo(*ruta, peticion.cuerpo, archivos)) return respuestaFalla(500, *falla);
  return respuestaJson("true");
}

}  // namespace veldorantika::nucleo
