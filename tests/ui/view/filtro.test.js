import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { LIMITES } from "../../../ui/model/estado.js";
import { filtrarPixeles } from "../../../ui/view/filtro.js";
import { filtroDeReferencia, COLORES_PRUEBA, AJUSTES_PRUEBA } from "./referencia-filtro.js";

test("a few colours filtered by hand", () => {
  const casos = [
    // Grayscale 100 is the default: pure red becomes its luminance, 0.2126 × 255.
    { color: [255, 0, 0, 255], ajustes: { brillo: 100, contraste: 100, grises: 100, invertir: false }, esperado: [54, 54, 54, 255] },
    { color: [255, 0, 0, 255], ajustes: { brillo: 100, contraste: 100, grises: 100, invertir: true }, esperado: [201, 201, 201, 255] },
    { color: [200, 100, 50, 255], ajustes: { brillo: 200, contraste: 100, grises: 0, invertir: false }, esperado: [255, 200, 100, 255] },
    // Brightness clamps before contrast: 200 × 2.2 is 1 already, and contrast 300 keeps 1.
    { color: [200, 20, 0, 255], ajustes: { brillo: 220, contraste: 300, grises: 0, invertir: false }, esperado: [255, 0, 0, 255] },
    { color: [128, 64, 192, 77], ajustes: { brillo: 100, contraste: 30, grises: 0, invertir: false }, esperado: [128, 108, 147, 77] },
    { color: [10, 20, 30, 0], ajustes: { brillo: 100, contraste: 100, grises: 0, invertir: true }, esperado: [245, 235, 225, 0] },
    // The colour view: the filtered pixel's grey (its luminance) into red, or into green and blue.
    { color: [200, 100, 50, 255], ajustes: { brillo: 100, contraste: 100, grises: 0, invertir: false, tinte: "rojo" }, esperado: [118, 0, 0, 255] },
    { color: [200, 100, 50, 255], ajustes: { brillo: 100, contraste: 100, grises: 0, invertir: false, tinte: "cian" }, esperado: [0, 118, 118, 255] },
    { color: [255, 0, 0, 255], ajustes: { brillo: 100, contraste: 100, grises: 100, invertir: true, tinte: "cian" }, esperado: [0, 201, 201, 255] },
    { color: [90, 90, 90, 128], ajustes: { brillo: 120, contraste: 100, grises: 100, invertir: false, tinte: "rojo" }, esperado: [108, 0, 0, 128] },
  ];
  for (const { color, ajustes, esperado } of casos) {
    const datos = new Uint8ClampedArray(color);
    filtrarPixeles(datos, ajustes);
    assert.deepEqual([...datos], esperado, `${color} ${JSON.stringify(ajustes)}`);
  }
});

test("every channel follows the filter formulas within 1 of 255, alpha untouched", () => {
  for (const ajustes of AJUSTES_PRUEBA) {
    const datos = new Uint8ClampedArray(COLORES_PRUEBA.flat());
    filtrarPixeles(datos, ajustes);
    COLORES_PRUEBA.forEach((color, i) => {
      const esperado = filtroDeReferencia(color, ajustes);
      const real = [...datos.subarray(4 * i, 4 * i + 4)];
      for (let c = 0; c < 3; c++) {
        assert.ok(Math.abs(real[c] - esperado[c]) <= 1, `${color} ${JSON.stringify(ajustes)}: ${real} ≠ ${esperado}`);
      }
      assert.equal(real[3], color[3]);
    });
  }
});

test("any colour under any settings in the sliders' ranges stays within 1 of the formulas", () => {
  const canal = fc.integer({ min: 0, max: 255 });
  const porcentaje = ({ min, max }) => fc.double({ min, max, noNaN: true });
  const ajustes = fc.record({
    brillo: porcentaje(LIMITES.brillo),
    contraste: porcentaje(LIMITES.contraste),
    grises: porcentaje(LIMITES.grises),
    invertir: fc.boolean(),
  });
  fc.assert(
    fc.property(fc.tuple(canal, canal, canal, canal), ajustes, (color, a) => {
      const datos = new Uint8ClampedArray(color);
      filtrarPixeles(datos, a);
      const esperado = filtroDeReferencia(color, a);
      return [0, 1, 2].every((c) => Math.abs(datos[c] - esperado[c]) <= 1) && datos[3] === color[3];
    }),
    { numRuns: 2000 },
  );
});

test("filtering into another array gives the same pixels and leaves the input as it was", () => {
  for (const ajustes of AJUSTES_PRUEBA) {
    const entrada = new Uint8ClampedArray(COLORES_PRUEBA.flat());
    const enSitio = entrada.slice();
    filtrarPixeles(enSitio, ajustes);
    const destino = new Uint8ClampedArray(entrada.length);
    filtrarPixeles(entrada, ajustes, destino);
    assert.deepEqual(destino, enSitio, JSON.stringify(ajustes));
    assert.deepEqual([...entrada], COLORES_PRUEBA.flat(), JSON.stringify(ajustes));
  }
});
