// The main window's settings: the one window the program opens.
#pragma once

#include <string_view>

#include "core/identidad.h"

namespace veldorantika::nucleo {

struct ConfiguracionVentana {
  std::string_view etiqueta;  // the window's name in host operations
  std::string_view titulo;
  int ancho, alto;                // inner size at creation, layout pixels
  int anchoMinimo, altoMinimo;    // smallest inner size, layout pixels
};

inline constexpr ConfiguracionVentana VENTANA_PRINCIPAL{"main", PRODUCTO, 1400, 900, 900, 640};

}  // namespace veldorantika::nucleo
