// The host's settings of the engine, seen in the real program: the page's
// process paints on the CPU under a software renderer, and a key the page
// leaves unhandled does not keep the window drawing, while the editing keys
// still act in the page's fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "extremo.h"
#include "gtk/motor.h"

using prueba::Ventana;

namespace {

namespace g = veldorantika::gtk;

TEST(Motor, LosRenderizadoresDeSoftwareDeMesa) {
  const struct {
    const char* renderizador;
    bool deSoftware;
  } casos[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"virgl (Mesa Intel(R) Iris(R) Xe Graphics (TGL GT2))", false},
      {"", false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(g::esRenderizadorDeSoftware(c.renderizador), c.deSoftware) << c.renderizador;
}

// The setting the page's process was started with, or "-" when it has none.
std::string ajusteDeLaPagina(const char* nombre) {
  const std::string entorno = prueba::contenido("/proc/" + std::to_string(prueba::procesoPagina()) + "/environ");
  std::istringstream variables(entorno);
  const std::string clave = std::string(nombre) + "=";
  for (std::string variable; std::getline(variables, variable, '\0');)
    if (variable.rfind(clave, 0) == 0) return variable.substr(clave.size());
  return "-";
}

// On the test display (Mesa's software renderer) the page's tiles are painted
// on the CPU; a value the environment already gives is kept.
TEST(Motor, ConUnaGpuDeSoftwareLaPaginaPintaEnLaCpu) {
  for (const char* dado : {"", "2"}) {
    SCOPED_TRACE(std::string("dado: '") + dado + "'");
    if (*dado) setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", dado, 1);
    else unsetenv("WEBKIT_SKIA_GPU_PAINTING_THREADS");
    g::Anfitrion anfitrion;
    prueba::correr(anfitrion, [&](Ventana& v) {
      ASSERT_TRUE(v.esperarCargas());
      const std::string gl = g::renderizadorGl();
      if (!g::esRenderizadorDeSoftware(gl)) GTEST_SKIP() << "el renderizador de esta pantalla no es de software: " << gl;
      EXPECT_EQ(ajusteDeLaPagina("WEBKIT_SKIA_GPU_PAINTING_THREADS"), *dado ? dado : "0");
      EXPECT_EQ(ajusteDeLaPagina("WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "-");
    });
  }
  unsetenv("WEBKIT_SKIA_GPU_PAINTING_THREADS");
}

// A key the page does not use (Shift) reaches the engine's hidden text view.
// Afterwards the window draws nothing more while nothing changes: before,
// the view's cursor blink had it draw a frame every 16 ms for seconds.
TEST(Motor, UnaTeclaQueLaPaginaNoUsaNoDejaLaVentanaDibujando) {
  g::Anfitrion anfitrion;
  extremo::enLaPagina(anfitrion, [](Ventana& v) {
    extremo::Usuario u(v);
    // In a case field, where the page's own caret blinks every half second.
    u.clic("document.getElementById('caso')");
    ASSERT_TRUE(extremo::esperarPagina(v, "document.hasFocus() && document.activeElement.id === 'caso'"));
    v.js("window.__SUELTAS__ = 0; addEventListener('keyup', () => __SUELTAS__++, true); return true;");
    int dibujos = 0;
    GdkFrameClock* reloj = gtk_widget_get_frame_clock(GTK_WIDGET(v.ventana()));
    const gulong senal = g_signal_connect(reloj, "after-paint", G_CALLBACK(+[](GdkFrameClock*, int* n) { ++*n; }), &dibujos);
    u.teclas("shift");
    ASSERT_TRUE(extremo::esperarPagina(v, "__SUELTAS__ === 1"));
    dibujos = 0;
    // A second: a blinking cursor would have had the window draw about 60 frames.
    prueba::esperar([] { return false; }, 1);
    g_signal_handler_disconnect(reloj, senal);
    EXPECT_LT(dibujos, 10);
  });
}

// The editing keys act in a case field as a text field's keys do: they go
// through the hidden text view's key bindings, whose cursor is off.
TEST(Motor, LasTeclasDeEdicionActuanEnLosCampos) {
  g::Anfitrion anfitrion;
  extremo::enLaPagina(anfitrion, [](Ventana& v) {
    extremo::Usuario u(v);
    const std::string campo = "document.getElementById('caso').value";
    u.escribirEn("document.getElementById('caso')", "uno dos");
    ASSERT_TRUE(extremo::esperarPagina(v, campo + " === 'uno dos'"));
    const struct {
      const char* teclas;
      const char* texto;
      const char* queda;
    } pasos[] = {
        {"ctrl+BackSpace", "", "uno "},
        {"Home", "X", "Xuno "},
        {"End shift+Left shift+Left", "Z", "XunZ"},
        {"ctrl+a", "W", "W"},
    };
    for (const auto& p : pasos) {
      SCOPED_TRACE(p.teclas);
      u.teclas(p.teclas);
      if (*p.texto) u.escribir(p.texto);
      EXPECT_TRUE(extremo::esperarPagina(v, campo + " === " + extremo::textoJs(p.queda))) << v.js("return " + campo + ";").valor;
    }
  });
}

}  // namespace
