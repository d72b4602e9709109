// The host bridge: the page's requests to the host operations it is granted,
// and the page's subscriptions to host events.
//
// A request is POST ipc://localhost/<operation> with a raw byte body
// (application/octet-stream) or JSON arguments (application/json) and text
// headers. The answer is a JSON value with status 200; a failure is a non-2xx
// status whose body is the failure's text.
//
// Granted: the operations of the bridge's one table (Puente::OPERACIONES):
// guardar_archivo, version, suscribir, cancelar_suscripcion, destruir_ventana,
// leer_soltados for web views that do not hand dropped files to the page
// themselves (the page fetches a drop's files by its token), and the recovery
// record's guardar_recuperacion, borrar_recuperacion, leer_recuperacion and
// resolver_recuperacion, which name no path: the record's place is the host's.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/archivos.h"
#include "core/guardado.h"
#include "core/peticion.h"
#include "core/recuperacion.h"
#include "core/soltados.h"
#include "core/trabajadores.h"

namespace veldorantika::nucleo {

inline constexpr std::string_view ESQUEMA_PUENTE = "ipc";
inline constexpr std::string_view DIRECCION_PUENTE = "ipc://localhost";
inline constexpr std::string_view EVENTO_CIERRE = "cierre-solicitado";

// Whether the page may call this operation.
bool estaConcedida(std::string_view operacion);

// Whether the request's Origin is the built-in documents' own origin.
bool origenPermitido(const Cabeceras& cabeceras);

// The operation that a bridge address names ("ipc://localhost/version" gives
// "version"), or empty when the address is not a well-formed bridge address.
std::string operacionDe(std::string_view uri);

// What the bridge asks of the window layer.
class Ventanas {
 public:
  virtual ~Ventanas() = default;
  // Destroys the main window at once, without any further notification.
  virtual void destruirPrincipal() = 0;
};

class Puente {
 public:
  // Delivers the answer of one request; it may be called on a worker thread.
  using Responder = std::function<void(Respuesta)>;

  // Files are saved and dropped files read through `archivos`; the recovery
  // record is kept through `recuperacion`.
  Puente(Ventanas& ventanas, SelectorRuta& selector, Archivos& archivos, Trabajadores& trabajadores,
         Recuperacion& recuperacion);

  // The thread that runs an operation's handler: the main one for what
  // answers at once, a worker for what may wait (a dialog, a slow disk).
  enum class Hilo { Principal, Trabajador };
  using Manejador = void (Puente::*)(Peticion& peticion, const Responder& responder);
  struct Operacion {
    std::string_view nombre;
    Manejador manejador;
    Hilo hilo;
  };

  // The granted operation of this name, or null: the one table serves both
  // the grants and the dispatch.
  static const Operacion* buscarOperacion(std::string_view nombre);

  // Serves one request, on the main thread. `desdeVentanaPrincipal` tells
  // whether it comes from the main window's web view; nothing else is served.
  void atender(Peticion peticion, bool desdeVentanaPrincipal, Responder responder);

  // The page's callbacks subscribed to this event of this window, in the order
  // in which they subscribed.
  std::vector<long long> retornos(std::string_view evento, std::string_view ventana) const;

  // Keeps the files of a drop on the window for the page, which fetches them
  // with leer_soltados and the token given here: their list once, then their
  // bytes piece by piece.
  std::string registrarSoltados(std::vector<ArchivoSoltado> archivos);

  // Drops every subscription and the kept drops: a new document in the web
  // view holds none of the old one's callbacks or tokens.
  void olvidarPagina();

  // The page's process died and the page is loaded again: the next
  // leer_recuperacion answers this program's own record, for the page to
  // take its work back.
  void trasFallo() { trasFallo_ = true; }

 private:
  struct Suscripcion {
    long long numero;
    std::string evento;
    std::string ventana;
    long long retorno;
  };

  // The handlers of the granted operations: each answers its request once.
  void version(Peticion& peticion, const Responder& responder);
  void suscribir(Peticion& peticion, const Responder& responder);
  void cancelarSuscripcion(Peticion& peticion, const Responder& responder);
  void destruirVentana(Peticion& peticion, const Responder& responder);
  void leerSoltados(Peticion& peticion, const Responder& responder);
  void guardar(Peticion& peticion, const Responder& responder);
  void guardarRecuperacion(Peticion& peticion, const Responder& responder);
  void borrarRecuperacion(Peticion& peticion, const Responder& responder);
  void leerRecuperacion(Peticion& peticion, const Responder& responder);
  void resolverRecuperacion(Peticion& peticion, const Responder& responder);

  static const Operacion OPERACIONES[];

  Ventanas& ventanas_;
  SelectorRuta& selector_;
  Archivos& archivos_;
  Trabajadores& trabajadores_;
  Recuperacion& recuperacion_;
  std::atomic<bool> trasFallo_{false};
  std::vector<Suscripcion> suscripciones_;
  // Shared with the workers that read the dropped files.
  std::shared_ptr<Soltados> soltados_;
  long long ultimoNumero_ = 0;
};

}  // namespace veldorantika::nucleo
