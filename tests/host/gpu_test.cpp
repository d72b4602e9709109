// The prints as the real window's GPU drawing shows them: a picture of colour
// blocks is loaded through panel A's file chooser, the panel's sliders are set,
// and the drawing buffer of the panel's image canvas is read back with
// readPixels right after the frame's redraw, at the centre of every block,
// against the filter's formulas: a table of settings and random settings and
// colours (from a fixed seed, so that a failure can be run again).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "extremo.h"

using prueba::Ventana;

namespace {

using Color = std::array<int, 3>;

struct Ajustes {
  int brillo, contraste, grises;
  bool invertir;
};

// Side of each uniform colour block of the test picture, image pixels.
constexpr int BLOQUE = 40;

// Records, after every frame callback in which panel A's image canvas was
// drawn, its whole drawing buffer as readPixels gives it (rows from the bottom).
void instalarLectura(Ventana& v) {
  const auto r = v.js(R"(
    const gl = document.querySelector('#panel-A [data-parte="lienzo-imagen"]').getContext("webgl2");
    if (!gl) throw new Error("sin WebGL2");
    let dibujado = false;
    const borrar = WebGL2RenderingContext.prototype.clear;
    WebGL2RenderingContext.prototype.clear = function (mascara) {
      if (this === gl) dibujado = true;
      return borrar.call(this, mascara);
    };
    const pedir = requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (tarea) => pedir((t) => {
      tarea(t);
      if (!dibujado) return;
      dibujado = false;
      const w = gl.drawingBufferWidth, h = gl.drawingBufferHeight;
      const datos = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, datos);
      window.__BUFER__ = { w, h, datos, veces: (window.__BUFER__?.veces ?? 0) + 1 };
    });
    return true;)");
  ASSERT_TRUE(r.ok) << r.valor;
}

std::string comoJs(const std::vector<Color>& colores) {
  std::ostringstream s;
  s << "[";
  for (std::size_t i = 0; i < colores.size(); ++i) s << (i ? "," : "") << "[" << colores[i][0] << "," << colores[i][1] << "," << colores[i][2] << "]";
  return s.str() + "]";
}

