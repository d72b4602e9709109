#include "core/puente.h"

#include <algorithm>
#include <array>
#include <iostream>
#include <memory>
#include <new>

#include "core/documentos.h"
#include "core/identidad.h"
#include "core/json.h"
#include "core/ventana.h"

namespace veldorantika::nucleo {

namespace {

constexpr std::array<std::string_view, 6> CONCESIONES = {
    "guardar_archivo", "version", "suscribir", "cancelar_suscripcion", "destruir_ventana", "leer_soltados"};

Respuesta argumentosNoValidos(std::string_view operacion) {
  return respuestaFalla(400, "Argumentos no válidos para " + std::string(operacion) + ".");
}

// The JSON object of a request's arguments, or nothing.
std::optional<ValorJson> argumentos(const Peticion& peticion) {
  if (esCuerpoEnBruto(peticion)) return std::nullopt;
  auto valor = leerJson(cuerpoComoTexto(peticion));
  if (!valor || valor->tipo() != ValorJson::Tipo::Objeto) return std::nullopt;
  return valor;
}

std::optional<std::string> textoDe(const ValorJson& objeto, std::string_view clave) {
  const ValorJson* miembro = objeto.miembro(clave);
  return miembro ? miembro->comoTexto() : std::nullopt;
}

std::optional<long long> enteroDe(const ValorJson& objeto, std::string_view clave) {
  const ValorJson* miembro = objeto.miembro(clave);
  return miembro ? miembro->comoEntero() : std::nullopt;
}

bool esVentanaPrincipal(const std::string& etiqueta) {
  return etiqueta == VENTANA_PRINCIPAL.etiqueta;
}

// Builds a request's answer on a worker. Work that fails in any way answers
// as a failure of this request; the process goes on.
void enTrabajador(Trabajadores& trabajadores, Puente::Responder responder, std::function<Respuesta()> trabajo) {
  trabajadores.encolar([responder = std::move(responder), trabajo = std::move(trabajo)] {
    Respuesta respuesta;
    try {
      respuesta = trabajo();
    } catch (const std::bad_alloc&) {
      std::cerr << "veldorantika-print: sin memoria para una petición" << std::endl;
      respuesta = respuestaFalla(500, "No hay memoria suficiente para completar la operación.");
    } catch (const std::exception& error) {
      std::cerr << "veldorantika-print: una petición falló: " << error.what() << std::endl;
      respuesta = respuestaFalla(500, "Ocurrió un error inesperado en el programa.");
    }
    responder(std::move(respuesta));
  });
}

}  // namespace

bool estaConcedida(std::string_view operacion) {
  for (const auto concedida : CONCESIONES)
    if (concedida == operacion) return true;
  return false;
}

bool origenPermitido(const Cabeceras& cabeceras) {
  const std::string* origen = buscarCabecera(cabeceras, "Origin");
  return origen && *origen == ORIGEN_DOCUMENTOS;
}

std::string operacionDe(std::string_view uri) {
  if (origenDe(uri) != DIRECCION_PUENTE) return {};
  std::string_view resto = uri.substr(DIRECCION_PUENTE.size());
  if (resto.size() < 2 || resto.front() != '/') return {};
  resto.remove_prefix(1);
  for (const char c : resto)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return {};
  return std::string(resto);
}

Puente::Puente(Ventanas& ventanas, SelectorRuta& selector, Trabajadores& trabajadores)
    : ventanas_(ventanas), selector_(selector), trabajadores_(trabajadores) {}

void Puente::atender(Peticion peticion, bool desdeVentanaPrincipal, Responder responder) {
  // Every answer names the documents' origin, the only one allowed to read it.
  auto responderConOrigen = [responder = std::move(responder)](Respuesta respuesta) {
    respuesta.cabeceras.push_back({"Access-Control-Allow-Origin", std::string(ORIGEN_DOCUMENTOS)});
    responder(std::move(respuesta));
  };

  if (!desdeVentanaPrincipal || !origenPermitido(peticion.cabeceras))
    return responderConOrigen(respuestaFalla(403, "Petición rechazada: solo la página de la ventana principal puede usar el puente."));
  if (peticion.metodo != "POST") return responderConOrigen(respuestaFalla(405, "Método no permitido."));

  const std::string operacion = operacionDe(peticion.uri);
  if (!estaConcedida(operacion))
    return responderConOrigen(respuestaFalla(403, operacion.empty() ? "Operación no concedida."
                                                            : "Operación no concedida: " + operacion));

  if (operacion == "version") return responderConOrigen(respuestaJson(textoJson(VERSION)));
  if (operacion == "suscribir") return responderConOrigen(suscribir(peticion));
  if (operacion == "cancelar_suscripcion") return responderConOrigen(cancelarSuscripcion(peticion));
  if (operacion == "destruir_ventana") {
    const auto args = argumentos(peticion);
    const auto ventana = args ? textoDe(*args, "ventana") : std::nullopt;
    if (!ventana) return responderConOrigen(argumentosNoValidos(operacion));
    if (!esVentanaPrincipal(*ventana)) return responderConOrigen(respuestaFalla(400, "Ventana desconocida: " + *ventana));
    responderConOrigen(respuestaJson("null"));
    ventanas_.destruirPrincipal();
    return;
  }
  if (operacion == "leer_soltados") return leerSoltados(peticion, responderConOrigen);
  // guardar_archivo waits for the user's dialog: it runs on a worker, and the
  // body moves into the task without a copy.
  auto pendiente = std::make_shared<Peticion>(std::move(peticion));
  enTrabajador(trabajadores_, responderConOrigen, [this, pendiente] { return guardarArchivo(*pendiente, selector_); });
}

Respuesta Puente::suscribir(const Peticion& peticion) {
  const auto args = argumentos(peticion);
  const auto evento = args ? textoDe(*args, "evento") : std::nullopt;
  const auto ventana = args ? textoDe(*args, "ventana") : std::nullopt;
  const auto retorno = args ? enteroDe(*args, "retorno") : std::nullopt;
  if (!evento || !ventana || !retorno) return argumentosNoValidos("suscribir");
  if (*evento != EVENTO_CIERRE) return respuestaFalla(400, "Evento desconocido: " + *evento);
  if (!esVentanaPrincipal(*ventana)) return respuestaFalla(400, "Ventana desconocida: " + *ventana);
  suscripciones_.push_back({++ultimoNumero_, *evento, *ventana, *retorno});
  return respuestaJson(std::to_string(ultimoNumero_));
}

Respuesta Puente::cancelarSuscripcion(const Peticion& peticion) {
  const auto args = argumentos(peticion);
  const auto evento = args ? textoDe(*args, "evento") : std::nullopt;
  const auto numero = args ? enteroDe(*args, "numero") : std::nullopt;
  if (!evento || !numero) return argumentosNoValidos("cancelar_suscripcion");
  suscripciones_.erase(std::remove_if(suscripciones_.begin(), suscripciones_.end(),
                                      [&](const Suscripcion& s) { return s.numero == *numero && s.evento == *evento; }),
                       suscripciones_.end());
  return respuestaJson("null");
}

std::vector<long long> Puente::retornos(std::string_view evento, std::string_view ventana) const {
  std::vector<long long> encontrados;
  for (const auto& s : suscripciones_)
    if (s.evento == evento && s.ventana == ventana) encontrados.push_back(s.retorno);
  return encontrados;
}

void Puente::leerSoltados(const Peticion& peticion, const Responder& responder) {
  const auto args = argumentos(peticion);
  const auto token = args ? textoDe(*args, "token") : std::nullopt;
  if (!token) return responder(argumentosNoValidos("leer_soltados"));
  // Without a file named, the list of the drop's files; with one, a piece of its bytes.
  if (!args->miembro("archivo")) {
    return enTrabajador(trabajadores_, responder, [soltados = soltados_, token = *token] {
      auto lista = soltados->listar(token);
      return lista ? std::move(*lista) : respuestaFalla(403, TEXTO_SOLTADOS_NO_DISPONIBLES);
    });
  }
  const auto archivo = enteroDe(*args, "archivo");
  const auto desde = enteroDe(*args, "desde");
  const auto largo = enteroDe(*args, "largo");
  if (!archivo || !desde || !largo || *archivo < 0 || *desde < 0 || *largo < 0)
    return responder(argumentosNoValidos("leer_soltados"));
  // Dropped files may lie on a slow disk: they are read on a worker.
  enTrabajador(trabajadores_, responder,
               [soltados = soltados_, token = *token, archivo = static_cast<std::uint64_t>(*archivo),
                desde = static_cast<std::uint64_t>(*desde), largo = static_cast<std::uint64_t>(*largo)] {
                 return soltados->trozo(token, archivo, desde, largo);
               });
}

std::string Puente::registrarSoltados(std::vector<ArchivoSoltado> archivos) {
  return soltados_->registrar(std::move(archivos));
}

void Puente::olvidarPagina() {
  suscripciones_.clear();
  soltados_->olvidar();
}

}  // namespace veldorantika::nucleo
