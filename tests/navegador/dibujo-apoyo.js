// In-page side of the drawing and loupe tests, bundled on its own and loaded
// into a bare page served under the window's policy. It builds a stand-in of
// the window's context (workspace, two panels each with its image canvas under
// its 2D canvas, and their views), images drawn by code, and a recording
// wrapper of a 2D context, and exposes them, with the drawing modules, as
// window.__DIBUJO__.
//
// What the GPU draws is read back right after each drawing, while the drawing
// buffer still holds it (the page shows it later and may then drop it), and
// `pixel` composites the 2D canvas over that copy, as the screen shows them.
import * as estado from "../../ui/model/estado.js";
import * as geometria from "../../ui/view/geometria.js";
import * as dibujo from "../../ui/view/dibujo.js";
import * as filtro from "../../ui/view/filtro.js";
import * as lupa from "../../ui/view/lupa.js";
import * as gpu from "../../ui/view/gpu.js";
import * as botonLupa from "../../ui/interaction/boton-lupa.js";
import { filtroDeReferencia, COLORES_PRUEBA, AJUSTES_PRUEBA } from "../ui/view/referencia-filtro.js";

/**
 * The window's context as the drawing sees it: a fresh workspace and one canvas
 * per panel, each with a view that the test may change and that counts how
 * often the redraw asks for it.
 * @param {{ A?: { ancho: number, alto: number }, B?: { ancho: number, alto: number } }} vistas
 */
function escenario(vistas = {}) {
  for (const c of document.querySelectorAll("canvas.panel-prueba")) {
    // The page may hold only so many GPU contexts: the old panels' go at once.
    if (c.classList.contains("imagen")) c.getContext("webgl2")?.getExtension("WEBGL_lose_context")?.loseContext();
    c.remove();
  }
  const espacio = estado.crearEspacio();
  const controladores = {};
  const consultas = { A: 0, B: 0 };
  for (const id of estado.IDS_PANELES) {
    const lienzoImagen = document.createElement("canvas");
    lienzoImagen.className = "panel-prueba imagen";
    const lienzo = document.createElement("canvas");
    lienzo.className = "panel-prueba";
    lienzo.dataset.panel = id;
    document.body.append(lienzoImagen, lienzo);
    debajo.set(lienzo, lienzoImagen);
    const vista = { ...(vistas[id] ?? { ancho: 400, alto: 300 }) };
    controladores[id] = {
      lienzo,
      lienzoImagen,
      vistaActual: vista,
      vista() {
        consultas[id] += 1;
        return { ...vista };
      },
    };
  }
  const app = { espacio, controladores, consultas };
  dibujo.prepararDibujo(app);
  lupa.prepararLupa(app);
  return app;
}

/** The image canvas under each panel canvas. @type {WeakMap<HTMLCanvasElement, HTMLCanvasElement>} */
const debajo = new WeakMap();
/** A 2D copy of what the GPU last drew on each image canvas. @type {WeakMap<HTMLCanvasElement, OffscreenCanvas>} */
const copias = new WeakMap();
/** The canvases whose drawing buffer was cleared, which every drawing of a picture starts with. */
const borrados = new Set();
const borrar = WebGL2RenderingContext.prototype.clear;
WebGL2RenderingContext.prototype.clear = function (mascara) {
  borrados.add(this.canvas);
  return borrar.call(this, mascara);
};
const dibujarGpu = gpu.PintorGpu.prototype.dibujar;
gpu.PintorGpu.prototype.dibujar = function (...args) {
  borrados.delete(this.lienzo);
  dibujarGpu.apply(this, args);
  // A redraw of what the canvas shows already leaves it as it is: the copy of that stays.
  if (!borrados.has(this.lienzo)) return;
  const copia = new OffscreenCanvas(this.lienzo.width, this.lienzo.height);
  copia.getContext("2d").drawImage(this.lienzo, 0, 0);
  copias.set(this.lienzo, copia);
};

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

/**
 * Draws layers on a fresh GPU canvas of the view's size at the device-pixel
 * ratio (1 unless given), after the drawings of `antes` if any, and reads its
 * drawing buffer back at once with readPixels. The pixels are as the buffer
 * holds them, premultiplied; `pixel` takes device pixels, rows from the top.
 * @param {import("../../ui/view/geometria.js").Capa[]} lista @param {{ ancho: number, alto: number }} vista
 * @param {number} [razon] @param {import("../../ui/view/geometria.js").Capa[][]} [antes]
 */
function leerGpu(lista, vista, razon = 1, antes = []) {
  const lienzo = document.createElement("canvas");
  const pintor = gpu.pintorGpu(lienzo, () => {});
  if (!pintor) throw new Error("sin WebGL2");
  for (const previa of antes) pintor.dibujar(previa, vista, razon);
  pintor.dibujar(lista, vista, razon);
  const { gl } = pintor;
  const { width: w, height: h } = lienzo;
  const datos = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, datos);
  gl.getExtension("WEBGL_lose_context")?.loseContext();
  return { maximo: pintor.maximo, pixel: (x, y) => [...datos.subarray(4 * ((h - 1 - y) * w + x), 4 * ((h - 1 - y) * w + x) + 4)] };
}

const uniforme = (rgba) => () => rgba;

/** A checkerboard of black and white squares of the given side: fine detail that any reduced copy loses. */
const tablero = (lado) => (x, y) => ((Math.floor(x / lado) + Math.floor(y / lado)) % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]);

/** Resolves after the next display frame has run its callbacks. */
function cuadro() {
  return new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(() => listo())));
}

/**
 * The RGBA of one device pixel of a canvas as shown: for a panel canvas, its
 * 2D drawing over the images drawn on the GPU below it.
 */
function pixel(lienzo, x, y) {
  const gpu = copias.get(debajo.get(lienzo));
  if (!gpu) return [...lienzo.getContext("2d").getImageData(Math.floor(x), Math.floor(y), 1, 1).data];
  const uno = new OffscreenCanvas(1, 1).getContext("2d");
  uno.imageSmoothingEnabled = false;
  for (const capa of [gpu, lienzo]) uno.drawImage(capa, Math.floor(x), Math.floor(y), 1, 1, 0, 0, 1, 1);
  return [...uno.getImageData(0, 0, 1, 1).data];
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
  estado, geometria, dibujo, filtro, lupa, gpu, botonLupa,
  escenario, imagen, uniforme, tablero, cuadro, pixel, grabadora, leerGpu,
  filtroDeReferencia, COLORES_PRUEBA, AJUSTES_PRUEBA,
};
