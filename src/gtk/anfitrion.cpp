#include "gtk/anfitrion.h"

#include <glib-unix.h>
#include <gdk/x11/gdkx.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "core/documentos.h"
#include "core/identidad.h"
#include "core/ventana.h"
#include "gtk/arrastre.h"
#include "gtk/dialogo_guardar.h"
#include "gtk/motor.h"
#include "posix/memoria.h"

extern "C" void veldorantika_iconos_register_resource(void);
extern const veldorantika::nucleo::Incrustado SCRIPTS_INCRUSTADOS[];
extern const std::size_t SCRIPTS_INCRUSTADOS_cantidad;

namespace veldorantika::gtk {

namespace {

using nucleo::Respuesta;

constexpr const char* RUTA_ICONOS = "/com/veldorantika/print/icons/hicolor";

// How often the heap's freed pages go back to the system.
constexpr guint SEGUNDOS_ENTRE_DEVOLUCIONES = 10;

// The work area of the monitor the window opens on, in layout pixels: on X11
// the primary monitor less its panels; elsewhere the first monitor's whole
// geometry. Zero when there is no monitor to ask.
GdkRectangle areaDeTrabajo() {
  GdkRectangle area{0, 0, 0, 0};
  GdkDisplay* pantalla = gdk_display_get_default();
  if (!pantalla) return area;
  if (GDK_IS_X11_DISPLAY(pantalla)) {
    if (GdkMonitor* primario = gdk_x11_display_get_primary_monitor(pantalla)) {
      gdk_x11_monitor_get_workarea(primario, &area);
      return area;
    }
  }
  GListModel* monitores = gdk_display_get_monitors(pantalla);
  if (g_list_model_get_n_items(monitores) == 0) return area;
  auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitores, 0));
  gdk_monitor_get_geometry(monitor, &area);
  g_object_unref(monitor);
  return area;
}

// A page that dies again this soon after it was loaded again is not loaded a third time.
constexpr auto REPETICION_FALLO = std::chrono::seconds(10);
constexpr const char* TITULO_FINAL = "El programa no puede continuar";
constexpr const char* TEXTO_FINAL =
    "La página del programa se cerró por un fallo dos veces seguidas y no se volverá a abrir. "
    "El trabajo sin guardar se conservó: se le ofrecerá la próxima vez que abra el programa.";

void finalizar(WebKitURISchemeRequest* pedido, Respuesta respuesta) {
  // The answer's bytes move into GBytes without a copy.
  auto* cuerpo = new std::vector<std::uint8_t>(std::move(respuesta.cuerpo));
  GBytes* bytes = g_bytes_new_with_free_func(cuerpo->data(), cuerpo->size(),
                                             +[](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
                                             cuerpo);
  GInputStream* flujo = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(flujo, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(r, static_cast<guint>(respuesta.estado), nullptr);
  webkit_uri_scheme_response_set_content_type(r, respuesta.tipo.c_str());
  SoupMessageHeaders* cabeceras = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& c : respuesta.cabeceras) soup_message_headers_append(cabeceras, c.nombre.c_str(), c.valor.c_str());
  webkit_uri_scheme_response_set_http_headers(r, cabeceras);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(pedido, r);
  g_object_unref(r);
  g_object_unref(flujo);
  g_bytes_unref(bytes);
}

// Answers a bridge request on the main thread, from whichever thread the answer comes.
void responderEnHiloPrincipal(WebKitURISchemeRequest* pedido, Respuesta respuesta) {
  struct Entrega {
    WebKitURISchemeRequest* pedido;
    Respuesta respuesta;
  };
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) -> gboolean {
        auto* entrega = static_cast<Entrega*>(p);
        finalizar(entrega->pedido, std::move(entrega->respuesta));
        return G_SOURCE_REMOVE;
      },
      new Entrega{pedido, std::move(respuesta)},
      +[](gpointer p) {
        auto* entrega = static_cast<Entrega*>(p);
        g_object_unref(entrega->pedido);
        delete entrega;
      });
}

// Reads a request's body into the request. The body arrives as a stream of
// unknown length, possibly hundreds of megabytes: each block is read away from
// the main loop, which keeps turning, and kept as it was read, so that nothing
// is copied again afterwards. `alTerminar` gets the request on the main thread
// once the whole body is in (or its reading failed).
constexpr gsize BLOQUE = 1 << 20;

