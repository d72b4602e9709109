// The overlay as one picture in the real window: two prints of the same finger
// (the second scaled, turned and shifted) laid over each other with the
// overlay's own controls, then, with the views linked, zoomed in and out with
// the real wheel over the canvas. After every step each known feature of the
// base print and its feature of the top print are still drawn together; then
// the colour view, as the window's engine draws it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>

#include "extremo.h"

namespace {

using namespace extremo;

std::string leer(const std::string& ruta) {
  std::ifstream archivo(ruta);
  std::ostringstream texto;
  texto << archivo.rdbuf();
  return texto.str();
}

// The pairs of known features panel A shows after the next redraw: how many
// base features have a top feature within 10 px, and the farthest of those pairs.
std::string parejas(Ventana& v) {
  return v.js("await __P__.cuadro();"
              "const { base, superior } = __MANCHAS__('#panel-A [data-parte=\"lienzo\"]');"
              "const d = base.map((b) => Math.min(...superior.map((s) => Math.hypot(s.x - b.x, s.y - b.y)))).filter((x) => x < 10);"
              "return [d.length, Math.max(0, ...d).toFixed(3)];")
      .valor;
}

TEST(Superposicion, VinculadaLaRuedaRealMantieneJuntosLosRasgos) {
  prueba::Carpeta carpeta;
  const std::string base = carpeta / "base.png", superior = carpeta / "superior.png", alineado = carpeta / "alineado.json";
  ASSERT_EQ(prueba::sistema(std::string(NODO) + " --input-type=module -e \"" +
                            "import { pngBase, pngSuperior, desplazamientoAlineado, GIRO_ALINEADO } from '" FUENTES
                            "/tests/navegador/superposicion-apoyo.js';"
                            "import { writeFileSync } from 'node:fs';"
                            "const [b, s, a] = process.argv.slice(1);"
                            "writeFileSync(b, pngBase()); writeFileSync(s, pngSuperior());"
                            "const d = desplazamientoAlineado(1.25, 0.8);"
                            "writeFileSync(a, [GIRO_ALINEADO, d.x, d.y].join(' '));\" '" +
                            base + "' '" + superior + "' '" + alineado + "'"),
            0);
  double giro = 0, dx = 0, dy = 0;
  ASSERT_EQ(std::sscanf(leer(alineado).c_str(), "%lf %lf %lf", &giro, &dx, &dy), 3);
  const std::string manchas = leer(FUENTES "/tests/navegador/manchas.js");
  ASSERT_FALSE(manchas.empty());

  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    for (const auto& [id, ruta, nombre] : {std::tuple{"A", base, "base.png (400×300 px)"}, std::tuple{"B", superior, "superior.png (300×240 px)"}}) {
      const Lienzo l = lienzo(v, id);
      soltar(v, ruta, l.x + l.ancho / 2, l.y + l.alto / 2);
      ASSERT_TRUE(esperarPagina(v, std::string("__P__.texto('") + id + "', 'archivo-nombre') === " + textoJs(nombre)));
      deslizar(v, std::string("__P__.parte('") + id + "', 'grises')", 0);
    }
    deslizar(v, "__P__.parte('B', 'zoom')", 1.25);
    Usuario u(v);
    u.clic("document.getElementById('ver-superpuesta')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('barra-superposicion').classList.contains('visible')", 10));
    deslizar(v, "document.getElementById('sup-rotacion')", giro);
    deslizar(v, "document.getElementById('sup-escala')", 80);
    deslizar(v, "document.getElementById('sup-x')", dx);
    deslizar(v, "document.getElementById('sup-y')", dy);
    ASSERT_EQ(v.js(manchas + "return true;").valor, "true");
    const std::string alineadas = parejas(v);
    ASSERT_EQ(alineadas.substr(0, 3), "[6,") << alineadas;

    u.clic("document.getElementById('vincular')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('vincular').getAttribute('aria-pressed') === 'true'", 10));
    const Lienzo l = lienzo(v, "A");
    u.mover(l.x + l.ancho / 2, l.y + l.alto / 2);
    // Wheel away from the user (button 4) zooms in, towards the user (5) out.
    const struct {
      int boton;
      const char* zoomA;
      const char* zoomB;
    } pasos[] = {{4, "115%", "144%"}, {4, "130%", "163%"}, {4, "145%", "181%"}, {5, "130%", "163%"}, {5, "115%", "144%"}, {5, "100%", "125%"}, {5, "85%", "106%"}};
    for (const auto& p : pasos) {
      ASSERT_EQ(aLaVez("xdotool click " + std::to_string(p.boton)), 0);
      ASSERT_TRUE(esperarPagina(v, std::string("__P__.texto('A', 'zoom-valor') === '") + p.zoomA + "'", 10))
          << v.js("return __P__.texto('A', 'zoom-valor');").valor;
      EXPECT_EQ(v.js("return __P__.texto('B', 'zoom-valor');").valor, std::string("\"") + p.zoomB + "\"") << p.zoomA;
      const std::string vistas = parejas(v);
      double cuantas = 0, lejos = 0;
      ASSERT_EQ(std::sscanf(vistas.c_str(), "[%lf,\"%lf\"]", &cuantas, &lejos), 2) << vistas;
      EXPECT_GE(cuantas, 1) << p.zoomA << " " << vistas;
      EXPECT_LT(lejos, 0.5) << p.zoomA << " " << vistas;
    }

    // The colour view, drawn by the real window's engine: where a red dot of
    // the base lies on a green dot of the top, the pixel holds the base's grey
    // (the red's luminance, 54) in red and the top's (the green's, 182) in
    // green and blue.
    const std::string punto = v.js("await __P__.cuadro(); const { base } = __MANCHAS__('#panel-A [data-parte=\"lienzo\"]');"
                                   "return [base[0].x, base[0].y];").valor;
    double px = 0, py = 0;
    ASSERT_EQ(std::sscanf(punto.c_str(), "[%lf,%lf]", &px, &py), 2) << punto;
    u.clic("document.getElementById('sup-colores')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('sup-colores').getAttribute('aria-pressed') === 'true'", 10));
    EXPECT_TRUE(parecido(pixel(v, "A", px, py), {54, 182, 182, 255}, 3)) << px << ", " << py;
  });
}

}  // namespace
