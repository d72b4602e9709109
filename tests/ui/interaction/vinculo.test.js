// Linked views: a step of one panel applied to the other, measured against each print.
import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEspacio } from "../../../ui/model/estado.js";
import { seguirPaso, sumarGiro } from "../../../ui/interaction/vinculo.js";

const imagen = (ancho, alto) => ({ identidad: { nombre: "h.png", sha256: null }, fuente: null, ancho, alto });

/** A linked side-by-side workspace: A 500 × 400, B 1000 × 2000 (larger side four times A's). */
function vinculado() {
  const { estado } = crearEspacio();
  estado.vinculadas = true;
  estado.paneles.A.imagen = imagen(500, 400);
  estado.paneles.B.imagen = imagen(1000, 2000);
  return estado;
}

test("the other panel follows a step as the same share of its own print, kept in its own range", () => {
  const casos = [
    // Pan: B's larger side is 4 times A's, so B moves 4 of its units per unit of A.
    { nombre: "pan", antes: {}, paso: { pan: { x: 10, y: -2.5 } }, campo: "pan", despues: { x: 40, y: -10 } },
    { nombre: "pan at the edge", antes: { pan: { x: 99990, y: -99990 } }, paso: { pan: { x: 10, y: -10 } }, campo: "pan", despues: { x: 100000, y: -100000 } },
    { nombre: "zoom factor", antes: { zoom: 2 }, paso: { zoom: 1.15 / 1 }, campo: "zoom", despues: 2 * 1.15 },
    { nombre: "zoom held at its top", antes: { zoom: 5.5 }, paso: { zoom: 1.5 }, campo: "zoom", despues: 6 },
    { nombre: "zoom held at its bottom", antes: { zoom: 0.5 }, paso: { zoom: 0.5 }, campo: "zoom", despues: 0.4 },
    { nombre: "rotation degrees", antes: { rotacion: 10 }, paso: { grados: 0.5 }, campo: "rotacion", despues: 10.5 },
    { nombre: "rotation held at 180", antes: { rotacion: 170 }, paso: { grados: 30 }, campo: "rotacion", despues: 180 },
    { nombre: "rotation held at -180", antes: { rotacion: -175 }, paso: { grados: -20 }, campo: "rotacion", despues: -180 },
    { nombre: "a quarter turn goes round", antes: { rotacion: 135 }, paso: { grados: 90, vuelta: true }, campo: "rotacion", despues: -135 },
  ];
  for (const { nombre, antes, paso, campo, despues } of casos) {
    const estado = vinculado();
    Object.assign(estado.paneles.B, structuredClone(antes));
    assert.equal(seguirPaso(estado, estado.paneles.A, paso), true, nombre);
    assert.deepEqual(estado.paneles.B[campo], despues, nombre);
    assert.deepEqual(estado.paneles.A.pan, { x: 0, y: 0 }, `${nombre}: the panel that stepped is not touched`);
  }
});

test("a step of B moves A by the inverse share", () => {
  const estado = vinculado();
  seguirPaso(estado, estado.paneles.B, { pan: { x: 40, y: 8 } });
  assert.deepEqual(estado.paneles.A.pan, { x: 10, y: 2 });
});

test("nothing follows unlinked, in the overlay view, or onto a panel without an image", () => {
  const casos = [
    ["unlinked", (e) => { e.vinculadas = false; }],
    ["overlay", (e) => { e.superposicion.activa = true; }],
    ["no image on the other", (e) => { e.paneles.B.imagen = null; }],
  ];
  for (const [nombre, preparar] of casos) {
    const estado = vinculado();
    preparar(estado);
    assert.equal(seguirPaso(estado, estado.paneles.A, { pan: { x: 5, y: 5 }, zoom: 2, grados: 10 }), false, nombre);
    const B = estado.paneles.B;
    assert.deepEqual([B.pan, B.zoom, B.rotacion], [{ x: 0, y: 0 }, 1, 0], nombre);
  }
});

test("turning round the circle stays within -180 to 180 and four quarter turns come back", () => {
  const casos = [[0, 90, 90], [90, 90, 180], [180, 90, -90], [-180, -90, 90], [-90, -90, -180], [12.5, -90, -77.5]];
  for (const [r, g, esperado] of casos) assert.equal(sumarGiro(r, g), esperado, `${r} + ${g}`);
  let r = 37.5;
  for (let i = 0; i < 4; i++) r = sumarGiro(r, 90);
  assert.equal(r, 37.5);
});
