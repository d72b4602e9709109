// The Linux host: a GtkApplication with the one main window, whose WebKit web
// view shows the built-in documents and carries the bridge to the host.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <memory>
#include <optional>

#include "core/puente.h"
#include "posix/recuperacion.h"
#include "core/trabajadores.h"
#include "core/ventana.h"
#include "posix/archivos.h"

namespace veldorantika::gtk {

class DialogoGuardar;

class Anfitrion final : public nucleo::Ventanas {
 public:
  // `selector` stands in for the system's save dialog; null keeps the system's.
  explicit Anfitrion(std::unique_ptr<nucleo::SelectorRuta> selector = nullptr);
  ~Anfitrion() override;
  Anfitrion(const Anfitrion&) = delete;
  Anfitrion& operator=(const Anfitrion&) = delete;

  // Runs until the main window is gone and gives the exit status: 0, or a
  // failure status after a failed start (reported on standard error) or once
  // the page was lost for good.
  int ejecutar();

  GtkApplication* aplicacion() const { return aplicacion_; }

  void destruirPrincipal() override;

 private:
  // The main window, in its steps: the documents' and the bridge's schemes,
  // the web view with its scripts, its signals, and the window around it.
  void crearVentana();
  void registrarEsquemas();
  void crearVista();
  void conectarVista();
  void abrirVentana();
  static void servirDocumento(WebKitURISchemeRequest* pedido);
  void atenderPuente(WebKitURISchemeRequest* pedido);
  bool pedirCierre();
  // The page's process died: the page is loaded again, unless it died just
  // after the last time, when the program tells the user it cannot go on.
  void alMorirPagina(WebKitWebProcessTerminationReason razon);
  void avisarFinal();
  void fallarInicio(const std::string& descripcion);

  std::unique_ptr<nucleo::SelectorRuta> selectorPropio_;
  std::unique_ptr<DialogoGuardar> dialogo_;
  nucleo::SelectorRuta* selector_;
  posix::ArchivosPosix archivos_;
  GtkApplication* aplicacion_;
  WebKitWebContext* contexto_ = nullptr;
  WebKitNetworkSession* sesion_ = nullptr;
  GtkWindow* ventana_ = nullptr;
  WebKitWebView* vista_ = nullptr;
  // The window's sizes on the screen it opens on (crearVentana).
  nucleo::TamanoVentana tamano_{};
  bool cargada_ = false;
  bool fallaInicio_ = false;
  // The page's process died and the page has not loaded again since.
  bool paginaMuerta_ = false;
  // The program lost its page for good (or the window closed without it).
  bool paginaPerdida_ = false;
  std::optional<std::chrono::steady_clock::time_point> ultimaRecarga_;
  std::unique_ptr<nucleo::Recuperacion> recuperacion_;
  std::unique_ptr<nucleo::Puente> puente_;
  // Cleared when the host goes: a request body still being read then finds
  // no bridge to hand its request to.
  std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
  // Last, so that its workers have finished before anything above goes.
  nucleo::Trabajadores trabajadores_;
};

}  // namespace veldorantika::gtk
