// The linked overlay: zoom and pan steps that move both prints as one picture,
// so that every pair of points that lie over each other stays together.
import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { crearEspacio } from "../../../ui/model/estado.js";
import { capasVisibles, rotarPunto, aPantalla } from "../../../ui/view/geometria.js";
import { panVinculado, seguirSuperpuesto, vinculoSuperpuesto, zoomVinculado } from "../../../ui/interaction/vinculo-superpuesto.js";

const VISTA = { ancho: 933, alto: 547 };
const imagen = (ancho, alto) => ({ identidad: { nombre: "h.png", sha256: null }, fuente: null, ancho, alto });

/**
 * A linked overlay workspace. `en`: values laid onto panels A and B and the overlay.
 * @param {{ A?: object, B?: object, sup?: object }} [en]
 */
function superpuesto(en = {}) {
  const { estado } = crearEspacio();
  estado.vinculadas = true;
  estado.superposicion.activa = true;
  estado.paneles.A.imagen = imagen(500, 400);
  estado.paneles.B.imagen = imagen(300, 640);
  Object.assign(estado.paneles.A, structuredClone(en.A ?? {}));
  Object.assign(estado.paneles.B, structuredClone(en.B ?? {}));
  Object.assign(estado.superposicion, structuredClone(en.sup ?? {}));
  return estado;
}

/** The normalised position of the top print under a screen point, inside the print or not. */
function bajo(t, img, p) {
  const w = rotarPunto({ x: p.x - t.centro.x, y: p.y - t.centro.y }, -t.grados);
  return { nx: ((t.espejo ? -1 : 1) * w.x) / t.escala / img.ancho + 0.5, ny: w.y / t.escala / img.alto + 0.5 };
}

/**
 * Points of the base print and the points of the top print that lie over them
 * now, and a reader of where each pair is drawn on screen.
 */
function parejas(estado) {
  const [base, sup] = capasVisibles(estado, "A", VISTA);
  const puntos = [[0.1, 0.2], [0.5, 0.5], [0.9, 0.75], [0.3, 1]].map(([nx, ny]) => {
    const s = aPantalla(base.t, base.imagen, nx, ny);
    return { nx, ny, arriba: bajo(sup.t, sup.imagen, s) };
  });
  return () => {
    const [b, a] = capasVisibles(estado, "A", VISTA);
    return puntos.map(({ nx, ny, arriba }) => [aPantalla(b.t, b.imagen, nx, ny), aPantalla(a.t, a.imagen, arriba.nx, arriba.ny)]);
  };
}

const distancia = (p, q) => Math.hypot(p.x - q.x, p.y - q.y);

/** Every pair lies together within a hair (the step is exact up to rounding). */
function juntas(leer, mensaje) {
  for (const [p, q] of leer()) assert.ok(distancia(p, q) < 1e-6, `${mensaje}: ${JSON.stringify(p)} vs ${JSON.stringify(q)}`);
}

const placement = fc.record({
  superior: fc.constantFrom("A", "B"),
  A: fc.record({ zoom: fc.double({ min: 0.4, max: 6, noNaN: true }), rotacion: fc.double({ min: -180, max: 180, noNaN: true }), espejo: fc.boolean(), pan: fc.record({ x: fc.double({ min: -800, max: 800, noNaN: true }), y: fc.double({ min: -800, max: 800, noNaN: true }) }) }),
  B: fc.record({ zoom: fc.double({ min: 0.4, max: 6, noNaN: true }), rotacion: fc.double({ min: -180, max: 180, noNaN: true }), espejo: fc.boolean(), pan: fc.record({ x: fc.double({ min: -800, max: 800, noNaN: true }), y: fc.double({ min: -800, max: 800, noNaN: true }) }) }),
  sup: fc.record({ rotacion: fc.double({ min: -180, max: 180, noNaN: true }), escala: fc.double({ min: 0.5, max: 1.5, noNaN: true }), desplazamiento: fc.record({ x: fc.double({ min: -500, max: 500, noNaN: true }), y: fc.double({ min: -500, max: 500, noNaN: true }) }) }),
});

test("a linked zoom step keeps every pair of points together, zooms the picture by the factor and keeps the pans", () => {
  fc.assert(
    fc.property(placement, fc.double({ min: 0.2, max: 5, noNaN: true }), (caso, factor) => {
      const estado = superpuesto({ A: caso.A, B: caso.B, sup: { ...caso.sup, superior: caso.superior } });
      const leer = parejas(estado);
      const [[p0], [p1]] = leer();
      const antes = distancia(p0, p1);
      const pans = [estado.paneles.A.pan, estado.paneles.B.pan].map((p) => ({ ...p }));
      const aplicado = zoomVinculado(estado, factor);
      assert.ok(aplicado !== null && aplicado > 0);
      juntas(leer, "zoom");
      const [[q0], [q1]] = leer();
      assert.ok(Math.abs(distancia(q0, q1) - antes * aplicado) < 1e-6 * Math.max(1, antes), "the picture grows by the factor applied");
      assert.deepEqual([estado.paneles.A.pan, estado.paneles.B.pan], pans, "zooming leaves the pans");
      for (const id of ["A", "B"]) {
        const z = estado.paneles[id].zoom;
        assert.ok(z >= 0.4 && z <= 6, `zoom ${id} ${z} in range`);
      }
      if (aplicado !== factor) {
        const enLimite = ["A", "B"].some((id) => [0.4, 6].includes(estado.paneles[id].zoom));
        assert.ok(enLimite, "a shortened step ends with one zoom on its limit");
      }
    }),
    { numRuns: 300 },
  );
});

