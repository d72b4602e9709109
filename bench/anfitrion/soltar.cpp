// Files the comparator refuses, dropped from another program onto panel A of
// the real program (WebKitGTK), with the real pointer through the display
// server: the time from the drop to the refusal's message on the screen, and
// the longest gap between the page's frames in that time, beside the longest
// gap of the idle page in the same run. Prints one line per file.
//
//   bench-soltar fuente-arrastre archivo...
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ventana.h"

namespace {

using banco::esperar;
using banco::esperarPagina;
using banco::js;
using Reloj = std::chrono::steady_clock;

struct Estado : banco::Ventana {
  std::string fuente;
  std::vector<std::string> archivos;
  Reloj::time_point soltada, aviso;
  bool avisado = false;
  int estado = 1;
};

// Runs a command beside the main loop, which must go on turning for the
// window to take what the command does.
int aLaVez(const std::string& orden) {
  struct Espera {
    std::string orden;
    bool hecho = false;
    int estado = -1;
  } espera{orden};
  GThread* hilo = g_thread_new("orden", +[](gpointer p) -> gpointer {
    auto* espera = static_cast<Espera*>(p);
    const int estado = std::system(espera->orden.c_str());
    espera->estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    g_atomic_int_set(reinterpret_cast<gint*>(&espera->hecho), 1);
    return nullptr;
  }, &espera);
  esperar([&] { return g_atomic_int_get(reinterpret_cast<gint*>(&espera.hecho)) != 0; }, 120);
  g_thread_join(hilo);
  return espera.estado;
}

// The page records every frame and the moment a dialog opens.
const char* SONDA = R"(
  window.__CUADROS__ = [];
  const cuadro = (t) => { __CUADROS__.push(t); requestAnimationFrame(cuadro); };
  requestAnimationFrame(cuadro);
  window.__SOBRE__ = null;
  addEventListener("dragover", (e) => { window.__SOBRE__ = [e.clientX, e.clientY]; }, true);
  new MutationObserver(() => {
    if (document.querySelector("dialog[open]") && window.__T1__ === undefined) {
      window.__T1__ = performance.now();
      webkit.messageHandlers.aviso.postMessage(0);
    }
  }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ["open"] });
  return true;
)";

// The longest gap between frames from `desde` to the first frame after `hasta` (page times).
std::string HUECO(const std::string& desde, const std::string& hasta) {
  return "const c = __CUADROS__; let mayor = 0;"
         "for (let i = 1; i < c.length; i++) { if (c[i] < " + desde + ") continue;"
         " mayor = Math.max(mayor, c[i] - Math.max(c[i - 1], " + desde + ")); if (c[i] > " + hasta + ") break; }"
         "return mayor;";
}

void medir(Estado& e) {
  if (!esperar([&] { return e.cargada; }) || !esperarPagina(e, "!document.getElementById('aplicacion').hidden") ||
      js(e, SONDA) != "true") {
    std::fprintf(stderr, "la página no cargó\n");
    return;
  }
  const std::string lienzo = js(e, "const c = document.querySelector('#panel-A [data-parte=\"lienzo\"]')"
                                   ".getBoundingClientRect(); return [c.left + c.width / 2, c.top + c.height / 2];");
  double x = 0, y = 0;
  if (std::sscanf(lienzo.c_str(), "[%lf,%lf]", &x, &y) != 2) return;
  // The page's point on the screen.
  const auto [px, py] = banco::enPantalla(e, x, y);
  const std::string punto = std::to_string(int(px)) + " " + std::to_string(int(py));

  // The idle page, for comparison.
  js(e, "window.__T0__ = performance.now(); await new Promise((r) => setTimeout(r, 2000));");
  const double quieto = std::atof(js(e, HUECO("__T0__", "__T0__ + 2000")).c_str());
  std::printf("página quieta: hueco mayor entre cuadros %.1f ms\n", quieto);

  for (const std::string& archivo : e.archivos) {
    const std::string pid = "/tmp/veldorantika-bench-soltar.pid";
    if (std::system((e.fuente + " '" + archivo + "' & echo $! > " + pid).c_str()) != 0 ||
        aLaVez("id=$(timeout 60 xdotool search --sync --onlyvisible --pid $(cat " + pid +
               ") --name fuente-de-arrastre | head -n1) && xdotool windowmove --sync $id 1700 860") != 0) {
      std::fprintf(stderr, "no apareció la fuente del arrastre\n");
      return;
    }
    js(e, "window.__SOBRE__ = null; window.__T1__ = undefined;");
    e.avisado = false;
    aLaVez("xdotool mousemove 1800 960 sleep 0.2 mousedown 1 sleep 0.2 mousemove 1790 955 sleep 0.1 "
           "mousemove 1760 950 sleep 0.1 mousemove 1500 900 sleep 0.2 mousemove " + punto);
    if (!esperarPagina(e, "__SOBRE__ !== null", 60)) {
      std::fprintf(stderr, "el arrastre no llegó a la página\n");
      return;
    }
    e.soltada = Reloj::now();
    js(e, "window.__T0__ = performance.now();");
    aLaVez("xdotool mouseup 1");
    if (!esperar([&] { return e.avisado; }, 900)) {
      std::fprintf(stderr, "no apareció ningún aviso para %s\n", archivo.c_str());
      return;
    }
    const double hasta = std::chrono::duration<double, std::milli>(e.aviso - e.soltada).count();
    js(e, "await new Promise((r) => setTimeout(r, 300));");
    const double hueco = std::atof(js(e, HUECO("__T0__", "__T1__")).c_str());
    const std::string texto = js(e, "return [...document.querySelectorAll('dialog[open] p')].map((p) => p.textContent).join(' / ');");
    struct stat datos {};
    stat(archivo.c_str(), &datos);
    std::printf("%-12s %7.2f GiB: aviso tras %8.1f ms (meta ≤ 500), hueco mayor entre cuadros %7.1f ms (meta ≤ 100): %s\n",
                archivo.substr(archivo.rfind('/') + 1).c_str(), double(datos.st_size) / (1 << 30), hasta, hueco,
                texto.c_str());
    std::fflush(stdout);
    js(e, "[...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent === 'Entendido').click();");
    esperarPagina(e, "!document.querySelector('dialog[open]')");
    // Gone before the next source takes its place.
    aLaVez("p=$(cat " + pid + "); kill $p; timeout 60 sh -c \"while kill -0 $p 2>/dev/null; do sleep 0.05; done\"");
  }
  e.estado = 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: bench-soltar fuente-arrastre archivo...\n");
    return 2;
  }
  Estado e;
  e.fuente = argv[1];
  e.archivos.assign(argv + 2, argv + argc);
  e.limite = 600;
  banco::ejecutar(
      e,
      [&] {
        WebKitUserContentManager* contenido = webkit_web_view_get_user_content_manager(e.vista);
        webkit_user_content_manager_register_script_message_handler(contenido, "aviso", nullptr);
        g_signal_connect(contenido, "script-message-received::aviso",
                         G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer p) {
                           auto* e = static_cast<Estado*>(p);
                           e->aviso = Reloj::now();
                           e->avisado = true;
                         }),
                         &e);
      },
      [&] { medir(e); });
  return e.estado;
}
