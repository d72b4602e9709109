// Every path that puts a panel or the overlay back to its defaults, against
// the one definition of them: a fresh workspace, "Restablecer", a newly loaded
// image, "Centrar capa", and the session reader's fallbacks, alone and after a
// session written from the defaults.
import { test } from "node:test";
import assert from "node:assert/strict";
import { PANEL_INICIAL, SUPERPOSICION_INICIAL, crearEspacio, crearEstado, panelInicial } from "../../../ui/model/estado.js";
import { restablecer } from "../../../ui/interaction/panel.js";
import { centrarCapa } from "../../../ui/interaction/ventana.js";
import { instalarImagen } from "../../../ui/intake/instalar.js";
import { leerPanel, leerSesion, serializarSesion } from "../../../ui/files/sesion.js";

const DATOS = { caso: "", operador: "", observacion: "" };

/** The panel fields the definition gives, as a panel holds them. */
const definidos = (p) => ({
  brillo: p.brillo, contraste: p.contraste, grises: p.grises, rotacion: p.rotacion, invertir: p.invertir, espejo: p.espejo,
  zoom: p.zoom, pan: { ...p.pan }, guia: { ...p.guia }, color: p.color,
});
const PANEL = definidos(PANEL_INICIAL);
const encuadre = (p) => ({ zoom: p.zoom, pan: { ...p.pan }, desplazamiento: p.guia.desplazamiento });
const ENCUADRE = encuadre(PANEL_INICIAL);
const colocacion = (s) => ({ rotacion: s.rotacion, desplazamiento: { ...s.desplazamiento }, escala: s.escala });
const superposicion = (s) => ({ activa: s.activa, superior: s.superior, opacidad: s.opacidad, ...colocacion(s) });

/** A panel changed in every field the definition covers. */
function trabajado() {
  const p = panelInicial("A");
  Object.assign(p, { brillo: 140, contraste: 80, grises: 30, rotacion: -12.5, invertir: true, espejo: true, zoom: 2.5, color: "#84cc16" });
  Object.assign(p.pan, { x: 40, y: -7 });
  Object.assign(p.guia, { activa: true, tipo: "angle", angulo: 33, desplazamiento: -18 });
  return p;
}

/** An overlay changed in every field the definition covers. */
function superpuesta() {
  const { superposicion: s } = crearEstado();
  Object.assign(s, { activa: true, superior: "A", opacidad: 0.8, rotacion: 12, escala: 1.3 });
  Object.assign(s.desplazamiento, { x: 30, y: -4 });
  return s;
}

test("a fresh panel and a fresh overlay hold the definitions, and share no object with them", () => {
  const espacio = crearEspacio();
  for (const p of Object.values(espacio.estado.paneles)) {
    assert.deepEqual(definidos(p), PANEL);
    assert.notEqual(p.pan, PANEL_INICIAL.pan);
    assert.notEqual(p.guia, PANEL_INICIAL.guia);
  }
  assert.deepEqual(superposicion(espacio.estado.superposicion), superposicion(SUPERPOSICION_INICIAL));
  assert.notEqual(espacio.estado.superposicion.desplazamiento, SUPERPOSICION_INICIAL.desplazamiento);
});

test("Restablecer and a new image give the definition's values back; what they keep stays", () => {
  const p = trabajado();
  restablecer(p);
  assert.deepEqual(definidos(p), { ...PANEL, guia: { ...p.guia, desplazamiento: PANEL.guia.desplazamiento }, color: "#84cc16" });
  assert.deepEqual({ activa: p.guia.activa, tipo: p.guia.tipo, angulo: p.guia.angulo }, { activa: true, tipo: "angle", angulo: 33 });

  const espacio = crearEspacio();
  const A = Object.assign(espacio.estado.paneles.A, trabajado(), { id: "A" });
  const app = { espacio, controladores: { A: { vista: () => ({ ancho: 1000, alto: 700 }) } }, sincronizarVista: () => {} };
  const mapa = { width: 50, height: 40, close() {} };
  instalarImagen(app, A, { identidad: { nombre: "nueva.png", sha256: null }, mapa }, "conservar", false);
  assert.deepEqual(encuadre(A), ENCUADRE);
  assert.equal(A.brillo, 140);
});

test("Centrar capa gives the definition's placement back and keeps opacity and the top layer", () => {
  const s = superpuesta();
  centrarCapa(s);
  assert.deepEqual(colocacion(s), colocacion(SUPERPOSICION_INICIAL));
  assert.deepEqual([s.activa, s.superior, s.opacidad], [true, "A", 0.8]);
});

test("the session reader falls back to the definitions for missing and unusable values", () => {
  const inservibles = {
    brightness: "150", contrast: null, grayscale: Number.NaN, rotation: "0", invert: "sí", mirror: 1, zoom: Infinity,
    panX: "4", panY: {}, guideEnabled: "true", guidePreset: "diagonal", guideAngle: [], guideOffsetY: false, markerColor: "rojo",
  };
  const casos = [
    { nombre: "no values", entrada: {}, legado: false },
    { nombre: "unusable values", entrada: inservibles, legado: false },
    { nombre: "a legacy entry without values", entrada: {}, legado: true },
  ];
  for (const { nombre, entrada, legado } of casos) assert.deepEqual(definidos(leerPanel(entrada, legado)), PANEL, nombre);

  const sinSuperposicion = leerSesion(JSON.stringify({ type: "full_session", version: 2, panels: [{ id: "A" }, { id: "B" }] }));
  assert.deepEqual(superposicion(sinSuperposicion.superposicion), superposicion(SUPERPOSICION_INICIAL));
  const inservible = { enabled: "yes", topLayer: "C", alpha: "0.2", rotation: null, offsetX: "1", offsetY: [], scale: -Infinity };
  const leida = leerSesion(JSON.stringify({ type: "full_session", version: 2, overlay: inservible, panels: [{ id: "A" }] }));
  assert.deepEqual(superposicion(leida.superposicion), superposicion(SUPERPOSICION_INICIAL));
});

test("a session written from the defaults reads back as the definitions", () => {
  const leida = leerSesion(serializarSesion(crearEstado(), DATOS));
  for (const id of ["A", "B"]) assert.deepEqual(definidos(leida.paneles[id]), PANEL, id);
  assert.deepEqual(superposicion(leida.superposicion), superposicion(SUPERPOSICION_INICIAL));
});
