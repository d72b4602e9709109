// Placing the top layer by hand: with the pointer, by one base pixel, by a tenth of a degree.
import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEspacio } from "../../../ui/model/estado.js";
import { capasVisibles } from "../../../ui/view/geometria.js";
import { empujarCapa, girarCapa, moverCapa } from "../../../ui/interaction/capa-superior.js";

const VISTA = { ancho: 933, alto: 547 };
const imagen = (ancho, alto) => ({ identidad: { nombre: "h.png", sha256: null }, fuente: null, ancho, alto });

function superpuesto({ superior = "B", zoomBase = 1, soloSuperior = false } = {}) {
  const { estado } = crearEspacio();
  estado.superposicion.activa = true;
  estado.superposicion.superior = superior;
  estado.paneles.A.imagen = imagen(500, 400);
  estado.paneles.B.imagen = imagen(300, 640);
  const base = superior === "B" ? estado.paneles.A : estado.paneles.B;
  base.zoom = zoomBase;
  base.rotacion = 30;
  if (soloSuperior) base.imagen = null;
  return estado;
}

/** Where the top layer's centre and the base layer's scale (layout pixels per base pixel) are on screen. */
function medir(estado) {
  const lista = capasVisibles(estado, "A", VISTA);
  const arriba = lista.at(-1);
  return { centro: arriba.t.centro, pixelBase: lista.length === 2 ? lista[0].t.escala : null };
}

test("a Shift-drag moves the top layer's centre by exactly the pointer's movement, the base stays", () => {
  for (const superior of ["A", "B"]) {
    for (const soloSuperior of [false, true]) {
      const estado = superpuesto({ superior, zoomBase: 2.5, soloSuperior });
      const antes = medir(estado).centro;
      const pans = structuredClone([estado.paneles.A.pan, estado.paneles.B.pan]);
      assert.equal(moverCapa(estado, VISTA, 17, -9.5), true);
      const ahora = medir(estado).centro;
      const nombre = `${superior} on top${soloSuperior ? ", alone" : ""}`;
      assert.ok(Math.abs(ahora.x - antes.x - 17) < 1e-9 && Math.abs(ahora.y - antes.y + 9.5) < 1e-9, nombre);
      assert.deepEqual([estado.paneles.A.pan, estado.paneles.B.pan], pans, `${nombre}: no pan changes`);
    }
  }
});

test("Shift+arrow nudges the top layer by one base pixel as the base is shown; Alt+arrow turns it by exactly 0.1°", () => {
  for (const zoomBase of [1, 2.5, 0.4]) {
    const estado = superpuesto({ zoomBase });
    const { centro: antes, pixelBase } = medir(estado);
    empujarCapa(estado, 1, 0);
    empujarCapa(estado, 0, -1);
    empujarCapa(estado, 0, -1);
    const { centro: ahora } = medir(estado);
    assert.ok(Math.abs(ahora.x - antes.x - pixelBase) < 1e-9, `zoom ${zoomBase}: right by one base pixel`);
    assert.ok(Math.abs(ahora.y - antes.y + 2 * pixelBase) < 1e-9, `zoom ${zoomBase}: up by two`);
  }
  const uno = superpuesto();
  empujarCapa(uno, -1, 1);
  assert.deepEqual(uno.superposicion.desplazamiento, { x: -1, y: 1 }, "at zoom 1 one offset unit");

  const casos = [
    { desde: 0, pasos: [0.1, 0.1, 0.1], hasta: 0.3 },
    { desde: 12.37, pasos: [0.1], hasta: 12.47 },
    { desde: -0.05, pasos: [-0.1, -0.1], hasta: -0.25 },
    { desde: 179.95, pasos: [0.1], hasta: 180 },
    { desde: -180, pasos: [-0.1], hasta: -180 },
  ];
  for (const { desde, pasos, hasta } of casos) {
    const estado = superpuesto();
    estado.superposicion.rotacion = desde;
    for (const g of pasos) girarCapa(estado, g);
    assert.equal(estado.superposicion.rotacion, hasta, `${desde} ${pasos}`);
  }
});

test("without a top print, or side by side, there is no layer to place", () => {
  const casos = [
    ["side by side", (e) => { e.superposicion.activa = false; }],
    ["no top print", (e) => { e.paneles.B.imagen = null; }],
  ];
  for (const [nombre, preparar] of casos) {
    const estado = superpuesto();
    preparar(estado);
    assert.deepEqual([moverCapa(estado, VISTA, 5, 5), empujarCapa(estado, 1, 0), girarCapa(estado, 0.1)], [false, false, false], nombre);
    assert.deepEqual([estado.superposicion.desplazamiento, estado.superposicion.rotacion], [{ x: 0, y: 0 }, 0], nombre);
  }
});
