// What the host benchmarks that drive the real window share: the host run
// with its window handed to the benchmark, the main loop turned until a
// condition holds, scripts run in the page, and where the page lies on the
// screen.
#pragma once

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "gtk/anfitrion.h"

namespace banco {

// The host's main window as a benchmark drives it.
struct Ventana {
  GtkWindow* ventana = nullptr;
  WebKitWebView* vista = nullptr;
  bool cargada = false;  // the page has finished loading
  double limite = 60;    // how long, in seconds, a script in the page may take
};

// Runs the host. Once its window is up, `preparar` may connect the
// benchmark's own signals; then, from the main loop, `medir` runs, and the
// window is closed after it.
inline void ejecutar(Ventana& v, const std::function<void()>& preparar, const std::function<void()>& medir) {
  struct Encargo {
    Ventana& v;
    const std::function<void()>& preparar;
    const std::function<void()>& medir;
  } encargo{v, preparar, medir};
  veldorantika::gtk::Anfitrion anfitrion;
  g_signal_connect(anfitrion.aplicacion(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer p) {
                     auto* encargo = static_cast<Encargo*>(p);
                     Ventana& v = encargo->v;
                     v.ventana = GTK_WINDOW(gtk_application_get_windows(app)->data);
                     v.vista = WEBKIT_WEB_VIEW(gtk_window_get_child(v.ventana));
                     g_signal_connect(v.vista, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent ev, gpointer p) {
                                        if (ev == WEBKIT_LOAD_FINISHED) static_cast<Ventana*>(p)->cargada = true;
                                      }),
                                      &v);
                     encargo->preparar();
                     g_idle_add_once(
                         +[](gpointer p) {
                           auto* encargo = static_cast<Encargo*>(p);
                           encargo->medir();
                           gtk_window_destroy(encargo->v.ventana);
                         },
                         encargo);
                   }),
                   &encargo);
  anfitrion.ejecutar();
}

// Turns the main loop until `condicion` holds or `segundos` have passed; whether it holds.
inline bool esperar(const std::function<bool()>& condicion, double segundos = 30) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  const guint tic = g_timeout_add(5, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!condicion() && std::chrono::steady_clock::now() < fin) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tic);
  return condicion();
}

// Runs the body of an async function in the page; its result as JSON, or ""
// on failure or when no answer came within the window's limit.
inline std::string js(const Ventana& v, const std::string& cuerpo) {
  struct Espera {
    bool hecho = false;
    std::string valor;
  };
  auto* espera = new Espera;
  webkit_web_view_call_async_javascript_function(
      v.vista, cuerpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* vista, GAsyncResult* resultado, gpointer p) {
        auto* espera = static_cast<Espera*>(p);
        GError* error = nullptr;
        JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), resultado, &error);
        if (valor) {
          char* json = jsc_value_to_json(valor, 0);
          espera->valor = json ? json : "null";
          g_free(json);
          g_object_unref(valor);
        } else {
          std::fprintf(stderr, "script: %s\n", error->message);
          g_error_free(error);
        }
        espera->hecho = true;
      },
      espera);
  esperar([&] { return espera->hecho; }, v.limite);
  // An answer that never came keeps its record: the callback may still come.
  std::string valor = espera->valor;
  if (espera->hecho) delete espera;
  return valor;
}

// Waits until a JavaScript expression holds in the page, for `segundos` or
// else the window's limit.
inline bool esperarPagina(const Ventana& v, const std::string& condicion, double segundos) {
  return esperar([&] { return js(v, "return Boolean(" + condicion + ");") == "true"; }, segundos);
}
inline bool esperarPagina(const Ventana& v, const std::string& condicion) {
  return esperarPagina(v, condicion, v.limite);
}

// The web view's origin in the window's X surface, in layout pixels.
inline std::pair<double, double> origenVista(const Ventana& v) {
  graphene_point_t origen = GRAPHENE_POINT_INIT(0, 0), enVentana;
  if (!gtk_widget_compute_point(GTK_WIDGET(v.vista), GTK_WIDGET(v.ventana), &origen, &enVentana)) return {0, 0};
  double sx = 0, sy = 0;
  gtk_native_get_surface_transform(GTK_NATIVE(v.ventana), &sx, &sy);
  return {sx + enVentana.x, sy + enVentana.y};
}

// The X display the window is on.
inline Display* pantalla(const Ventana& v) {
  return gdk_x11_display_get_xdisplay(gdk_surface_get_display(gtk_native_get_surface(GTK_NATIVE(v.ventana))));
}

// Where a point of the page, in layout pixels, lies on the screen.
inline std::pair<double, double> enPantalla(const Ventana& v, double x, double y) {
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(v.ventana));
  Display* x11 = pantalla(v);
  int rx = 0, ry = 0;
  Window hijo{};
  XTranslateCoordinates(x11, gdk_x11_surface_get_xid(superficie), DefaultRootWindow(x11), 0, 0, &rx, &ry, &hijo);
  const auto [ox, oy] = origenVista(v);
  return {rx + ox + x, ry + oy + y};
}

}  // namespace banco
