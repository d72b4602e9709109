/*
 * Shows the system's save dialog for a caller on another thread and blocks that caller until there
 * is an answer. elegir queues a request on the main loop, where mostrarSelector opens the chooser
 * and alResponder takes the response, passing through confirmarReemplazo if adding the extension
 * hit an existing file. Each path ends in resolver, which fulfils the request's promise with a
 * path or, when cancelled, with nothing. cerrar ends the waiting requests that way and turns later
 * ones down.
 */
#include "gtk/dialogo_guardar.h"

#include <gtk/gtk.h>

#include <future>
#include <mutex>
#include <set>
#include <string>

namespace veldorantika::gtk {

namespace {

// One save request waiting for its dialog. Everything but the promise's
// creation happens on the main thread.
struct Pedido {
  nucleo::OpcionesDialogo opciones;
  std::promise<std::optional<std::string>> promesa;
  // Guards the promise, which throws if it is set a second time.
  bool resuelto = false;
  // An owned reference, null while no chooser is open. The response handler also compares against
  // it to recognise the current dialog.
  GtkFileChooserNative* selector = nullptr;
  GtkWidget* confirmacion = nullptr;
  std::string carpeta;  // where the dialog reopens after a refused replacement
};

}  // namespace

struct DialogoGuardar::Estado {
  std::function<GtkWindow*()> principal;  // read on the main thread only
  // Guards cerrado and pendientes, which the calling threads and the main thread both touch.
  std::mutex mutex;
  bool cerrado = false;
  std::set<std::shared_ptr<Pedido>> pendientes;

  // Ends a request once; later calls do nothing. It closes whichever dialog is still open, so it
  // must run on the main thread, and it takes the mutex itself, so the caller must not hold it.
  void resolver(const std::shared_ptr<Pedido>& pedido, std::optional<std::string> ruta) {
    if (pedido->resuelto) return;
    pedido->resuelto = true;
    if (pedido->selector) {
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pedido->selector));
      g_object_unref(pedido->selector);
      pedido->selector = nullptr;
    }
    if (pedido->confirmacion) {
      gtk_window_destroy(GTK_WINDOW(pedido->confirmacion));
      pedido->confirmacion = nullptr;
    }
    pedido->promesa.set_value(std::move(ruta));
    std::lock_guard<std::mutex> cerrojo(mutex);
    pendientes.erase(pedido);
  }
};

