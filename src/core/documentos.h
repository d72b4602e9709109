// The built-in documents: the page, its style sheet and its script, served to
// the web view from memory under their own origin and the content-security policy.
#pragma once

#include <string_view>

#include "core/incrustado.h"
#include "core/peticion.h"

namespace veldorantika::nucleo {

inline constexpr std::string_view ESQUEMA_DOCUMENTOS = "veldorantika";
inline constexpr std::string_view ORIGEN_DOCUMENTOS = "veldorantika://localhost";
inline constexpr std::string_view DOCUMENTO_INICIAL = "veldorantika://localhost/index.html";

// The document served under exactly this path ("/index.html", "/assets/…"), or null.
const Incrustado* buscarDocumento(std::string_view ruta);

// The answer to the web view's request for `uri`, whose path is `ruta`: the
// document with its type, or 404 with a short text; either carries the
// content-security policy.
Respuesta respuestaDocumento(std::string_view uri, std::string_view ruta);

// The content-security policy of every document.
std::string_view politicaSeguridad();

// The origin ("scheme://authority") of an absolute address, or empty when it has none.
std::string_view origenDe(std::string_view uri);

// Whether an address lies within the built-in documents' origin.
bool esDeLosDocumentos(std::string_view uri);

}  // namespace veldorantika::nucleo
