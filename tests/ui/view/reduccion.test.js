import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { reduccionPromediada, reducirPromediando } from "../../../ui/view/reduccion.js";

/** A W × H RGBA picture from a function of (x, y) giving [r, g, b, a]. */
function pintura(ancho, alto, color) {
  const datos = new Uint8ClampedArray(ancho * alto * 4);
  for (let y = 0; y < alto; y++) for (let x = 0; x < ancho; x++) datos.set(color(x, y), (y * ancho + x) * 4);
  return datos;
}

/**
 * The area average worked out the long way: for each output pixel, the overlap
 * of every source pixel's square with the output pixel's rectangle in source units.
 */
function promedioDirecto(datos, ancho, alto, w, h) {
  const sx = ancho / w;
  const sy = alto / h;
  const salida = [];
  for (let j = 0; j < h; j++) {
    for (let i = 0; i < w; i++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let y = 0; y < alto; y++) {
        const oy = Math.max(0, Math.min(y + 1, (j + 1) * sy) - Math.max(y, j * sy));
        if (oy === 0) continue;
        for (let x = 0; x < ancho; x++) {
          const ox = Math.max(0, Math.min(x + 1, (i + 1) * sx) - Math.max(x, i * sx));
          if (ox === 0) continue;
          const k = (y * ancho + x) * 4;
          const peso = (ox * oy * datos[k + 3]) / (sx * sy);
          r += peso * datos[k];
          g += peso * datos[k + 1];
          b += peso * datos[k + 2];
          a += peso;
        }
      }
      salida.push(a > 0 ? [r / a, g / a, b / a, a] : [0, 0, 0, 0]);
    }
  }
  return salida;
}

test("which reductions are averaged: more than 2× on either side, never a 2× one or an enlargement", () => {
  const casos = [
    [4000, 3000, 900, 675, true],
    [4000, 3000, 2000, 1500, false],
    [4000, 3000, 1999, 1500, true],
    [4000, 3000, 2000, 1499, true],
    [1000, 1000, 1000, 1000, false],
    [500, 400, 1000, 800, false],
  ];
  for (const [ancho, alto, w, h, esperado] of casos) {
    assert.equal(reduccionPromediada(ancho, alto, w, h), esperado, `${ancho}×${alto} → ${w}×${h}`);
  }
});

test("one-pixel checks and one-pixel lines reduce to their flat mean, at whole and uneven factors", () => {
  const casos = [
    { nombre: "checks", color: (x, y) => ((x + y) % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]), media: 127.5 },
    { nombre: "vertical lines", color: (x) => (x % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]), media: 127.5 },
    { nombre: "one line in three", color: (x, y) => (y % 3 === 0 ? [240, 240, 240, 255] : [30, 30, 30, 255]), media: 100 },
  ];
  for (const { nombre, color, media } of casos) {
    for (const [lado, final] of [[240, 60], [240, 53], [241, 7]]) {
      const datos = pintura(lado, lado, color);
      const r = reducirPromediando(datos, lado, lado, final, final);
      // Away from the picture's edges every output pixel covers whole periods, or nearly.
      let peor = 0;
      for (let y = 1; y < final - 1; y++) {
        for (let x = 1; x < final - 1; x++) peor = Math.max(peor, Math.abs(r[(y * final + x) * 4] - media));
      }
      const periodo = nombre === "one line in three" ? 3 : 2;
      // An output pixel covering s source pixels is off the mean by at most one period's share.
      const tolerancia = ((255 * periodo) / (lado / final)) + 1;
      assert.ok(peor <= tolerancia, `${nombre} ${lado} → ${final}: off by ${peor}`);
      if ((lado / final) % periodo === 0) assert.ok(peor <= 1, `${nombre} ${lado} → ${final}: whole periods, off by ${peor}`);
      for (let i = 3; i < r.length; i += 4) assert.equal(r[i], 255);
    }
  }
});

test("any picture reduced is the exact area average of its pixels, alpha-weighted, within rounding", () => {
  fc.assert(
    fc.property(
      fc.integer({ min: 1, max: 24 }), fc.integer({ min: 1, max: 24 }), fc.integer({ min: 0, max: 2 ** 31 }),
      fc.integer({ min: 1, max: 24 }), fc.integer({ min: 1, max: 24 }), fc.boolean(),
      (ancho, alto, semilla, w, h, transparencias) => {
        w = Math.min(w, ancho);
        h = Math.min(h, alto);
        let s = semilla;
        const azar = () => ((s = (s * 1103515245 + 12345) % 2 ** 31) >> 8) & 255;
        const datos = pintura(ancho, alto, () => [azar(), azar(), azar(), transparencias ? [0, 77, 255][azar() % 3] : 255]);
        const r = reducirPromediando(datos, ancho, alto, w, h);
        const esperado = promedioDirecto(datos, ancho, alto, w, h);
        esperado.forEach((p, k) => {
          if (p[3] < 0.5) return assert.equal(r[k * 4 + 3], 0);
          for (let c = 0; c < 4; c++) assert.ok(Math.abs(r[k * 4 + c] - p[c]) <= 0.51, `${ancho}×${alto} → ${w}×${h} pixel ${k}`);
        });
      },
    ),
    { numRuns: 150 },
  );
});

test("a transparent pixel lends its area but not its colour", () => {
  // Opaque red beside transparent blue, reduced to one pixel: red at half alpha.
  const datos = new Uint8ClampedArray([255, 0, 0, 255, 0, 0, 255, 0, 255, 0, 0, 255, 0, 0, 255, 0]);
  assert.deepEqual([...reducirPromediando(datos, 2, 2, 1, 1)], [255, 0, 0, 128]);
  // All transparent stays all zero.
  assert.deepEqual([...reducirPromediando(new Uint8ClampedArray(16), 2, 2, 1, 1)], [0, 0, 0, 0]);
});

test("a size that is not a reduction is refused", () => {
  const datos = new Uint8ClampedArray(4 * 4 * 4);
  for (const [w, h] of [[0, 2], [2, 0], [5, 2], [2, 5], [NaN, 2]]) {
    assert.throws(() => reducirPromediando(datos, 4, 4, w, h), RangeError, `${w} × ${h}`);
  }
});
