// The bridge's view of JSON: the page's structured arguments, read with
// nlohmann/json, and texts written as JSON strings for the answers.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veldorantika::nucleo {

class ValorJson {
 public:
  enum class Tipo { Nulo, Logico, Numero, Texto, Lista, Objeto };

  ValorJson() = default;
  explicit ValorJson(const nlohmann::json& valor);

  Tipo tipo() const { return tipo_; }
  // The member of an object under this key (the last one, as JavaScript reads it), or null.
  const ValorJson* miembro(std::string_view clave) const;
  std::optional<std::string> comoTexto() const;
  std::optional<double> comoNumero() const;
  // An integral number that fits in a long long.
  std::optional<long long> comoEntero() const;

 private:
  Tipo tipo_ = Tipo::Nulo;
  double numero_ = 0;
  std::string texto_;
  std::vector<std::pair<std::string, ValorJson>> miembros_;
};

// The value of a complete JSON text, or nothing when the text is not JSON or
// nests deeper than the bridge reads.
std::optional<ValorJson> leerJson(std::string_view texto);

// A text as a JSON string, quoted and escaped.
std::string textoJson(std::string_view texto);

}  // namespace veldorantika::nucleo