test("a linked pan step moves both prints by the pointer's movement on screen, pairs together", () => {
  fc.assert(
    fc.property(placement, fc.double({ min: -300, max: 300, noNaN: true }), fc.double({ min: -300, max: 300, noNaN: true }), (caso, dx, dy) => {
      const estado = superpuesto({ A: caso.A, B: caso.B, sup: { ...caso.sup, superior: caso.superior } });
      const leer = parejas(estado);
      const [[antes]] = leer();
      const desplazamiento = { ...estado.superposicion.desplazamiento };
      assert.equal(panVinculado(estado, VISTA, dx, dy), true);
      juntas(leer, "pan");
      const [[despues]] = leer();
      assert.ok(Math.abs(despues.x - antes.x - dx) < 1e-6 && Math.abs(despues.y - antes.y - dy) < 1e-6, "the picture follows the pointer");
      assert.deepEqual(estado.superposicion.desplazamiento, desplazamiento, "panning leaves the alignment's offset");
    }),
    { numRuns: 300 },
  );
});

test("a step stops for both prints where the first value reaches its limit", () => {
  const casos = [
    { nombre: "B's zoom reaches 6 first", en: { A: { zoom: 2 }, B: { zoom: 5 } }, factor: 1.5, aplicado: 6 / 5, zooms: [2.4, 6] },
    { nombre: "A's zoom reaches 0.4 first", en: { A: { zoom: 0.5 }, B: { zoom: 3 } }, factor: 0.5, aplicado: 0.8, zooms: [0.4, 2.4] },
    { nombre: "one already at its limit stops the other too", en: { A: { zoom: 1 }, B: { zoom: 6 } }, factor: 1.15, aplicado: 1, zooms: [1, 6] },
    { nombre: "out from a limit goes", en: { A: { zoom: 1 }, B: { zoom: 6 } }, factor: 0.5, aplicado: 0.5, zooms: [0.5, 3] },
    { nombre: "the offset reaches 100000 first", en: { A: { zoom: 0.5 }, B: { zoom: 0.5 }, sup: { desplazamiento: { x: 40000, y: 0 } } }, factor: 3, aplicado: 2.5, zooms: [1.25, 1.25] },
  ];
  for (const { nombre, en, factor, aplicado, zooms } of casos) {
    const estado = superpuesto(en);
    const leer = parejas(estado);
    const real = zoomVinculado(estado, factor);
    assert.ok(Math.abs(real - aplicado) < 1e-12, `${nombre}: factor ${real}`);
    const vistos = [estado.paneles.A.zoom, estado.paneles.B.zoom];
    zooms.forEach((z, i) => assert.ok(Math.abs(vistos[i] - z) < 1e-12, `${nombre}: zooms ${vistos}`));
    assert.ok(Math.abs(estado.superposicion.desplazamiento.x) <= 100000, nombre);
    juntas(leer, nombre);
  }

  const estado = superpuesto({ A: { pan: { x: 99990, y: 0 } } });
  const leer = parejas(estado);
  panVinculado(estado, VISTA, 10000, 5000);
  assert.equal(estado.paneles.A.pan.x, 100000, "A's pan stops on its limit");
  assert.ok(estado.paneles.A.pan.y > 0 && estado.paneles.A.pan.y < 5000 / 0.5, "and the whole step is shortened alike");
  juntas(leer, "pan at the limit");
});

test("a panel's zoom step becomes the linked step, ending on the value asked for unless a limit shortens it", () => {
  const estado = superpuesto({ A: { zoom: 1.15 }, B: { zoom: 2 } });
  const leer = parejas(estado);
  estado.paneles.A.zoom = 1.3;
  assert.equal(seguirSuperpuesto(estado, estado.paneles.A, { zoom: 1.3 / 1.15 }), true);
  assert.equal(estado.paneles.A.zoom, 1.3);
  juntas(leer, "wheel step");

  estado.paneles.B.zoom = 5.9;
  const leer2 = parejas(estado);
  estado.paneles.A.zoom = 1.45;
  seguirSuperpuesto(estado, estado.paneles.A, { zoom: 1.45 / 1.3 });
  assert.equal(estado.paneles.B.zoom, 6);
  assert.ok(Math.abs(estado.paneles.A.zoom - (1.3 * 6) / 5.9) < 1e-12, `A stops with B: ${estado.paneles.A.zoom}`);
  juntas(leer2, "wheel step at a limit");

  assert.equal(seguirSuperpuesto(estado, estado.paneles.A, { grados: 10 }), false, "a turn is not a linked overlay step");
});

test("the linked overlay holds only linked, overlaid, with both prints; otherwise nothing moves", () => {
  const casos = [
    ["unlinked", (e) => { e.vinculadas = false; }],
    ["side by side", (e) => { e.superposicion.activa = false; }],
    ["no base print", (e) => { e.paneles.A.imagen = null; }],
    ["no top print", (e) => { e.paneles.B.imagen = null; }],
  ];
  for (const [nombre, preparar] of casos) {
    const estado = superpuesto();
    preparar(estado);
    const antes = structuredClone([estado.paneles.A.zoom, estado.paneles.B.zoom, estado.paneles.B.pan, estado.superposicion.desplazamiento]);
    assert.equal(vinculoSuperpuesto(estado), false, nombre);
    assert.equal(zoomVinculado(estado, 2), null, nombre);
    assert.equal(panVinculado(estado, VISTA, 5, 5), false, nombre);
    assert.deepEqual([estado.paneles.A.zoom, estado.paneles.B.zoom, estado.paneles.B.pan, estado.superposicion.desplazamiento], antes, nombre);
  }
});
