#include "core/json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "core/utf8.h"

namespace veldorantika::nucleo {

namespace {

using nlohmann::json;

// Hostile input must not build an unbounded tree: a value nested deeper than
// this refuses the whole text.
constexpr int PROFUNDIDAD_MAXIMA = 256;

bool esHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of a "\uXXXX" escape at `pos`, or -1.
long unidadEn(std::string_view texto, std::size_t pos) {
  if (pos + 6 > texto.size() || texto[pos] != '\\' || texto[pos + 1] != 'u') return -1;
  for (std::size_t i = pos + 2; i < pos + 6; ++i)
    if (!esHex(texto[i])) return -1;
  return std::stol(std::string(texto.substr(pos + 2, 4)), nullptr, 16);
}

bool esAlta(long unidad) { return unidad >= 0xD800 && unidad <= 0xDBFF; }
bool esBaja(long unidad) { return unidad >= 0xDC00 && unidad <= 0xDFFF; }

// JSON.stringify writes a lone surrogate of a JavaScript string as its escape;
// UTF-8 has no form for it, so it reads as U+FFFD. Everything else is left to
// the parser.
std::string sinSustitutosSueltos(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  bool enTexto = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '"') enTexto = !enTexto;
    if (!enTexto || c != '\\') {
      salida += c;
      continue;
    }
    const long unidad = unidadEn(texto, i);
    if (unidad < 0) {
      // Any other escape: copied with the character it escapes.
      salida += c;
      if (i + 1 < texto.size()) salida += texto[++i];
      continue;
    }
    const bool par = esAlta(unidad) && esBaja(unidadEn(texto, i + 6));
    const std::size_t largo = par ? 12 : 6;
    if (par || !(esAlta(unidad) || esBaja(unidad)))
      salida.append(texto.substr(i, largo));
    else
      salida += "\\ufffd";
    i += largo - 1;
  }
  return salida;
}

}  // namespace

ValorJson::ValorJson(const json& valor) {
  switch (valor.type()) {
    case json::value_t::boolean: tipo_ = Tipo::Logico; break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      // The page's numbers are doubles, and so are they read.
      tipo_ = Tipo::Numero;
      numero_ = valor.get<double>();
      break;
    case json::value_t::string:
      tipo_ = Tipo::Texto;
      texto_ = valor.get<std::string>();
      break;
    case json::value_t::array: tipo_ = Tipo::Lista; break;
    case json::value_t::object:
      tipo_ = Tipo::Objeto;
      for (const auto& [clave, miembro] : valor.items()) miembros_.emplace_back(clave, ValorJson(miembro));
      break;
    default: break;
  }
}

const ValorJson* ValorJson::miembro(std::string_view clave) const {
  for (const auto& [nombre, valor] : miembros_)
    if (nombre == clave) return &valor;
  return nullptr;
}

std::optional<std::string> ValorJson::comoTexto() const {
  if (tipo_ != Tipo::Texto) return std::nullopt;
  return texto_;
}

std::optional<double> ValorJson::comoNumero() const {
  if (tipo_ != Tipo::Numero) return std::nullopt;
  return numero_;
}

std::optional<long long> ValorJson::comoEntero() const {
  // 2^53: beyond it a double no longer holds every integer.
  constexpr double LIMITE = 9007199254740992.0;
  if (tipo_ != Tipo::Numero || std::trunc(numero_) != numero_ || std::fabs(numero_) > LIMITE)
    return std::nullopt;
  return static_cast<long long>(numero_);
}

std::optional<ValorJson> leerJson(std::string_view texto) {
  // The parser would skip a byte-order mark; the bridge's JSON never has one.
  if (texto.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  bool profundo = false;
  const auto limitar = [&profundo](int profundidad, json::parse_event_t evento, json&) {
    if (evento == json::parse_event_t::object_end || evento == json::parse_event_t::array_end) return true;
    if (profundidad > PROFUNDIDAD_MAXIMA) profundo = true;
    return !profundo;
  };
  // Malformed UTF-8 reads as U+FFFD, as every text the program reads.
  const json valor = json::parse(sinSustitutosSueltos(decodificarUtf8(texto)), limitar, false);
  if (profundo || valor.is_discarded()) return std::nullopt;
  return ValorJson(valor);
}

std::string textoJson(std::string_view texto) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string salida = "\"";
  for (const char c : texto) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      salida += '\\';
      salida += c;
    } else if (u < 0x20) {
      salida += "\\u00";
      salida += HEX[u >> 4];
      salida += HEX[u & 0xF];
    } else {
      salida += c;
    }
  }
  salida += '"';
  return salida;
}

}  // namespace veldorantika::nucleo
