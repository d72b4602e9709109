// Start-up of the host: from the process's start and from the window's
// creation to the page's first animation frame after its own script ran.
// Prints one line of figures; bench/arranque.sh runs it several times.
#include <chrono>
#include <cstdio>

#include "gtk/anfitrion.h"

namespace {

using Reloj = std::chrono::steady_clock;

// Lives on main's stack and reaches both signal handlers as their user-data pointer, so it has to
// outlast the main loop.
struct Medida {
  Reloj::time_point inicio = Reloj::now();
  Reloj::time_point ventana, cuadro;
  bool medido = false;
  GtkWindow* principal = nullptr;
};

double ms(Reloj::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  // Declared ahead of the host because constructing it starts the clock: the second figure
  // therefore includes building the host.
  Medida medida;
  veldorantika::gtk::Anfitrion anfitrion;
  g_signal_connect(anfitrion.aplicacion(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer p) {
                     auto* medida = static_cast<Medida*>(p);
                     medida->ventana = Reloj::now();
                     // An empty window list is a null pointer, so a window must already exist when
                     // this handler runs.
                     medida->principal = GTK_WINDOW(gtk_application_get_windows(app)->data);
                     WebKitWebView* vista = WEBKIT_WEB_VIEW(gtk_window_get_child(medida->principal));
                     WebKitUserContentManager* contenido = webkit_web_view_get_user_content_manager(vista);
                     // The name has to match the signal's detail below and the messageHandlers
                     // property the script posts to.
                     webkit_user_content_manager_register_script_message_handler(contenido, "arranque", nullptr);
                     g_signal_connect(contenido, "script-message-received::arranque",
                                      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer p) {
                                        auto* medida = static_cast<Medida*>(p);
                                        // Taken when the message reaches this process, so the trip
                                        // from the page's process counts too.
                                        medida->cuadro = Reloj::now();
                                        medida->medido = true;
                                        // With its last window gone the application's main loop
                                        // ends, which lets ejecutar return in main.
                                        gtk_window_destroy(medida->principal);
                                      }),
                                      medida);
                     // Module scripts run before DOMContentLoaded: the next frame shows the page's own work.
                     WebKitUserScript* script = webkit_user_script_new(
                         "document.addEventListener('DOMContentLoaded', () => requestAnimationFrame(() =>"
                         "  webkit.messageHandlers.arranque.postMessage(0)));",
                         WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                         nullptr);
                     webkit_user_content_manager_add_script(contenido, script);
                     // The content manager holds its own reference to the script.
                     webkit_user_script_unref(script);
                   }),
                   &medida);
  const int estado = anfitrion.ejecutar();
  // If the window closes before the message arrives, cuadro still holds the clock's epoch and the
  // differences would mean nothing.
  if (!medida.medido) {
    std::fprintf(stderr, "sin primer cuadro\n");
    return 1;
  }
  // With inicio at 0 ms, ventana at 120 and cuadro at 450, this prints 330 and 450.
  std::printf("ventana→primer cuadro %.0f ms   inicio del proceso→primer cuadro %.0f ms\n",
              ms(medida.cuadro - medida.ventana), ms(medida.cuadro - medida.inicio));
  return estado;
}
