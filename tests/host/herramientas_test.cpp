// The examiner's own tools in the real program: the mirror of a print, two
// prints linked and dragged together with the mouse, and the keyboard
// shortcuts pressed through the display server.
#include <gtest/gtest.h>

#include <string>

#include "extremo.h"

namespace {

using namespace extremo;

// Waits until a part of a panel shows a text.
testing::AssertionResult muestra(Ventana& v, const char* id, const char* parte, const std::string& texto) {
  const std::string leer = std::string("__P__.texto('") + id + "', '" + parte + "')";
  if (esperarPagina(v, leer + " === " + textoJs(texto))) return testing::AssertionSuccess();
  return testing::AssertionFailure() << parte << " de " << id << ": " << v.js("return " + leer + ";").valor;
}

// Waits until a button of the page is shown pressed, or released.
testing::AssertionResult pulsado(Ventana& v, const std::string& boton, bool si = true) {
  if (esperarPagina(v, boton + ".getAttribute('aria-pressed') === '" + (si ? "true" : "false") + "'"))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << boton << (si ? " no está pulsado" : " sigue pulsado");
}

TEST(Herramientas, ElEspejoVolteaLaHuellaYLasTeclasActuanSobreElUltimoPanel) {
  prueba::Carpeta carpeta;
  const Huella h{"huella.png", 400, 300};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    Usuario u(v);
    const Lienzo l = lienzo(v, "A");
    const auto azul = filtrado(AZUL, 100, 100, 100, false), claro = filtrado(FONDO, 100, 100, 100, false);
    const std::string espejo = "__P__.parte('A', 'espejo')";

    // The blue block up and to the left comes up and to the right, mirrored.
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), azul));
    u.clic(espejo);
    ASSERT_TRUE(pulsado(v, espejo));
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, 1 - AZUL_X, AZUL_Y)), azul));
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), claro));

    // Keys pressed with the pointer resting on the page; each waits on what it shows.
    u.teclas("e");
    ASSERT_TRUE(pulsado(v, espejo, false));
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), azul));
    u.teclas("r");
    EXPECT_TRUE(muestra(v, "A", "rotacion-valor", "90°"));
    u.teclas("shift+r");
    EXPECT_TRUE(muestra(v, "A", "rotacion-valor", "0°"));
    u.teclas("plus");
    EXPECT_TRUE(muestra(v, "A", "zoom-valor", "115%"));
    u.teclas("minus");
    EXPECT_TRUE(muestra(v, "A", "zoom-valor", "100%"));
    u.teclas("i");
    EXPECT_TRUE(pulsado(v, "__P__.parte('A', 'invertir')"));
    u.teclas("i");
    EXPECT_TRUE(pulsado(v, "__P__.parte('A', 'invertir')", false));
    // Two arrow presses move the print 40 layout pixels to the right.
    u.teclas("Right Right");
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y, 0, 1, {40, 0})), azul); }, 60));
    const Punto borde = enLienzo(l, h, CAJA_AZUL[0], AZUL_Y, 0, 1, {40, 0});
    EXPECT_TRUE(parecido(pixelEn(v, "A", {borde.x + 3, borde.y}), azul));
    EXPECT_TRUE(parecido(pixelEn(v, "A", {borde.x - 3, borde.y}), claro));
    u.teclas("v");
    EXPECT_TRUE(esperarPagina(v, "document.getElementById('ver-superpuesta').classList.contains('active')"));
    u.teclas("v");
    EXPECT_TRUE(esperarPagina(v, "document.getElementById('ver-lado').classList.contains('active')"));

    // Typed into the case field, the same letters are text.
    u.escribirEn("document.getElementById('caso')", "r e v");
    EXPECT_TRUE(esperarPagina(v, "document.getElementById('caso').value === 'r e v'"));
    EXPECT_TRUE(muestra(v, "A", "rotacion-valor", "0°"));
    EXPECT_TRUE(pulsado(v, espejo, false));

    // Ctrl+S from the page opens the system's save dialog; the session holds the mirror turned on again.
    u.clic(espejo);
    ASSERT_TRUE(pulsado(v, espejo));
    u.teclas("ctrl+s");
    GtkWindow* guardar = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(guardar, nullptr);
    responderDialogo(guardar, carpeta / "atajo");
    EXPECT_TRUE(esperarCierre(guardar));
    const std::string ruta = carpeta / "atajo.json";
    ASSERT_TRUE(prueba::esperar([&] { return !prueba::contenido(ruta).empty(); }, 60));
    const auto leido = v.js("const d = " + prueba::contenido(ruta) + "; return [d.panels[0].mirror, 'mirror' in d.panels[1], 'linked' in d];");
    EXPECT_EQ(leido.valor, "[true,false,false]");

    // Ctrl+O opens the system's file chooser; the session chosen there brings the mirror back.
    u.clic(espejo);
    ASSERT_TRUE(pulsado(v, espejo, false));
    u.teclas("ctrl+o");
    GtkWindow* abrir = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(abrir, nullptr);
    responderDialogo(abrir, ruta);
    EXPECT_TRUE(esperarCierre(abrir));
    EXPECT_EQ(textoDeJs(dialogo(v)), "Hay cambios sin guardar / Lo que no ha guardado se reemplazará por lo que trae el archivo.");
    u.clic("__P__.boton('Reemplazar')");
    EXPECT_TRUE(pulsado(v, espejo));
  });
}

