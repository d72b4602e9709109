// Nothing of the examiner's unsaved work is lost, in the real program with
// real input: the page's process killed by its pid comes back with the work;
// twice in a row ends the program with a message and the record kept; the
// program itself killed offers its work at the next start; a saved session
// leaves no record; two programs keep their own records; a damaged record is
// set aside.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "extremo.h"

extern char** environ;

namespace {

using namespace extremo;
namespace n = veldorantika::nucleo;

// The records in the state folder (set-aside ones not included), by file name.
std::vector<std::string> registros() {
  std::vector<std::string> nombres;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(prueba::carpetaEstado(), error)) {
    const std::string nombre = e.path().filename().string();
    if (nombre.size() > 5 && nombre.substr(nombre.size() - 5) == ".json" && nombre.find(".danado") == std::string::npos)
      nombres.push_back(nombre);
  }
  return nombres;
}

// Waits until this program's record holds the text.
bool esperarRegistroCon(const std::string& texto) {
  return prueba::esperar(
      [&] {
        for (const auto& nombre : registros())
          if (nombre.rfind(std::to_string(getpid()) + "-", 0) == 0 &&
              prueba::contenido(prueba::carpetaEstado() + "/" + nombre).find(texto) != std::string::npos)
            return true;
        return false;
      },
      60);
}

// The local day and time of the moment a record was written, as the page's
// messages give them: "21/12/2026" and "14:05".
std::pair<std::string, std::string> momentoDe(const std::string& registro) {
  const auto clave = registro.find("\"exportedAt\": \"");
  EXPECT_NE(clave, std::string::npos);
  std::tm utc{};
  strptime(registro.c_str() + clave + 15, "%Y-%m-%dT%H:%M:%S", &utc);
  const std::time_t t = timegm(&utc);
  std::tm local{};
  localtime_r(&t, &local);
  char dia[32], hora[8];
  std::snprintf(dia, sizeof dia, "%d/%d/%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
  std::snprintf(hora, sizeof hora, "%02d:%02d", local.tm_hour, local.tm_min);
  return {dia, hora};
}

// Unsaved work made as the examiner makes it: a print, the case number, a
// brightness step and a marker.
void trabajar(Ventana& v, Usuario& u, const Huella& h, const prueba::Carpeta& carpeta) {
  cargar(v, "A", h, carpeta);
  u.escribirEn("document.getElementById('caso')", "Caso 77");
  ASSERT_TRUE(esperarPagina(v, "document.getElementById('caso').value === 'Caso 77'"));
  u.clic("__P__.parte('A', 'brillo')");
  u.teclas("Right Right Right");
  ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'brillo').value !== '100'"));
  u.clic("__P__.parte('A', 'modo-marcar')");
  ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'modo-marcar').getAttribute('aria-pressed') === 'true'"));
  const Lienzo l = lienzo(v, "A");
  const Punto p = enLienzo(l, h, AZUL_X, AZUL_Y);
  u.clic(l.x + p.x, l.y + p.y);
  ASSERT_NE(dialogo(v), "ninguno");
  u.escribir("delta");
  u.teclas("Return");
  ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
  ASSERT_EQ(fichas(v, "A"), "\"#1 — delta\"");
}

// What the page shows of the work: case, brightness and markers.
std::string vistoDelTrabajo(Ventana& v) {
  return v.js("return [document.getElementById('caso').value, __P__.parte('A', 'brillo').value,"
              " [...__P__.parte('A', 'marcadores').querySelectorAll('.marker-chip')].map((c) => c.children[1].textContent)];")
      .valor;
}

TEST(Recuperacion, LaPaginaMuertaVuelveConElTrabajoYLaMismaHuellaSeAceptaSinPreguntar) {
  prueba::Carpeta carpeta;
  const Huella h{"huella.png", 400, 300};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    trabajar(v, u, h, carpeta);
    const std::string antes = vistoDelTrabajo(v);
    ASSERT_TRUE(esperarRegistroCon("delta"));
    const auto [dia, hora] = momentoDe(prueba::contenido(prueba::carpetaEstado() + "/" + registros().front()));

    const pid_t pagina = prueba::procesoPagina();
    ASSERT_GT(pagina, 0);
    const auto muerte = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(pagina, SIGKILL), 0);
    ASSERT_TRUE(v.esperarCargas(2));
    instalarAyudas(v);
    const std::string mensaje = dialogo(v);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - muerte).count();
    std::printf("de la muerte de la página a la página recuperada: %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(mensaje, "\"Se recuperó el trabajo / La página del programa se cerró por un fallo y se volvió a abrir. "
                       "Se recuperó el trabajo sin guardar de las " + hora +
                           ". Vuelva a cargar las huellas: el programa comprobará que sean las mismas.\"");
    u.clic("__P__.boton('Entendido')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    EXPECT_EQ(vistoDelTrabajo(v), antes);

    // The same print is taken without a question, and the markers stay.
    cargar(v, "A", h, carpeta);
    EXPECT_FALSE(esperarPagina(v, "__P__.dialogo()", 2)) << dialogo(v);
    EXPECT_EQ(vistoDelTrabajo(v), antes);
    // The flag is set: closing asks.
    v.pedirCierre();
    EXPECT_EQ(dialogo(v), "\"Hay cambios sin guardar / Si cierra ahora, perderá lo que no ha guardado en una sesión.\"");
    u.clic("__P__.boton('Cancelar')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
  });
}