struct Lectura {
  GInputStream* flujo;
  nucleo::Peticion peticion;
  std::function<void(nucleo::Peticion)> alTerminar;
  std::vector<std::uint8_t> bloque;
};

void leerBloque(std::unique_ptr<Lectura> lectura) {
  lectura->bloque.resize(BLOQUE);
  Lectura* l = lectura.release();
  g_input_stream_read_all_async(
      l->flujo, l->bloque.data(), BLOQUE, G_PRIORITY_DEFAULT, nullptr,
      +[](GObject* flujo, GAsyncResult* resultado, gpointer p) {
        std::unique_ptr<Lectura> lectura(static_cast<Lectura*>(p));
        gsize leidos = 0;
        const bool leido = g_input_stream_read_all_finish(G_INPUT_STREAM(flujo), resultado, &leidos, nullptr);
        lectura->bloque.resize(leidos);
        if (leidos > 0) lectura->peticion.cuerpo.push_back(std::move(lectura->bloque));
        if (leido && leidos == BLOQUE) return leerBloque(std::move(lectura));
        lectura->peticion.cuerpoIncompleto = !leido;
        g_object_unref(lectura->flujo);
        lectura->alTerminar(std::move(lectura->peticion));
      },
      l);
}

const nucleo::Incrustado& script(std::string_view ruta) {
  for (std::size_t i = 0; i < SCRIPTS_INCRUSTADOS_cantidad; ++i)
    if (SCRIPTS_INCRUSTADOS[i].ruta == ruta) return SCRIPTS_INCRUSTADOS[i];
  std::abort();  // the build embeds every script the host injects
}

// The touchpad pinch would zoom the page; the page's zoom stays off.
void apagarPellizco(GtkWidget* vista) {
  GListModel* controladores = gtk_widget_observe_controllers(vista);
  for (guint i = 0; i < g_list_model_get_n_items(controladores); ++i) {
    auto* controlador = static_cast<GtkEventController*>(g_list_model_get_item(controladores, i));
    if (GTK_IS_GESTURE_ZOOM(controlador)) gtk_event_controller_set_propagation_phase(controlador, GTK_PHASE_NONE);
    g_object_unref(controlador);
  }
  g_object_unref(controladores);
}

}  // namespace

