// The mirror in the geometry: a mirrored image is flipped left to right about
// its own centre before it is turned, and clicks map back through the flip.
import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEspacio } from "../../../ui/model/estado.js";
import { aImagen, aPantalla, capasVisibles, transformacion } from "../../../ui/view/geometria.js";

const VISTA = { ancho: 1000, alto: 700 };
const IMAGEN = { identidad: { nombre: "huella.png", sha256: null }, fuente: null, ancho: 500, alto: 400 };

function cerca(real, esperado, mensaje) {
  assert.ok(Math.abs(real - esperado) < 1e-9, `${mensaje} ${real} ≠ ${esperado}`);
}

test("a mirrored transform carries the flag; an unmirrored one has no such field", () => {
  const { estado } = crearEspacio();
  const A = estado.paneles.A;
  assert.equal("espejo" in transformacion(A, VISTA, 1.5), false);
  A.espejo = true;
  assert.equal(transformacion(A, VISTA, 1.5).espejo, true);
  A.imagen = IMAGEN;
  estado.paneles.B.imagen = IMAGEN;
  estado.superposicion.activa = true;
  // In the overlay each layer follows its own panel's mirror.
  assert.deepEqual(capasVisibles(estado, "A", VISTA).map((c) => c.t.espejo === true), [true, false]);
});

test("positions map to the screen through the flip and back to the same image point", () => {
  // View 1000 × 700, a 500 × 400 image at fit 1.5 centred on (500, 350).
  const casos = [
    { grados: 0, nx: 0.75, ny: 0.5, pantalla: { x: 312.5, y: 350 } },
    { grados: 0, nx: 0, ny: 0, pantalla: { x: 875, y: 50 } },
    { grados: 90, nx: 0.75, ny: 0.5, pantalla: { x: 500, y: 162.5 } },
    { grados: 90, nx: 0.5, ny: 0.25, pantalla: { x: 650, y: 350 } },
    { grados: 180, nx: 0.75, ny: 0.5, pantalla: { x: 687.5, y: 350 } },
    { grados: -90, nx: 1, ny: 1, pantalla: { x: 800, y: 725 } },
    { grados: 37.5, nx: 0.2, ny: 0.9, pantalla: null },
  ];
  for (const { grados, nx, ny, pantalla } of casos) {
    const t = { centro: { x: 500, y: 350 }, escala: 1.5, grados, ajuste: 1.5, espejo: true };
    const p = aPantalla(t, IMAGEN, nx, ny);
    if (pantalla) {
      cerca(p.x, pantalla.x, `${grados}° (${nx}, ${ny}) x`);
      cerca(p.y, pantalla.y, `${grados}° (${nx}, ${ny}) y`);
    }
    // Mirrored, the point lies where the unmirrored image shows 1 − nx.
    const reflejo = aPantalla({ ...t, espejo: undefined }, IMAGEN, 1 - nx, ny);
    cerca(p.x, reflejo.x, `${grados}° reflejo x`);
    cerca(p.y, reflejo.y, `${grados}° reflejo y`);
    const vuelta = aImagen(t, IMAGEN, p);
    assert.ok(vuelta, `${grados}° (${nx}, ${ny}) vuelve dentro`);
    cerca(vuelta.nx, nx, `${grados}° nx`);
    cerca(vuelta.ny, ny, `${grados}° ny`);
  }
});

test("a click off the mirrored, turned outline maps to nothing", () => {
  const t = { centro: { x: 500, y: 350 }, escala: 1.5, grados: 90, ajuste: 1.5, espejo: true };
  // Turned by 90° the image spans x 200..800 and y -25..725: (850, 350) lies beside it.
  assert.equal(aImagen(t, IMAGEN, { x: 850, y: 350 }), null);
  assert.deepEqual(aImagen(t, IMAGEN, { x: 500, y: 350 }), { nx: 0.5, ny: 0.5 });
});