TEST(Herramientas, VinculadasUnArrastreConElRatonMueveLasDosHuellas) {
  prueba::Carpeta carpeta;
  // B's larger side is half A's: linked, B moves half as many of its own pixels.
  const Huella a{"huella A.png", 400, 300}, b{"referencia.png", 200, 150};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    cargar(v, "B", b, carpeta);
    Usuario u(v);
    const auto azul = filtrado(AZUL, 100, 100, 100, false);
    u.clic("document.getElementById('vincular')");
    ASSERT_TRUE(pulsado(v, "document.getElementById('vincular')"));

    const Lienzo la = lienzo(v, "A"), lb = lienzo(v, "B");
    std::string camino;
    for (int i = 1; i <= 6; ++i) camino += " mousemove " + u.en(la.x + la.ancho / 2 + 10 * i, la.y + la.alto / 2 - 5 * i) + " sleep 0.05";
    ASSERT_EQ(aLaVez("xdotool mousemove " + u.en(la.x + la.ancho / 2, la.y + la.alto / 2) + " sleep 0.1 mousedown 1 sleep 0.1" +
                     camino + " sleep 0.1 mouseup 1"),
              0);
    // A follows the pointer by (60, −30); B by the same share of its own print.
    const double k = ajuste(lb, b) / ajuste(la, a) / 2;
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "A", enLienzo(la, a, AZUL_X, AZUL_Y, 0, 1, {60, -30})), azul); }, 60));
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "B", enLienzo(lb, b, AZUL_X, AZUL_Y, 0, 1, {60 * k, -30 * k})), azul); }, 60));
    const auto pan = v.js("return [__P__.texto('A', 'zoom-valor'), __P__.texto('B', 'zoom-valor')];");
    EXPECT_EQ(pan.valor, R"(["100%","100%"])");

    // A wheel step over B zooms both; then B's rotation by a key turns A too.
    u.mover(lb.x + lb.ancho / 2, lb.y + lb.alto / 2);
    ASSERT_EQ(aLaVez("xdotool click 4"), 0);
    EXPECT_TRUE(muestra(v, "A", "zoom-valor", "115%"));
    EXPECT_TRUE(muestra(v, "B", "zoom-valor", "115%"));
    u.teclas("r");
    EXPECT_TRUE(muestra(v, "B", "rotacion-valor", "90°"));
    EXPECT_TRUE(muestra(v, "A", "rotacion-valor", "90°"));
  });
}

}  // namespace
