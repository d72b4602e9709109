import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { panelInicial } from "../../../ui/model/estado.js";
import { textosProcedencia } from "../../../ui/export/procedencia.js";

/** @param {(operacion: string) => Promise<any>} invocar */
const conPuente = (invocar) => {
  globalThis.__PUENTE__ = { invocar, escuchar: async () => 0, dejarDeEscuchar: async () => {} };
};
afterEach(() => {
  delete globalThis.__PUENTE__;
});

const momento = new Date(Date.UTC(2026, 2, 5, 14, 5, 7, 123));

test("provenance names the program with the host's version, the moment and each image shown", async () => {
  conPuente(async (operacion) => (operacion === "version" ? "0.1.0" : null));
  const A = panelInicial("A");
  const B = panelInicial("B");
  A.imagen = { identidad: { nombre: "ñandú.bmp", sha256: "ab".repeat(32) }, fuente: null, ancho: 1, alto: 1 };
  B.imagen = { identidad: { nombre: "sin-huella.png", sha256: null }, fuente: null, ancho: 1, alto: 1 };
  assert.deepEqual(await textosProcedencia(momento, [A, B]), [
    ["Software", "VELDORANTIKA PRINT 0.1.0"],
    ["Creation Time", "2026-03-05T14:05:07.123Z"],
    ["fileNameA", "ñandú.bmp"],
    ["sha256A", "ab".repeat(32)],
    ["fileNameB", "sin-huella.png"],
  ]);
});

test("a host that cannot tell its version does not stop the export", async () => {
  for (const preparar of [
    () => conPuente(async () => { throw new Error("sin respuesta"); }),
    () => conPuente(async () => ""),
    () => {},
  ]) {
    preparar();
    assert.deepEqual(await textosProcedencia(momento, []), [
      ["Software", "VELDORANTIKA PRINT"],
      ["Creation Time", "2026-03-05T14:05:07.123Z"],
    ]);
    delete globalThis.__PUENTE__;
  }
});
