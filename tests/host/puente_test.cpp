// The bridge's routing: who may call, which operations are granted, and what
// each granted operation answers.
#include "core/puente.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "posix/archivos.h"

namespace n = veldorantika::nucleo;

namespace {

TEST(Concesiones, SoloLasOperacionesDelAnfitrion) {
  for (const char* operacion :
       {"guardar_archivo", "version", "suscribir", "cancelar_suscripcion", "destruir_ventana", "leer_soltados"})
    EXPECT_TRUE(n::estaConcedida(operacion)) << operacion;
  for (const char* operacion : {"", "abrir_archivo", "mostrar_mensaje", "dialogo_abrir", "leer_archivo", "VERSION",
                                "version ", "guardar", "plugin:dialog|open", "destruir_ventanas", "ejecutar"})
    EXPECT_FALSE(n::estaConcedida(operacion)) << operacion;
}

TEST(Origen, SoloElDeLosDocumentosPropios) {
  const auto con = [](const char* origen) { return n::Cabeceras{{"Origin", origen}}; };
  EXPECT_TRUE(n::origenPermitido(con("veldorantika://localhost")));
  EXPECT_TRUE(n::origenPermitido({{"origin", "veldorantika://localhost"}}));
  for (const char* origen : {"", "null", "veldorantika://localhost/", "veldorantika://localhost:1",
                             "VELDORANTIKA://LOCALHOST", "veldorantika://otro", "https://localhost",
                             "http://127.0.0.1", "file://", "ipc://localhost"})
    EXPECT_FALSE(n::origenPermitido(con(origen))) << origen;
  EXPECT_FALSE(n::origenPermitido({}));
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

class VentanasDePrueba : public n::Ventanas {
 public:
  void destruirPrincipal() override { ++destruidas; }
  int destruidas = 0;
};

class SelectorDePrueba : public n::SelectorRuta {
 public:
  std::optional<std::string> elegir(const n::OpcionesDialogo&) override {
    ++llamadas;
    return std::nullopt;
  }
  std::atomic<int> llamadas{0};
};

class PuenteTest : public testing::Test {
 protected:
  // Serves a request from the main window's page and waits for its answer.
  n::Respuesta pedir(const std::string& operacion, std::string json, bool desdePrincipal = true,
                     std::string origen = "veldorantika://localhost", std::string metodo = "POST") {
    n::Peticion p{metodo, "ipc://localhost/" + operacion,
                  {{"Origin", origen}, {"Content-Type", "application/json"}},
                  {std::vector<std::uint8_t>(json.begin(), json.end())}};
    std::promise<n::Respuesta> respuesta;
    auto futuro = respuesta.get_future();
    puente.atender(std::move(p), desdePrincipal, [&](n::Respuesta r) { respuesta.set_value(std::move(r)); });
    EXPECT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return futuro.get();
  }

  static std::string texto(const n::Respuesta& r) { return {r.cuerpo.begin(), r.cuerpo.end()}; }

  VentanasDePrueba ventanas;
  SelectorDePrueba selector;
  veldorantika::posix::ArchivosPosix archivos;
  n::Trabajadores trabajadores;
  n::Puente puente{ventanas, selector, archivos, trabajadores};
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
  for (const auto& r : {pedir("destruir_ventana", R"({"ventana":"main"})", false),
                        pedir("destruir_ventana", R"({"ventana":"main"})", true, "https://otro.ejemplo"),
                        pedir("destruir_ventana", R"({"ventana":"main"})", true, "null"),
                        pedir("guardar_archivo", "", false)}) {
    EXPECT_EQ(r.estado, 403);
    EXPECT_FALSE(texto(r).empty());
  }
  EXPECT_EQ(ventanas.destruidas, 0);
  EXPECT_EQ(selector.llamadas, 0);
}

TEST_F(PuenteTest, UnaOperacionNoConcedidaFallaConSuNombre) {
  const auto r = pedir("mostrar_mensaje", "{}");
  EXPECT_EQ(r.estado, 403);
  EXPECT_EQ(texto(r), "Operación no concedida: mostrar_mensaje");
  EXPECT_EQ(pedir("version", "{}", true, "veldorantika://localhost", "GET").estado, 405);
}

// A request that names no row of the operations' table is refused where it
// arrives: with a save's raw body and suggested name it still never reaches
// the save dialog, another handler or a worker.
TEST_F(PuenteTest, UnaOperacionFueraDeLaTablaSeRechazaSinLlegarAOtra) {
  for (const char* operacion : {"guardar", "guardar_archivos", "guardar_archivo_", "escribir_archivo", "leer_archivo",
                                "destruir_ventanas", "suscribir_todo", "version_", "mostrar_mensaje"}) {
    n::Peticion p{"POST", std::string("ipc://localhost/") + operacion,
                  {{"Origin", "veldorantika://localhost"}, {"Content-Type", "application/octet-stream"}, {"nombre", "a.png"}},
                  {{1, 2, 3}}};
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
    EXPECT_EQ(r.estado, std::string(operacion) == "version" ? 200 : 400) << operacion << ": " << texto(r);
  }
  EXPECT_EQ(selector.llamadas, 0);
  EXPECT_EQ(ventanas.destruidas, 0);
}

TEST_F(PuenteTest, SuscribirYCancelar) {
  const auto uno = pedir("suscribir", R"({"evento":"cierre-solicitado","ventana":"main","retorno":7})");
  const auto dos = pedir("suscribir", R"({"evento":"cierre-solicitado","ventana":"main","retorno":9})");
  ASSERT_EQ(uno.estado, 200);
  ASSERT_EQ(dos.estado, 200);
  EXPECT_NE(texto(uno), texto(dos));
  EXPECT_EQ(puente.retornos("cierre-solicitado", "main"), (std::vector<long long>{7, 9}));

  EXPECT_EQ(texto(pedir("cancelar_suscripcion", R"({"evento":"cierre-solicitado","numero":)" + texto(uno) + "}")), "null");
  EXPECT_EQ(puente.retornos("cierre-solicitado", "main"), (std::vector<long long>{9}));
  puente.olvidarPagina();
  EXPECT_TRUE(puente.retornos("cierre-solicitado", "main").empty());
}

TEST_F(PuenteTest, ArgumentosQueNoSirvenFallanSinCambiarNada) {
  struct Caso {
    const char* operacion;
    const char* json;
  };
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
  std::promise<std::pair<n::Respuesta, std::thread::id>> respuesta;
  auto futuro = respuesta.get_future();
  puente.atender(std::move(p), true,
                 [&](n::Respuesta r) { respuesta.set_value({std::move(r), std::this_thread::get_id()}); });
  ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const auto [r, hilo] = futuro.get();
  EXPECT_EQ(texto(r), "false");
  EXPECT_NE(hilo, std::this_thread::get_id());
  EXPECT_EQ(selector.llamadas, 1);
}

}  // namespace
