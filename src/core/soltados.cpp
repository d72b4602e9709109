/*
 * Keeps dropped files on the host and serves them in two stages. Registering stores the paths
 * under a fresh token; listing consumes the paths, opens each file once and keeps its data; pieces
 * are then served by the file's position in that listing. One mutex guards the map of drops, and
 * it is released before any file is opened or read, so the map may change meanwhile.
 */
#include "core/soltados.h"

#include <algorithm>
#include <random>

#include "core/guardado.h"
#include "core/json.h"

namespace veldorantika::nucleo {

namespace {

// Eight 32-bit draws give 64 hexadecimal digits, each draw written from its lowest byte up:
// 0x12345678 becomes "78563412".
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

}  // namespace

std::string Soltados::registrar(std::vector<ArchivoSoltado> archivos) {
  // Held from the duplicate check to the insertion, so two drops cannot end up under one token.
  std::lock_guard<std::mutex> cerrojo(mutex_);
  std::string token = nuevoToken();
  while (soltadas_.count(token)) token = nuevoToken();
  soltadas_[token].soltados = std::move(archivos);
  return token;
}

void Soltados::olvidar() {
  std::lock_guard<std::mutex> cerrojo(mutex_);
  soltadas_.clear();
}

Soltados::Soltados(Archivos& archivos) : archivos_(archivos) {}

std::optional<Respuesta> Soltados::listar(std::string_view token) {
  std::vector<ArchivoSoltado> archivos;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    const auto soltada = soltadas_.find(token);
    if (soltada == soltadas_.end() || soltada->second.listado) return std::nullopt;
    // Marked before the lock is released, so a second request for the same token gets nothing even
    // while the files are still being looked at.
    soltada->second.listado = true;
    archivos = std::move(soltada->second.soltados);
  }
  // Looked at without the lock: a slow disk holds up no other drop.
  std::vector<ArchivoListado> listados;
  std::vector<std::string> noAbribles;
  for (auto& archivo : archivos) {
    if (const auto abierto = archivos_.abrirRegular(archivo.ruta))
      listados.push_back({std::move(archivo), abierto->datos()});
    else
      noAbribles.push_back(std::move(archivo.nombre));
  }

  std::string indice = "[";
  for (const auto& l : listados) {
    // A size above 1 means an entry already follows the "[".
    if (indice.size() > 1) indice += ",";
    indice += "{\"nombre\":" + textoJson(decodificarUtf8(l.archivo.nombre)) + ",\"tipo\":" +
              textoJson(decodificarUtf8(l.archivo.tipo)) + ",\"tamano\":" + std::to_string(l.datos.tamano) +
              ",\"modificado\":" + std::to_string(l.datos.modificado) + "}";
  }
  // These come last so that the entries before them keep the same positions as in `listados`,
  // which `trozo` indexes.
  for (const auto& nombre : noAbribles) {
    if (indice.size() > 1) indice += ",";
    indice += "{\"nombre\":" + textoJson(decodificarUtf8(nombre)) + ",\"abrible\":false}";
  }
  indice += "]";
  {
    // Kept unless the page went meanwhile.
    std::lock_guard<std::mutex> cerrojo(mutex_);
    // Looked up again because `olvidar` may have erased the drop, which would leave the earlier
    // iterator dangling.
    const auto soltada = soltadas_.find(token);
    if (soltada != soltadas_.end()) soltada->second.listados = std::move(listados);
  }
  return respuestaJson(std::move(indice));
}

Respuesta Soltados::trozo(std::string_view token, std::uint64_t archivo, std::uint64_t desde, std::uint64_t largo) {
  ArchivoListado listado;
  {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    const auto soltada = soltadas_.find(token);
    if (soltada == soltadas_.end() || !soltada->second.listado)
      return respuestaFalla(403, TEXTO_SOLTADOS_NO_DISPONIBLES);
    if (archivo >= soltada->second.listados.size()) return respuestaFalla(400, "No existe ese archivo soltado.");
    // Copied, so the entry may vanish during the disk work below.
    listado = soltada->second.listados[archivo];
  }
  if (listado.datos.tamano > MAX_BYTES_SOLTADO) return respuestaFalla(413, "El archivo es demasiado grande.");
  // An offset equal to the size passes and gives an empty body; a larger one would make the
  // subtraction below wrap around.
  if (desde > listado.datos.tamano || largo > MAX_BYTES_TROZO) return respuestaFalla(400, "Parte no válida del archivo.");

  // Served only while it is the file that was listed: a file written or
  // replaced since differs in its node or one of its times even when its
  // size and modification time were kept.
  const auto abierto = archivos_.abrirRegular(listado.archivo.ruta);
  if (!abierto || abierto->datos() != listado.datos)
    return respuestaFalla(409, "El archivo soltado cambió o desapareció mientras se leía.");
  Respuesta respuesta{200, "application/octet-stream", {}, {}};
  // With 100 bytes, offset 90 and `largo` 16, the body is 10 bytes.
  respuesta.cuerpo.resize(static_cast<std::size_t>(std::min(largo, listado.datos.tamano - desde)));
  if (!abierto->leer(desde, respuesta.cuerpo)) return respuestaFalla(500, "No se pudo leer el archivo soltado.");
  return respuesta;
}

}  // namespace veldorantika::nucleo