TEST(Recuperacion, DosMuertesSeguidasTerminanConUnMensajeYElRegistroSeConserva) {
  veldorantika::gtk::Anfitrion anfitrion;
  GtkWindow* aviso = nullptr;
  const int estado = prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    instalarAyudas(v);
    Usuario u(v);
    u.escribirEn("document.getElementById('operador')", "Perito");
    ASSERT_TRUE(esperarRegistroCon("Perito"));
    ASSERT_EQ(kill(prueba::procesoPagina(), SIGKILL), 0);
    ASSERT_TRUE(v.esperarCargas(2));
    ASSERT_EQ(kill(prueba::procesoPagina(), SIGKILL), 0);
    aviso = esperarVentana(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(aviso, nullptr);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(aviso));
    std::string textos;
    for (GtkWidget* hijo = gtk_widget_get_first_child(area); hijo; hijo = gtk_widget_get_next_sibling(hijo))
      if (GTK_IS_LABEL(hijo)) textos += std::string(gtk_label_get_text(GTK_LABEL(hijo))) + " / ";
    EXPECT_EQ(textos, "El programa no puede continuar / La página del programa se cerró por un fallo dos veces seguidas y "
                      "no se volverá a abrir. El trabajo sin guardar se conservó: se le ofrecerá la próxima vez que abra "
                      "el programa. / ");
    EXPECT_EQ(v.cargas(), 2) << "no se volvió a abrir una tercera vez";
    gtk_dialog_response(GTK_DIALOG(aviso), GTK_RESPONSE_CLOSE);
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 30));
  }, {}, true);
  EXPECT_NE(estado, 0);
  ASSERT_EQ(registros().size(), 1u);
  EXPECT_NE(prueba::contenido(prueba::carpetaEstado() + "/" + registros().front()).find("Perito"), std::string::npos);
}

TEST(Recuperacion, CerrarLaVentanaConLaPaginaMuertaNoPierdeElRegistro) {
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    instalarAyudas(v);
    Usuario u(v);
    u.escribirEn("document.getElementById('operador')", "Perito");
    ASSERT_TRUE(esperarRegistroCon("Perito"));
    // Closed while the page is being loaded again after its process died.
    ASSERT_EQ(kill(prueba::procesoPagina(), SIGKILL), 0);
    ASSERT_TRUE(prueba::esperar([&] { return webkit_web_view_is_loading(v.vista()); }, 30));
    v.pedirCierre();
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 30));
  }, {}, true);
  EXPECT_NE(estado, 0);
  EXPECT_EQ(registros().size(), 1u);
}

// The first program is killed with unsaved work; the next start offers it.
// The killed program runs in a process of its own, which kills itself as soon
// as its record holds the work.
void dejarTrabajoYMorir() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        veldorantika::gtk::Anfitrion anfitrion;
        prueba::correr(anfitrion, [&](Ventana& v) {
          exigir(v.esperarCargas(), "la página cargó");
          instalarAyudas(v);
          Usuario u(v);
          u.escribirEn("document.getElementById('caso')", "Caso 9");
          exigir(esperarRegistroCon("Caso 9"), "el registro tiene el caso");
          kill(getpid(), SIGKILL);
        });
        std::exit(0);
      },
      testing::KilledBySignal(SIGKILL), "");
}

struct CasoInicio {
  const char* boton;
  const char* caso;         // the case field after the answer
  bool cambios;             // the close asks
  std::size_t registros;    // records left once the window is open
};

void PrintTo(const CasoInicio& caso, std::ostream* os) { *os << caso.boton; }

class AlIniciar : public testing::TestWithParam<CasoInicio> {};

TEST_P(AlIniciar, ElTrabajoDeUnProgramaMatadoSeOfreceUnaVez) {
  dejarTrabajoYMorir();
  ASSERT_EQ(registros().size(), 1u);
  const std::string muerto = registros().front();
  const auto [dia, hora] = momentoDe(prueba::contenido(prueba::carpetaEstado() + "/" + muerto));
  const CasoInicio& caso = GetParam();
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    EXPECT_EQ(dialogo(v), "\"Trabajo sin guardar / Se encontró trabajo sin guardar del " + dia + " a las " + hora +
                              " (0 marcador(es) en A, 0 en B). ¿Recuperarlo?\"");
    u.clic(std::string("__P__.boton('") + caso.boton + "')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    ASSERT_TRUE(esperarPagina(v, std::string("document.getElementById('caso').value === ") + textoJs(caso.caso)));
    EXPECT_TRUE(prueba::esperar([&] { return registros().size() == caso.registros; }, 30));
    // The dead program's record is never left beside this one's.
    for (const auto& nombre : registros()) EXPECT_NE(nombre, muerto);
    v.pedirCierre();
    if (caso.cambios) {
      EXPECT_EQ(dialogo(v), "\"Hay cambios sin guardar / Si cierra ahora, perderá lo que no ha guardado en una sesión.\"");
      u.clic("__P__.boton('Cancelar')");
    } else {
      EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 30));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Respuestas, AlIniciar,
                         testing::Values(CasoInicio{"Recuperar", "Caso 9", true, 1},
                                         CasoInicio{"Descartar", "", false, 0}),
                         [](const testing::TestParamInfo<CasoInicio>& info) { return std::string(info.param.boton); });