namespace {

using Estado = DialogoGuardar::Estado;

// Shares of the state and the request for a callback, keeping both alive until GLib frees the
// callback's data.
struct Contexto {
  std::shared_ptr<Estado> estado;
  std::shared_ptr<Pedido> pedido;
};

// Declared ahead because a refused replacement leads back to the chooser, whose response handler
// in turn can ask for the replacement.
void mostrarSelector(const std::shared_ptr<Estado>& estado, const std::shared_ptr<Pedido>& pedido,
                     const std::string& nombre);

// GTK's own replace question, in the system's language, for a name that only
// received its extension after the dialog had closed (the dialog asked about
// the name without it).
void confirmarReemplazo(const std::shared_ptr<Estado>& estado, const std::shared_ptr<Pedido>& pedido,
                        const std::string& ruta) {
  gchar* nombre = g_path_get_basename(ruta.c_str());
  gchar* carpeta = g_path_get_dirname(ruta.c_str());
  // File names need not be UTF-8, but labels and the chooser's name field must be. The display
  // forms serve those, while ruta keeps the exact bytes for the answer.
  gchar* nombreVisible = g_filename_display_name(nombre);
  gchar* carpetaVisible = g_filename_display_basename(carpeta);
  // The texts are lookup keys in GTK's own catalogue, so they must match it to the letter, curly
  // quotes and double spaces included; otherwise the English text appears.
  GtkWidget* dialogo = gtk_message_dialog_new(
      estado->principal(), GtkDialogFlags(0), GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      g_dgettext("gtk40", "A file named “%s” already exists.  Do you want to replace it?"), nombreVisible);
  gtk_message_dialog_format_secondary_text(
      GTK_MESSAGE_DIALOG(dialogo),
      g_dgettext("gtk40", "The file already exists in “%s”.  Replacing it will overwrite its contents."),
      carpetaVisible);
  gtk_dialog_add_button(GTK_DIALOG(dialogo), g_dgettext("gtk40", "_Cancel"), GTK_RESPONSE_CANCEL);
  GtkWidget* reemplazar = gtk_dialog_add_button(GTK_DIALOG(dialogo), g_dgettext("gtk40", "_Replace"), GTK_RESPONSE_ACCEPT);
  gtk_widget_add_css_class(reemplazar, "destructive-action");
  // Pressing Enter straight away thus keeps the existing file.
  gtk_dialog_set_default_response(GTK_DIALOG(dialogo), GTK_RESPONSE_CANCEL);
  pedido->confirmacion = dialogo;
  pedido->carpeta = carpeta;

  struct Respuesta {
    Contexto contexto;
    std::string ruta;
    std::string nombre;
  };
  auto* datos = new Respuesta{{estado, pedido}, ruta, nombreVisible};
  g_signal_connect_data(
      dialogo, "response",
      G_CALLBACK(+[](GtkDialog* dialogo, int respuesta, gpointer puntero) {
        // Copied, because destroying the dialog disconnects this handler and may free the
        // original.
        const Respuesta datos = *static_cast<Respuesta*>(puntero);
        const auto& pedido = datos.contexto.pedido;
        if (pedido->confirmacion != GTK_WIDGET(dialogo)) return;
        // Cleared before destroying, so that resolver does not destroy the window again and a
        // further response from it fails the check above.
        pedido->confirmacion = nullptr;
        gtk_window_destroy(GTK_WINDOW(dialogo));
        if (respuesta == GTK_RESPONSE_ACCEPT)
          datos.contexto.estado->resolver(pedido, datos.ruta);
        else
          mostrarSelector(datos.contexto.estado, pedido, datos.nombre);
      }),
      datos, +[](gpointer puntero, GClosure*) { delete static_cast<Respuesta*>(puntero); }, GConnectFlags(0));
  g_free(nombre);
  g_free(carpeta);
  g_free(nombreVisible);
  g_free(carpetaVisible);
  gtk_window_present(GTK_WINDOW(dialogo));
}

void alResponder(GtkNativeDialog* dialogo, int respuesta, gpointer puntero) {
  auto* contexto = static_cast<Contexto*>(puntero);
  // Own shares, since releasing the chooser below can free contexto.
  const auto estado = contexto->estado;
  const auto pedido = contexto->pedido;
  if (pedido->selector != GTK_FILE_CHOOSER_NATIVE(dialogo)) return;
  // Cancelling and closing the dialog both count as no choice.
  if (respuesta != GTK_RESPONSE_ACCEPT) return estado->resolver(pedido, std::nullopt);

  GFile* archivo = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialogo));
  if (!archivo) return estado->resolver(pedido, std::nullopt);
  // A place outside the local file system has no path; its address then
  // reaches the write, which reports it in its failure text.
  gchar* ruta = g_file_get_path(archivo);
  if (!ruta) ruta = g_file_get_uri(archivo);
  const std::string elegida = ruta;
  g_free(ruta);
  g_object_unref(archivo);

  // The file had to be read before this point. The chooser goes before any replacement question,
  // so a request has one dialog open at a time.
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(pedido->selector));
  g_object_unref(pedido->selector);
  pedido->selector = nullptr;

  const std::string completa = nucleo::conExtension(elegida, pedido->opciones.extensionPredeterminada);
  // If /tmp/nota became /tmp/nota.txt, the question comes only when nota.txt exists; an unchanged
  // name goes straight to the answer.
  if (completa != elegida && g_file_test(completa.c_str(), G_FILE_TEST_EXISTS))
    return confirmarReemplazo(estado, pedido, completa);
  estado->resolver(pedido, completa);
}

