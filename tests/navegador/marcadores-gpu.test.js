// Markers as the GPU draws them on a panel, against the 2D drawing of the same
// markers on a 2D canvas of the same size, in Chromium: shapes, colours,
// numbers and the order in which overlapping markers lie over one another.
import { test } from "node:test";
import assert from "node:assert/strict";
import { colorCerca, pruebasDeDibujo } from "./dibujo-pagina.js";

const conPagina = pruebasDeDibujo();

const VISTA = { ancho: 160, alto: 100 };
const FONDO = [40, 40, 40, 255];
const ROJO = "#ef4444";
const AZUL = "#3b82f6";
const VERDE = "#84cc16";
const AMARILLO = "#facc15";

/**
 * @typedef {{ nx: number, ny: number, color: string }} Marca
 * @typedef {{ marcas: Marca[], grados?: number, espejo?: boolean, opacidad?: number }} CapaPrueba
 * @typedef {{ nombre: string, razon: number, capas: CapaPrueba[] }} Caso
 */

/** A marker `dx`, `dy` layout pixels from the centre of a 400 × 400 print drawn at scale 1, unturned. */
const en = (dx, dy, color) => ({ nx: 0.5 + dx / 400, ny: 0.5 + dy / 400, color });
/** Markers far outside the view, to give the visible ones their high numbers. */
const fuera = (n) => Array.from({ length: n }, () => ({ nx: 0.99, ny: 0.99, color: VERDE }));

/** @type {Caso[]} */
const CASOS = [
  { nombre: "un marcador", razon: 1, capas: [{ marcas: [en(-40, 10, ROJO)] }] },
  {
    // Each disc lies over the outline, the number and the leader of the one before.
    nombre: "marcadores que se tapan", razon: 1,
    capas: [{ marcas: [en(-50, 20, ROJO), en(-42, 14, AZUL), en(-36, 20, AMARILLO)] }],
  },
  {
    // The top layer at opacity 0.2: its markers at alpha 0.35, over the base's.
    nombre: "capa superior al 20 %", razon: 1,
    capas: [{ marcas: [en(-40, 10, ROJO), en(-33, 5, AZUL)] }, { opacidad: 0.2, marcas: [en(-37, 12, AMARILLO), en(-31, 8, VERDE)] }],
  },
  {
    nombre: "números 1, 10 y 1000", razon: 1,
    capas: [{ marcas: [en(-60, 10, ROJO), ...fuera(8), en(-20, 10, AZUL), ...fuera(989), en(25, 10, AMARILLO)] }],
  },
  {
    nombre: "razón 2", razon: 2,
    capas: [{ marcas: [en(-50, 20, ROJO), en(-42, 14, AZUL), ...fuera(7), en(10, 10, AMARILLO)] }, { opacidad: 0.2, marcas: [en(-46, 18, VERDE)] }],
  },
  {
    nombre: "capa girada y en espejo", razon: 1,
    capas: [{ grados: 30, espejo: true, marcas: [en(-30, -10, ROJO), en(-24, -14, AZUL), ...fuera(8), en(20, 20, AMARILLO)] }],
  },
];

/**
 * In the page: the case's layers over a uniform print that fills the view,
 * drawn on the GPU and, on a 2D canvas of the same size, by the 2D drawing of
 * layers with their markers. With `trasFiltro`, the GPU canvas first draws the
 * same layers brightened, so that the case's drawing is a filter step that
 * leaves the markers as they are. Gives both pictures' pixels, the markers'
 * points and the markers' alpha per layer.
 * @param {import("playwright-core").Page} pagina @param {Caso} caso @param {boolean} [trasFiltro]
 */
function dibujarAmbos(pagina, caso, trasFiltro = false) {
  return pagina.evaluate(async ({ caso, vista, fondo, trasFiltro }) => {
    const D = window.__DIBUJO__;
    const { estado } = D.estado.crearEspacio();
    const imagen = await D.imagen(400, 400, D.uniforme(fondo));
    const paneles = [estado.paneles.A, estado.paneles.B];
    const lista = caso.capas.map((c, i) => {
      const panel = Object.assign(paneles[i], { grises: 0, imagen, marcadores: c.marcas.map((m) => ({ ...m, nota: "" })) });
      const t = { centro: { x: vista.ancho / 2, y: vista.alto / 2 }, escala: 1, grados: c.grados ?? 0, ajuste: 1 };
      if (c.espejo) t.espejo = true;
      return { panel, imagen, t, opacidad: c.opacidad ?? 1 };
    });
    const { razon } = caso;
    const ancho = vista.ancho * razon;
    const alto = vista.alto * razon;
    const antes = trasFiltro ? [lista.map((c) => ({ ...c, panel: { ...c.panel, brillo: 160 } }))] : [];
    const g = D.leerGpu(lista, vista, razon, antes);
    const plano = new OffscreenCanvas(ancho, alto).getContext("2d");
    plano.setTransform(razon, 0, 0, razon, 0, 0);
    D.dibujo.dibujarCapas(plano, lista, true);
    const referencia = plano.getImageData(0, 0, ancho, alto).data;
    const gpu = [];
    for (let y = 0; y < alto; y++) for (let x = 0; x < ancho; x++) gpu.push(...g.pixel(x, y));
    return {
      ancho, alto, gpu, plano: [...referencia],
      puntos: lista.flatMap((c) => c.panel.marcadores.map((m) => D.geometria.aPantalla(c.t, c.imagen, m.nx, m.ny))),
    };
  }, { caso, vista: VISTA, fondo: FONDO, trasFiltro });
}

