// The views stay put in the real window while the examiner works with real
// input: turning the guide on, placing markers with the mouse and importing a
// marker file through the system's dialog neither move nor resize the other
// panel's canvas, placing markers does not change the canvas being marked, and
// every canvas keeps a backing store of its laid-out size, so nothing is drawn
// out of proportion.
#include <gtest/gtest.h>

#include <string>

#include "extremo.h"

namespace {

using namespace extremo;

// Where a panel's canvases lie in the document, and whether each canvas of the
// panel has a backing store of its laid-out size times the pixel ratio; read
// after the redraws asked for so far.
std::string vistaDe(Ventana& v, const char* id) {
  return v.js(std::string("await __P__.cuadro(); const marco = __P__.parte('") + id + "', 'marco');"
              "const c = __P__.parte('" + id + "', 'lienzo').getBoundingClientRect();"
              "const r = devicePixelRatio;"
              "const justos = [...marco.querySelectorAll('canvas')].every((l) =>"
              "  l.width === Math.round(l.clientWidth * r) && l.height === Math.round(l.clientHeight * r));"
              "return [c.left + scrollX, c.top + scrollY, c.width, c.height, justos];")
      .valor;
}

// A click on a point of a panel's canvas, given from its centre, answered in the
// note dialog with Enter; waits until the panel lists one chip more.
void marcar(Ventana& v, Usuario& u, const char* id, double dx, double dy) {
  const std::string chips = std::string("__P__.parte('") + id + "', 'marcadores').querySelectorAll('.marker-chip').length";
  const std::string antes = v.js("return " + chips + ";").valor;
  const Lienzo l = lienzo(v, id);
  u.clic(l.x + l.ancho / 2 + dx, l.y + l.alto / 2 + dy);
  ASSERT_TRUE(esperarPagina(v, "__P__.dialogo()", 10));
  u.teclas("Return");
  ASSERT_TRUE(esperarPagina(v, chips + " === " + antes + " + 1", 10));
}

TEST(Vista, NadaDeUnPanelMueveElOtroNiMarcarMueveElPropio) {
  prueba::Carpeta carpeta;
  const Huella h{"cuadrada.png", 300, 300};
  const std::string marcadores = carpeta / "marcadores.json";
  ASSERT_EQ(prueba::sistema(std::string(NODO) + " --input-type=module -e \"" +
                            "import { crearEstado } from '" FUENTES "/ui/model/estado.js';"
                            "import { serializarMarcadores } from '" FUENTES "/ui/files/marcadores.js';"
                            "import { writeFileSync } from 'node:fs';"
                            "const estado = crearEstado();"
                            "estado.paneles.A.marcadores = Array.from({ length: 200 }, (_, i) =>"
                            "  ({ nx: 0.2 + (i % 9) * 0.07, ny: 0.5, color: '#06b6d4', nota: 'importado ' + (i + 1) }));"
                            "writeFileSync(process.argv[1], serializarMarcadores(estado, { caso: '', operador: '', observacion: '' }));\" '" +
                            marcadores + "'"),
            0);
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    cargar(v, "B", {"cuadrada_b.png", 300, 300}, carpeta);
    Usuario u(v);
    u.clic("__P__.parte('A', 'modo-marcar')");
    u.clic("__P__.parte('B', 'modo-marcar')");
    const std::string b = vistaDe(v, "B");
    ASSERT_NE(b.find("true]"), std::string::npos) << b;

    u.clic("__P__.parte('A', 'guia')");
    ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'guia-caja').classList.contains('visible')", 5));
    EXPECT_EQ(vistaDe(v, "B"), b) << "guide on in A";

    // The first marker gives the list its steady height, which the view may
    // give up once; from then on marking keeps it where it is.
    marcar(v, u, "A", -90, 20);
    EXPECT_EQ(vistaDe(v, "B"), b) << "first marker in A";
    const std::string a = vistaDe(v, "A");
    ASSERT_NE(a.find("true]"), std::string::npos) << a;
    for (const double dx : {-60.0, 0.0, 60.0}) {
      marcar(v, u, "A", dx, 20);
      EXPECT_EQ(vistaDe(v, "A"), a) << "marker in A at " << dx;
      EXPECT_EQ(vistaDe(v, "B"), b) << "marker in A at " << dx;
    }
    marcar(v, u, "B", -70, -20);
    const std::string b1 = vistaDe(v, "B");
    for (const double dx : {-40.0, 40.0}) {
      marcar(v, u, "B", dx, -20);
      EXPECT_EQ(vistaDe(v, "B"), b1) << "marker in B at " << dx;
    }

    // Two hundred markers imported into A through the system's dialog, over the unsaved work.
    elegirConDialogo(u, "document.getElementById('importar-marcadores')", marcadores);
    ASSERT_TRUE(esperarPagina(v, "__P__.boton('Reemplazar')", 10)) << dialogo(v);
    u.clic("__P__.boton('Reemplazar')");
    ASSERT_TRUE(esperarPagina(v, "__P__.boton('Entendido')", 10)) << dialogo(v);
    u.clic("__P__.boton('Entendido')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()", 10));
    EXPECT_NE(fichas(v, "A").find("#1 — importado 1"), std::string::npos) << fichas(v, "A");
    EXPECT_EQ(vistaDe(v, "A"), a) << "import";
    EXPECT_EQ(vistaDe(v, "B"), b1) << "import";
  });
}

}  // namespace
