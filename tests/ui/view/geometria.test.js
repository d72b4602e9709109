import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { crearEspacio } from "../../../ui/model/estado.js";
import {
  ajusteVista, ladoMayor, transformacion, capasVisibles, rotarPunto, aPantalla, aImagen,
  convertirPantallaV1, rangoDesplazamiento, arrastrar,
} from "../../../ui/view/geometria.js";

const VISTA = { ancho: 1000, alto: 700 };

/** A loaded image of the given size; the geometry never looks at its pixels. */
function imagen(ancho, alto, nombre = "huella.png") {
  return { identidad: { nombre, sha256: null }, fuente: null, ancho, alto };
}

function cerca(real, esperado, mensaje) {
  assert.ok(Math.abs(real - esperado) < 1e-9, `${mensaje ?? ""} ${real} ≠ ${esperado}`);
}

function puntoCerca(real, esperado) {
  cerca(real.x, esperado.x, "x");
  cerca(real.y, esperado.y, "y");
}

test("the fit fills the tighter dimension inside the margin and never enlarges beyond 1.5", () => {
  const casos = [
    { vista: VISTA, tamano: { ancho: 500, alto: 400 }, ajuste: 1.5 },
    { vista: VISTA, tamano: { ancho: 100, alto: 100 }, ajuste: 1.5 },
    { vista: VISTA, tamano: { ancho: 500, alto: 500 }, ajuste: 1.352 },
    { vista: VISTA, tamano: { ancho: 2000, alto: 1000 }, ajuste: 0.488 },
    { vista: VISTA, tamano: { ancho: 1000, alto: 2000 }, ajuste: 0.338 },
    { vista: { ancho: 20, alto: 700 }, tamano: { ancho: 100, alto: 100 }, ajuste: 0.01 },
    { vista: { ancho: 0, alto: 0 }, tamano: { ancho: 4, alto: 2 }, ajuste: 0.25 },
  ];
  for (const { vista, tamano, ajuste } of casos) cerca(ajusteVista(vista, tamano), ajuste, `${vista.ancho}×${vista.alto} ${tamano.ancho}×${tamano.alto}`);
  assert.equal(ladoMayor({ ancho: 300, alto: 800 }), 800);
  assert.equal(ladoMayor({ ancho: 800, alto: 300 }), 800);
});

test("a panel's transform puts the pan in fit units and zooms about the image centre", () => {
  const { estado } = crearEspacio();
  const p = estado.paneles.A;
  Object.assign(p, { pan: { x: 10, y: -4 }, zoom: 2, rotacion: 30 });
  assert.deepEqual(transformacion(p, VISTA, 1.5), { centro: { x: 515, y: 344 }, escala: 3, grados: 30, ajuste: 1.5 });
  p.zoom = 6;
  assert.deepEqual(transformacion(p, VISTA, 1.5).centro, { x: 515, y: 344 });
});

test("side by side each canvas shows only its own panel's image, opaque and fitted alone", () => {
  const { estado } = crearEspacio();
  assert.deepEqual(capasVisibles(estado, "A", VISTA), []);
  estado.paneles.A.imagen = imagen(500, 400);
  assert.deepEqual(capasVisibles(estado, "B", VISTA), []);
  const [capa, ...resto] = capasVisibles(estado, "A", VISTA);
  assert.deepEqual(resto, []);
  assert.equal(capa.panel, estado.paneles.A);
  assert.equal(capa.imagen, estado.paneles.A.imagen);
  assert.equal(capa.opacidad, 1);
  assert.deepEqual(capa.t, { centro: { x: 500, y: 350 }, escala: 1.5, grados: 0, ajuste: 1.5 });
});

/** The overlay of a 500 × 400 base and a 250 × 250 top in a 1000 × 700 view. */
function superposicionEjemplo() {
  const { estado } = crearEspacio();
  const { A, B } = estado.paneles;
  A.imagen = imagen(500, 400, "a.png");
  B.imagen = imagen(250, 250, "b.png");
  Object.assign(A, { zoom: 1.25, rotacion: 10, pan: { x: 4, y: 0 } });
  Object.assign(B, { zoom: 0.8, rotacion: -20, pan: { x: 0, y: 6 } });
  Object.assign(estado.superposicion, { activa: true, opacidad: 0.3, rotacion: 5, escala: 1.5, desplazamiento: { x: 10, y: -20 } });
  return estado;
}

