import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { crearEspacio } from "../../../ui/model/estado.js";
import { instalarImagen } from "../../../ui/intake/instalar.js";

/** A decoded image stand-in that remembers whether it was released. */
function mapa(width, height) {
  return { width, height, cerrado: false, close() { this.cerrado = true; } };
}

/**
 * A workspace whose panel A canvas measures 1000 × 700; `sincronizaciones`
 * records, at each call of sincronizarVista, what the panel held then.
 */
function contexto() {
  const espacio = crearEspacio();
  const sincronizaciones = [];
  const vistasPedidas = [];
  const app = {
    espacio,
    controladores: {
      A: { vista: () => (vistasPedidas.push("A"), { ancho: 1000, alto: 700 }) },
      B: { vista: () => (vistasPedidas.push("B"), { ancho: 10, alto: 10 }) },
    },
    sincronizarVista: () => sincronizaciones.push(structuredClone({ A: sinFuente(espacio.estado.paneles.A), B: sinFuente(espacio.estado.paneles.B) })),
  };
  return { app, espacio, sincronizaciones, vistasPedidas };
}

const sinFuente = (p) => ({ ...p, imagen: p.imagen && { ...p.imagen, fuente: null } });
const marcador = (nx) => ({ nx, ny: 0.25, color: "#06b6d4", nota: "delta" });
const identidad = (nombre) => ({ nombre, sha256: createHash("sha256").update(nombre).digest("hex") });

/** A panel that has been worked on: adjusted, with a guide, markers and a shown image. */
function trabajado(panel, anterior) {
  Object.assign(panel, { brillo: 140, contraste: 80, grises: 30, rotacion: -12.5, invertir: true, zoom: 2.5, color: "#84cc16" });
  panel.pan.x = 40;
  panel.pan.y = -7;
  Object.assign(panel.guia, { activa: true, tipo: "angle", angulo: 33, desplazamiento: -18 });
  panel.marcadores.push(marcador(0.1), marcador(0.9));
  panel.imagen = { identidad: identidad("anterior.png"), fuente: anterior, ancho: 80, alto: 60 };
}

test("a new image resets the view only; adjustments, guide set-up and colour stay", () => {
  const { app, espacio } = contexto();
  const A = espacio.estado.paneles.A;
  const anterior = mapa(80, 60);
  trabajado(A, anterior);
  const nuevo = mapa(500, 400);

  instalarImagen(app, A, { identidad: identidad("nueva.png"), mapa: nuevo }, "conservar", false);

  assert.equal(A.zoom, 1);
  assert.deepEqual(A.pan, { x: 0, y: 0 });
  assert.deepEqual(A.guia, { activa: true, tipo: "angle", angulo: 33, desplazamiento: 0 });
  assert.deepEqual(
    { brillo: A.brillo, contraste: A.contraste, grises: A.grises, rotacion: A.rotacion, invertir: A.invertir, color: A.color },
    { brillo: 140, contraste: 80, grises: 30, rotacion: -12.5, invertir: true, color: "#84cc16" },
  );
  assert.deepEqual(A.marcadores, [marcador(0.1), marcador(0.9)]);
  assert.deepEqual(A.imagen, { identidad: identidad("nueva.png"), fuente: nuevo, ancho: 500, alto: 400 });
  assert.equal(anterior.cerrado, true, "the replaced bitmap is released");
  assert.equal(nuevo.cerrado, false);
  assert.equal(espacio.hayCambios, false, "loading alone is not an unsaved change");
});

test("what the marker decision does to the list and to the unsaved-changes flag", () => {
  const CASOS = [
    { decision: "conservar", marcadores: 2, quedan: 2, hayCambios: false },
    { decision: "borrar", marcadores: 2, quedan: 0, hayCambios: true },
    { decision: "borrar", marcadores: 0, quedan: 0, hayCambios: false },
  ];
  for (const { decision, marcadores, quedan, hayCambios } of CASOS) {
    const { app, espacio } = contexto();
    const B = espacio.estado.paneles.B;
    for (let i = 0; i < marcadores; i++) B.marcadores.push(marcador(i / 2));
    instalarImagen(app, B, { identidad: identidad("b.bmp"), mapa: mapa(300, 200) }, decision, false);
    assert.equal(B.marcadores.length, quedan, `${decision} with ${marcadores}`);
    assert.equal(espacio.hayCambios, hayCambios, `${decision} with ${marcadores}`);
  }
});

