// The bridge's routing: who may call, which operations are granted, and what
// each granted operation answers.
#include "core/puente.h"
#include "posix/recuperacion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "posix/archivos.h"

namespace n = veldorantika::nucleo;

namespace {

TEST(Concesiones, SoloLasOperacionesDelAnfitrion) {
  for (const char* operacion :
       {"guardar_archivo", "version", "suscribir", "cancelar_suscripcion", "destruir_ventana", "leer_soltados",
        "guardar_recuperacion", "borrar_recuperacion", "leer_recuperacion", "resolver_recuperacion"})
    EXPECT_TRUE(n::estaConcedida(operacion)) << operacion;
  // The name must match exactly: another case, a trailing space, a shortened name and a plural are
  // refused. The empty name is refused too, which matters because operacionDe gives it for an
  // address it does not accept.
  for (const char* operacion : {"", "abrir_archivo", "mostrar_mensaje", "dialogo_abrir", "leer_archivo", "VERSION",
                                "version ", "guardar", "plugin:dialog|open", "destruir_ventanas", "ejecutar"})
    EXPECT_FALSE(n::estaConcedida(operacion)) << operacion;
}

TEST(Origen, SoloElDeLosDocumentosPropios) {
  // Builds a request's headers with just an Origin, so that the value is what decides in the cases
  // below.
  const auto con = [](const char* origen) { return n::Cabeceras{{"Origin", origen}}; };
  EXPECT_TRUE(n::origenPermitido(con("veldorantika://localhost")));
  // The header's name is matched without regard to case, but its value must be exact: a final
  // slash, a port or capitals are enough to refuse it.
  EXPECT_TRUE(n::origenPermitido({{"origin", "veldorantika://localhost"}}));
  for (const char* origen : {"", "null", "veldorantika://localhost/", "veldorantika://localhost:1",
                             "VELDORANTIKA://LOCALHOST", "veldorantika://otro", "https://localhost",
                             "http://127.0.0.1", "file://", "ipc://localhost"})
    EXPECT_FALSE(n::origenPermitido(con(origen))) << origen;
  EXPECT_FALSE(n::origenPermitido({}));
  // A Referer from the right page does not stand in for a missing Origin.
  EXPECT_FALSE(n::origenPermitido({{"Referer", "veldorantika://localhost/index.html"}}));
  // The first Origin header counts.
  EXPECT_FALSE(n::origenPermitido({{"Origin", "https://otro"}, {"Origin", "veldorantika://localhost"}}));
}

TEST(Operacion, LaNombraLaDireccionDelPuente) {
  struct Caso {
    const char* uri;
    const char* operacion;
  };
  for (const Caso& caso : {Caso{"ipc://localhost/version", "version"},
                          Caso{"ipc://localhost/guardar_archivo", "guardar_archivo"},
                          Caso{"ipc://localhost/", ""}, Caso{"ipc://localhost", ""},
                          Caso{"ipc://localhost/a/b", ""}, Caso{"ipc://localhost/version?x=1", ""},
                          Caso{"ipc://localhost/version#x", ""}, Caso{"ipc://localhost/%76ersion", ""},
                          Caso{"ipc://otro/version", ""}, Caso{"ipc://localhost:9/version", ""},
                          Caso{"veldorantika://localhost/version", ""}})
    EXPECT_EQ(n::operacionDe(caso.uri), caso.operacion) << caso.uri;
}

// Counts the requests to destroy the main window in place of closing one, so a test can prove that
// a refused request had no effect.
class VentanasDePrueba : public n::Ventanas {
 public:
  void destruirPrincipal() override { ++destruidas; }
  int destruidas = 0;
};

class SelectorDePrueba : public n::SelectorRuta {
 public:
  // Answers as a dialog closed without choosing a path, so a save ends with "false" and has
  // nowhere to write. The count tells whether the dialog was reached.
  std::optional<std::string> elegir(const n::OpcionesDialogo&) override {
    ++llamadas;
    return std::nullopt;
  }
  // Atomic because a save is served by a worker while the test reads the count from its own
  // thread.
  std::atomic<int> llamadas{0};
};

// Wires a real bridge, real files and real workers to a counted window and a counted dialog. The
// order of the members matters: the bridge is built last from the others and destroyed first, and
// the temporary folder, declared first, is removed after everything that may still use it is gone.
class PuenteTest : public testing::Test {
 protected:
  // Serves a request from the main window's page and waits for its answer.
  n::Respuesta pedir(const std::string& operacion, std::string json, bool desdePrincipal = true,
                     std::string origen = "veldorantika://localhost", std::string metodo = "POST") {
    n::Peticion p{metodo, "ipc://localhost/" + operacion,
                  {{"Origin", origen}, {"Content-Type", "application/json"}},
                  {std::vector<std::uint8_t>(json.begin(), json.end())}};
    // The promise takes the answer whether the bridge calls back inside atender or later from a
    // worker, so the tests can use pedir for both kinds of operation.
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), desdePrincipal, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return futuro.get();
  }

