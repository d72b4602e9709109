// Shared steps of the scale tests: prints of a drawn ruler of known pixel
// spacing, the "📏 Escala" dialog as the examiner works it, the ruler's ticks
// and the scale bar measured in a picture, and the texts drawn on canvases.
import { crc32 } from "node:zlib";
import { codificar, pixel } from "../ui/export/png.js";
import { enPanel } from "./panel-apoyo.js";

export const FONDO_REGLA = 110;
export const MARCA_REGLA = 0;

/**
 * A PNG of a ruler: a grey picture with a black tick two pixels wide every
 * `paso` pixels, the first tick's left column at `paso` / 2. With `ppm`, a
 * pHYs chunk declares that many pixels per metre.
 * @param {number} ancho @param {number} alto @param {number} paso @param {{ ppm?: number }} [opciones]
 */
export function pngRegla(ancho, alto, paso, { ppm } = {}) {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let y = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++) {
      const enMarca = x >= paso / 2 && (x - paso / 2) % paso < 2;
      const v = enMarca ? MARCA_REGLA : FONDO_REGLA;
      rgba.set([v, v, v, 255], (y * ancho + x) * 4);
    }
  }
  const png = Buffer.from(codificar(ancho, alto, rgba));
  return ppm === undefined ? png : conPhys(png, ppm);
}

/** A PNG with a pHYs chunk in metres put right after its IHDR. @param {Buffer} png @param {number} ppm */
export function conPhys(png, ppm) {
  const cuerpo = Buffer.alloc(13);
  cuerpo.write("pHYs", 0, "latin1");
  cuerpo.writeUInt32BE(ppm, 4);
  cuerpo.writeUInt32BE(ppm, 8);
  cuerpo[12] = 1;
  const trozo = Buffer.alloc(21);
  trozo.writeUInt32BE(9, 0);
  cuerpo.copy(trozo, 4);
  trozo.writeUInt32BE(crc32(cuerpo), 17);
  return Buffer.concat([png.subarray(0, 33), trozo, png.subarray(33)]);
}

/** Where the centre of tick k of a ruler lies, in image pixels from the left. @param {number} paso @param {number} k */
export const marcaRegla = (paso, k) => paso / 2 + k * paso + 1;

/**
 * The centres of the dark ticks along row y of a decoded picture, between x0
 * and x1, each the darkness-weighted mean of its run.
 * @param {{ ancho: number, alto: number, rgba: Uint8Array }} imagen @param {number} y @param {number} [x0] @param {number} [x1]
 */
export function centrosMarcas(imagen, y, x0 = 0, x1 = imagen.ancho) {
  const umbral = (FONDO_REGLA + MARCA_REGLA) / 2;
  const centros = [];
  let peso = 0;
  let suma = 0;
  for (let x = Math.max(0, Math.floor(x0)); x < Math.min(imagen.ancho, x1); x++) {
    const v = pixel(imagen, x, Math.round(y))[0];
    if (v < umbral) {
      const w = FONDO_REGLA - v;
      peso += w;
      suma += w * x;
    } else if (peso > 0) {
      centros.push(suma / peso);
      peso = 0;
      suma = 0;
    }
  }
  return centros;
}

/**
 * The first and last columns of row y whose grey is the ruler's background:
 * where the ruler lies on a view.
 * @param {{ ancho: number, alto: number, rgba: Uint8Array }} imagen @param {number} y
 */
export function tramoGris(imagen, y) {
  const columnas = [];
  for (let x = 0; x < imagen.ancho; x++) {
    const [r, g, b] = pixel(imagen, x, Math.round(y));
    if ([r, g, b].every((c) => Math.abs(c - FONDO_REGLA) <= 8)) columnas.push(x);
  }
  if (columnas.length === 0) throw new Error("la regla no se ve");
  return [columnas[0], columnas.at(-1) + 1];
}

/** The mean spacing of ticks: (last − first) / (n − 1). @param {number[]} centros */
export function pasoMedio(centros) {
  if (centros.length < 3) throw new Error(`muy pocas marcas: ${centros.length}`);
  return (centros.at(-1) - centros[0]) / (centros.length - 1);
}

/**
 * The white run of a scale bar along row y from x0: its first and last
 * columns whose three channels are all above 235.
 * @param {{ ancho: number, rgba: Uint8Array }} imagen @param {number} y @param {number} x0
 */
