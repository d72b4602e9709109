// GLib carries the Unicode case tables, special casings included, and is not
// bound to any windowing layer; this is the core's only use of it.
#include "core/mayusculas.h"

#include <glib.h>

namespace veldorantika::nucleo {

std::string mayusculas(std::string_view texto) {
  gchar* mayus = g_utf8_strup(texto.data(), static_cast<gssize>(texto.size()));
  std::string resultado(mayus);
  g_free(mayus);
  return resultado;
}

}  // namespace veldorantika::nucleo