Anfitrion::Anfitrion(std::unique_ptr<nucleo::SelectorRuta> selector)
    : selectorPropio_(std::move(selector)),
      dialogo_(selectorPropio_ ? nullptr : std::make_unique<DialogoGuardar>([this] { return ventana_; })),
      selector_(selectorPropio_ ? selectorPropio_.get() : dialogo_.get()),
      aplicacion_(gtk_application_new(std::string(nucleo::ID_APLICACION).c_str(), G_APPLICATION_NON_UNIQUE)),
      recuperacion_(std::make_unique<posix::RecuperacionPosix>(
          nucleo::carpetaRecuperacion(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")), archivos_)),
      puente_(std::make_unique<nucleo::Puente>(*this, *selector_, archivos_, trabajadores_, *recuperacion_)) {
  g_signal_connect(aplicacion_, "activate", G_CALLBACK(+[](GtkApplication*, gpointer yo) {
                     static_cast<Anfitrion*>(yo)->crearVentana();
                   }),
                   this);
}

Anfitrion::~Anfitrion() {
  *vivo_ = false;
  // Waiting saves answer as closed, so that the workers can finish.
  if (dialogo_) dialogo_->cerrar();
  if (ventana_) gtk_window_destroy(ventana_);
  g_signal_handlers_disconnect_by_data(aplicacion_, this);
  g_object_unref(aplicacion_);
  if (sesion_) g_object_unref(sesion_);
  if (contexto_) g_object_unref(contexto_);
}

int Anfitrion::ejecutar() {
  // The program name is the X11 window class, which the desktop entry's
  // StartupWMClass names, so the task bar groups the window with its launcher.
  g_set_prgname(std::string(nucleo::ID_APLICACION).c_str());
  if (!gtk_init_check()) {
    std::cerr << "no se pudo iniciar la aplicación: no se pudo abrir la pantalla" << std::endl;
    return EXIT_FAILURE;
  }
  g_set_application_name(std::string(nucleo::PRODUCTO).c_str());
  // The icons travel inside the executable, so the window finds its icon
  // whether the program is installed or run from its build folder.
  veldorantika_iconos_register_resource();
  gtk_icon_theme_add_resource_path(gtk_icon_theme_get_for_display(gdk_display_get_default()), RUTA_ICONOS);
  gtk_window_set_default_icon_name(std::string(nucleo::ID_APLICACION).c_str());

  // The session ending (sign-out, shutdown, a terminal closing) ends the
  // program at once with status 0; no close request reaches the page.
  auto terminar = +[](gpointer app) -> gboolean {
    g_application_quit(G_APPLICATION(app));
    return G_SOURCE_CONTINUE;
  };
  const guint senales[] = {g_unix_signal_add(SIGTERM, terminar, aplicacion_),
                           g_unix_signal_add(SIGHUP, terminar, aplicacion_),
                           g_unix_signal_add(SIGINT, terminar, aplicacion_)};
  // The freed pages of the heap go back to the system now and then, so that
  // the resident size of a long session follows what the program holds. At
  // the default priority: in steady use a lower one never comes to run, input
  // and the web view's frames being always ready first. Often enough that each
  // time has little to give back: it takes 5 to 11 ms in a busy session.
  // glibc's mmap threshold stays its own: the web view's frames are large
  // blocks made anew for every frame, and once one is freed glibc carves the
  // next ones from its heap, already mapped. With a fixed threshold each frame
  // came as fresh pages, about 10 ms of faults and zeroing per frame.
  const guint devolucion = g_timeout_add_seconds(
      SEGUNDOS_ENTRE_DEVOLUCIONES,
      +[](gpointer) -> gboolean {
        posix::devolverMemoriaLibre();
        return G_SOURCE_CONTINUE;
      },
      nullptr);

  // No arguments: nothing of the command line is read.
  int estado = g_application_run(G_APPLICATION(aplicacion_), 0, nullptr);
  for (const guint senal : senales) g_source_remove(senal);
  g_source_remove(devolucion);
  if (dialogo_) dialogo_->cerrar();
  return fallaInicio_ || paginaPerdida_ ? EXIT_FAILURE : estado;
}

void Anfitrion::fallarInicio(const std::string& descripcion) {
  std::cerr << "no se pudo iniciar la aplicación: " << descripcion << std::endl;
  fallaInicio_ = true;
  g_application_quit(G_APPLICATION(aplicacion_));
}

void Anfitrion::crearVentana() {
  if (ventana_) return;
  const GdkRectangle area = areaDeTrabajo();
  tamano_ = nucleo::tamanoEnArea(nucleo::VENTANA_PRINCIPAL, area.width, area.height);
  // Classic scrollbars, which stand still. An overlay scrollbar fades in at
  // every pointer motion over the page and out again seconds later, and each
  // frame of its fade has the engine compose the whole window anew: with the
  // software renderer, about three cores for three and a half seconds after
  // any motion, and a hover's frame meanwhile came about 5 ms later.
  g_object_set(gtk_settings_get_default(), "gtk-overlay-scrolling", FALSE, nullptr);
  pintarEnLaCpuSinGpu();
  registrarEsquemas();
  // Nothing of the web view's own is stored on disk.
  sesion_ = webkit_network_session_new_ephemeral();
  crearVista();
  conectarVista();
  abrirVentana();
  webkit_web_view_load_uri(vista_, std::string(nucleo::DOCUMENTO_INICIAL).c_str());
  gtk_window_present(ventana_);
}

void Anfitrion::registrarEsquemas() {
  contexto_ = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(
      contexto_, std::string(nucleo::ESQUEMA_DOCUMENTOS).c_str(),
      +[](WebKitURISchemeRequest* pedido, gpointer) { servirDocumento(pedido); }, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(
      contexto_, std::string(nucleo::ESQUEMA_PUENTE).c_str(),
      +[](WebKitURISchemeRequest* pedido, gpointer yo) { static_cast<Anfitrion*>(yo)->atenderPuente(pedido); },
      this, nullptr);
  WebKitSecurityManager* seguridad = webkit_web_context_get_security_manager(contexto_);
  // Secure, so that the page is a secure context; never local, which would
  // refuse the page's reads of its own Blobs.
  webkit_security_manager_register_uri_scheme_as_secure(seguridad, std::string(nucleo::ESQUEMA_DOCUMENTOS).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(seguridad, std::string(nucleo::ESQUEMA_PUENTE).c_str());
}

void Anfitrion::crearVista() {
  // The bridge's and the drops' scripts, in the page before its own.
  WebKitUserContentManager* contenido = webkit_user_content_manager_new();
  for (const char* nombre : {"puente.js", "soltar.js"}) {
    WebKitUserScript* guion = webkit_user_script_new(script(nombre).contenido.data(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(contenido, guion);
    webkit_user_script_unref(guion);
  }
  vista_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_, "network-session", sesion_,
                                        "user-content-manager", contenido, nullptr));
  g_object_unref(contenido);
  apagarCursorOculto(vista_);
  GtkWidget* widget = GTK_WIDGET(vista_);
  // GTK 4 has no minimum size for a window: the window cannot become smaller
  // than its content, so the web view carries the minimum inner size.
  gtk_widget_set_size_request(widget, tamano_.anchoMinimo, tamano_.altoMinimo);
  gtk_widget_set_hexpand(widget, TRUE);
  gtk_widget_set_vexpand(widget, TRUE);
  apagarPellizco(widget);
  recibirArrastres(vista_, [this](std::vector<nucleo::ArchivoSoltado> archivos) {
    return puente_->registrarSoltados(std::move(archivos));
  });
}

void Anfitrion::conectarVista() {
  // The web view stays on the built-in documents and opens no other window.
  g_signal_connect(vista_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType tipo,
                                  gpointer) -> gboolean {
                     if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
                     if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
                       WebKitNavigationAction* accion = webkit_navigation_policy_decision_get_navigation_action(
                           WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                       const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(accion));
                       if (uri && nucleo::esDeLosDocumentos(uri)) {
                         webkit_policy_decision_use(decision);
                         return TRUE;
                       }
                     }
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   }),
                   nullptr);
  // A new document holds none of the old one's callbacks; without this a
  // reloaded page could leave the window unable to close.
  g_signal_connect(vista_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento, gpointer yo) {
                     auto* self = static_cast<Anfitrion*>(yo);
                     if (evento == WEBKIT_LOAD_COMMITTED) self->puente_->olvidarPagina();
                     if (evento == WEBKIT_LOAD_FINISHED) {
                       self->cargada_ = true;
                       self->paginaMuerta_ = false;
                     }
                   }),
                   this);
  g_signal_connect(vista_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason razon, gpointer yo) {
                     auto* self = static_cast<Anfitrion*>(yo);
                     self->puente_->olvidarPagina();
                     // A web process that dies before the page has loaded is a failed start.
                     if (!self->cargada_ && razon != WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
                       return self->fallarInicio(razon == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                     ? "el proceso de la vista web superó su límite de memoria"
                                                     : "el proceso de la vista web terminó");
                     self->alMorirPagina(razon);
                   }),
                   this);
}

