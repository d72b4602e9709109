// Files that the build embeds into the executable (see src/incrustar.cmake).
#pragma once

#include <cstddef>
#include <string_view>

namespace veldorantika::nucleo {

struct Incrustado {
  std::string_view ruta;       // the path under which it is served or looked up
  std::string_view tipo;       // its content type
  std::string_view contenido;  // its bytes; a NUL follows them in memory
};

}  // namespace veldorantika::nucleo
