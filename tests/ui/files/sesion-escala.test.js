// The session key of a print's resolution: written only when set, so a session
// without one is the same text as before; read back clamped, with an unknown
// source read as typed.
import { test, mock, before, after } from "node:test";
import assert from "node:assert/strict";
import { crearEstado } from "../../../ui/model/estado.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../../../ui/files/sesion.js";

const DATOS = { caso: "", operador: "", observacion: "" };

before(() => mock.timers.enable({ apis: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 6) }));
after(() => mock.timers.reset());

/** @param {unknown} resolution */
const leida = (resolution) =>
  leerSesion(JSON.stringify({ type: "full_session", version: 2, panels: [{ id: "A", resolution }, { id: "B" }] })).paneles.A.resolucion;

test("the key appears only on a panel with a resolution, last in its entry; the rest of the text is unchanged", () => {
  const estado = crearEstado();
  const sin = serializarSesion(estado, DATOS);
  assert.doesNotMatch(sin, /"resolution"/);

  estado.paneles.B.resolucion = { ppi: 1000, fuente: "regla" };
  const documento = JSON.parse(serializarSesion(estado, DATOS));
  assert.equal("resolution" in documento.panels[0], false);
  assert.equal(Object.keys(documento.panels[1]).at(-1), "resolution");
  assert.deepEqual(documento.panels[1].resolution, { ppi: 1000, source: "ruler" });
  delete documento.panels[1].resolution;
  assert.equal(JSON.stringify(documento, null, 2), JSON.stringify(JSON.parse(sin), null, 2));
});

test("every source goes out and comes back", () => {
  for (const [fuente, source] of [["archivo", "file"], ["escrita", "typed"], ["regla", "ruler"]]) {
    const estado = crearEstado();
    estado.paneles.A.resolucion = { ppi: 508.5, fuente: /** @type {any} */ (fuente) };
    const texto = serializarSesion(estado, DATOS);
    assert.deepEqual(JSON.parse(texto).panels[0].resolution, { ppi: 508.5, source });
    assert.deepEqual(leerSesion(texto).paneles.A.resolucion, { ppi: 508.5, fuente });
  }
});

test("odd values are clamped, defaulted or read as none", () => {
  for (const [valor, esperado] of [
    [{ ppi: 500, source: "file" }, { ppi: 500, fuente: "archivo" }],
    [{ ppi: 250000, source: "ruler" }, { ppi: 100000, fuente: "regla" }],
    [{ ppi: 500, source: "scanner" }, { ppi: 500, fuente: "escrita" }],
    [{ ppi: 500, source: "constructor" }, { ppi: 500, fuente: "escrita" }],
    [{ ppi: 500 }, { ppi: 500, fuente: "escrita" }],
    [{ ppi: 0, source: "typed" }, null],
    [{ ppi: -3, source: "typed" }, null],
    [{ ppi: "500", source: "typed" }, null],
    [{ ppi: null }, null],
    [500, null],
    [[500], null],
    [null, null],
    [undefined, null],
  ]) {
    assert.deepEqual(leida(valor), esperado, JSON.stringify(valor));
  }
});

test("opening a session without the key clears a resolution that was set", () => {
  const estado = crearEstado();
  estado.paneles.A.resolucion = { ppi: 500, fuente: "escrita" };
  aplicarSesion(estado, leerSesion(JSON.stringify({ type: "full_session", version: 2, panels: [{ id: "A" }] })));
  assert.equal(estado.paneles.A.resolucion, null);
});