/**
 * How far (layout pixels) a point lies from the nearest edge of any marker's
 * shapes: dot, leader, disc and the two sides of its outline. The numbers have
 * no edge here: they are compared everywhere.
 */
function distanciaABordes(x, y, puntos) {
  let menor = Infinity;
  for (const p of puntos) {
    const q = { x: p.x + 15, y: p.y - 15 };
    const dp = Math.hypot(x - p.x, y - p.y);
    const dq = Math.hypot(x - q.x, y - q.y);
    // Along the leader and across it.
    const a = ((x - p.x) - (y - p.y)) / Math.SQRT2;
    const lado = ((x - p.x) + (y - p.y)) / Math.SQRT2;
    const largo = 15 * Math.SQRT2;
    const linea = a < 0 ? Math.hypot(a, Math.max(0, Math.abs(lado) - 0.75)) : a > largo ? Math.hypot(a - largo, Math.max(0, Math.abs(lado) - 0.75)) : Math.abs(Math.abs(lado) - 0.75);
    const extremos = Math.min(Math.abs(a), Math.abs(a - largo)) + (Math.abs(lado) <= 0.75 ? 0 : Infinity);
    menor = Math.min(menor, Math.abs(dp - 4), Math.abs(dq - 10), Math.abs(dq - 11), Math.abs(dq - 12), linea, extremos);
  }
  return menor;
}

/** `arriba` laid over `abajo` (opaque, 0..255) at alpha a. */
const sobre = (abajo, arriba, a) => abajo.map((v, i) => (i === 3 ? 255 : arriba[i] * a + v * (1 - a)));
const rgb = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).concat(255);

test("the GPU draws the markers as the 2D drawing does, away from the shapes' smoothed edges, numbers included, after a filter step too", async () => {
  await conPagina(async (pagina) => {
    for (const [caso, trasFiltro] of CASOS.flatMap((c) => [[c, false], [c, true]])) {
      const r = await dibujarAmbos(pagina, caso, trasFiltro);
      const nombre = `${caso.nombre}${trasFiltro ? ", tras un paso de filtro" : ""}`;
      let comparados = 0;
      let peor = { diferencia: -1 };
      let tinta = 0;
      for (let y = 0; y < r.alto; y++) {
        for (let x = 0; x < r.ancho; x++) {
          const i = 4 * (y * r.ancho + x);
          const gpu = r.gpu.slice(i, i + 4);
          const plano = r.plano.slice(i, i + 4);
          const diferencia = Math.max(...gpu.map((v, k) => Math.abs(v - plano[k])));
          // Within a device pixel and a half of an edge the two smooth it each their own way.
          const lejos = distanciaABordes((x + 0.5) / caso.razon, (y + 0.5) / caso.razon, r.puntos) * caso.razon > 1.5;
          if (!lejos) {
            assert.ok(diferencia <= 128, `${nombre}: borde en (${x}, ${y}) [${gpu}] frente a [${plano}]`);
            continue;
          }
          comparados += 1;
          // No marker colour nor the print is this light in all three channels: a number's ink.
          if (Math.min(plano[0], plano[1], plano[2]) > 100) tinta += 1;
          if (diferencia > peor.diferencia) peor = { diferencia, x, y, gpu, plano };
        }
      }
      // 8-bit rounding after each of the 2D drawing's operations.
      assert.ok(peor.diferencia <= 3, `${nombre}: (${peor.x}, ${peor.y}) [${peor.gpu}] frente a [${peor.plano}]`);
      assert.ok(comparados > r.ancho * r.alto * 0.8, nombre);
      assert.ok(tinta > 4 * caso.razon ** 2, `${nombre}: sin números blancos (${tinta})`);
    }
  });
});

test("where markers overlap, each lies over the one before and the top layer's over the base's, at their alpha", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      // Inside the red and the blue disc; on the red disc's outline, inside the blue disc.
      { caso: CASOS[1], x: -35, y: -4, capas: [[ROJO, 1], [AZUL, 1]], esperado: rgb(AZUL) },
      { caso: CASOS[1], x: -33, y: -6, capas: [[ROJO, 1], [AZUL, 1]], esperado: rgb(AZUL) },
      // Inside the base layer's two discs and the top layer's two, these at alpha 0.35.
      { caso: CASOS[2], x: -24, y: -12, capas: [[ROJO, 1], [AZUL, 1], [AMARILLO, 0.35], [VERDE, 0.35]] },
    ];
    for (const { caso, x, y, capas, esperado } of casos) {
      const r = await dibujarAmbos(pagina, caso);
      const X = VISTA.ancho / 2 + x;
      const Y = VISTA.alto / 2 + y;
      const i = 4 * (Y * r.ancho + X);
      const color = capas.reduce((abajo, [hex, a]) => sobre(abajo, rgb(hex), a), FONDO);
      if (esperado) assert.deepEqual(color, esperado);
      colorCerca(r.gpu.slice(i, i + 4), color, 1, `${caso.nombre}, GPU`);
      colorCerca(r.plano.slice(i, i + 4), color, 2, `${caso.nombre}, 2D`);
    }
  });
});
