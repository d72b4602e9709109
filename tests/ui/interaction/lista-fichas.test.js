import { test } from "node:test";
import assert from "node:assert/strict";
import { lineasEnBanda, repartirEnLineas } from "../../../ui/interaction/lista-fichas.js";

const c = (ancho, alto = 32) => ({ ancho, alto });

test("chips break into lines where the next one no longer fits, each line as high as its highest chip", () => {
  const casos = [
    { caso: "an exact fit stays on the line", cajas: [c(60), c(40), c(1)], ancho: 100, inicios: [0, 2], arribas: [0, 32], alto: 64 },
    { caso: "a fraction over starts a new line", cajas: [c(60), c(40.015625)], ancho: 100, inicios: [0, 1], arribas: [0, 32], alto: 64 },
    { caso: "a chip wider than the line stands alone on it", cajas: [c(10), c(120, 56), c(10)], ancho: 100, inicios: [0, 1, 2], arribas: [0, 32, 88], alto: 120 },
    { caso: "the highest chip sets its line's height", cajas: [c(30), c(30, 46), c(30), c(30)], ancho: 100, inicios: [0, 3], arribas: [0, 46], alto: 78 },
    { caso: "no chips, no lines", cajas: [], ancho: 100, inicios: [], arribas: [], alto: 0 },
  ];
  for (const { caso, cajas, ancho, ...esperado } of casos) assert.deepEqual(repartirEnLineas(cajas, ancho), esperado, caso);
});

test("the lines of a band are those it crosses, at least one", () => {
  const lineas = { inicios: [0, 3, 5, 9], arribas: [0, 32, 64, 120], alto: 152 };
  const casos = [
    { desde: -130, hasta: 0, lineas: [0, 1] },
    { desde: 0, hasta: 32, lineas: [0, 1] },
    { desde: 31, hasta: 33, lineas: [0, 2] },
    { desde: 32, hasta: 64, lineas: [1, 2] },
    { desde: 70, hasta: 500, lineas: [2, 4] },
    { desde: 400, hasta: 500, lineas: [3, 4] },
  ];
  for (const { desde, hasta, lineas: esperadas } of casos) assert.deepEqual(lineasEnBanda(lineas, desde, hasta), esperadas, `${desde}..${hasta}`);
});
