// File drops on the web view. WebKitGTK does not put dropped files into the
// page's DataTransfer, so the host takes drags of file lists itself and the
// script soltar.js replays them to the page as the DOM drag events a browser
// fires, with the files attached.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <vector>

#include "core/soltados.h"

namespace veldorantika::gtk {

// Keeps a drop's files and gives the token under which the page fetches them.
using RegistrarSoltados = std::function<std::string(std::vector<nucleo::ArchivoSoltado>)>;

void recibirArrastres(WebKitWebView* vista, RegistrarSoltados registrar);

}  // namespace veldorantika::gtk
