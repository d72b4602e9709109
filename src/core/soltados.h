// Files that the user dropped on the window, for web views that do not hand
// dropped files to the page themselves. The host keeps each drop under a
// token that names it, until the page goes: a file of an earlier drop stays
// readable, as a dropped file does in a browser, while the page fetches it
// after a later drop. The page asks by that token for the list of its files
// once, then for their bytes piece by piece, and can name no path of its own.
//
// Nothing here blocks on what the user dropped: a file that is not a regular
// file (a pipe, a device, a socket, a folder) is named but never opened, and a file larger than the comparator reads is listed but never read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archivos.h"
#include "core/peticion.h"

namespace veldorantika::nucleo {

// The largest file whose bytes the page may fetch.
inline constexpr std::uint64_t MAX_BYTES_SOLTADO = 512ull << 20;
// The largest piece of a file served by one request.
inline constexpr std::uint64_t MAX_BYTES_TROZO = 16ull << 20;

struct ArchivoSoltado {
  std::string ruta;    // where it lies
  std::string nombre;  // its name as text, as the page's File shows it
  std::string tipo;    // its content type, "" when unknown
};

// A dropped regular file as it was when listed; its pieces are read only
// while it is still that file.
struct ArchivoListado {
  ArchivoSoltado archivo;
  DatosArchivo datos;
};

// The page's drops. registrar and olvidar run on the main thread; the answers
// are built on workers, so every member is kept under a lock.
class Soltados {
 public:
  // The files are looked at and read through `archivos`.
  explicit Soltados(Archivos& archivos);

  // Keeps a new drop beside the earlier ones and gives its token.
  std::string registrar(std::vector<ArchivoSoltado> archivos);
  // Lets every drop go: the page that was given their tokens has gone.
  void olvidar();

  // The list of the drop's files, once per token: a JSON list
  // [{"nombre", "tipo", "tamano", "modificado"}] of the regular files that
  // could be opened, numbered as `trozo` names them, then {"nombre",
  // "abrible": false} for each of the others (not regular files, or not to be
  // opened), whose bytes are never served. It opens each file once to look at
  // it. Gives nothing when the token names no drop or was used.
  std::optional<Respuesta> listar(std::string_view token);

  // Up to `largo` bytes from offset `desde` of the listed file number
  // `archivo` of the drop named by `token`, as a raw body: the rest of the
  // file when less is left. A failure when the token names no drop, the file
  // is not listed or too large, the range lies outside it, or the file
  // changed since it was listed.
  Respuesta trozo(std::string_view token, std::uint64_t archivo, std::uint64_t desde, std::uint64_t largo);

 private:
  // One drop: its files as dropped until listed, then as listed.
  struct Soltada {
    bool listado = false;
    std::vector<ArchivoSoltado> soltados;
    std::vector<ArchivoListado> listados;
  };

  Archivos& archivos_;
  std::mutex mutex_;
  std::map<std::string, Soltada, std::less<>> soltadas_;
};

// Files the page can no longer fetch: another page came, or the token names no drop.
inline constexpr std::string_view TEXTO_SOLTADOS_NO_DISPONIBLES = "Los archivos soltados ya no están disponibles.";

}  // namespace veldorantika::nucleo