  // A request with a raw body and these headers besides the origin's and the type's.
  n::Respuesta pedirEnBruto(const std::string& operacion, const std::string& cuerpo, n::Cabeceras cabeceras = {}) {
    // Added after the caller's headers. As the first Origin counts, an Origin passed in cabeceras
    // would win over this one.
    cabeceras.push_back({"Origin", "veldorantika://localhost"});
    cabeceras.push_back({"Content-Type", "application/octet-stream"});
    n::Peticion p{"POST", "ipc://localhost/" + operacion, cabeceras, {std::vector<std::uint8_t>(cuerpo.begin(), cuerpo.end())}};
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), true, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return futuro.get();
  }

  static std::string texto(const n::Respuesta& r) { return {r.cuerpo.begin(), r.cuerpo.end()}; }

  // Every file under a folder, with its path.
  static std::set<std::string> todo(const std::string& raiz) {
    // The walk lists subfolders as well as files, so a caller that expects files must allow for
    // the folders that hold them.
    std::set<std::string> rutas;
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz)) rutas.insert(e.path().string());
    return rutas;
  }

  struct CarpetaTemporal {
    CarpetaTemporal() {
      // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to
      // a literal. The resulting name is copied into ruta before the array goes out of scope.
      char plantilla[] = "/tmp/veldorantika-puente-XXXXXX";
      ruta = mkdtemp(plantilla);
    }
    ~CarpetaTemporal() { std::filesystem::remove_all(ruta); }
    std::string ruta;
  } estado;
  VentanasDePrueba ventanas;
  SelectorDePrueba selector;
  veldorantika::posix::ArchivosPosix archivos;
  n::Trabajadores trabajadores;
  // The records go in a subfolder of the temporary folder, so a test can see anything written
  // beside it and never touches the user's own state.
  veldorantika::posix::RecuperacionPosix recuperacion{estado.ruta + "/veldorantika-print", archivos};
  n::Puente puente{ventanas, selector, archivos, trabajadores, recuperacion};
};

TEST_F(PuenteTest, VersionConElOrigenDeLosDocumentosEnLaRespuesta) {
  const auto r = pedir("version", "{}");
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(r.tipo, "application/json");
  EXPECT_EQ(texto(r), "\"0.1.0\"");
  const std::string* permitido = n::buscarCabecera(r.cabeceras, "Access-Control-Allow-Origin");
  ASSERT_NE(permitido, nullptr);
  EXPECT_EQ(*permitido, "veldorantika://localhost");
}

TEST_F(PuenteTest, RechazaLoQueNoVieneDeLaPaginaPrincipal) {
  // Each request names a granted operation, so the 403 can come only from its sender: a window
  // other than the main one, a foreign origin, or the "null" origin. The last asks for a save, to
  // show that the dialog is not opened before the sender is checked.
  for (const auto& r : {pedir("destruir_ventana", R"({"ventana":"main"})", false),
                        pedir("destruir_ventana", R"({"ventana":"main"})", true, "https://otro.ejemplo"),
                        pedir("destruir_ventana", R"({"ventana":"main"})", true, "null"),
                        pedir("guardar_archivo", "", false)}) {
    EXPECT_EQ(r.estado, 403);
    EXPECT_FALSE(texto(r).empty());
  }
  // The status alone would not show that the refusal came before the action; the counts do.
  EXPECT_EQ(ventanas.destruidas, 0);
  EXPECT_EQ(selector.llamadas, 0);
}

