import { test } from "node:test";
import assert from "node:assert/strict";
import { redondear, textoNumero } from "../../../ui/model/numeros.js";

test("numbers are written as the shortest plain decimal that reads back as the same value", () => {
  const casos = [
    [0, "0"],
    [-0, "0"],
    [90, "90"],
    [-12.5, "-12.5"],
    [0.1 + 0.2, "0.30000000000000004"],
    [0.000001, "0.000001"],
    // Where JavaScript's own form turns to exponent notation.
    [1e-7, "0.0000001"],
    [-1e-7, "-0.0000001"],
    [1.5e-7, "0.00000015"],
    [-2.345e-10, "-0.0000000002345"],
    [123456789e-20, "0.00000000000123456789"],
    [5e-324, `0.${"0".repeat(323)}5`],
    [999999999999999900000, "999999999999999900000"],
    [1e21, "1000000000000000000000"],
    [-1.25e22, "-12500000000000000000000"],
    [1.7976931348623157e308, `17976931348623157${"0".repeat(292)}`],
  ];
  for (const [valor, texto] of casos) {
    assert.equal(textoNumero(valor), texto, String(valor));
    assert.equal(Number(texto), valor === 0 ? 0 : valor, `${texto} reads back`);
  }
});

test("rounding takes halves towards positive infinity and never gives negative zero", () => {
  const casos = [
    [2.5, 3],
    [-2.5, -2],
    [-0.4, 0],
    [-0, 0],
    [1.49, 1],
  ];
  for (const [valor, entero] of casos) {
    assert.ok(Object.is(redondear(valor), entero), `${valor} → ${entero}`);
  }
});