test("the overlay fits both images together, the top scaled by the ratio of their larger sides", () => {
  const estado = superposicionEjemplo();
  const { A, B } = estado.paneles;
  for (const id of ["A", "B"]) {
    const [base, sup, ...resto] = capasVisibles(estado, id, VISTA);
    assert.deepEqual(resto, []);
    assert.equal(base.panel, A);
    assert.equal(base.opacidad, 1);
    cerca(base.t.ajuste, 1.352);
    cerca(base.t.escala, 1.352 * 1.25);
    assert.equal(base.t.grados, 10);
    puntoCerca(base.t.centro, { x: 500 + 4 * 1.352, y: 350 });

    assert.equal(sup.panel, B);
    assert.equal(sup.opacidad, 0.3);
    cerca(sup.t.ajuste, 2.704);
    cerca(sup.t.escala, 2.704 * 0.8 * 1.5);
    assert.equal(sup.t.grados, -15);
    puntoCerca(sup.t.centro, { x: 500 + 10 * 1.352, y: 350 + 6 * 2.704 - 20 * 1.352 });
  }
});

test("in the colour view the overlay's base is tinted red and its top cyan, placements and opacity as they are", () => {
  const estado = superposicionEjemplo();
  const sin = capasVisibles(estado, "A", VISTA);
  assert.ok(sin.every((c) => !("tinte" in c)), "no tint while it is off");
  estado.superposicion.colores = true;
  const con = capasVisibles(estado, "A", VISTA);
  assert.deepEqual(con.map((c) => c.tinte), ["rojo", "cian"]);
  assert.deepEqual(con.map(({ tinte: _t, ...resto }) => resto), sin);
  estado.superposicion.superior = "A";
  assert.deepEqual(capasVisibles(estado, "A", VISTA).map((c) => [c.panel.id, c.tinte]), [["B", "rojo"], ["A", "cian"]]);
  estado.superposicion.activa = false;
  assert.ok(capasVisibles(estado, "A", VISTA).every((c) => !("tinte" in c)), "side by side, no tint");
});

test("the overlay with one image fits it alone; the top keeps its opacity and placement", () => {
  const estado = superposicionEjemplo();
  const { A, B } = estado.paneles;
  const imagenA = A.imagen;
  A.imagen = null;
  const [sup, ...resto] = capasVisibles(estado, "A", VISTA);
  assert.deepEqual(resto, []);
  assert.equal(sup.panel, B);
  assert.equal(sup.opacidad, 0.3);
  cerca(sup.t.ajuste, 1.5);
  cerca(sup.t.escala, 1.5 * 0.8 * 1.5);
  assert.equal(sup.t.grados, -15);
  puntoCerca(sup.t.centro, { x: 500 + 10 * 1.5, y: 350 + 6 * 1.5 - 20 * 1.5 });

  A.imagen = imagenA;
  B.imagen = null;
  const [base, ...otras] = capasVisibles(estado, "A", VISTA);
  assert.deepEqual(otras, []);
  assert.equal(base.panel, A);
  assert.equal(base.opacidad, 1);
  cerca(base.t.ajuste, 1.5);

  A.imagen = null;
  assert.deepEqual(capasVisibles(estado, "A", VISTA), []);
});

test("with panel A on top the overlay draws B first and A second, at the overlay's opacity", () => {
  const estado = superposicionEjemplo();
  estado.superposicion.superior = "A";
  const [base, sup] = capasVisibles(estado, "A", VISTA);
  assert.equal(base.panel, estado.paneles.B);
  assert.equal(base.opacidad, 1);
  assert.equal(sup.panel, estado.paneles.A);
  assert.equal(sup.opacidad, 0.3);
  // B (250 × 250) is now the base: the ratio is 250 ÷ 500 and the union 250 × 250.
  cerca(base.t.ajuste, 1.5);
  cerca(sup.t.ajuste, 0.75);
});