// Loads a picture of one block per colour, side by side, into panel A.
void cargarBloques(Ventana& v, const std::vector<Color>& colores, const std::string& nombre) {
  const auto r = v.js("const colores = " + comoJs(colores) + ", lado = " + std::to_string(BLOQUE) + R"(;
    const datos = new ImageData(lado * colores.length, lado);
    for (let y = 0; y < lado; y++)
      for (let x = 0; x < datos.width; x++) datos.data.set([...colores[Math.floor(x / lado)], 255], 4 * (y * datos.width + x));
    const lienzo = new OffscreenCanvas(datos.width, lado);
    lienzo.getContext("2d").putImageData(datos, 0, 0);
    const eleccion = new DataTransfer();
    eleccion.items.add(new File([await lienzo.convertToBlob({ type: "image/png" })], ")" + nombre + R"(", { type: "image/png" }));
    const selector = __P__.parte("A", "archivo");
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
    return true;)");
  ASSERT_TRUE(r.ok) << r.valor;
  const std::string pastilla = nombre + " (" + std::to_string(BLOQUE * colores.size()) + "×" + std::to_string(BLOQUE) + " px)";
  ASSERT_TRUE(extremo::esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === " + extremo::textoJs(pastilla)));
}

// Sets the panel's sliders and inversion, waits for the redraw, and gives the
// drawing buffer's pixel at the centre of every block, as "[r,g,b,a]".
std::vector<std::string> filtrarEnPantalla(Ventana& v, const Ajustes& a, std::size_t bloques) {
  std::ostringstream guion;
  // Settings that change nothing are not drawn again: the last drawing, once
  // the frame pending from the load has been drawn, is what the canvas shows.
  guion << "let cambia = false;"
        << "const fijar = (nombre, valor) => { const e = __P__.parte('A', nombre); if (e.value === String(valor)) return;"
           " cambia = true; e.value = String(valor); e.dispatchEvent(new Event('input', { bubbles: true })); };"
        << "const antes = window.__BUFER__?.veces ?? 0;"
        << "fijar('brillo', " << a.brillo << "); fijar('contraste', " << a.contraste << "); fijar('grises', " << a.grises << ");"
        << "if ((__P__.parte('A', 'invertir').getAttribute('aria-pressed') === 'true') !== " << (a.invertir ? "true" : "false")
        << ") { cambia = true; __P__.parte('A', 'invertir').click(); }"
        << "if (cambia) while ((window.__BUFER__?.veces ?? 0) === antes) await new Promise((r) => requestAnimationFrame(r));"
        << "else do await new Promise((r) => requestAnimationFrame(r)); while (!window.__BUFER__);"
        // The blocks' places in the view the buffer was drawn for (its size over
        // the pixel ratio), not in the canvas's layout now: a window that is
        // still taking its size may have laid the canvas out anew since.
        << "const { w, h, datos } = __BUFER__;"
        << "const razon = window.devicePixelRatio || 1, vistaAncho = w / razon, vistaAlto = h / razon;"
        << "const ancho = " << BLOQUE * bloques << ", alto = " << BLOQUE << ";"
        << "const ajuste = Math.min((vistaAncho - 24) / ancho, (vistaAlto - 24) / alto, 1.5);"
        << "return Array.from({ length: " << bloques << " }, (_, i) => {"
        << "  const x = Math.floor((vistaAncho / 2 + ((i + 0.5) * " << BLOQUE << " - ancho / 2) * ajuste) * razon);"
        << "  const y = Math.floor(vistaAlto / 2 * razon);"
        << "  const k = 4 * ((h - 1 - y) * w + x);"
        << "  return `[${datos[k]},${datos[k + 1]},${datos[k + 2]},${datos[k + 3]}]`;"
        << "});";
  const auto r = v.js(guion.str());
  EXPECT_TRUE(r.ok) << r.valor;
  std::vector<std::string> salida;
  std::string::size_type i = 0;
  while ((i = r.valor.find('"', i)) != std::string::npos) {
    const auto fin = r.valor.find('"', i + 1);
    salida.push_back(r.valor.substr(i + 1, fin - i - 1));
    i = fin + 1;
  }
  return salida;
}

void comprobar(Ventana& v, const std::vector<Color>& colores, const Ajustes& a) {
  const auto leidos = filtrarEnPantalla(v, a, colores.size());
  ASSERT_EQ(leidos.size(), colores.size());
  for (std::size_t i = 0; i < colores.size(); ++i) {
    const int c[3] = {colores[i][0], colores[i][1], colores[i][2]};
    EXPECT_TRUE(extremo::parecido(leidos[i], extremo::filtrado(c, a.brillo, a.contraste, a.grises, a.invertir)))
        << "brillo " << a.brillo << ", contraste " << a.contraste << ", grises " << a.grises << ", invertir " << a.invertir
        << ", color [" << c[0] << "," << c[1] << "," << c[2] << "]";
  }
}

TEST(PantallaGpu, ElSombreadorFiltraComoLasFormulasEnUnaTablaDeAjustes) {
  const std::vector<Color> colores = {{0, 0, 0},     {255, 255, 255}, {255, 0, 0},  {0, 255, 0},   {0, 0, 255},
                                      {128, 128, 128}, {200, 100, 50}, {12, 240, 130}, {90, 60, 200}, {250, 249, 3}};
  const Ajustes tabla[] = {
      {100, 100, 100, false}, {100, 100, 0, false}, {100, 100, 0, true},  {20, 100, 0, false},  {220, 100, 0, false},
      {100, 30, 0, false},    {100, 300, 0, false}, {150, 180, 40, false}, {60, 250, 75, true}, {137, 42, 100, true},
  };
  veldorantika::gtk::Anfitrion anfitrion;
  extremo::enLaPagina(anfitrion, [&](Ventana& v) {
    instalarLectura(v);
    cargarBloques(v, colores, "bloques.png");
    for (const Ajustes& a : tabla) comprobar(v, colores, a);
  });
}

TEST(PantallaGpu, ElSombreadorFiltraComoLasFormulasConAjustesYColoresAlAzar) {
  std::mt19937 azar(20261221);
  auto entre = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(azar); };
  veldorantika::gtk::Anfitrion anfitrion;
  extremo::enLaPagina(anfitrion, [&](Ventana& v) {
    instalarLectura(v);
    for (int imagen = 0; imagen < 3; ++imagen) {
      std::vector<Color> colores(16);
      for (Color& c : colores) c = {entre(0, 255), entre(0, 255), entre(0, 255)};
      cargarBloques(v, colores, "azar-" + std::to_string(imagen) + ".png");
      for (int caso = 0; caso < 8; ++caso) comprobar(v, colores, {entre(20, 220), entre(30, 300), entre(0, 100), entre(0, 1) == 1});
    }
  });
}

}  // namespace
