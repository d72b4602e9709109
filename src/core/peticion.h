// A request that the page sends to the host over the bridge, and its answer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veldorantika::nucleo {

struct Cabecera {
  std::string nombre;
  std::string valor;
};
using Cabeceras = std::vector<Cabecera>;

// A body as it arrived: its bytes in order, in the blocks in which they were read.
using Bloques = std::vector<std::vector<std::uint8_t>>;

struct Peticion {
  std::string metodo;
  std::string uri;
  Cabeceras cabeceras;
  Bloques cuerpo;
  bool cuerpoIncompleto = false;  // reading the body failed part way
};

struct Respuesta {
  int estado = 200;
  std::string tipo;
  std::vector<std::uint8_t> cuerpo;
  Cabeceras cabeceras;  // beyond the content type
};

// The value of the first header with this name (names compare without regard
// to ASCII case), or null.
const std::string* buscarCabecera(const Cabeceras& cabeceras, std::string_view nombre);

// Whether the body is raw bytes rather than structured arguments.
bool esCuerpoEnBruto(const Peticion& peticion);

// The body as one text (structured arguments are small).
std::string cuerpoComoTexto(const Peticion& peticion);

// An answer holding a JSON value, with status 200.
Respuesta respuestaJson(std::string json);
// A failure: a non-2xx status whose body is the failure's text.
Respuesta respuestaFalla(int estado, std::string_view texto);

}  // namespace veldorantika::nucleo
