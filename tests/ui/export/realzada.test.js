import { test } from "node:test";
import assert from "node:assert/strict";
import { tamanoRealzada } from "../../../ui/export/realzada.js";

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
