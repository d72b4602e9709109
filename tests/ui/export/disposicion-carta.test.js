import { test } from "node:test";
import assert from "node:assert/strict";
import { ALTO_CARTA, ANCHO_CARTA, disponerCarta, marcoCarta, seCruzan } from "../../../ui/export/disposicion-carta.js";
import { azar } from "../../azar.js";

const r = azar(11);
const esparcidos = (n) => Array.from({ length: n }, () => ({ nx: r(), ny: r() }));
const rincon = (n) => Array.from({ length: n }, () => ({ nx: 0.9 + r() * 0.1, ny: r() * 0.08 }));
/** Points on the outline: corners and sides. */
const borde = (n) =>
  Array.from({ length: n }, (_, i) => {
    const f = (i + 0.5) / n;
    return [{ nx: f, ny: 0 }, { nx: 1, ny: f }, { nx: 1 - f, ny: 1 }, { nx: 0, ny: 1 - f }][i % 4];
  });

const lado = (ancho, alto, puntos, rotacion = 0, espejo = false) => ({ ancho, alto, rotacion, espejo, puntos });

/** Every layout property a printed chart needs, checked from the labels alone. */
function comprobarDisposicion(d, nombre) {
  const { etiquetas, radio } = d;
  for (let i = 0; i < etiquetas.length; i++) {
    const a = etiquetas[i];
    const { caja, mitad } = d.mitades[a.panel];
    // Inside its own half, and clear of its print.
    assert.ok(a.etiqueta.x - radio >= mitad.x && a.etiqueta.x + radio <= mitad.x + mitad.ancho, `${nombre}: label ${a.panel}${a.numero} leaves its half`);
    assert.ok(a.etiqueta.y - radio >= mitad.y && a.etiqueta.y + radio <= mitad.y + mitad.alto, `${nombre}: label ${a.panel}${a.numero} leaves its half`);
    const fuera = Math.max(caja.x - a.etiqueta.x, a.etiqueta.x - caja.x - caja.ancho, caja.y - a.etiqueta.y, a.etiqueta.y - caja.y - caja.alto);
    assert.ok(fuera >= radio, `${nombre}: label ${a.panel}${a.numero} lies on its print`);
    for (let k = i + 1; k < etiquetas.length; k++) {
      const b = etiquetas[k];
      const distancia = Math.hypot(a.etiqueta.x - b.etiqueta.x, a.etiqueta.y - b.etiqueta.y);
      assert.ok(distancia >= 2 * radio, `${nombre}: labels ${a.panel}${a.numero} and ${b.panel}${b.numero} overlap`);
      assert.ok(!seCruzan(a.punto, a.etiqueta, b.punto, b.etiqueta), `${nombre}: leaders ${a.panel}${a.numero} and ${b.panel}${b.numero} cross`);
    }
  }
  assert.ok(d.bloque.y + d.bloque.alto <= ALTO_CARTA && d.bloque.x + d.bloque.ancho <= ANCHO_CARTA);
}

test("labels stay in their half, off the print, apart, with no leaders crossing, for a table of layouts", () => {
  const casos = [
    ["one pair", lado(800, 1000, esparcidos(1)), lado(600, 600, esparcidos(1))],
    ["20 spread pairs", lado(800, 1000, esparcidos(20)), lado(1200, 900, esparcidos(20))],
    ["60 pairs in one corner", lado(800, 1000, rincon(60)), lado(800, 1000, rincon(60))],
    ["points on the edge", lado(1000, 700, borde(40)), lado(700, 1000, borde(40))],
    ["turned and mirrored", lado(900, 1100, esparcidos(30), 37.5, true), lado(900, 1100, esparcidos(30), -90)],
    ["200 pairs", lado(1000, 1000, esparcidos(200)), lado(500, 2000, esparcidos(200), 180)],
    ["a long thin print", lado(3000, 200, esparcidos(25)), lado(200, 3000, esparcidos(25), 45)],
  ];
  for (const [nombre, A, B] of casos) {
    const d = disponerCarta({ A, B });
    assert.equal(d.etiquetas.length, A.puntos.length + B.puntos.length, nombre);
    comprobarDisposicion(d, nombre);
  }
});