test("a point turns clockwise on screen for positive degrees", () => {
  puntoCerca(rotarPunto({ x: 1, y: 0 }, 90), { x: 0, y: 1 });
  puntoCerca(rotarPunto({ x: 0, y: 1 }, 90), { x: -1, y: 0 });
  puntoCerca(rotarPunto({ x: 2, y: 3 }, -180), { x: -2, y: -3 });
});

test("canvas points map to image positions and back, rotation included", () => {
  const { estado } = crearEspacio();
  const p = estado.paneles.A;
  p.imagen = imagen(500, 400);
  const t = () => capasVisibles(estado, "A", VISTA)[0].t;
  assert.deepEqual(aImagen(t(), p.imagen, { x: 687.5, y: 350 }), { nx: 0.75, ny: 0.5 });
  puntoCerca(aPantalla(t(), p.imagen, 0.75, 0.5), { x: 687.5, y: 350 });
  p.rotacion = 90;
  puntoCerca(aPantalla(t(), p.imagen, 0.75, 0.5), { x: 500, y: 537.5 });
  const vuelta = aImagen(t(), p.imagen, { x: 500, y: 537.5 });
  cerca(vuelta.nx, 0.75);
  cerca(vuelta.ny, 0.5);
});

test("the image's edges are inside; a point beyond them, or outside the rotated outline, is not", () => {
  const { estado } = crearEspacio();
  const p = estado.paneles.A;
  p.imagen = imagen(500, 400);
  const t = () => capasVisibles(estado, "A", VISTA)[0].t;
  // At fit 1.5 the image covers x 125..875 and y 50..650.
  const casos = [
    { punto: { x: 125, y: 350 }, posicion: { nx: 0, ny: 0.5 } },
    { punto: { x: 875, y: 650 }, posicion: { nx: 1, ny: 1 } },
    { punto: { x: 500, y: 50 }, posicion: { nx: 0.5, ny: 0 } },
    { punto: { x: 124.99, y: 350 }, posicion: null },
    { punto: { x: 500, y: 650.01 }, posicion: null },
  ];
  for (const { punto, posicion } of casos) assert.deepEqual(aImagen(t(), p.imagen, punto), posicion, `${punto.x}, ${punto.y}`);

  const esquina = { x: 135, y: 60 };
  assert.notEqual(aImagen(t(), p.imagen, esquina), null);
  p.rotacion = 45;
  assert.equal(aImagen(t(), p.imagen, esquina), null);
});

test("aImagen undoes aPantalla for any transform and position", () => {
  const transformaciones = fc.record({
    centro: fc.record({ x: fc.double({ min: -2000, max: 2000, noNaN: true }), y: fc.double({ min: -2000, max: 2000, noNaN: true }) }),
    escala: fc.double({ min: 0.01, max: 20, noNaN: true }),
    grados: fc.double({ min: -360, max: 360, noNaN: true }),
    ajuste: fc.constant(1),
  });
  const tamanos = fc.record({ ancho: fc.integer({ min: 1, max: 8000 }), alto: fc.integer({ min: 1, max: 8000 }) });
  const fraccion = fc.double({ min: 0.001, max: 0.999, noNaN: true });
  fc.assert(
    fc.property(transformaciones, tamanos, fraccion, fraccion, (t, tamano, nx, ny) => {
      const vuelta = aImagen(t, tamano, aPantalla(t, tamano, nx, ny));
      return vuelta !== null && Math.abs(vuelta.nx - nx) < 1e-6 && Math.abs(vuelta.ny - ny) < 1e-6;
    }),
  );
});

