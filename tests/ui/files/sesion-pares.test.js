// The session key of pairs: `pairs: true` at the top level, written only when
// on, so a session without pairs is the same text; read back, and off when absent.
import { test, mock, before, after } from "node:test";
import assert from "node:assert/strict";
import { crearEstado } from "../../../ui/model/estado.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../../../ui/files/sesion.js";

const DATOS = { caso: "", operador: "", observacion: "" };

before(() => mock.timers.enable({ apis: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 6) }));
after(() => mock.timers.reset());

test("the pairs key appears only when on, at the top level before the panels, and nothing else changes", () => {
  const estado = crearEstado();
  const sin = serializarSesion(estado, DATOS);
  assert.doesNotMatch(sin, /"pairs"/);
  estado.pares = true;
  const documento = JSON.parse(serializarSesion(estado, DATOS));
  assert.equal(documento.pairs, true);
  assert.deepEqual(Object.keys(documento).slice(-2), ["pairs", "panels"]);
  delete documento.pairs;
  assert.equal(JSON.stringify(documento, null, 2), JSON.stringify(JSON.parse(sin), null, 2));
});

test("a saved pairs key reads back; absent or not the boolean true, pairs go off", () => {
  for (const [pairs, esperado] of [[true, true], [undefined, false], ["true", false], [1, false]]) {
    const estado = crearEstado();
    estado.pares = !esperado;
    aplicarSesion(estado, leerSesion(JSON.stringify({ type: "full_session", version: 2, pairs, panels: [{ id: "A" }] })));
    assert.equal(estado.pares, esperado, String(pairs));
  }
});
