import { test } from "node:test";
import assert from "node:assert/strict";
import { filasConTinta } from "../../../ui/view/marcadores-gpu.js";

/** A 3 × 5 RGBA picture whose given rows hold one pixel of the given alpha. */
function imagen(filas) {
  const pixeles = new Uint8ClampedArray(3 * 5 * 4);
  for (const [fila, alfa] of filas) pixeles[4 * (fila * 3 + 1) + 3] = alfa;
  return pixeles;
}

test("the atlas rows with ink: first and one past the last, a faint pixel counting, colour without alpha not", () => {
  for (const [caso, filas, esperado] of [
    ["no ink", [], [0, 0]],
    ["middle rows", [[1, 255], [3, 90]], [1, 4]],
    ["one faint pixel on the last row", [[4, 1]], [4, 5]],
    ["first row", [[0, 255]], [0, 1]],
  ]) {
    assert.deepEqual(filasConTinta(imagen(filas), 3, 5), esperado, caso);
  }
  const color = imagen([]);
  color.fill(255, 0, 3);
  assert.deepEqual(filasConTinta(color, 3, 5), [0, 0], "colour with alpha 0 is no ink");
});