test("legacy offsets convert with the panel's own fit in panel A's view, and wait without an image", () => {
  const { estado } = crearEspacio();
  const { A, B } = estado.paneles;
  B.imagen = imagen(2000, 1000);
  A.pantallaV1 = { pan: { x: 30, y: 0 }, guia: 5 };
  B.pantallaV1 = { pan: { x: 122, y: -48.8 }, guia: 24.4 };
  estado.superposicion.pantallaV1 = { x: 61, y: 0 };

  convertirPantallaV1(estado, VISTA);

  // B's image fits at 0.488 in A's 1000 × 700 view.
  cerca(B.pan.x, 250);
  cerca(B.pan.y, -100);
  cerca(B.guia.desplazamiento, 50);
  assert.equal(B.pantallaV1, null);
  assert.deepEqual(A.pantallaV1, { pan: { x: 30, y: 0 }, guia: 5 });
  assert.deepEqual(A.pan, { x: 0, y: 0 });
  // The overlay's base is A, still without an image.
  assert.deepEqual(estado.superposicion.pantallaV1, { x: 61, y: 0 });
  assert.deepEqual(estado.superposicion.desplazamiento, { x: 0, y: 0 });

  // A legacy pan is drawn again at its old size on screen in that view.
  cerca(transformacion(B, VISTA, ajusteVista(VISTA, B.imagen)).centro.x - 500, 122);

  estado.superposicion.superior = "A";
  convertirPantallaV1(estado, VISTA);
  assert.equal(estado.superposicion.pantallaV1, null);
  cerca(estado.superposicion.desplazamiento.x, 125);
  assert.notEqual(A.pantallaV1, null);

  A.imagen = imagen(100, 100);
  convertirPantallaV1(estado, VISTA);
  assert.equal(A.pantallaV1, null);
  cerca(A.pan.x, 20);
  cerca(A.guia.desplazamiento, 5 / 1.5);
});

test("an offset slider's range is 0.6 of the image's larger side, 250 without one, widened to the value", () => {
  const casos = [
    { lado: 800, valor: 0, rango: 480 },
    { lado: 300, valor: 0, rango: 180 },
    { lado: null, valor: 0, rango: 250 },
    { lado: null, valor: -731.2, rango: 732 },
    { lado: 800, valor: 500.5, rango: 501 },
    { lado: 333, valor: 0, rango: 200 },
  ];
  for (const { lado, valor, rango } of casos) {
    assert.equal(rangoDesplazamiento(lado, valor), rango, `lado ${lado}, valor ${valor}`);
  }
});

test("a drag moves the panel's own image centre by exactly the pointer's movement", () => {
  const espacio = crearEspacio();
  const { A, B } = espacio.estado.paneles;
  A.imagen = imagen(500, 400);
  A.zoom = 3;
  const antes = capasVisibles(espacio.estado, "A", VISTA)[0].t.centro;
  assert.equal(arrastrar(espacio, A, 15, -6, VISTA), true);
  assert.deepEqual(A.pan, { x: 10, y: -4 });
  assert.equal(espacio.hayCambios, true);
  const despues = capasVisibles(espacio.estado, "A", VISTA)[0].t.centro;
  puntoCerca({ x: despues.x - antes.x, y: despues.y - antes.y }, { x: 15, y: -6 });

  espacio.hayCambios = false;
  assert.equal(arrastrar(espacio, B, 15, -6, VISTA), false);
  assert.deepEqual(B.pan, { x: 0, y: 0 });
  assert.equal(espacio.hayCambios, false);
});

test("dragging in the overlay moves panel A by the fit of its own layer, base or top", () => {
  const casos = [
    { superior: "B", ajuste: 1.352 },
    { superior: "A", ajuste: 2.704 },
  ];
  for (const { superior, ajuste } of casos) {
    const espacio = crearEspacio();
    const { A, B } = espacio.estado.paneles;
    Object.assign(espacio.estado.superposicion, { activa: true, superior });
    // The base is always 500 × 400 and the top 250 × 250.
    (superior === "B" ? A : B).imagen = imagen(500, 400);
    (superior === "B" ? B : A).imagen = imagen(250, 250);
    assert.equal(arrastrar(espacio, A, 27.04, -13.52, VISTA), true);
    cerca(A.pan.x, 27.04 / ajuste, superior);
    cerca(A.pan.y, -13.52 / ajuste, superior);
    assert.deepEqual(B.pan, { x: 0, y: 0 });
  }
});