TEST_F(PuenteTest, UnaOperacionNoConcedidaFallaConSuNombre) {
  const auto r = pedir("mostrar_mensaje", "{}");
  EXPECT_EQ(r.estado, 403);
  EXPECT_EQ(texto(r), "Operación no concedida: mostrar_mensaje");
  // For a granted operation from the right page, a method other than POST gives 405 and not 403.
  EXPECT_EQ(pedir("version", "{}", true, "veldorantika://localhost", "GET").estado, 405);
}

// A request that names no row of the operations' table is refused where it
// arrives: with a save's raw body and suggested name it still never reaches
// the save dialog, another handler or a worker.
TEST_F(PuenteTest, UnaOperacionFueraDeLaTablaSeRechazaSinLlegarAOtra) {
  // The names are near misses of real ones, by prefix, by suffix or by plural, so a lookup that
  // compares only part of the name would be caught here.
  for (const char* operacion : {"guardar", "guardar_archivos", "guardar_archivo_", "escribir_archivo", "leer_archivo",
                                "destruir_ventanas", "suscribir_todo", "version_", "mostrar_mensaje"}) {
    n::Peticion p{"POST", std::string("ipc://localhost/") + operacion,
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"}, {"nombre", "a.png"}},
                  {{1, 2, 3}}};
    // An optional and not a promise: the test does not wait, so it is filled only if the callback
    // runs before atender returns. The thread's id confirms that the caller's own thread answered.
    std::optional<std::pair<n::Respuesta, std::thread::id>> respuesta;
    puente.atender(std::move(p), true,
                   [&](n::Respuesta r) { respuesta.emplace(std::move(r), std::this_thread::get_id()); });
    ASSERT_TRUE(respuesta.has_value()) << operacion << ": respondida en el acto, no en un trabajador";
    EXPECT_EQ(respuesta->second, std::this_thread::get_id()) << operacion;
    EXPECT_EQ(respuesta->first.estado, 403) << operacion;
    EXPECT_EQ(texto(respuesta->first), std::string("Operación no concedida: ") + operacion);
  }
  EXPECT_EQ(selector.llamadas, 0);
  EXPECT_EQ(ventanas.destruidas, 0);
  // A loose match of suscribir_todo with suscribir would show here as a callback left registered.
  EXPECT_TRUE(puente.retornos("cierre-solicitado", "main").empty());
}

// Each granted operation is served by its own handler: given a save's raw
// body, none but guardar_archivo shows the save dialog.
TEST_F(PuenteTest, SoloGuardarArchivoMuestraElDialogo) {
  for (const char* operacion : {"version", "suscribir", "cancelar_suscripcion", "destruir_ventana", "leer_soltados"}) {
    n::Peticion p{"POST", std::string("ipc://localhost/") + operacion,
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"}, {"nombre", "a.png"}},
                  {{1, 2, 3}}};
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), true, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready) << operacion;
    const auto r = futuro.get();
    // version takes no arguments and ignores the body, so it answers 200. The others need JSON
    // arguments, and the bytes 1, 2, 3 are not JSON, so they answer 400.
    EXPECT_EQ(r.estado, std::string(operacion) == "version" ? 200 : 400) << operacion << ": " << texto(r);
  }
  EXPECT_EQ(selector.llamadas, 0);
  EXPECT_EQ(ventanas.destruidas, 0);
}

