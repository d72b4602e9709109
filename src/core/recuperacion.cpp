/*
 * Works out the folder of the recovery records from two environment values, without touching the
 * disk.
 */
#include "core/recuperacion.h"

namespace veldorantika::nucleo {

namespace {

bool esAbsoluta(const char* ruta) {
  return ruta && ruta[0] == '/';
}

}  // namespace

std::string carpetaRecuperacion(const char* xdgEstado, const char* casa) {
  std::string base;
  if (esAbsoluta(xdgEstado))
    base = xdgEstado;
  else if (esAbsoluta(casa))
    base = std::string(casa) + "/.local/state";
  else
    return {};
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base of "/" gives "/veldorantika-print", with no doubled slash.
  return base + (base == "/" ? "" : "/") + std::string(NOMBRE_CARPETA_ESTADO);
}

}  // namespace veldorantika::nucleo
