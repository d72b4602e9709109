// Files that the user dropped on the window, for web views that do not hand
// dropped files to the page themselves. The host keeps only the last drop,
// under a token that names it; the page gets its files once, by that token,
// and can name no path of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/peticion.h"

namespace veldorantika::nucleo {

struct ArchivoSoltado {
  std::string ruta;    // where it lies
  std::string nombre;  // its name as text, as the page's File shows it
  std::string tipo;    // its content type, "" when unknown
};

class Soltados {
 public:
  // Keeps a new drop in place of the previous one and gives its token.
  std::string registrar(std::vector<ArchivoSoltado> archivos);
  // The files of the drop named by the token, once.
  std::optional<std::vector<ArchivoSoltado>> tomar(std::string_view token);
  void olvidar();

 private:
  std::string token_;
  std::vector<ArchivoSoltado> archivos_;
};

// Reads the files for the page. The body holds each file's bytes in order,
// then a JSON list [{"nombre", "tipo", "tamano", "modificado"}] describing
// them (modificado in milliseconds since 1970), then the JSON's length in
// bytes as four bytes, most significant first. A file that is not a regular
// file or cannot be read is left out.
Respuesta respuestaSoltados(const std::vector<ArchivoSoltado>& archivos);

}  // namespace veldorantika::nucleo
