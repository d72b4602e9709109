/*
 * Puts a drop target for file lists on the web view and turns its signals into script calls on
 * window.__ARRASTRE__. While a drag is over the view, the page gets positions; on a drop, the
 * files are first handed to registrar and the page then gets the token it returned. The handlers
 * that call the page share one Arrastre, which lives as long as the drop target.
 */
#include "gtk/arrastre.h"

#include <gtk/gtk.h>

namespace veldorantika::gtk {

namespace {

struct Arrastre {
  WebKitWebView* vista;
  RegistrarSoltados registrar;
};

// Numbers for script text, whatever the locale's decimal separator.
std::string numero(double valor) {
  // The size GLib guarantees to hold any double in this format; 10.5 becomes "10.5" even where the
  // locale writes "10,5", which would read as two script arguments.
  char texto[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_dtostr(texto, sizeof texto, valor);
}

// Starts the script and returns at once. With no callback given, neither its result nor a script
// error comes back here.
void llamar(WebKitWebView* vista, const std::string& llamada) {
  const std::string guion = "window.__ARRASTRE__." + llamada;
  webkit_web_view_evaluate_javascript(vista, guion.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The value keeps ownership of the GFile objects; only the list cells belong to this function,
// hence g_slist_free without unreferencing the elements.
std::vector<nucleo::ArchivoSoltado> archivosDe(const GValue* valor) {
  std::vector<nucleo::ArchivoSoltado> archivos;
  GSList* lista = gdk_file_list_get_files(static_cast<GdkFileList*>(g_value_get_boxed(valor)));
  for (GSList* l = lista; l; l = l->next) {
    // Only files of the local file system have bytes to read here.
    gchar* ruta = g_file_get_path(G_FILE(l->data));
    if (!ruta) continue;
    gchar* nombre = g_filename_display_basename(ruta);
    // No file contents are passed, so the type is guessed from the name alone and nothing is read
    // during the drop.
    gchar* tipoContenido = g_content_type_guess(ruta, nullptr, 0, nullptr);
    gchar* tipo = tipoContenido ? g_content_type_get_mime_type(tipoContenido) : nullptr;
    // GIO's name for "unknown"; a browser leaves the type empty.
    const bool conocido = tipo && g_strcmp0(tipo, "application/octet-stream") != 0;
    archivos.push_back({ruta, nombre, conocido ? tipo : ""});
    g_free(tipo);
    g_free(tipoContenido);
    g_free(nombre);
    g_free(ruta);
  }
  g_slist_free(lista);
  return archivos;
}

}  // namespace

void recibirArrastres(WebKitWebView* vista, RegistrarSoltados registrar) {
  GtkDropTarget* objetivo = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
  // Before the web view's own drop handling, which would drop the files.
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(objetivo), GTK_PHASE_CAPTURE);
  auto* arrastre = new Arrastre{vista, std::move(registrar)};
  // The handlers get this struct as a bare pointer, so it is tied to the drop target and deleted
  // with it.
  g_object_set_data_full(G_OBJECT(objetivo), "arrastre", arrastre,
                         +[](gpointer p) { delete static_cast<Arrastre*>(p); });

  // Drags that start in the page itself stay the web view's own.
  g_signal_connect(objetivo, "accept", G_CALLBACK(+[](GtkDropTarget* objetivo, GdkDrop* soltar, gpointer) -> gboolean {
                     if (gdk_drop_get_drag(soltar)) return FALSE;
                     // Another program offers its files as MIME types such as text/uri-list. The
                     // union adds the GTypes GDK can build from those, without which
                     // GDK_TYPE_FILE_LIST would not match. It consumes a reference, so the
                     // borrowed formats are referenced first.
                     GdkContentFormats* ofrecidos =
                         gdk_content_formats_union_deserialize_gtypes(gdk_content_formats_ref(gdk_drop_get_formats(soltar)));
                     const gboolean sirve = gdk_content_formats_match(gtk_drop_target_get_formats(objetivo), ofrecidos);
                     gdk_content_formats_unref(ofrecidos);
                     return sirve;
                   }),
                   nullptr);
  g_signal_connect(objetivo, "enter", G_CALLBACK(+[](GtkDropTarget*, double x, double y, gpointer p) -> GdkDragAction {
                     llamar(static_cast<Arrastre*>(p)->vista, "entrar(" + numero(x) + ", " + numero(y) + ")");
                     return GDK_ACTION_COPY;
                   }),
                   arrastre);
  g_signal_connect(objetivo, "motion", G_CALLBACK(+[](GtkDropTarget*, double x, double y, gpointer p) -> GdkDragAction {
                     llamar(static_cast<Arrastre*>(p)->vista, "mover(" + numero(x) + ", " + numero(y) + ")");
                     return GDK_ACTION_COPY;
                   }),
                   arrastre);
  g_signal_connect(objetivo, "leave", G_CALLBACK(+[](GtkDropTarget*, gpointer p) {
                     llamar(static_cast<Arrastre*>(p)->vista, "salir()");
                   }),
                   arrastre);
  g_signal_connect(objetivo, "drop",
                   G_CALLBACK(+[](GtkDropTarget*, const GValue* valor, double x, double y, gpointer p) -> gboolean {
                     auto* arrastre = static_cast<Arrastre*>(p);
                     // Registered before the script call, so the token is already known when the
                     // page asks for the files.
                     const std::string token = arrastre->registrar(archivosDe(valor));
                     llamar(arrastre->vista,
                            "soltar(" + numero(x) + ", " + numero(y) + ", \"" + token + "\")");
                     return TRUE;
                   }),
                   arrastre);
  // The view takes over the only reference to the target, so there is nothing to release here.
  gtk_widget_add_controller(GTK_WIDGET(vista), GTK_EVENT_CONTROLLER(objetivo));
}

}  // namespace veldorantika::gtk