void Anfitrion::abrirVentana() {
  const auto& config = nucleo::VENTANA_PRINCIPAL;
  ventana_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_application(ventana_, aplicacion_);
  gtk_window_set_title(ventana_, std::string(config.titulo).c_str());
  gtk_window_set_icon_name(ventana_, std::string(nucleo::ID_APLICACION).c_str());
  gtk_window_set_default_size(ventana_, tamano_.ancho, tamano_.alto);
  if (tamano_.maximizada) gtk_window_maximize(ventana_);
  gtk_window_set_resizable(ventana_, TRUE);
  gtk_window_set_child(ventana_, GTK_WIDGET(vista_));
  g_signal_connect(ventana_, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer yo) -> gboolean {
                     return static_cast<Anfitrion*>(yo)->pedirCierre();
                   }),
                   this);
  g_signal_connect(ventana_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer yo) {
                     auto* self = static_cast<Anfitrion*>(yo);
                     self->ventana_ = nullptr;
                     self->vista_ = nullptr;
                   }),
                   this);
}

void Anfitrion::servirDocumento(WebKitURISchemeRequest* pedido) {
  finalizar(pedido, nucleo::respuestaDocumento(webkit_uri_scheme_request_get_uri(pedido),
                                               webkit_uri_scheme_request_get_path(pedido)));
}