// The save dialog of the system stood in for by a folder.
class SelectorEnCarpeta : public n::SelectorRuta {
 public:
  explicit SelectorEnCarpeta(std::string carpeta) : carpeta_(std::move(carpeta)) {}
  std::optional<std::string> elegir(const n::OpcionesDialogo& opciones) override { return carpeta_ + "/" + opciones.nombre; }

 private:
  std::string carpeta_;
};

TEST(Recuperacion, UnaSesionGuardadaNoDejaRegistro) {
  prueba::Carpeta salidas;
  veldorantika::gtk::Anfitrion anfitrion(std::make_unique<SelectorEnCarpeta>(salidas.ruta()));
  const int estado = enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    u.escribirEn("document.getElementById('operador')", "Perito");
    ASSERT_TRUE(esperarRegistroCon("Perito"));
    u.clic("document.getElementById('guardar-sesion')");
    EXPECT_TRUE(prueba::esperar([&] { return registros().empty(); }, 30));
    v.pedirCierre();
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 30)) << dialogo(v);
  });
  EXPECT_EQ(estado, 0);
  EXPECT_TRUE(registros().empty());
}

TEST(Recuperacion, DosProgramasALaVezGuardanCadaUnoElSuyo) {
  veldorantika::gtk::Anfitrion anfitrion;
  pid_t otro = 0;
  enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    const std::string caso =
        v.js("return __P__.centro(document.getElementById('caso'));").valor;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(caso.c_str(), "[%lf,%lf]", &x, &y), 2) << caso;
    // The other program opens its window of the same size at the same place,
    // above this one: the click and the letters go to its case field.
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    char* argumentos[] = {const_cast<char*>(PROGRAMA), nullptr};
    ASSERT_EQ(posix_spawn(&otro, PROGRAMA, &acciones, nullptr, argumentos, environ), 0);
    posix_spawn_file_actions_destroy(&acciones);
    ASSERT_EQ(prueba::aLaVez("timeout 30 xdotool search --sync --onlyvisible --pid " + std::to_string(otro) +
                             " --name 'VELDORANTIKA PRINT' >/dev/null"),
              0);
    const std::string suyo = std::to_string(otro) + "-";
    const auto registroDelOtro = [&] {
      for (const auto& nombre : registros())
        if (nombre.rfind(suyo, 0) == 0) return prueba::contenido(prueba::carpetaEstado() + "/" + nombre);
      return std::string();
    };
    // Typed until its page is up to take it.
    ASSERT_TRUE(prueba::esperar(
        [&] {
          u.clic(x, y);
          u.escribir("D");
          return prueba::esperar([&] { return registroDelOtro().find("\"caseId\": \"D") != std::string::npos; }, 3);
        },
        90));
    // This program's own work, typed by script into its window below the other.
    v.js("const c = document.getElementById('operador'); c.value = 'Propio'; c.dispatchEvent(new Event('input'));");
    ASSERT_TRUE(esperarRegistroCon("Propio"));
    EXPECT_EQ(registros().size(), 2u);
    EXPECT_EQ(registroDelOtro().find("Propio"), std::string::npos);
    // The other program's record was not offered here: it is still running.
    EXPECT_FALSE(esperarPagina(v, "__P__.dialogo()", 1)) << dialogo(v);
    v.pedirCierre();
    ASSERT_TRUE(esperarPagina(v, "__P__.boton('Salir sin guardar')"));
    v.js("__P__.boton('Salir sin guardar').click();");
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 30));
    // This program's record went with its window; the other's stays.
    ASSERT_EQ(registros().size(), 1u);
    EXPECT_EQ(registros().front().rfind(suyo, 0), 0u);
  });
  if (otro > 0) {
    kill(otro, SIGKILL);
    waitpid(otro, nullptr, 0);
  }
}

TEST(Recuperacion, UnRegistroDanadoSeApartaYElInicioSigue) {
  std::filesystem::create_directories(prueba::carpetaEstado());
  const std::string danado = prueba::carpetaEstado() + "/12345-00000000000000aa.json";
  std::ofstream(danado) << "{\"type\": \"full_session\", \"panels\": [";
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    EXPECT_TRUE(prueba::esperar([&] { return !std::filesystem::exists(danado); }, 30));
    EXPECT_FALSE(esperarPagina(v, "__P__.dialogo()", 3)) << dialogo(v);
    EXPECT_EQ(prueba::contenido(prueba::carpetaEstado() + "/12345-00000000000000aa.danado.json"),
              "{\"type\": \"full_session\", \"panels\": [");
  });
}

}  // namespace
