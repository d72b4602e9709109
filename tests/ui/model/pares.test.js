import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEstado } from "../../../ui/model/estado.js";
import { cuentaPares, haySinPar, numerosSinPar, tienePar, textoPares, textoSinPar } from "../../../ui/model/pares.js";

function estadoCon(nA, nB) {
  const estado = crearEstado();
  const m = () => ({ nx: 0.5, ny: 0.5, color: "#ef4444", nota: "" });
  estado.paneles.A.marcadores = Array.from({ length: nA }, m);
  estado.paneles.B.marcadores = Array.from({ length: nB }, m);
  return estado;
}

test("pairs are the numbers in both panels; the rest of the longer list lacks partners", () => {
  const casos = [
    [0, 0, "Pares: 0 · sin par: ninguno", "Pares: 0 · sin par: ninguno", "A: ninguno. B: ninguno. ¿Exportar de todos modos?"],
    [3, 3, "Pares: 3 · sin par: ninguno", "Pares: 3 · sin par: ninguno", "A: ninguno. B: ninguno. ¿Exportar de todos modos?"],
    [5, 3, "Pares: 3 · sin par: 4, 5", "Pares: 3 · sin par: ninguno", "A: 4, 5. B: ninguno. ¿Exportar de todos modos?"],
    [0, 2, "Pares: 0 · sin par: ninguno", "Pares: 0 · sin par: 1, 2", "A: ninguno. B: 1, 2. ¿Exportar de todos modos?"],
  ];
  for (const [nA, nB, lineaA, lineaB, pregunta] of casos) {
    const estado = estadoCon(nA, nB);
    assert.equal(cuentaPares(estado), Math.min(nA, nB));
    assert.equal(textoPares(estado, "A"), lineaA);
    assert.equal(textoPares(estado, "B"), lineaB);
    assert.equal(haySinPar(estado), nA !== nB);
    assert.equal(textoSinPar(estado), pregunta);
  }
  const estado = estadoCon(5, 3);
  assert.deepEqual([1, 3, 4].map((k) => tienePar(estado, "A", k)), [true, true, false]);
  assert.deepEqual(numerosSinPar(estado, "A"), [4, 5]);
});

test("a fresh workspace has pairs off", () => {
  assert.equal(crearEstado().pares, false);
});
