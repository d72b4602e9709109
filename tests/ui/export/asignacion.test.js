import { test } from "node:test";
import assert from "node:assert/strict";
import { asignacionMinima } from "../../../ui/export/asignacion.js";
import { ranurasAnillo, seCruzan } from "../../../ui/export/disposicion-carta.js";
import { azar } from "../../azar.js";

/** The least total over every injective choice of columns, by trying them all. */
function minimoFuerzaBruta(n, m, costo) {
  let mejor = Infinity;
  const usada = new Array(m).fill(false);
  const recorrer = (fila, suma) => {
    if (fila === n) {
      mejor = Math.min(mejor, suma);
      return;
    }
    for (let j = 0; j < m; j++) {
      if (usada[j]) continue;
      usada[j] = true;
      recorrer(fila + 1, suma + costo(fila, j));
      usada[j] = false;
    }
  };
  recorrer(0, 0);
  return mejor;
}

function comprobarAsignacion(columnas, n, m) {
  assert.equal(columnas.length, n);
  assert.equal(new Set(columnas).size, n, "two rows share a column");
  for (const j of columnas) assert.ok(Number.isInteger(j) && j >= 0 && j < m);
}

test("the assignment's total equals brute force on small random sets, square and rectangular, with ties", () => {
  const r = azar(23);
  for (let vuelta = 0; vuelta < 300; vuelta++) {
    const n = 1 + Math.floor(r() * 6);
    const m = n + Math.floor(r() * 3);
    // Every third set takes whole costs from a small range, so ties abound.
    const enteros = vuelta % 3 === 0;
    const tabla = Array.from({ length: n }, () => Array.from({ length: m }, () => (enteros ? Math.floor(r() * 4) : r() * 100 - 20)));
    const costo = (i, j) => tabla[i][j];
    const columnas = asignacionMinima(n, m, costo);
    comprobarAsignacion(columnas, n, m);
    const total = columnas.reduce((suma, j, i) => suma + costo(i, j), 0);
    assert.ok(Math.abs(total - minimoFuerzaBruta(n, m, costo)) < 1e-9, `set ${vuelta}: ${total}`);
  }
});

test("points matched to slots by distance alone leave no two leaders crossing, up to 200 points", () => {
  const r = azar(7);
  const caja = { x: 100, y: 100, ancho: 800, alto: 600 };
  for (const n of [2, 5, 20, 60, 120, 200]) {
    for (let vuelta = 0; vuelta < 3; vuelta++) {
      // Some sets spread over the box, some crowded into one corner of it.
      const junto = vuelta === 2;
      const puntos = Array.from({ length: n }, () => ({
        x: caja.x + (junto ? r() * 80 : r() * caja.ancho),
        y: caja.y + (junto ? r() * 80 : r() * caja.alto),
      }));
      const ranuras = ranurasAnillo(caja, 60, n + Math.floor(r() * n));
      const eleccion = asignacionMinima(n, ranuras.length, (i, j) =>
        Math.hypot(puntos[i].x - ranuras[j].x, puntos[i].y - ranuras[j].y),
      );
      comprobarAsignacion(eleccion, n, ranuras.length);
      for (let i = 0; i < n; i++) {
        for (let k = i + 1; k < n; k++) {
          assert.ok(
            !seCruzan(puntos[i], ranuras[eleccion[i]], puntos[k], ranuras[eleccion[k]]),
            `${n} points, set ${vuelta}: leaders ${i} and ${k} cross`,
          );
        }
      }
    }
  }
});

test("fewer columns than rows is refused", () => {
  assert.throws(() => asignacionMinima(3, 2, () => 1));
});

test("segments cross only where they pass through each other", () => {
  const p = (x, y) => ({ x, y });
  const casos = [
    [[p(0, 0), p(2, 2), p(0, 2), p(2, 0)], true, "an X"],
    [[p(0, 0), p(2, 0), p(0, 1), p(2, 1)], false, "parallel"],
    [[p(0, 0), p(1, 1), p(1, 1), p(2, 0)], false, "a shared end"],
    [[p(0, 0), p(2, 0), p(1, 0), p(1, 2)], false, "one ends on the other"],
    [[p(0, 0), p(1, 0), p(2, -1), p(2, 1)], false, "would cross if longer"],
  ];
  for (const [[a, b, c, d], esperado, nombre] of casos) assert.equal(seCruzan(a, b, c, d), esperado, nombre);
});
