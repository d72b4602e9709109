// The session keys of the mirror, the linked views and the overlay's colour view: written only when on,
// so a session that does not use them is the same text, and read back; a
// session without them reads as off.
import { test, mock, before, after } from "node:test";
import assert from "node:assert/strict";
import { crearEstado } from "../../../ui/model/estado.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../../../ui/files/sesion.js";

const DATOS = { caso: "", operador: "", observacion: "" };

before(() => mock.timers.enable({ apis: ["Date"], now: Date.UTC(2026, 0, 2, 3, 4, 5, 6) }));
after(() => mock.timers.reset());

test("mirror, link and colour keys appear only when on, in their places, and the rest of the text is unchanged", () => {
  const estado = crearEstado();
  const sin = serializarSesion(estado, DATOS);
  assert.doesNotMatch(sin, /"mirror"|"linked"|"colors"/);

  estado.paneles.B.espejo = true;
  estado.vinculadas = true;
  estado.superposicion.colores = true;
  const con = serializarSesion(estado, DATOS);
  const documento = JSON.parse(con);
  assert.equal(documento.linked, true);
  assert.deepEqual(Object.entries(documento.overlay).at(-1), ["colors", true], "last in the overlay object");
  assert.deepEqual(Object.keys(documento).slice(-3), ["overlay", "linked", "panels"]);
  assert.equal("mirror" in documento.panels[0], false);
  const claves = Object.keys(documento.panels[1]);
  assert.equal(claves[claves.indexOf("invert") + 1], "mirror");
  assert.equal(documento.panels[1].mirror, true);
  // Taking the two keys out gives back the text of the session without them.
  delete documento.linked;
  delete documento.panels[1].mirror;
  delete documento.overlay.colors;
  assert.equal(JSON.stringify(documento, null, 2), JSON.stringify(JSON.parse(sin), null, 2));
});

test("a saved mirror, link and colour view read back; absent or not the boolean true they read as off", () => {
  const casos = [
    { texto: { linked: true, overlay: { colors: true }, panels: [{ id: "A", mirror: true }, { id: "B" }] }, vinculadas: true, A: true, B: false, colores: true },
    { texto: { panels: [{ id: "A" }, { id: "B" }] }, vinculadas: false, A: false, B: false, colores: false },
    { texto: { linked: "true", overlay: { colors: "true" }, panels: [{ id: "A", mirror: 1 }, { id: "B", mirror: "yes" }] }, vinculadas: false, A: false, B: false, colores: false },
    { texto: { colors: true, overlay: { colors: 1 }, panels: [{ id: "A" }, { id: "B" }] }, vinculadas: false, A: false, B: false, colores: false },
  ];
  for (const { texto, vinculadas, A, B, colores } of casos) {
    const leida = leerSesion(JSON.stringify({ type: "full_session", version: 2, ...texto }));
    assert.deepEqual(
      [leida.vinculadas, leida.paneles.A.espejo, leida.paneles.B.espejo, leida.superposicion.colores],
      [vinculadas, A, B, colores],
      JSON.stringify(texto),
    );
  }
});

test("opening a session without the keys turns a mirror, a link and the colour view that were on off", () => {
  const estado = crearEstado();
  estado.paneles.A.espejo = true;
  estado.vinculadas = true;
  estado.superposicion.colores = true;
  aplicarSesion(estado, leerSesion(JSON.stringify({ type: "full_session", version: 2, panels: [{ id: "A" }] })));
  assert.equal(estado.paneles.A.espejo, false);
  assert.equal(estado.vinculadas, false);
  assert.equal(estado.superposicion.colores, false);
});
