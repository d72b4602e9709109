import { test } from "node:test";
import assert from "node:assert/strict";
import { cuartosDeVuelta, tamanoRealzada } from "../../../ui/export/realzada.js";
import { girarCuarto } from "../../../ui/export/giro.js";

test("the enhanced image is the box that holds the turned image", () => {
  const casos = [
    // ancho, alto, grados, resultado
    [500, 400, 0, [500, 400]],
    [500, 400, 90, [400, 500]],
    [500, 400, -90, [400, 500]],
    [500, 400, 180, [500, 400]],
    [500, 400, -180, [500, 400]],
    [500, 500, 45, [707, 707]],
    [500, 400, 30, [633, 596]],
    [1, 1, 45, [1, 1]],
    [1, 1, 0, [1, 1]],
    [3, 1, 90, [1, 3]],
    // 1 × 2 at 30°: 0.866 + 1 = 1.866 → 2, and 0.5 + 1.732 = 2.232 → 2.
    [1, 2, 30, [2, 2]],
    // 3 × 2 at 90° is exactly 2 × 3 even though cos 90° is not exactly 0 in floating point.
    [3, 2, 90, [2, 3]],
  ];
  for (const [ancho, alto, grados, [w, h]] of casos) {
    assert.deepEqual(tamanoRealzada(ancho, alto, grados), { ancho: w, alto: h }, `${ancho}×${alto} a ${grados}°`);
  }
});

test("a rotation counts as quarter turns only when it is a whole number of them", () => {
  const casos = [
    [0, 0], [-0, 0], [90, 1], [180, 2], [-180, 2], [-90, 3], [270, 3], [-270, 1], [360, 0],
    [45, null], [89.5, null], [90.0001, null], [-30, null],
  ];
  for (const [grados, cuartos] of casos) assert.equal(cuartosDeVuelta(grados), cuartos, `${grados}°`);
});

test("a quarter turn moves each pixel of a 3 × 2 picture to its place", () => {
  // 1 2 3
  // 4 5 6
  const origen = Uint32Array.of(1, 2, 3, 4, 5, 6);
  // Clockwise the left column, read from the bottom, becomes the top row; anticlockwise the right column, from the top.
  assert.deepEqual([...girarCuarto(origen, 3, 2, true)], [4, 1, 5, 2, 6, 3]);
  assert.deepEqual([...girarCuarto(origen, 3, 2, false)], [3, 6, 2, 5, 1, 4]);
  assert.deepEqual([...origen], [1, 2, 3, 4, 5, 6], "the input is left as it was");
});

test("on pictures larger than a tile, quarter turns compose as rotations do", () => {
  // Sizes that end in part tiles and part groups of eight rows, in both
  // directions; each pixel holds its own index.
  for (const [ancho, alto] of [[130, 70], [64, 67], [67, 64], [1, 200], [200, 1], [9, 9]]) {
    const origen = Uint32Array.from({ length: ancho * alto }, (_, i) => i);
    const horario = girarCuarto(origen, ancho, alto, true);
    // The first row of a clockwise turn is the first column read upward.
    assert.deepEqual([...horario.subarray(0, alto)], Array.from({ length: alto }, (_, k) => (alto - 1 - k) * ancho), `${ancho}×${alto}`);
    assert.deepEqual([...girarCuarto(horario, alto, ancho, false)], [...origen], `${ancho}×${alto}: there and back`);
    assert.deepEqual([...girarCuarto(horario, alto, ancho, true)], [...origen].reverse(), `${ancho}×${alto}: two make a half turn`);
    const tres = girarCuarto(girarCuarto(horario, alto, ancho, true), ancho, alto, true);
    assert.deepEqual([...girarCuarto(origen, ancho, alto, false)], [...tres], `${ancho}×${alto}: three clockwise make one anticlockwise`);
  }
});
