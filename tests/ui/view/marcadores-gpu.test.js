import { test } from "node:test";
import assert from "node:assert/strict";
import { tintaDeCeldas } from "../../../ui/view/marcadores-gpu.js";

/** An RGBA atlas of three cells 4 wide and 2 high, with the given pixels (column, row, alpha) set. */
function atlas(pixeles) {
  const datos = new Uint8ClampedArray(12 * 2 * 4);
  for (const [x, y, alfa] of pixeles) datos[4 * (y * 12 + x) + 3] = alfa;
  return datos;
}

test("each atlas cell's first column with ink, counted within the cell; an empty cell gives its width", () => {
  for (const [caso, pixeles, esperado] of [
    ["no ink", [], [4, 4, 4]],
    ["ink on both rows, the leftmost counts", [[2, 0, 255], [1, 1, 90], [7, 0, 255], [8, 1, 255]], [1, 3, 0]],
    ["one faint pixel in the last column of the last cell", [[11, 1, 1]], [4, 4, 3]],
    ["first column of the middle cell", [[4, 0, 255], [6, 1, 255]], [4, 0, 4]],
  ]) {
    assert.deepEqual([...tintaDeCeldas(atlas(pixeles), 4, 2)], esperado, caso);
  }
  const color = atlas([]);
  for (let i = 0; i < color.length; i += 4) color.fill(255, i, i + 3);
  assert.deepEqual([...tintaDeCeldas(color, 4, 2)], [4, 4, 4], "colour with alpha 0 is no ink");
});