void Anfitrion::atenderPuente(WebKitURISchemeRequest* pedido) {
  nucleo::Peticion peticion;
  const char* metodo = webkit_uri_scheme_request_get_http_method(pedido);
  peticion.metodo = metodo ? metodo : "";
  peticion.uri = webkit_uri_scheme_request_get_uri(pedido);
  if (SoupMessageHeaders* cabeceras = webkit_uri_scheme_request_get_http_headers(pedido)) {
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, cabeceras);
    const char *nombre, *valor;
    while (soup_message_headers_iter_next(&it, &nombre, &valor)) peticion.cabeceras.push_back({nombre, valor});
  }
  const bool desdePrincipal = vista_ && webkit_uri_scheme_request_get_web_view(pedido) == vista_;
  g_object_ref(pedido);
  auto servir = [this, vivo = vivo_, pedido, desdePrincipal](nucleo::Peticion peticion) {
    if (!*vivo) return g_object_unref(pedido);
    puente_->atender(std::move(peticion), desdePrincipal,
                     [pedido](Respuesta respuesta) { responderEnHiloPrincipal(pedido, std::move(respuesta)); });
  };
  GInputStream* cuerpo = webkit_uri_scheme_request_get_http_body(pedido);
  if (!cuerpo) return servir(std::move(peticion));
  leerBloque(std::make_unique<Lectura>(Lectura{cuerpo, std::move(peticion), std::move(servir), {}}));
}

void Anfitrion::alMorirPagina(WebKitWebProcessTerminationReason razon) {
  paginaMuerta_ = true;
  const char* porque = razon == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "superó su límite de memoria"
                       : razon == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "la terminó el programa"
                                                                       : "falló";
  const auto ahora = std::chrono::steady_clock::now();
  if (ultimaRecarga_ && ahora - *ultimaRecarga_ < REPETICION_FALLO) {
    std::cerr << "veldorantika-print: el proceso de la página terminó otra vez (" << porque
              << ") poco después de volver a abrirla; el registro de recuperación se conserva" << std::endl;
    paginaPerdida_ = true;
    return avisarFinal();
  }
  std::cerr << "veldorantika-print: el proceso de la página terminó (" << porque << "); se vuelve a abrir" << std::endl;
  ultimaRecarga_ = ahora;
  // The reloaded page takes back the work that its record keeps.
  puente_->trasFallo();
  webkit_web_view_load_uri(vista_, std::string(nucleo::DOCUMENTO_INICIAL).c_str());
}

void Anfitrion::avisarFinal() {
  if (!ventana_) return;
  GtkWidget* aviso = gtk_message_dialog_new(ventana_, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s", TITULO_FINAL);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(aviso), "%s", TEXTO_FINAL);
  gtk_dialog_add_button(GTK_DIALOG(aviso), "Cerrar", GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(aviso), std::string(nucleo::VENTANA_PRINCIPAL.titulo).c_str());
  g_signal_connect(aviso, "response", G_CALLBACK(+[](GtkDialog* aviso, int, gpointer yo) {
                     gtk_window_destroy(GTK_WINDOW(aviso));
                     static_cast<Anfitrion*>(yo)->destruirPrincipal();
                   }),
                   this);
  gtk_window_present(GTK_WINDOW(aviso));
}

bool Anfitrion::pedirCierre() {
  // Without its page the window closes at once; the record of the work stays
  // for the next start, and the program ends as failed.
  if (paginaMuerta_) {
    paginaPerdida_ = true;
    return false;
  }
  const auto retornos = puente_->retornos(nucleo::EVENTO_CIERRE, nucleo::VENTANA_PRINCIPAL.etiqueta);
  if (retornos.empty()) return false;
  // Every request notifies on its own; the host waits for no answer.
  for (const long long retorno : retornos) {
    const std::string llamada = "window.__ANFITRION__.entregar(" + std::to_string(retorno) + ")";
    webkit_web_view_evaluate_javascript(vista_, llamada.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

void Anfitrion::destruirPrincipal() {
  if (ventana_) gtk_window_destroy(ventana_);
}

}  // namespace veldorantika::gtk
