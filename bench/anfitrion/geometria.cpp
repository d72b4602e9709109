// Where the page's controls lie in the main window, for the real-window
// benchmark (bench/ventana.mjs), which drives the real program through the
// display server and cannot look into its page. Runs the same host in this
// process at its own window size, loads the given prints into panels A and B
// through the panels' file choosers, and prints one JSON object: the web
// view's offset in the window's X surface, and the layout rectangles
// [left, top, width, height] of the controls: each panel's load button as it
// was when its print was chosen, then every control with both prints loaded,
// side by side and in the overlay view.
//
//   bench-geometria huella-a.png huella-b.png
#include <X11/extensions/XTest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>

#include "ventana.h"

namespace {

using banco::esperar;
using banco::esperarPagina;
using banco::js;

struct Estado : banco::Ventana {
  std::deque<std::string> archivos;  // answers for the next file choosers
  std::string salida;
  int estado = 1;
};

// A click of the real pointer on a point of the page, through the display server.
void clic(Estado& e, double x, double y) {
  Display* pantalla = banco::pantalla(e);
  const auto [px, py] = banco::enPantalla(e, x, y);
  XTestFakeMotionEvent(pantalla, -1, int(std::lround(px)), int(std::lround(py)), 0);
  XTestFakeButtonEvent(pantalla, 1, True, 0);
  XTestFakeButtonEvent(pantalla, 1, False, 0);
  XSync(pantalla, False);
}

const char* RECTANGULOS = R"(
  const r = (e) => { const c = e.getBoundingClientRect(); return [c.left, c.top, c.width, c.height]; };
  const parte = (id, nombre) => document.querySelector(`#panel-${id} [data-parte="${nombre}"]`);
  const cuadro = () => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
  const partes = ["lienzo", "cargar", "archivo-nombre", "brillo", "brillo-valor", "contraste", "contraste-valor", "zoom-valor", "modo-mover", "modo-marcar", "guardar-realzada"];
  const paneles = () => Object.fromEntries(["A", "B"].map((id) => [id, Object.fromEntries(partes.map((p) => [p, r(parte(id, p))]))]));
  const ids = ["caso", "operador", "observacion", "acerca", "lupa-boton", "ver-lado", "ver-superpuesta", "guardar-sesion",
               "cargar-sesion", "exportar-png", "exportar-json", "exportar-txt", "importar-marcadores"];
  const lado = { paneles: paneles(), ...Object.fromEntries(ids.map((id) => [id, r(document.getElementById(id))])) };
  document.getElementById("ver-superpuesta").click();
  await cuadro();
  const superpuesta = {
    paneles: paneles(),
    ...Object.fromEntries(["sup-opacidad", "sup-opacidad-valor", "ver-lado"].map((id) => [id, r(document.getElementById(id))])),
  };
  document.getElementById("ver-lado").click();
  await cuadro();
  return { lado, superpuesta, ventana: [innerWidth, innerHeight], razon: devicePixelRatio };
)";

void medir(Estado& e) {
  if (!esperar([&] { return e.cargada; }) || !esperarPagina(e, "!document.getElementById('aplicacion').hidden")) {
    std::fprintf(stderr, "la página no cargó\n");
    return;
  }
  // The load buttons where they are when each print is chosen: the layout
  // changes once a panel names its image.
  std::string cargar;
  for (const char* id : {"A", "B"}) {
    const std::string parte = std::string("document.querySelector('#panel-") + id + " [data-parte=\"";
    const std::string boton =
        js(e, "const c = " + parte + "cargar\"]').getBoundingClientRect(); return [c.left, c.top, c.width, c.height];");
    double x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(boton.c_str(), "[%lf,%lf,%lf,%lf]", &x, &y, &w, &h) != 4) return;
    cargar += std::string(cargar.empty() ? "" : ",") + "\"" + id + "\":" + boton;
    x += w / 2;
    y += h / 2;
    const std::string nombre = e.archivos.front();
    clic(e, x, y);
    const std::string base = nombre.substr(nombre.rfind('/') + 1);
    if (!esperarPagina(e, parte + "archivo-nombre\"]').textContent.startsWith('" + base + " (')", 120)) {
      std::fprintf(stderr, "el panel %s no mostró %s\n", id, base.c_str());
      return;
    }
  }
  const auto [ox, oy] = banco::origenVista(e);
  const std::string rectangulos = js(e, RECTANGULOS);
  if (rectangulos.empty()) return;
  char origen[96];
  std::snprintf(origen, sizeof origen, "{\"origen\":[%.2f,%.2f],", ox, oy);
  e.salida = origen + std::string("\"cargar\":{") + cargar + "}," + rectangulos.substr(1);
  e.estado = 0;
}

// Answers the page's file chooser with the next print.
gboolean elegir(WebKitWebView*, WebKitFileChooserRequest* pedido, gpointer p) {
  auto* e = static_cast<Estado*>(p);
  if (e->archivos.empty()) return FALSE;
  const std::string ruta = e->archivos.front();
  e->archivos.pop_front();
  const char* rutas[] = {ruta.c_str(), nullptr};
  webkit_file_chooser_request_select_files(pedido, rutas);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: bench-geometria huella-a.png huella-b.png\n");
    return 2;
  }
  Estado e;
  e.archivos = {argv[1], argv[2]};
  banco::ejecutar(
      e, [&] { g_signal_connect(e.vista, "run-file-chooser", G_CALLBACK(elegir), &e); }, [&] { medir(e); });
  if (e.estado == 0) std::printf("%s\n", e.salida.c_str());
  return e.estado;
}
