/*
 * Drives the host from inside its own GTK main loop, so a test can act on the running window and
 * still see the exit status. correr starts the host, wraps its window in a Ventana when the
 * application activates, and runs the scenario from an idle callback. Waiting is done by esperar,
 * which turns the main loop itself; js, esperarCargas and aLaVez are built on it, so they belong
 * on the main thread. An environment registered before main points XDG_STATE_HOME at a temporary
 * folder, which carpetaEstado reads back.
 */
#include "sesion.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace prueba {

namespace {

// Every program these tests start, in this process or as a child of it,
// keeps its recovery records in a state folder of this test process alone:
// no test sees another's record, nor the user's.
class EstadoAparte : public testing::Environment {
 public:
  void SetUp() override {
    // A test's own child process (a death test runs the test again in one)
    // keeps the folder of the test that started it.
    const char* heredada = std::getenv("XDG_STATE_HOME");
    // Returning here leaves ruta_ empty, so TearDown in the child removes nothing and the folder
    // stays for the test that made it.
    if (heredada && std::string(heredada).rfind(PREFIJO, 0) == 0) return;
    std::string plantilla = std::string(PREFIJO) + "XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    ruta_ = mkdtemp(plantilla.data());
    setenv("XDG_STATE_HOME", ruta_.c_str(), 1);
  }
  void TearDown() override {
    if (!ruta_.empty()) sistema("rm -rf '" + ruta_ + "'");
  }

 private:
  static constexpr const char* PREFIJO = "/tmp/veldorantika-estado-";
  std::string ruta_;
};

// Registered during static initialisation, so SetUp has set the variable before the first test
// starts a program. GoogleTest owns the object and deletes it.
testing::Environment* const estadoAparte = testing::AddGlobalTestEnvironment(new EstadoAparte);

}  // namespace

std::string carpetaEstado() {
  const char* estado = std::getenv("XDG_STATE_HOME");
  return std::string(estado ? estado : "") + "/veldorantika-print";
}


Ventana::Ventana(GtkWindow* ventana, WebKitWebView* vista) : ventana_(ventana), vista_(vista) {
  // Both handlers keep a bare pointer to this object, so it must stay at one address while the
  // widgets can still emit. correr holds it through a unique_ptr until ejecutar has returned.
  g_signal_connect(ventana_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer yo) {
                     static_cast<Ventana*>(yo)->viva_ = false;
                   }),
                   this);
  g_signal_connect(vista_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent evento, gpointer yo) {
                     if (evento == WEBKIT_LOAD_FINISHED) ++static_cast<Ventana*>(yo)->cargas_;
                   }),
                   this);
}

// The count runs from construction and is not reset: after a reload, wait for 2, not 1. A window
// destroyed meanwhile ends the wait early and gives false.
bool Ventana::esperarCargas(int cargas) {
  return esperar([&] { return cargas_ >= cargas || !viva_; }) && viva_;
}

ResultadoJs Ventana::js(const std::string& cuerpo, double segundos) {
  struct Estado {
    bool listo = false;
    ResultadoJs resultado{false, ""};
  };
  auto estado = std::make_shared<Estado>();
  // The callback gets its own heap-held share of the state. If the wait below times out and js
  // returns, a late answer still writes to live memory.
  auto* retenido = new std::shared_ptr<Estado>(estado);
  webkit_web_view_call_async_javascript_function(
      vista_, cuerpo.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* vista, GAsyncResult* res, gpointer p) {
        // Takes back the share passed as user data, so it is freed when the callback ends.
        std::unique_ptr<std::shared_ptr<Estado>> estado(static_cast<std::shared_ptr<Estado>*>(p));
        GError* error = nullptr;
        JSCValue* valor = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(vista), res, &error);
        if (valor) {
          // undefined has no JSON form, so it is spelled out; a script without a return gives ok
          // with the text "undefined".
          char* json = jsc_value_is_undefined(valor) ? g_strdup("undefined") : jsc_value_to_json(valor, 0);
          (*estado)->resultado = {true, json ? json : "undefined"};
          g_free(json);
          g_object_unref(valor);
        } else {
          (*estado)->resultado = {false, error ? error->message : ""};
          g_clear_error(&error);
        }
        (*estado)->listo = true;
      },
      retenido);
  if (!esperar([&] { return estado->listo; }, segundos)) return {false, "sin respuesta del guion"};
  return estado->resultado;
}

// This only asks: a close-request handler can keep the window open, unlike the gtk_window_destroy
// in correr. Wait on viva() to learn the outcome.
void Ventana::pedirCierre() {
  gtk_window_close(ventana_);
}

bool esperar(const std::function<bool()>& condicion, double segundos) {
  const auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(segundos);
  // A short tick wakes the loop even when nothing else happens.
  const guint tic = g_timeout_add(10, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!condicion() && std::chrono::steady_clock::now() < fin) g_main_context_iteration(nullptr, TRUE);
  g_source_remove(tic);
  // Asked once more, so a condition met during the last turn counts even if the time ran out with
  // it.
  return condicion();
}

