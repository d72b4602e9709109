// The save command guardar_archivo: the page hands over a file's finished
// bytes and a suggested name; the user picks a place in the save dialog and
// the bytes are written there unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/archivos.h"
#include "core/peticion.h"
#include "core/utf8.h"

namespace veldorantika::nucleo {

inline constexpr std::string_view FALLA_CONTENIDO = "El contenido no llegó completo.";

struct Filtro {
  std::string nombre;  // the extension upper-cased: "PNG"
  std::string patron;  // "*." followed by the extension as given: "*.png"
};

// What the save dialog is prepared with: nothing else of it is set.
struct OpcionesDialogo {
  std::string nombre;                 // the suggested file name, set even when empty
  std::optional<Filtro> filtro;       // at most one
  std::string extensionPredeterminada;  // empty: none
};

// The save dialog. `elegir` runs on a worker thread and waits until the user
// has closed the dialog; it gives the chosen path, or nothing when the user
// closed it without choosing.
class SelectorRuta {
 public:
  virtual ~SelectorRuta() = default;
  virtual std::optional<std::string> elegir(const OpcionesDialogo& opciones) = 0;
};

// Every "%" followed by two hexadecimal digits becomes the byte of that value;
// every other character stays as it is.
std::string decodificarPorcentajes(std::string_view texto);

// The suggested name of the header `nombre`: empty when the header is absent
// or holds a byte other than tab and 32 to 126. It is a file name only: path
// separators, NUL and control characters are replaced by "_".
std::string nombreSugerido(const Cabeceras& cabeceras);

// The text after the name's last ".", empty when there is none or it ends the name.
std::string extensionDe(std::string_view nombre);

OpcionesDialogo opcionesDialogo(const Cabeceras& cabeceras);

// The path with the default extension added when its file name has none; for
// dialogs that do not apply a default extension themselves.
std::string conExtension(std::string ruta, std::string_view extension);

// Puts the blocks at the path in place of the file there, whole or not at all
// (Archivos::reemplazar). Gives the failure's text "No se pudo escribir en
// {ruta}: {error}", or nothing.
std::optional<std::string> escribirArchivo(const std::string& ruta, const Bloques& bloques, Archivos& archivos);

// The whole command for one request: true, false, or the failure's text.
Respuesta guardarArchivo(const Peticion& peticion, SelectorRuta& selector, Archivos& archivos);

}  // namespace veldorantika::nucleo