test("both prints share one scale, set by the one that fills its room", () => {
  const d = disponerCarta({ A: lado(1000, 800, []), B: lado(500, 400, []) });
  const { A, B } = d.mitades;
  assert.ok(Math.abs(A.caja.ancho - 2 * B.caja.ancho) < 1e-9);
  assert.ok(Math.abs(A.caja.ancho - A.region.ancho) < 1e-9, "the larger print fills its room's width");
  assert.ok(A.caja.alto <= A.region.alto);
  // Turned a quarter, B's outline stands upright at the same scale.
  const girada = disponerCarta({ A: lado(1000, 800, []), B: lado(500, 400, [], 90) });
  assert.ok(Math.abs(girada.mitades.B.caja.ancho - 400 * girada.escala) < 1e-9);
  assert.ok(Math.abs(girada.mitades.B.caja.alto - 500 * girada.escala) < 1e-9);
});

test("with both resolutions a millimetre is as long on both halves, the physically larger print filling its room; with one, the pixel scale", () => {
  // A: 1000 px at 1000 ppi is 25.4 mm wide; B: 500 px at 250 ppi is 50.8 mm, the larger.
  const fisica = disponerCarta({ A: { ...lado(1000, 800, []), ppi: 1000 }, B: { ...lado(500, 400, []), ppi: 250 } });
  const { A, B } = fisica.mitades;
  const mmA = (A.t.escala * 1000) / 25.4;
  const mmB = (B.t.escala * 250) / 25.4;
  assert.ok(Math.abs(mmA - mmB) < 1e-9, `${mmA} ≠ ${mmB} px per mm`);
  assert.ok(Math.abs(B.caja.ancho - B.region.ancho) < 1e-9, "B fills its room's width");
  assert.ok(Math.abs(A.caja.ancho - B.caja.ancho / 2) < 1e-9);
  assert.equal(fisica.escala, A.t.escala);
  const unaSola = disponerCarta({ A: { ...lado(1000, 800, []), ppi: 1000 }, B: lado(500, 400, []) });
  assert.ok(Math.abs(unaSola.mitades.A.caja.ancho - 2 * unaSola.mitades.B.caja.ancho) < 1e-9, "one resolution: the pixel scale");
});

test("a pair's point is its marker's spot on the print as drawn: unturned, mirrored and turned", () => {
  const p = [{ nx: 0.25, ny: 0.1 }];
  const casos = [
    [0, false, (c) => ({ x: c.x + 0.25 * c.ancho, y: c.y + 0.1 * c.alto })],
    [0, true, (c) => ({ x: c.x + 0.75 * c.ancho, y: c.y + 0.1 * c.alto })],
    // A quarter turn clockwise: the top edge becomes the right edge.
    [90, false, (c) => ({ x: c.x + (1 - 0.1) * c.ancho, y: c.y + 0.25 * c.alto })],
    [180, false, (c) => ({ x: c.x + 0.75 * c.ancho, y: c.y + 0.9 * c.alto })],
  ];
  for (const [rotacion, espejo, esperado] of casos) {
    const d = disponerCarta({ A: lado(400, 300, p, rotacion, espejo), B: null });
    const e = esperado(d.mitades.A.caja);
    const [etiqueta] = d.etiquetas;
    assert.ok(Math.hypot(etiqueta.punto.x - e.x, etiqueta.punto.y - e.y) < 1e-6, `${rotacion}° ${espejo}`);
    assert.equal(etiqueta.numero, 1);
  }
});

test("without a print its half stays empty and the other is laid out alone", () => {
  const d = disponerCarta({ A: null, B: lado(500, 500, esparcidos(5)) });
  assert.equal(d.mitades.A.caja, null);
  assert.deepEqual(d.etiquetas.map((e) => e.panel), ["B", "B", "B", "B", "B"]);
  const marco = marcoCarta();
  assert.ok(d.mitades.B.caja.x >= marco.B.x);
});