int correr(veldorantika::gtk::Anfitrion& anfitrion, std::function<void(Ventana&)> escenario,
           std::function<void(Ventana&)> alCrear, bool dejarAbierta) {
  struct Datos {
    std::function<void(Ventana&)> escenario, alCrear;
    std::unique_ptr<Ventana> ventana;
    bool dejarAbierta;
  } datos{std::move(escenario), std::move(alCrear), nullptr, dejarAbierta};
  // Without a display server nothing of the scenario can run: the test
  // reports itself skipped, with the reason, rather than passing unseen.
  if (!gtk_init_check()) {
    // GTEST_SKIP returns from the function it stands in and so needs one that returns void; the
    // lambda provides it, and correr then returns a status of its own.
    [] { GTEST_SKIP() << "no hay pantalla: la prueba abre la ventana y necesita un servidor gráfico (xvfb-run)"; }();
    return EXIT_FAILURE;
  }

  // Relies on the host having made its window earlier in the same activation, with the web view as
  // its direct child.
  const gulong id = g_signal_connect(
      anfitrion.aplicacion(), "activate", G_CALLBACK(+[](GtkApplication* app, gpointer p) {
        auto* datos = static_cast<Datos*>(p);
        GList* ventanas = gtk_application_get_windows(app);
        ASSERT_NE(ventanas, nullptr);
        GtkWindow* ventana = GTK_WINDOW(ventanas->data);
        datos->ventana = std::make_unique<Ventana>(ventana, WEBKIT_WEB_VIEW(gtk_window_get_child(ventana)));
        if (datos->alCrear) datos->alCrear(*datos->ventana);
        // Put off to an idle callback so the activation finishes first; the scenario then runs
        // with the host's loop already turning.
        g_idle_add_once(
            +[](gpointer p) {
              auto* datos = static_cast<Datos*>(p);
              if (datos->ventana->viva()) datos->escenario(*datos->ventana);
              // The scenario may have closed the window itself, so viva is asked again before
              // destroying it.
              if (datos->ventana->viva() && !datos->dejarAbierta) gtk_window_destroy(datos->ventana->ventana());
            },
            datos);
      }),
      &datos);
  const int estado = anfitrion.ejecutar();
  // The handler points at datos, a local of this call, so it must not outlive it.
  g_signal_handler_disconnect(anfitrion.aplicacion(), id);
  return estado;
}

void registrarViolaciones(Ventana& ventana) {
  WebKitUserContentManager* contenido = webkit_web_view_get_user_content_manager(ventana.vista());
  // The script runs at the start of documents loaded after it is added, so call this before the
  // load, for example from alCrear. Each new document starts with an empty list.
  WebKitUserScript* script = webkit_user_script_new(
      "window.__VIOLACIONES__ = [];"
      "document.addEventListener('securitypolicyviolation', (e) =>"
      "  window.__VIOLACIONES__.push(e.violatedDirective + ' ' + e.blockedURI));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(contenido, script);
  webkit_user_script_unref(script);
}

int sistema(const std::string& orden) {
  const int estado = std::system(orden.c_str());
  // A command ended by a signal gives -1, as does a failure of system itself; an exit with 3 gives
  // 3.
  return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
}

int aLaVez(const std::string& orden) {
  std::atomic<bool> hecho{false};
  int estado = -1;
  std::thread hilo([&] {
    estado = sistema(orden);
    hecho = true;
  });
  esperar([&] { return hecho.load(); }, 120);
  // Joining before reading estado makes the thread's plain write visible here. The 120 seconds
  // bound only the turning of the loop; the join waits for the command to end.
  hilo.join();
  return estado;
}

Carpeta::Carpeta() {
  char plantilla[] = "/tmp/veldorantika-prueba-XXXXXX";
  ruta_ = mkdtemp(plantilla);
}

Carpeta::~Carpeta() {
  sistema("rm -rf '" + ruta_ + "'");
}

std::string contenido(const std::string& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

pid_t procesoPagina() {
  std::vector<std::pair<pid_t, pid_t>> padres;
  std::vector<pid_t> paginas;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string nombre = e.path().filename().string();
    if (nombre.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process that ended since the listing reads as an empty text, has no parentheses and is
    // skipped below.
    const std::string stat = contenido(e.path().string() + "/stat");
    // The name may itself hold spaces and parentheses, so it runs from the first opening one to
    // the last closing one.
    const auto abre = stat.find('('), cierra = stat.rfind(')');
    if (abre == std::string::npos || cierra == std::string::npos) continue;
    const pid_t pid = std::stoi(nombre);
    // Skips the parenthesis, a space, the state letter and a space: in "42 (bash) S 7" the closing
    // one is at 8 and the parent starts at 12.
    const pid_t padre = std::atoi(stat.c_str() + cierra + 4);
    padres.push_back({pid, padre});
    // Linux keeps 15 characters of a process name, so the last s of WebKitWebProcess is missing.
    if (stat.substr(abre + 1, cierra - abre - 1).rfind("WebKitWebProces", 0) == 0) paginas.push_back(pid);
  }
  const auto padreDe = [&](pid_t pid) {
    for (const auto& [p, padre] : padres)
      if (p == pid) return padre;
    return 0;
  };
  // Climbs from each candidate until it meets this process; reaching 1, or 0 for an unknown
  // parent, rules the candidate out. Pages of other programs on the machine are passed over this
  // way.
  for (const pid_t pagina : paginas)
    for (pid_t p = padreDe(pagina); p > 1; p = padreDe(p))
      if (p == getpid()) return pagina;
  return 0;
}

}  // namespace prueba
