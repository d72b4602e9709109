// The close request and the end of the program: without a subscription the
// window closes at once; with one it stays and every request notifies the
// page; destroying the window ends the program with status 0.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "sesion.h"

using prueba::Ventana;

namespace {

// A page of the documents' origin without the interface's own script (the
// host's "not found" document): only the test subscribes in it.
constexpr const char* PAGINA_VACIA = "veldorantika://localhost/prueba-de-cierre";

void abrirPaginaVacia(Ventana& v) {
  ASSERT_TRUE(v.esperarCargas());
  webkit_web_view_load_uri(v.vista(), PAGINA_VACIA);
  ASSERT_TRUE(v.esperarCargas(2));
}

// Subscribes a handler that counts the notifications and never lets the window close.
void suscribir(Ventana& v) {
  const auto r = v.js(R"(
    window.__AVISOS__ = 0;
    return await __PUENTE__.escuchar("cierre-solicitado", "main", () => { window.__AVISOS__++; return false; });)");
  ASSERT_TRUE(r.ok) << r.valor;
}

int avisos(Ventana& v) {
  return std::atoi(v.js("return window.__AVISOS__;").valor.c_str());
}

TEST(Cierre, AntesDeQueLaPaginaSeSuscribaCierraEnSeguida) {
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = prueba::correr(anfitrion, [](Ventana& v) {
    ASSERT_EQ(v.cargas(), 0);
    v.pedirCierre();
    EXPECT_FALSE(v.viva());
  });
  EXPECT_EQ(estado, 0);
}

TEST(Cierre, ConUnManejadorQueRespondeFalseLaVentanaSigueYCadaPedidoAvisa) {
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = prueba::correr(anfitrion, [](Ventana& v) {
    abrirPaginaVacia(v);
    suscribir(v);
    v.pedirCierre();
    ASSERT_TRUE(prueba::esperar([&] { return avisos(v) == 1; }, 10));
    EXPECT_TRUE(v.viva());
    // Two more requests at once: neither merged nor queued behind the first.
    v.pedirCierre();
    v.pedirCierre();
    ASSERT_TRUE(prueba::esperar([&] { return avisos(v) == 3; }, 10));
    EXPECT_TRUE(v.viva());
    v.js("await __PUENTE__.invocar('destruir_ventana', {ventana: 'main'});");
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }));
  });
  EXPECT_EQ(estado, 0);
}

TEST(Cierre, SinLaSuscripcionCierraOtraVezEnSeguida) {
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [](Ventana& v) {
    abrirPaginaVacia(v);
    const auto numero = v.js(R"(return await __PUENTE__.escuchar("cierre-solicitado", "main", () => {});)");
    ASSERT_TRUE(numero.ok);
    ASSERT_TRUE(v.js("await __PUENTE__.dejarDeEscuchar('cierre-solicitado', " + numero.valor + ");").ok);
    v.pedirCierre();
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 5));
  });
}

TEST(Cierre, UnaPaginaNuevaNoHeredaLasSuscripcionesDeLaAnterior) {
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [](Ventana& v) {
    abrirPaginaVacia(v);
    suscribir(v);
    webkit_web_view_reload(v.vista());
    ASSERT_TRUE(v.esperarCargas(3));
    v.pedirCierre();
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 5));
  });
}

TEST(Cierre, DestruirLaVentanaTerminaElProcesoConCero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        veldorantika::gtk::Anfitrion anfitrion;
        const int estado = prueba::correr(anfitrion, [](Ventana& v) {
          abrirPaginaVacia(v);
          suscribir(v);
          v.js("await __PUENTE__.invocar('destruir_ventana', {ventana: 'main'});");
          // The scenario ends here either way; the exit status tells.
          if (v.viva()) std::_Exit(3);
        });
        std::exit(estado);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
