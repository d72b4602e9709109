// The main window's settings: the one window the program opens.
#pragma once

#include <algorithm>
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

// The sizes a window opens with on a screen whose work area (the monitor less
// its panels, in layout pixels) is given.
struct TamanoVentana {
  int ancho, alto;
  int anchoMinimo, altoMinimo;
  bool maximizada;
};

// Where the work area holds the window's own size, that size and minimum. On a
// smaller one (a small screen, or a large one at a high scale) the window
// opens as large as the area, maximised, and its minimum is at most half the
// area, which leaves room for any frame or title bar around it: a window
// taller than the screen would hide its bottom for good. An unknown area
// (zero) keeps the window's own sizes.
constexpr TamanoVentana tamanoEnArea(const ConfiguracionVentana& c, int areaAncho, int areaAlto) {
  if (areaAncho <= 0 || areaAlto <= 0 || (c.ancho <= areaAncho && c.alto <= areaAlto))
    return {c.ancho, c.alto, c.anchoMinimo, c.altoMinimo, false};
  return {std::min(c.ancho, areaAncho), std::min(c.alto, areaAlto), std::min(c.anchoMinimo, areaAncho / 2),
          std::min(c.altoMinimo, areaAlto / 2), true};
}

}  // namespace veldorantika::nucleo
