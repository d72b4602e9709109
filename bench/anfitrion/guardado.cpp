// The host's main loop while the save command receives a large body: the
// longest time the loop did not turn between the page's request and its
// answer, beside the request's whole time. The dialog is a stand-in that
// answers at once as closed, so nothing is written and only receiving counts.
// Prints one line per body size; bench/guardado.sh runs it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtk/anfitrion.h"

namespace {

using Reloj = std::chrono::steady_clock;

class Cerrado : public veldorantika::nucleo::SelectorRuta {
 public:
  std::optional<std::string> elegir(const veldorantika::nucleo::OpcionesDialogo&) override { return std::nullopt; }
};

double ms(Reloj::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs the body of an async function in the page and turns the main loop until
// it completes; gives whether it completed without error.
bool js(WebKitWebView* vista, const std::string& cuerpo) {
  struct Estado {
    bool listo = false, ok = false;
  } estado;
  webkit_web_view_call_async_javascript_function(
      vista, cuerpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* v, GAsyncResult* r, gpointer p) {
        auto* estado = static_cast<Estado*>(p);
        JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(v), r, nullptr);
        estado->ok = valor != nullptr;
        if (valor) g_object_unref(valor);
        estado->listo = true;
      },
      &estado);
  while (!estado.listo) g_main_context_iteration(nullptr, TRUE);
  return estado.ok;
}

struct Vigia {
  Reloj::time_point ultimo = Reloj::now();
  Reloj::duration mayor{};
};

void medir(WebKitWebView* vista, std::size_t megas) {
  const std::string n = std::to_string(megas * 1000 * 1000);
  if (!js(vista, "window.__B__ = new Uint8Array(" + n + "); for (let i = 0; i < __B__.length; i += 4096) __B__[i] = i;")) {
    std::fprintf(stderr, "la página no pudo crear el cuerpo\n");
    std::exit(1);
  }
  Vigia vigia;
  // Every 2 ms the loop notes how long it has not turned.
  const guint latido = g_timeout_add(2, +[](gpointer p) -> gboolean {
    auto* vigia = static_cast<Vigia*>(p);
    const auto ahora = Reloj::now();
    if (ahora - vigia->ultimo > vigia->mayor) vigia->mayor = ahora - vigia->ultimo;
    vigia->ultimo = ahora;
    return G_SOURCE_CONTINUE;
  }, &vigia);
  const auto inicio = Reloj::now();
  const bool ok = js(vista, "await __PUENTE__.invocar('guardar_archivo', __B__, {nombre: 'banco.bin'}); __B__ = null;");
  const auto fin = Reloj::now();
  g_source_remove(latido);
  if (!ok) {
    std::fprintf(stderr, "el guardado falló\n");
    std::exit(1);
  }
  std::printf("cuerpo de %zu MB: bucle principal detenido como máximo %.0f ms; petición entera %.0f ms\n", megas,
              ms(vigia.mayor), ms(fin - inicio));
}

}  // namespace

int main() {
  veldorantika::gtk::Anfitrion anfitrion(std::make_unique<Cerrado>());
  g_signal_connect(anfitrion.aplicacion(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer) {
                     auto* ventana = GTK_WINDOW(gtk_application_get_windows(app)->data);
                     auto* vista = WEBKIT_WEB_VIEW(gtk_window_get_child(ventana));
                     g_signal_connect(vista, "load-changed", G_CALLBACK(+[](WebKitWebView* vista, WebKitLoadEvent evento, gpointer v) {
                                        if (evento != WEBKIT_LOAD_FINISHED) return;
                                        for (const std::size_t megas : {20, 200, 500}) medir(vista, megas);
                                        gtk_window_destroy(GTK_WINDOW(v));
                                      }),
                                      ventana);
                   }),
                   nullptr);
  return anfitrion.ejecutar();
}
