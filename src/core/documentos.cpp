/*
 * Answers requests for the embedded documents: the address must lie in their origin and the path
 * must equal a table entry exactly, and both a hit and a miss leave with the content-security
 * policy in their headers.
 */
#include "core/documentos.h"

#include <cstddef>

extern const veldorantika::nucleo::Incrustado DOCUMENTOS_INCRUSTADOS[];
extern const std::size_t DOCUMENTOS_INCRUSTADOS_cantidad;
extern const veldorantika::nucleo::Incrustado POLITICA_INCRUSTADA[];

namespace veldorantika::nucleo {

const Incrustado* buscarDocumento(std::string_view ruta) {
  for (std::size_t i = 0; i < DOCUMENTOS_INCRUSTADOS_cantidad; ++i)
    if (DOCUMENTOS_INCRUSTADOS[i].ruta == ruta) return &DOCUMENTOS_INCRUSTADOS[i];
  return nullptr;
}

Respuesta respuestaDocumento(std::string_view uri, std::string_view ruta) {
  const Incrustado* documento = origenDe(uri) == ORIGEN_DOCUMENTOS ? buscarDocumento(ruta) : nullptr;
  Respuesta respuesta = documento ? Respuesta{200, std::string(documento->tipo),
                                              {documento->contenido.begin(), documento->contenido.end()}, {}}
                                  : respuestaFalla(404, "No existe ese documento.");
  respuesta.cabeceras.push_back({"Content-Security-Policy", std::string(politicaSeguridad())});
  return respuesta;
}

std::string_view politicaSeguridad() {
  // The policy's file may end in a line break that an editor added; a header cannot hold it.
  std::string_view texto = POLITICA_INCRUSTADA[0].contenido;
  while (!texto.empty() && (texto.back() == '\n' || texto.back() == '\r' || texto.back() == ' '))
    texto.remove_suffix(1);
  return texto;
}

std::string_view origenDe(std::string_view uri) {
  const auto separador = uri.find("://");
  // An address that begins with "://" has no scheme, so it counts as having no origin.
  if (separador == std::string_view::npos || separador == 0) return {};
  const auto fin = uri.find_first_of("/?#", separador + 3);
  return uri.substr(0, fin);
}

bool esDeLosDocumentos(std::string_view uri) {
  return origenDe(uri) == ORIGEN_DOCUMENTOS;
}

}  // namespace veldorantika::nucleo
