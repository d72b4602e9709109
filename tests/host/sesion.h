// Runs the host inside the test's own process and lets a test drive it from
// within the host's main loop: wait for the page, run script in it, close the
// window, and read the exit status that the program would end with.
#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <sys/types.h>

#include <functional>
#include <string>

#include "gtk/anfitrion.h"

namespace prueba {

struct ResultadoJs {
  bool ok;            // the script completed (its promise resolved)
  std::string valor;  // the result as JSON, or the error's message
};

// The running main window as a test sees it.
class Ventana {
 public:
  Ventana(GtkWindow* ventana, WebKitWebView* vista);

  GtkWindow* ventana() const { return ventana_; }
  WebKitWebView* vista() const { return vista_; }
  bool viva() const { return viva_; }
  int cargas() const { return cargas_; }

  // Waits until `cargas` loads of the web view have finished.
  bool esperarCargas(int cargas = 1);
  // Runs the body of an async function in the page and waits for its result.
  ResultadoJs js(const std::string& cuerpo, double segundos = 60);
  // Asks the window to close, as its close button does.
  void pedirCierre();

 private:
  GtkWindow* ventana_;
  WebKitWebView* vista_;
  bool viva_ = true;
  int cargas_ = 0;
};

// Runs the main loop until the condition holds or the time is up.
bool esperar(const std::function<bool()>& condicion, double segundos = 30);

// Runs the host until its window is gone and gives ejecutar()'s status.
// `alCrear` runs as soon as the window exists, before the main loop turns
// again; `escenario` runs inside the main loop right after. A window still
// open when the scenario returns is destroyed, unless `dejarAbierta`: then the
// program runs on until something else ends it.
// Without a display server the test reports itself skipped.
int correr(veldorantika::gtk::Anfitrion& anfitrion, std::function<void(Ventana&)> escenario,
           std::function<void(Ventana&)> alCrear = {}, bool dejarAbierta = false);

// A script injected at document start that records the page's policy
// violations in window.__VIOLACIONES__.
void registrarViolaciones(Ventana& ventana);

// Runs a command and waits for it; gives its exit status.
int sistema(const std::string& orden);

// Runs a command beside the main loop, which must go on turning for the
// window to take what the command does; gives its exit status.
int aLaVez(const std::string& orden);

// A temporary folder, removed with everything in it.
class Carpeta {
 public:
  Carpeta();
  ~Carpeta();
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

std::string contenido(const std::string& ruta);

// The folder of the recovery records of the programs this test starts: a
// temporary state folder of the test's own (XDG_STATE_HOME is set to it).
std::string carpetaEstado();

// The page's process: the WebKitWebProcess among this process's descendants
// (the engine starts it inside its sandbox, a child of the sandbox's process).
// Zero when there is none.
pid_t procesoPagina();

}  // namespace prueba
