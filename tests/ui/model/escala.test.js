import { test, describe } from "node:test";
import assert from "node:assert/strict";
import {
  MAX_PPI,
  barraEscala,
  distanciaAlAnterior,
  ppiDeRegla,
  resolucion,
  textoDistancia,
  textoFueraDeRango,
  textoResolucion,
  valorIgualado,
} from "../../../ui/model/escala.js";

describe("resolution and its texts", () => {
  test("a figure is kept above 0 and at most the largest resolution", () => {
    for (const [ppi, esperado] of [
      [500, 500],
      [MAX_PPI, MAX_PPI],
      [MAX_PPI * 3, MAX_PPI],
      [0.001, 0.001],
      [0, null],
      [-5, null],
      [Number.NaN, null],
    ]) {
      assert.equal(resolucion(ppi, "escrita")?.ppi ?? null, esperado, String(ppi));
    }
  });

  test("each source reads as the dialog shows it, with at most one decimal", () => {
    for (const [r, texto] of [
      [{ ppi: 1000, fuente: "regla" }, "1000 ppp (calibrada con regla)"],
      [{ ppi: 500, fuente: "archivo" }, "500 ppp (del archivo)"],
      [{ ppi: 500, fuente: "escrita" }, "500 ppp (escrita)"],
      [{ ppi: 999.998, fuente: "archivo" }, "1000 ppp (del archivo)"],
      [{ ppi: 500.38, fuente: "escrita" }, "500.4 ppp (escrita)"],
      [null, "sin escala"],
    ]) {
      assert.equal(textoResolucion(/** @type {any} */ (r)), texto);
    }
  });

  test("a ruler's resolution is pixels × 25.4 ÷ millimetres, and refuses what is not above zero", () => {
    assert.ok(Math.abs(ppiDeRegla(3937, 100) - 999.998) < 1e-9);
    for (const [px, mm] of [[0, 10], [100, 0], [100, -1], [100, Number.NaN], [100, Infinity]]) {
      assert.equal(ppiDeRegla(px, mm), null, `${px} px, ${mm} mm`);
    }
  });

  test("a distance in millimetres and pixels, or pixels alone", () => {
    assert.equal(textoDistancia(496, { ppi: 1016, fuente: "regla" }), "12.40 mm (496 px)");
    assert.equal(textoDistancia(495.6, null), "496 px");
    assert.equal(textoDistancia(0, { ppi: 500, fuente: "escrita" }), "0.00 mm (0 px)");
  });
});

describe("scale bar", () => {
  test("the longest round length under a quarter of the view", () => {
    for (const [pxPorMm, ancho, mm] of [
      [10, 800, 10], // 20 mm = 200 px is not under 200
      [10, 801, 20],
      [40, 800, 2], // 5 mm = 200 px is not under 200
      [3, 800, 20],
      [200, 800, null], // even 1 mm fills a quarter
      [199, 800, 1],
    ]) {
      const barra = barraEscala(pxPorMm, ancho);
      assert.equal(barra?.mm ?? null, mm, `${pxPorMm} px/mm in ${ancho}`);
      if (barra) assert.equal(barra.largo, barra.mm * pxPorMm);
    }
  });
});

describe("equal scale", () => {
  test("inside the range the needed value itself; outside, the range's end and the message", () => {
    const rango = { min: 0.4, max: 6 };
    assert.deepEqual(valorIgualado(1, 2.5, rango), { valor: 2.5, necesario: 2.5, fuera: false });
    assert.deepEqual(valorIgualado(2, 4, rango), { valor: 6, necesario: 8, fuera: true });
    assert.equal(valorIgualado(1, 0.1, rango).valor, 0.4);
    assert.equal(textoFueraDeRango(8.0004), "La escala necesaria (800 %) está fuera del rango; se ajustó al límite.");
    assert.equal(textoFueraDeRango(0.31234), "La escala necesaria (31.2 %) está fuera del rango; se ajustó al límite.");
  });
});

describe("distance to the previous marker", () => {
  test("in image pixels of the unrotated print, with millimetres when the print has a resolution", () => {
    const marca = (nx, ny) => ({ nx, ny, color: "#ef4444", nota: "" });
    const panel = /** @type {any} */ ({
      imagen: { ancho: 400, alto: 200 },
      marcadores: [marca(0.1, 0.1), marca(0.4, 0.3), marca(0.4, 0.3)],
      resolucion: null,
    });
    // (0.3 × 400, 0.2 × 200) = (120, 40): 126.49 px.
    assert.deepEqual([0, 1, 2, 3].map((i) => distanciaAlAnterior(panel, i)), [null, "126 px", "0 px", null]);
    panel.resolucion = { ppi: 254, fuente: "escrita" };
    assert.equal(distanciaAlAnterior(panel, 1), "12.65 mm (126 px)");
    panel.imagen = null;
    assert.equal(distanciaAlAnterior(panel, 1), null);
  });
});