void mostrarSelector(const std::shared_ptr<Estado>& estado, const std::shared_ptr<Pedido>& pedido,
                     const std::string& nombre) {
  // No title and no starting folder: the system's own. Transient for the main
  // window, so that it opens over it, but not modal: the main window stays usable.
  GtkFileChooserNative* selector =
      gtk_file_chooser_native_new(nullptr, estado->principal(), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(selector), FALSE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(selector);
  // Empty on the first showing; confirmarReemplazo fills it in before the chooser can open again.
  if (!pedido->carpeta.empty()) {
    GFile* carpeta = g_file_new_for_path(pedido->carpeta.c_str());
    gtk_file_chooser_set_current_folder(chooser, carpeta, nullptr);
    g_object_unref(carpeta);
  }
  gtk_file_chooser_set_current_name(chooser, nombre.c_str());
  if (const auto& filtro = pedido->opciones.filtro) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, filtro->nombre.c_str());
    gtk_file_filter_add_pattern(f, filtro->patron.c_str());
    gtk_file_chooser_add_filter(chooser, f);
    // The chooser holds its own reference to the filter.
    g_object_unref(f);
  }
  // Set before the dialog shows, since alResponder ignores a response from any chooser other than
  // this one.
  pedido->selector = selector;
  g_signal_connect_data(selector, "response", G_CALLBACK(alResponder), new Contexto{estado, pedido},
                        +[](gpointer puntero, GClosure*) { delete static_cast<Contexto*>(puntero); },
                        GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(selector));
}

}  // namespace

// The state is shared so that callbacks still queued or connected can outlive this object.
DialogoGuardar::DialogoGuardar(std::function<GtkWindow*()> principal) : estado_(std::make_shared<Estado>()) {
  estado_->principal = std::move(principal);
}

// Does not answer waiting requests; cerrar does, and has to be called first if a thread may still
// be inside elegir.
DialogoGuardar::~DialogoGuardar() = default;

// Must not be called on the main thread: it would block the very loop that has to deliver the
// dialog's response.
std::optional<std::string> DialogoGuardar::elegir(const nucleo::OpcionesDialogo& opciones) {
  auto pedido = std::make_shared<Pedido>();
  pedido->opciones = opciones;
  // Taken before the request is published, as the main thread may answer it from then on.
  auto futuro = pedido->promesa.get_future();
  {
    std::lock_guard<std::mutex> cerrojo(estado_->mutex);
    // Checked under the same lock as the insertion, so a request is either refused here or seen by
    // cerrar, and no caller is left waiting.
    if (estado_->cerrado) return std::nullopt;
    estado_->pendientes.insert(pedido);
  }
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer puntero) -> gboolean {
        auto* contexto = static_cast<Contexto*>(puntero);
        // cerrar may have run while this call was queued. The request is then already answered,
        // and a dialog would have nobody waiting for it.
        bool cerrado;
        {
          std::lock_guard<std::mutex> cerrojo(contexto->estado->mutex);
          cerrado = contexto->estado->cerrado;
        }
        if (!cerrado && !contexto->pedido->resuelto)
          mostrarSelector(contexto->estado, contexto->pedido, contexto->pedido->opciones.nombre);
        return G_SOURCE_REMOVE;
      },
      new Contexto{estado_, pedido}, +[](gpointer puntero) { delete static_cast<Contexto*>(puntero); });
  return futuro.get();
}

// Call it on the main thread, as it may destroy open dialogs.
void DialogoGuardar::cerrar() {
  std::set<std::shared_ptr<Pedido>> pendientes;
  {
    std::lock_guard<std::mutex> cerrojo(estado_->mutex);
    estado_->cerrado = true;
    // A copy, because resolver locks the mutex and erases from the original set during the loop
    // below.
    pendientes = estado_->pendientes;
  }
  for (const auto& pedido : pendientes) estado_->resolver(pedido, std::nullopt);
}

}  // namespace veldorantika::gtk
