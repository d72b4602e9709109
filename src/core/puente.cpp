/*
 * Routes the page's requests: a request passes checks of window, origin, method and operation,
 * then its handler runs at once on the calling thread or as a worker task. Handlers answer through
 * a callback instead of a return value, because some answers come later from a worker. Saving and
 * deleting the recovery record are split: the order number is drawn within the call, and the work
 * itself is queued. Subscriptions and dropped files belong to the current page, and forgetting the
 * page clears both. The objects passed to the constructor by reference must outlive the bridge.
 */
#include "core/puente.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <new>

#include "core/documentos.h"
#include "core/identidad.h"
#include "core/json.h"
#include "core/ventana.h"

namespace veldorantika::nucleo {

namespace {

Respuesta argumentosNoValidos(std::string_view operacion) {
  return respuestaFalla(400, "Argumentos no válidos para " + std::string(operacion) + ".");
}

// The JSON object of a request's arguments, or nothing.
std::optional<ValorJson> argumentos(const Peticion& peticion) {
  // Raw bytes are not parsed as arguments, even if they happen to spell JSON.
  if (esCuerpoEnBruto(peticion)) return std::nullopt;
  auto valor = leerJson(cuerpoComoTexto(peticion));
  // A list, a number or a text is complete JSON too but has no named members, so it is refused
  // like malformed input.
  if (!valor || valor->tipo() != ValorJson::Tipo::Objeto) return std::nullopt;
  return valor;
}

// A missing member and one of another type both give nothing, so callers have a single case to
// refuse.
std::optional<std::string> textoDe(const ValorJson& objeto, std::string_view clave) {
  const ValorJson* miembro = objeto.miembro(clave);
  return miembro ? miembro->comoTexto() : std::nullopt;
}

// Takes whole numbers only: 3.0 gives 3, while 3.5 and the text "3" give nothing.
std::optional<long long> enteroDe(const ValorJson& objeto, std::string_view clave) {
  const ValorJson* miembro = objeto.miembro(clave);
  return miembro ? miembro->comoEntero() : std::nullopt;
}

bool esVentanaPrincipal(const std::string& etiqueta) {
  return etiqueta == VENTANA_PRINCIPAL.etiqueta;
}

// Runs a handler on a worker. A handler that fails in any way before it has
// answered answers as a failure of this request; the process goes on.
void enTrabajador(Trabajadores& trabajadores, Puente::Responder responder, std::function<void(const Puente::Responder&)> trabajo) {
  trabajadores.encolar([responder = std::move(responder), trabajo = std::move(trabajo)] {
    bool respondida = false;
    // Records that an answer went out. The mark is set before the call, so if the responder itself
    // throws, the error is logged below but no second answer is attempted.
    const Puente::Responder unaVez = [&](Respuesta respuesta) {
      respondida = true;
      responder(std::move(respuesta));
    };
    try {
      trabajo(unaVez);
    } catch (const std::bad_alloc&) {
      // std::bad_alloc derives from std::exception, so its handler has to stand first or it would
      // never be reached.
      std::cerr << "veldorantika-print: sin memoria para una petición" << std::endl;
      if (!respondida) responder(respuestaFalla(500, "No hay memoria suficiente para completar la operación."));
    } catch (const std::exception& error) {
      std::cerr << "veldorantika-print: una petición falló: " << error.what() << std::endl;
      if (!respondida) responder(respuestaFalla(500, "Ocurrió un error inesperado en el programa."));
    }
  });
}

}  // namespace

// The granted operations, each with its handler and the thread that runs it.
// A request is served by its own row or refused: nothing falls through to
// another operation's handler.
const Puente::Operacion Puente::OPERACIONES[] = {
    {"version", &Puente::version, Hilo::Principal},
    {"suscribir", &Puente::suscribir, Hilo::Principal},
    {"cancelar_suscripcion", &Puente::cancelarSuscripcion, Hilo::Principal},
    {"destruir_ventana", &Puente::destruirVentana, Hilo::Principal},
    // The list and the pieces of dropped files, which may lie on a slow disk.
    {"leer_soltados", &Puente::leerSoltados, Hilo::Trabajador},
    // Waits for the user's dialog.
    {"guardar_archivo", &Puente::guardar, Hilo::Trabajador},
    // The recovery record: these two number their request here, in the order
    // the page sent them, and write or delete on a worker.
    {"guardar_recuperacion", &Puente::guardarRecuperacion, Hilo::Principal},
    {"borrar_recuperacion", &Puente::borrarRecuperacion, Hilo::Principal},
    {"leer_recuperacion", &Puente::leerRecuperacion, Hilo::Trabajador},
    {"resolver_recuperacion", &Puente::resolverRecuperacion, Hilo::Trabajador},
};

// The pointer leads into the static table, so a worker task can keep it after the call that looked
// it up has ended.
const Puente::Operacion* Puente::buscarOperacion(std::string_view nombre) {
  for (const auto& operacion : OPERACIONES)
    if (operacion.nombre == nombre) return &operacion;
  return nullptr;
}

bool estaConcedida(std::string_view operacion) {
  return Puente::buscarOperacion(operacion) != nullptr;
}

// A missing Origin header is refused like a foreign one, and the comparison is exact, case
// included.
bool origenPermitido(const Cabeceras& cabeceras) {
  const std::string* origen = buscarCabecera(cabeceras, "Origin");
  return origen && *origen == ORIGEN_DOCUMENTOS;
}

std::string operacionDe(std::string_view uri) {
  if (origenDe(uri) != DIRECCION_PUENTE) return {};
  // The equality above proves that the address begins with DIRECCION_PUENTE, so cutting off that
  // many characters stays in range.
  std::string_view resto = uri.substr(DIRECCION_PUENTE.size());
  if (resto.size() < 2 || resto.front() != '/') return {};
  resto.remove_prefix(1);
  // A second slash, a query or a capital letter voids the whole name instead of being cut off:
  // "/version" gives "version", but "/version?x=1" gives an empty name.
  for (const char c : resto)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
  return std::string(resto);
}

Puente::Puente(Ventanas& ventanas, SelectorRuta& selector, Archivos& archivos, Trabajadores& trabajadores,
               Recuperacion& recuperacion)
    : ventanas_(ventanas),
      selector_(selector),
      archivos_(archivos),
      trabajadores_(trabajadores),
      recuperacion_(recuperacion),
      soltados_(std::make_shared<Soltados>(archivos)) {}

void Puente::atender(Peticion peticion, bool desdeVentanaPrincipal, Responder responder) {
  // Every answer names the documents' origin, the only one allowed to read it.
  auto responderConOrigen = [responder = std::move(responder)](Respuesta respuesta) {
    respuesta.cabeceras.push_back({"Access-Control-Allow-Origin", std::string(ORIGEN_DOCUMENTOS)});
    responder(std::move(respuesta));
  };

  // The sender is checked before the method and the operation, so a foreign page gets this same
  // 403 whatever it asks for.
  if (!desdeVentanaPrincipal || !origenPermitido(peticion.cabeceras))
    return responderConOrigen(respuestaFalla(403, "Petición rechazada: solo la página de la ventana principal puede usar el puente."));
  if (peticion.metodo != "POST") return responderConOrigen(respuestaFalla(405, "Método no permitido."));

  const std::string nombre = operacionDe(peticion.uri);
  // No row has an empty name, so an address that names no operation also ends in the refusal
  // below.
  const Operacion* operacion = buscarOperacion(nombre);
  if (!operacion)
    return responderConOrigen(respuestaFalla(403, nombre.empty() ? "Operación no concedida."
                                                         : "Operación no concedida: " + nombre));
  // The handler gets this call's own request by reference and may move the body out of it, as
  // guardarRecuperacion does.
  if (operacion->hilo == Hilo::Principal) return (this->*operacion->manejador)(peticion, responderConOrigen);
  // The body moves into the worker's task without a copy.
  auto pendiente = std::make_shared<Peticion>(std::move(peticion));
  // The shared pointer keeps the task copyable, as std::function requires, with its copies sharing
  // one request. The task holds a plain `this`, so the bridge must still exist when a worker
  // starts it.
  enTrabajador(trabajadores_, std::move(responderConOrigen), [this, operacion, pendiente](const Responder& responder) {
    (this->*operacion->manejador)(*pendiente, responder);
  });
}

void Puente::version(Peticion&, const Responder& responder) {
  responder(respuestaJson(textoJson(VERSION)));
}

void Puente::destruirVentana(Peticion& peticion, const Responder& responder) {
  const auto args = argumentos(peticion);
  const auto ventana = args ? textoDe(*args, "ventana") : std::nullopt;
  if (!ventana) return responder(argumentosNoValidos("destruir_ventana"));
  // Checked before anything is ended, so a request for an unknown window leaves the recovery
  // record alone.
  if (!esVentanaPrincipal(*ventana)) return responder(respuestaFalla(400, "Ventana desconocida: " + *ventana));
  // The page asks for this only once nothing is left to keep (no changes, a
  // saved session, or "Salir sin guardar"): its record goes with the window.
  recuperacion_.terminar();
  // The answer is handed over before the window is destroyed, while the page that asked is still
  // there to receive it.
  responder(respuestaJson("null"));
  ventanas_.destruirPrincipal();
}

void Puente::guardarRecuperacion(Peticion& peticion, const Responder& responder) {
  if (!esCuerpoEnBruto(peticion)) return responder(argumentosNoValidos("guardar_recuperacion"));
  if (peticion.cuerpoIncompleto) return responder(respuestaFalla(400, FALLA_CONTENIDO));
  // Drawn before queueing, because workers may start tasks in another order than the page sent
  // them. If a save gets 7 and the delete after it 8, each keeps its number even when the delete
  // runs first. The checks come earlier, so a refused request uses up no number.
  const std::uint64_t orden = recuperacion_.siguienteOrden();
  auto cuerpo = std::make_shared<Bloques>(std::move(peticion.cuerpo));
  enTrabajador(trabajadores_, responder, [this, orden, cuerpo](const Responder& responder) {
    const auto falla = recuperacion_.guardar(*cuerpo, orden);
    // The page hears "true" only after the write has returned without a failure, not when it is
    // queued.
    responder(falla ? respuestaFalla(500, *falla) : respuestaJson("true"));
  });
}

// The request's body is ignored, and the answer is null once the deletion has returned; no failure
// is passed on to the page.
void Puente::borrarRecuperacion(Peticion&, const Responder& responder) {
  const std::uint64_t orden = recuperacion_.siguienteOrden();
  enTrabajador(trabajadores_, responder, [this, orden](const Responder& responder) {
    recuperacion_.borrar(orden);
    responder(respuestaJson("null"));
  });
}

void Puente::leerRecuperacion(Peticion&, const Responder& responder) {
  // The document travels as an escaped JSON string, not as nested JSON, so its content cannot
  // break the object around it.
  auto respuesta = [](std::string_view motivo, const std::string& documento) {
    return respuestaJson("{\"motivo\":" + textoJson(motivo) + ",\"documento\":" + textoJson(documento) + "}");
  };
  // Reads and clears the flag in one step, so of two requests on different workers only one takes
  // this branch. If there is no own record, the search goes on with the previous one below.
  if (trasFallo_.exchange(false))
    if (auto propio = recuperacion_.leerPropio()) return responder(respuesta("fallo", *propio));
  if (auto anterior = recuperacion_.tomarAnterior()) return responder(respuesta("anterior", *anterior));
  responder(respuestaJson("null"));
}

void Puente::resolverRecuperacion(Peticion& peticion, const Responder& responder) {
  const auto args = argumentos(peticion);
  const auto accion = args ? textoDe(*args, "accion") : std::nullopt;
  // `accion` may be empty; an empty optional equals none of these texts, so missing arguments fall
  // through to the refusal at the end. Only "recuperar" reports whether it succeeded, the other
  // two actions answer null.
  if (accion == "recuperar") return responder(respuestaJson(recuperacion_.recuperarAnterior() ? "true" : "false"));
  if (accion == "descartar") recuperacion_.descartarAnterior();
  else if (accion == "apartar") recuperacion_.apartar();
  else return responder(argumentosNoValidos("resolver_recuperacion"));
  responder(respuestaJson("null"));
}

void Puente::guardar(Peticion& peticion, const Responder& responder) {
  responder(guardarArchivo(peticion, selector_, archivos_));
}

void Puente::suscribir(Peticion& peticion, const Responder& responder) {
  const auto args = argumentos(peticion);
  const auto evento = args ? textoDe(*args, "evento") : std::nullopt;
  const auto ventana = args ? textoDe(*args, "ventana") : std::nullopt;
  const auto retorno = args ? enteroDe(*args, "retorno") : std::nullopt;
  if (!evento || !ventana || !retorno) return responder(argumentosNoValidos("suscribir"));
  if (*evento != EVENTO_CIERRE) return responder(respuestaFalla(400, "Evento desconocido: " + *evento));
  if (!esVentanaPrincipal(*ventana)) return responder(respuestaFalla(400, "Ventana desconocida: " + *ventana));
  // The number is raised first, so the answer below names the entry just stored. Subscribing twice
  // with the same values makes two entries, each cancelled by its own number. No lock is taken
  // around the list, so whatever reads or changes it must stay on the main thread.
  suscripciones_.push_back({++ultimoNumero_, *evento, *ventana, *retorno});
  responder(respuestaJson(std::to_string(ultimoNumero_)));
}

void Puente::cancelarSuscripcion(Peticion& peticion, const Responder& responder) {
  const auto args = argumentos(peticion);
  const auto evento = args ? textoDe(*args, "evento") : std::nullopt;
  const auto numero = args ? enteroDe(*args, "numero") : std::nullopt;
  if (!evento || !numero) return responder(argumentosNoValidos("cancelar_suscripcion"));
  // Number and event must both match. Cancelling an unknown or already cancelled subscription
  // removes nothing and still answers null.
  suscripciones_.erase(std::remove_if(suscripciones_.begin(), suscripciones_.end(),
                                      [&](const Suscripcion& s) { return s.numero == *numero && s.evento == *evento; }),
                       suscripciones_.end());
  responder(respuestaJson("null"));
}

// Gives the callbacks in the order of subscription, with duplicates kept; empty when nobody
// listens.
std::vector<long long> Puente::retornos(std::string_view evento, std::string_view ventana) const {
  std::vector<long long> encontrados;
  for (const auto& s : suscripciones_)
    if (s.evento == evento && s.ventana == ventana) encontrados.push_back(s.retorno);
  return encontrados;
}

void Puente::leerSoltados(Peticion& peticion, const Responder& responder) {
  // Held for the whole read: the drop outlives a bridge that goes meanwhile.
  const std::shared_ptr<Soltados> soltados = soltados_;
  const auto args = argumentos(peticion);
  const auto token = args ? textoDe(*args, "token") : std::nullopt;
  if (!token) return responder(argumentosNoValidos("leer_soltados"));
  // Without a file named, the list of the drop's files; with one, a piece of its bytes.
  if (!args->miembro("archivo")) {
    auto lista = soltados->listar(*token);
    return responder(lista ? std::move(*lista) : respuestaFalla(403, TEXTO_SOLTADOS_NO_DISPONIBLES));
  }
  const auto archivo = enteroDe(*args, "archivo");
  const auto desde = enteroDe(*args, "desde");
  const auto largo = enteroDe(*args, "largo");
  // Negative values must be stopped before the casts below, where -1 would turn into
  // 18446744073709551615.
  if (!archivo || !desde || !largo || *archivo < 0 || *desde < 0 || *largo < 0)
    return responder(argumentosNoValidos("leer_soltados"));
  responder(soltados->trozo(*token, static_cast<std::uint64_t>(*archivo), static_cast<std::uint64_t>(*desde),
                            static_cast<std::uint64_t>(*largo)));
}

std::string Puente::registrarSoltados(std::vector<ArchivoSoltado> archivos) {
  return soltados_->registrar(std::move(archivos));
}

// `ultimoNumero_` is not reset, so a late cancellation from the old page cannot hit a subscription
// of the new one.
void Puente::olvidarPagina() {
  suscripciones_.clear();
  soltados_->olvidar();
}

}  // namespace veldorantika::nucleo