TEST_F(PuenteTest, SuscribirYCancelar) {
  // retorno is the page's callback number, and the answer is the subscription's own number. Both
  // calls name the same event and window, yet they stay two subscriptions.
  const auto uno = pedir("suscribir", R"({"evento":"cierre-solicitado","ventana":"main","retorno":7})");
  const auto dos = pedir("suscribir", R"({"evento":"cierre-solicitado","ventana":"main","retorno":9})");
  ASSERT_EQ(uno.estado, 200);
  ASSERT_EQ(dos.estado, 200);
  EXPECT_NE(texto(uno), texto(dos));
  EXPECT_EQ(puente.retornos("cierre-solicitado", "main"), (std::vector<long long>{7, 9}));

  // The first answer is spliced in without quotes because it is already a JSON number. Cancelling
  // goes by that number and not by the callback's: it takes out 7 and leaves 9.
  EXPECT_EQ(texto(pedir("cancelar_suscripcion", R"({"evento":"cierre-solicitado","numero":)" + texto(uno) + "}")), "null");
  EXPECT_EQ(puente.retornos("cierre-solicitado", "main"), (std::vector<long long>{9}));
  // Drops the page's remaining subscriptions without a cancel for each, so callbacks of a page
  // that is gone are not called.
  puente.olvidarPagina();
  EXPECT_TRUE(puente.retornos("cierre-solicitado", "main").empty());
}

TEST_F(PuenteTest, ArgumentosQueNoSirvenFallanSinCambiarNada) {
  struct Caso {
    const char* operacion;
    const char* json;
  };
  // The operations are granted and the sender is right, so these get 400 and not 403. The cases
  // are a missing or mistyped number, an unknown event or window, a list in place of an object,
  // text that is not JSON, and a missing argument.
  for (const Caso& caso : {Caso{"suscribir", R"({"evento":"cierre-solicitado","ventana":"main"})"},
                          Caso{"suscribir", R"({"evento":"cierre-solicitado","ventana":"main","retorno":"1"})"},
                          Caso{"suscribir", R"({"evento":"otro","ventana":"main","retorno":1})"},
                          Caso{"suscribir", R"({"evento":"cierre-solicitado","ventana":"otra","retorno":1})"},
                          Caso{"suscribir", "[1,2]"}, Caso{"suscribir", "no es json"},
                          Caso{"destruir_ventana", "{}"}, Caso{"destruir_ventana", R"({"ventana":"otra"})"},
                          Caso{"cancelar_suscripcion", R"({"evento":"cierre-solicitado"})"}}) {
    const auto r = pedir(caso.operacion, caso.json);
    EXPECT_EQ(r.estado, 400) << caso.operacion << " " << caso.json;
    EXPECT_FALSE(texto(r).empty());
  }
  EXPECT_TRUE(puente.retornos("cierre-solicitado", "main").empty());
  EXPECT_EQ(ventanas.destruidas, 0);
}

TEST_F(PuenteTest, DestruirLaVentanaPrincipal) {
  const auto r = pedir("destruir_ventana", R"({"ventana":"main"})");
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(texto(r), "null");
  EXPECT_EQ(ventanas.destruidas, 1);
}