export function tramoBlanco(imagen, y, x0) {
  const blanco = (x) => pixel(imagen, x, Math.round(y)).slice(0, 3).every((c) => c > 235);
  let x = Math.round(x0);
  while (x < imagen.ancho && !blanco(x)) x++;
  const desde = x;
  while (x < imagen.ancho && blanco(x)) x++;
  return { desde, hasta: x - 1, largo: x - desde };
}

/** Opens the "📏 Escala" dialog. @param {import("playwright-core").Page} pagina */
export async function abrirEscala(pagina) {
  await pagina.click("#escala");
  await pagina.waitForSelector("dialog[open] .escala-muestra");
}

/** @param {"A" | "B"} id */
export const enMuestra = (id, resto = "") => `dialog[open] .escala-muestra[data-muestra="${id}"] ${resto}`;

/**
 * What the scale dialog shows for a sample: its heading, its resolution line,
 * the file's offer (null when hidden) and the error line.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id
 */
export function lineasMuestra(pagina, id) {
  return pagina.locator(enMuestra(id)).evaluate((s) => {
    const oferta = /** @type {HTMLElement} */ (s.querySelector('[data-parte="archivo"]')).parentElement;
    return {
      titulo: s.querySelector("h3")?.textContent,
      resolucion: s.querySelector('[data-parte="resolucion"]')?.textContent,
      archivo: oferta?.hidden ? null : s.querySelector('[data-parte="archivo"]')?.textContent,
      error: s.querySelector('[data-parte="error"]')?.textContent,
    };
  });
}

/**
 * Types a resolution for a sample in the open dialog and presses "Aplicar".
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id @param {string} texto
 */
export async function escribirPpp(pagina, id, texto) {
  await pagina.fill(enMuestra(id, 'input[type="number"]'), texto);
  await pagina.click(enMuestra(id, 'button:text-is("Aplicar")'));
}

/** Presses a button of the open dialog by its label. @param {import("playwright-core").Page} pagina @param {string} texto */
export const pulsarEnDialogo = (pagina, texto) => pagina.click(`dialog[open] button:text-is("${texto}")`);

/**
 * Records, from the page's start, the texts drawn with fillText on 2D
 * canvases: `window.__TEXTOS__.todos` every one, and per canvas those drawn
 * since the canvas was last cleared whole (a panel's redraw clears it first),
 * which `window.__TEXTOS__.de(lienzo)` gives.
 * @param {import("playwright-core").BrowserContext} contexto
 */
export function registrarTextos(contexto) {
  return contexto.addInitScript(() => {
    const todos = [];
    const porLienzo = new WeakMap();
    const de = (lienzo) => porLienzo.get(lienzo) ?? [];
    Object.assign(window, { __TEXTOS__: { todos, de } });
    for (const clase of [CanvasRenderingContext2D, OffscreenCanvasRenderingContext2D]) {
      const escribir = clase.prototype.fillText;
      clase.prototype.fillText = function (texto, ...resto) {
        todos.push(String(texto));
        porLienzo.set(this.canvas, [...de(this.canvas), String(texto)]);
        return escribir.call(this, texto, ...resto);
      };
      const borrar = clase.prototype.clearRect;
      clase.prototype.clearRect = function (...args) {
        porLienzo.set(this.canvas, []);
        return borrar.apply(this, args);
      };
    }
  });
}

/**
 * Waits until a panel's 2D canvas shows, among its badges and labels, every
 * text of `con` and none of `sin`, and returns the texts it shows.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id
 * @param {{ con?: string[], sin?: string[] }} textos
 */
export async function textosPanel(pagina, id, { con = [], sin = [] }) {
  const manejador = await pagina.waitForFunction(
    ([selector, con, sin]) => {
      const textos = window.__TEXTOS__.de(document.querySelector(selector));
      return con.every((t) => textos.includes(t)) && !sin.some((t) => textos.includes(t)) && textos;
    },
    [enPanel(id, "lienzo"), con, sin],
  );
  return /** @type {string[]} */ (await manejador.jsonValue());
}

/** The panel's canvas point of an image pixel, for a print shown at zoom 1 without pan or rotation. */
export function puntoEnLienzo(caja, ajuste, imagen, x, y) {
  return { x: caja.cx + (x - imagen.ancho / 2) * ajuste, y: caja.cy + (y - imagen.alto / 2) * ajuste };
}

/** @param {string} id */
export const marco = (id) => enPanel(id, "marco");
