#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/utf8.h"

namespace veldorantika::nucleo {

ValorJson ValorJson::logico(bool valor) {
  ValorJson v;
  v.tipo_ = Tipo::Logico;
  v.logico_ = valor;
  return v;
}

ValorJson ValorJson::numero(double valor) {
  ValorJson v;
  v.tipo_ = Tipo::Numero;
  v.numero_ = valor;
  return v;
}

ValorJson ValorJson::texto(std::string valor) {
  ValorJson v;
  v.tipo_ = Tipo::Texto;
  v.texto_ = std::move(valor);
  return v;
}

ValorJson ValorJson::lista(std::vector<ValorJson> elementos) {
  ValorJson v;
  v.tipo_ = Tipo::Lista;
  v.elementos_ = std::move(elementos);
  return v;
}

ValorJson ValorJson::objeto(std::vector<std::pair<std::string, ValorJson>> miembros) {
  ValorJson v;
  v.tipo_ = Tipo::Objeto;
  v.miembros_ = std::move(miembros);
  return v;
}

const ValorJson* ValorJson::miembro(std::string_view clave) const {
  const ValorJson* encontrado = nullptr;
  for (const auto& [nombre, valor] : miembros_)
    if (nombre == clave) encontrado = &valor;
  return encontrado;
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

namespace {

// Recursive descent over RFC 8259. Nesting is bounded so that hostile input
// cannot exhaust the stack.
class Lector {
 public:
  explicit Lector(std::string_view texto) : texto_(texto) {}

  std::optional<ValorJson> documento() {
    auto valor = leerValor(0);
    espacios();
    if (!valor || pos_ != texto_.size()) return std::nullopt;
    return valor;
  }

 private:
  static constexpr int PROFUNDIDAD_MAXIMA = 256;

  void espacios() {
    while (pos_ < texto_.size() &&
           (texto_[pos_] == ' ' || texto_[pos_] == '\t' || texto_[pos_] == '\n' || texto_[pos_] == '\r'))
      ++pos_;
  }

  bool literal(std::string_view palabra) {
    if (texto_.substr(pos_, palabra.size()) != palabra) return false;
    pos_ += palabra.size();
    return true;
  }

  std::optional<ValorJson> leerValor(int profundidad) {
    if (profundidad > PROFUNDIDAD_MAXIMA) return std::nullopt;
    espacios();
    if (pos_ >= texto_.size()) return std::nullopt;
    switch (texto_[pos_]) {
      case 'n': return literal("null") ? std::optional(ValorJson()) : std::nullopt;
      case 't': return literal("true") ? std::optional(ValorJson::logico(true)) : std::nullopt;
      case 'f': return literal("false") ? std::optional(ValorJson::logico(false)) : std::nullopt;
      case '"': {
        auto t = leerTexto();
        if (!t) return std::nullopt;
        return ValorJson::texto(std::move(*t));
      }
      case '[': return leerLista(profundidad);
      case '{': return leerObjeto(profundidad);
      default: return leerNumero();
    }
  }

  std::optional<ValorJson> leerLista(int profundidad) {
    ++pos_;
    std::vector<ValorJson> elementos;
    espacios();
    if (pos_ < texto_.size() && texto_[pos_] == ']') {
      ++pos_;
      return ValorJson::lista(std::move(elementos));
    }
    while (true) {
      auto valor = leerValor(profundidad + 1);
      if (!valor) return std::nullopt;
      elementos.push_back(std::move(*valor));
      espacios();
      if (pos_ >= texto_.size()) return std::nullopt;
      const char c = texto_[pos_++];
      if (c == ']') return ValorJson::lista(std::move(elementos));
      if (c != ',') return std::nullopt;
    }
  }

  std::optional<ValorJson> leerObjeto(int profundidad) {
    ++pos_;
    std::vector<std::pair<std::string, ValorJson>> miembros;
    espacios();
    if (pos_ < texto_.size() && texto_[pos_] == '}') {
      ++pos_;
      return ValorJson::objeto(std::move(miembros));
    }
    while (true) {
      espacios();
      if (pos_ >= texto_.size() || texto_[pos_] != '"') return std::nullopt;
      auto clave = leerTexto();
      if (!clave) return std::nullopt;
      espacios();
      if (pos_ >= texto_.size() || texto_[pos_++] != ':') return std::nullopt;
      auto valor = leerValor(profundidad + 1);
      if (!valor) return std::nullopt;
      miembros.emplace_back(std::move(*clave), std::move(*valor));
      espacios();
      if (pos_ >= texto_.size()) return std::nullopt;
      const char c = texto_[pos_++];
      if (c == '}') return ValorJson::objeto(std::move(miembros));
      if (c != ',') return std::nullopt;
    }
  }

  std::optional<std::uint32_t> cuatroHex() {
    if (pos_ + 4 > texto_.size()) return std::nullopt;
    std::uint32_t valor = 0;
    const auto [fin, error] = std::from_chars(texto_.data() + pos_, texto_.data() + pos_ + 4, valor, 16);
    if (error != std::errc() || fin != texto_.data() + pos_ + 4) return std::nullopt;
    pos_ += 4;
    return valor;
  }

  std::optional<std::string> leerTexto() {
    ++pos_;
    std::string salida;
    while (pos_ < texto_.size()) {
      const auto c = static_cast<unsigned char>(texto_[pos_++]);
      if (c == '"') return salida;
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        salida += static_cast<char>(c);
        continue;
      }
      if (pos_ >= texto_.size()) return std::nullopt;
      switch (texto_[pos_++]) {
        case '"': salida += '"'; break;
        case '\\': salida += '\\'; break;
        case '/': salida += '/'; break;
        case 'b': salida += '\b'; break;
        case 'f': salida += '\f'; break;
        case 'n': salida += '\n'; break;
        case 'r': salida += '\r'; break;
        case 't': salida += '\t'; break;
        case 'u': {
          auto unidad = cuatroHex();
          if (!unidad) return std::nullopt;
          std::uint32_t punto = *unidad;
          if (punto >= 0xD800 && punto <= 0xDBFF && texto_.substr(pos_, 2) == "\\u") {
            const auto guardado = pos_;
            pos_ += 2;
            auto baja = cuatroHex();
            if (baja && *baja >= 0xDC00 && *baja <= 0xDFFF)
              punto = 0x10000 + ((punto - 0xD800) << 10) + (*baja - 0xDC00);
            else
              pos_ = guardado;
          }
          // A lone surrogate has no UTF-8 form.
          if (punto >= 0xD800 && punto <= 0xDFFF) punto = 0xFFFD;
          anadirUtf8(salida, punto);
          break;
        }
        default: return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::optional<ValorJson> leerNumero() {
    const auto inicio = pos_;
    auto digitos = [&] {
      const auto antes = pos_;
      while (pos_ < texto_.size() && texto_[pos_] >= '0' && texto_[pos_] <= '9') ++pos_;
      return pos_ > antes;
    };
    if (pos_ < texto_.size() && texto_[pos_] == '-') ++pos_;
    if (pos_ < texto_.size() && texto_[pos_] == '0') {
      ++pos_;
    } else if (!digitos()) {
      return std::nullopt;
    }
    if (pos_ < texto_.size() && texto_[pos_] == '.') {
      ++pos_;
      if (!digitos()) return std::nullopt;
    }
    if (pos_ < texto_.size() && (texto_[pos_] == 'e' || texto_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < texto_.size() && (texto_[pos_] == '+' || texto_[pos_] == '-')) ++pos_;
      if (!digitos()) return std::nullopt;
    }
    double valor = 0;
    const auto [fin, error] = std::from_chars(texto_.data() + inicio, texto_.data() + pos_, valor);
    if (error != std::errc() || fin != texto_.data() + pos_) return std::nullopt;
    return ValorJson::numero(valor);
  }

  std::string_view texto_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<ValorJson> leerJson(std::string_view texto) {
  return Lector(texto).documento();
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