TEST_F(PuenteTest, GuardarCorreEnUnTrabajadorYRespondeDesdeAlli) {
  n::Peticion p{"POST", "ipc://localhost/guardar_archivo",
                {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"}, {"nombre", "a.png"}},
                {{1, 2, 3}}};
  // Carries the thread's id with the answer, because only the callback itself can tell which
  // thread it runs on.
  std::promise<std::pair<n::Respuesta, std::thread::id>> respuesta;
  auto futuro = respuesta.get_future();
  puente.atender(std::move(p), true,
                 [&](n::Respuesta r) { respuesta.set_value({std::move(r), std::this_thread::get_id()}); });
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [r, hilo] = futuro.get();
  // The test's dialog chooses no path, so this "false" means a save given up. It is an ordinary
  // answer and not an error.
  EXPECT_EQ(texto(r), "false");
  EXPECT_NE(hilo, std::this_thread::get_id());
  EXPECT_EQ(selector.llamadas, 1);
}

// The recovery record's operations name no path: whatever the headers say,
// the body lands in this program's record of the state folder and nowhere else.
TEST_F(PuenteTest, ElRegistroSoloSeEscribeEnSuLugar) {
  const std::string fuera = estado.ruta + "/fuera.json";
  const auto r = pedirEnBruto("guardar_recuperacion", "{\"a\": 1}",
                              {{"nombre", "..%2F..%2Ffuera.json"}, {"ruta", fuera}, {"archivo", fuera}});
  EXPECT_EQ(r.estado, 200) << texto(r);
  EXPECT_EQ(texto(r), "true");
  for (const auto& ruta : todo(estado.ruta)) {
    if (ruta == recuperacion.carpeta()) continue;
    // The slash is part of the prefix; without it, a sibling whose name merely starts like the
    // folder's would pass.
    EXPECT_EQ(ruta.rfind(recuperacion.carpeta() + "/", 0), 0u) << ruta;
  }
  std::ifstream registro(recuperacion.rutaPropia());
  // The body is stored byte for byte: the space after the colon would be lost if it were parsed
  // and written again.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(registro), {}), "{\"a\": 1}");

  // Arguments in place of a body are refused, and change nothing.
  const auto conArgumentos = pedir("guardar_recuperacion", R"({"ruta":"/tmp/x","contenido":"{}"})");
  EXPECT_EQ(conArgumentos.estado, 400);
  // The record of the first write is still there, so the refused request neither removed nor
  // emptied it.
  EXPECT_TRUE(recuperacion.hayRegistro());
  EXPECT_EQ(pedir("resolver_recuperacion", R"({"accion":"borrar_todo"})").estado, 400);
}

TEST_F(PuenteTest, UnBorradoPedidoDespuesDeUnaEscrituraGanaAunqueLleguenJuntos) {
  // The order under test depends on timing, so one pass could succeed by luck; the loop gives a
  // wrong order twenty chances to show.
  for (int i = 0; i < 20; ++i) {
    std::promise<void> escrito, borrado;
    // A body of 1 << 20 = 1,048,576 bytes makes the write slow enough that the deletion is likely
    // to arrive while it is still pending.
    n::Peticion escritura{"POST", "ipc://localhost/guardar_recuperacion",
                          {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"}},
                          {std::vector<std::uint8_t>(1 << 20, '{')}};
    puente.atender(std::move(escritura), true, [&](n::Respuesta) { escrito.set_value(); });
    n::Peticion borrar{"POST", "ipc://localhost/borrar_recuperacion",
                       {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/json"}}, {}};
    // Sent without waiting for the write's answer. If the two ran side by side or out of order,
    // the write could land last and leave a record that the page had asked to delete.
    puente.atender(std::move(borrar), true, [&](n::Respuesta) { borrado.set_value(); });
    escrito.get_future().wait();
    borrado.get_future().wait();
    ASSERT_FALSE(recuperacion.hayRegistro()) << "vuelta " << i;
  }
}

TEST_F(PuenteTest, TrasUnFalloLaPaginaLeeSuPropioRegistroYAlCerrarSeBorra) {
  EXPECT_EQ(texto(pedir("leer_recuperacion", "{}")), "null");
  ASSERT_EQ(texto(pedirEnBruto("guardar_recuperacion", "{\"b\": \"ñ\"}")), "true");
  // Without a crash the page's own record is not offered to it.
  EXPECT_EQ(texto(pedir("leer_recuperacion", "{}")), "null");
  // Allows one offer of the page's own record: the next read returns it, and the one after gives
  // null again.
  puente.trasFallo();
  // The record travels as a JSON string inside the answer, so its quotes are escaped and the page
  // must parse it a second time. The ñ passes unchanged.
  EXPECT_EQ(texto(pedir("leer_recuperacion", "{}")), R"({"motivo":"fallo","documento":"{\"b\": \"ñ\"}"})");
  EXPECT_EQ(texto(pedir("leer_recuperacion", "{}")), "null");
  // Reading does not delete: the record stays on disk in case the page fails again before it
  // writes a new one.
  EXPECT_TRUE(recuperacion.hayRegistro());
  // The deletion is complete by the time the answer arrives, so the check below needs no wait.
  pedir("destruir_ventana", R"({"ventana":"main"})");
  EXPECT_FALSE(recuperacion.hayRegistro());
  // A write that comes after the window was asked to go makes no record again.
  pedirEnBruto("guardar_recuperacion", "{}");
  EXPECT_FALSE(recuperacion.hayRegistro());
}

}  // namespace