test("the expected image keeps the file's view and converts legacy offsets with panel A's view", () => {
  const { app, espacio } = contexto();
  const A = espacio.estado.paneles.A;
  A.esperada = identidad("huella.png");
  A.zoom = 3;
  A.marcadores.push(marcador(0.4));
  A.pantallaV1 = { pan: { x: 120, y: -60 }, guia: 30 };

  // 500 × 400 in 1000 × 700 fits at min(976/500, 676/400, 1.5) = 1.5.
  instalarImagen(app, A, { identidad: identidad("otro-nombre.png"), mapa: mapa(500, 400) }, "conservar", true);

  assert.equal(A.zoom, 3);
  assert.deepEqual(A.pan, { x: 80, y: -40 });
  assert.equal(A.guia.desplazamiento, 20);
  assert.equal(A.pantallaV1, null);
  assert.equal(A.esperada, null);
  assert.deepEqual(A.marcadores, [marcador(0.4)]);
});

test("an image that is not the expected one drops waiting legacy offsets unconverted", () => {
  const { app, espacio } = contexto();
  const A = espacio.estado.paneles.A;
  A.esperada = identidad("huella.png");
  A.pantallaV1 = { pan: { x: 120, y: -60 }, guia: 30 };
  instalarImagen(app, A, { identidad: identidad("distinta.png"), mapa: mapa(500, 400) }, "borrar", false);
  assert.deepEqual(A.pan, { x: 0, y: 0 });
  assert.equal(A.guia.desplazamiento, 0);
  assert.equal(A.pantallaV1, null);
  assert.equal(A.esperada, null);
});

test("loading panel B converts with panel A's view, also the overlay offset when B is the base", () => {
  const { app, espacio, vistasPedidas } = contexto();
  const { B } = espacio.estado.paneles;
  const s = espacio.estado.superposicion;
  s.superior = "A";
  s.pantallaV1 = { x: 90, y: 45 };
  B.esperada = identidad("ref.jpg");
  B.pantallaV1 = { pan: { x: 0, y: 100 }, guia: 0 };

  // 200 × 1352 in 1000 × 700 fits at min(976/200, 676/1352, 1.5) = 0.5.
  instalarImagen(app, B, { identidad: identidad("ref.jpg"), mapa: mapa(200, 1352) }, "conservar", true);

  assert.deepEqual(vistasPedidas, ["A"]);
  assert.deepEqual(B.pan, { x: 0, y: 200 });
  assert.deepEqual(s.desplazamiento, { x: 180, y: 90 });
  assert.equal(s.pantallaV1, null);
});

test("the window is synchronised once, after the panel holds its new image", () => {
  const { app, espacio, sincronizaciones } = contexto();
  const A = espacio.estado.paneles.A;
  A.esperada = identidad("huella.png");
  instalarImagen(app, A, { identidad: identidad("huella.png"), mapa: mapa(64, 48) }, "conservar", true);
  assert.equal(sincronizaciones.length, 1);
  const [{ A: visto }] = sincronizaciones;
  assert.equal(visto.esperada, null);
  assert.deepEqual(visto.imagen, { identidad: identidad("huella.png"), fuente: null, ancho: 64, alto: 48 });
});

test("the print's scale: another print clears it and keeps the file's figure only as an offer; the expected one keeps it", () => {
  for (const { esLaEsperada, resolucion } of [
    { esLaEsperada: false, resolucion: null },
    { esLaEsperada: true, resolucion: { ppi: 750, fuente: "regla" } },
  ]) {
    const { app, espacio } = contexto();
    const A = espacio.estado.paneles.A;
    A.resolucion = { ppi: 750, fuente: "regla" };
    espacio.herramientas.A = { tipo: "medir", capa: "A", puntos: [{ nx: 0.1, ny: 0.1 }] };
    // A tool on B's canvas on B's print is not A's business.
    espacio.herramientas.B = { tipo: "medir", capa: "B", puntos: [{ nx: 0.1, ny: 0.1 }] };
    instalarImagen(app, A, { identidad: identidad("a.png"), mapa: mapa(50, 40), ppiArchivo: 1000 }, "conservar", esLaEsperada);
    assert.deepEqual(A.resolucion, resolucion);
    assert.equal(A.imagen.ppiArchivo, 1000);
    assert.equal(espacio.herramientas.A === null, !esLaEsperada);
    assert.notEqual(espacio.herramientas.B, null);
  }
});
