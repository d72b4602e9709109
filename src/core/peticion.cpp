/*
 * Header lookup, body classification and the two basic answer shapes that the command handlers
 * share.
 */
#include "core/peticion.h"

namespace veldorantika::nucleo {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
char minuscula(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool igualesSinCaja(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (minuscula(a[i]) != minuscula(b[i])) return false;
  return true;
}

std::string_view sinEspacios(std::string_view texto) {
  while (!texto.empty() && (texto.front() == ' ' || texto.front() == '\t')) texto.remove_prefix(1);
  while (!texto.empty() && (texto.back() == ' ' || texto.back() == '\t')) texto.remove_suffix(1);
  return texto;
}

}  // namespace

// The pointer leads into `cabeceras` and holds only while that list is alive and unchanged.
const std::string* buscarCabecera(const Cabeceras& cabeceras, std::string_view nombre) {
  for (const auto& cabecera : cabeceras)
    if (igualesSinCaja(cabecera.nombre, nombre)) return &cabecera.valor;
  return nullptr;
}

bool esCuerpoEnBruto(const Peticion& peticion) {
  const std::string* tipo = buscarCabecera(peticion.cabeceras, "Content-Type");
  if (!tipo) return false;
  // Parameters are cut off before comparing, so "Application/Octet-Stream; x=1" counts as raw.
  // Without a ";" the whole value is compared.
  const std::string_view medio = sinEspacios(std::string_view(*tipo).substr(0, tipo->find(';')));
  return igualesSinCaja(medio, "application/octet-stream");
}

std::string cuerpoComoTexto(const Peticion& peticion) {
  std::string texto;
  // Blocks are joined without a separator, since a block may end in the middle of a character.
  for (const auto& bloque : peticion.cuerpo) texto.append(bloque.begin(), bloque.end());
  return texto;
}

// `json` must already be a complete JSON value; it is sent unchecked.
Respuesta respuestaJson(std::string json) {
  return {200, "application/json", std::vector<std::uint8_t>(json.begin(), json.end()), {}};
}

Respuesta respuestaFalla(int estado, std::string_view texto) {
  return {estado, "text/plain; charset=utf-8", std::vector<std::uint8_t>(texto.begin(), texto.end()), {}};
}

}  // namespace veldorantika::nucleo
