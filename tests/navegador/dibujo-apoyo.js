// In-page side of the drawing and loupe tests, bundled on its own and loaded
// into a bare page served under the window's policy. It builds a stand-in of
// the window's context (workspace, two canvases with their views), images drawn
// by code, and a recording wrapper of a 2D context, and exposes them, with the
// drawing modules, as window.__DIBUJO__.
import * as estado from "../../ui/model/estado.js";
import * as geometria from "../../ui/view/geometria.js";
import * as dibujo from "../../ui/view/dibujo.js";
import * as filtro from "../../ui/view/filtro.js";
import * as lupa from "../../ui/view/lupa.js";
import { filtroDeReferencia, COLORES_PRUEBA, AJUSTES_PRUEBA } from "../ui/view/referencia-filtro.js";

/**
 * The window's context as the drawing sees it: a fresh workspace and one canvas
 * per panel, each with a view that the test may change and that counts how
 * often the redraw asks for it.
 * @param {{ A?: { ancho: number, alto: number }, B?: { ancho: number, alto: number } }} vistas
 */
function escenario(vistas = {}) {
  document.querySelectorAll("canvas.panel-prueba").forEach((c) => c.remove());
  const espacio = estado.crearEspacio();
  const controladores = {};
  const consultas = { A: 0, B: 0 };
  for (const id of estado.IDS_PANELES) {
    const lienzo = document.createElement("canvas");
    lienzo.className = "panel-prueba";
    lienzo.dataset.panel = id;
    document.body.append(lienzo);
    const vista = { ...(vistas[id] ?? { ancho: 400, alto: 300 }) };
    controladores[id] = {
      lienzo,
      vistaActual: vista,
      vista() {
        consultas[id] += 1;
        return { ...vista };
      },
    };
  }
  const app = { espacio, controladores, consultas };
  dibujo.prepararDibujo(app);
  return app;
}

/**
 * An image drawn by code: `color(x, y)` gives the RGBA of each pixel.
 * @param {number} ancho @param {number} alto @param {(x: number, y: number) => number[]} color
 */
async function imagen(ancho, alto, color, nombre = "prueba.png") {
  const datos = new ImageData(ancho, alto);
  for (let y = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++) datos.data.set(color(x, y), 4 * (y * ancho + x));
  }
  const fuente = await createImageBitmap(datos);
  return { identidad: { nombre, sha256: null }, fuente, ancho, alto };
}

const uniforme = (rgba) => () => rgba;

/** A checkerboard of black and white squares of the given side: fine detail that any reduced copy loses. */
const tablero = (lado) => (x, y) => ((Math.floor(x / lado) + Math.floor(y / lado)) % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]);

/** Resolves after the next display frame has run its callbacks. */
function cuadro() {
  return new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(() => listo())));
}

/** The RGBA of one device pixel of a canvas. */
function pixel(lienzo, x, y) {
  return [...lienzo.getContext("2d").getImageData(Math.floor(x), Math.floor(y), 1, 1).data];
}

/**
 * Wraps a 2D context so that every method call and property write is recorded
 * in `registro` while still reaching the real context.
 * @param {CanvasRenderingContext2D} ctx
 */
function grabadora(ctx) {
  const registro = [];
  const envoltura = new Proxy(ctx, {
    get(objetivo, nombre) {
      const valor = Reflect.get(objetivo, nombre, objetivo);
      if (typeof valor !== "function") return valor;
      return (...args) => {
        registro.push({ llamada: String(nombre), args, estado: { font: objetivo.font, textAlign: objetivo.textAlign, textBaseline: objetivo.textBaseline, fillStyle: objetivo.fillStyle } });
        return valor.apply(objetivo, args);
      };
    },
    set(objetivo, nombre, valor) {
      registro.push({ escribe: String(nombre), valor });
      return Reflect.set(objetivo, nombre, valor, objetivo);
    },
  });
  return { ctx: envoltura, registro, textos: () => registro.filter((r) => r.llamada === "fillText") };
}

window.__DIBUJO__ = {
  estado, geometria, dibujo, filtro, lupa,
  escenario, imagen, uniforme, tablero, cuadro, pixel, grabadora,
  filtroDeReferencia, COLORES_PRUEBA, AJUSTES_PRUEBA,
};
