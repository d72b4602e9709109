// The colour filter of a panel's image, computed on the pixels by the program
// itself so that it gives the same result on every surface and in every engine:
// brightness, contrast, grayscale and an optional inversion, in that order, each
// step clamped to 0..1 on non-premultiplied channel values, alpha untouched.
//
// This is the filter of the 2D surfaces: the exports, and the screen where the
// GPU cannot draw. Filtering costs several nanoseconds a pixel, so the filtered
// copy of each image is kept until the image or its filter settings change. A
// surface gets a copy as sharp as it draws the image, which at a reduced scale
// is a reduced copy: a sheet of two large prints filters about its own pixels.
// A reduction by more than half averages the pixels first (reduccion.js).
import { limitar } from "../model/numeros.js";
import { REDUCCION_INTERPOLADA, reduccionPromediada, reducirPromediando } from "./reduccion.js";

/**
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {{ brillo: number, contraste: number, grises: number, invertir: boolean, tinte?: import("./geometria.js").Tinte }} AjustesFiltro
 *   `tinte`: after the filter, the pixel's grey (its luminance) goes into the red channel alone ("rojo")
 *   or the green and blue ones ("cian"), the others 0: the overlay's colour view
 * @typedef {{ brillo: number, contraste: number, grises: number, invertir: boolean }} CoeficientesFiltro
 *   the factors the filter works with: brightness and contrast multiply, grayscale is the
 *   share of luminance mixed in (0..1)
 * @typedef {{ pixeles: ImageData, filtrada: ImageData, lienzo: OffscreenCanvas }} Reducida
 * @typedef {{
 *   reducidas: Reducida[],
 *   clave: string, ajustes: AjustesFiltro,
 *   completa: ImageBitmap | null, provisional: ImageBitmap | null
 * }} Filtrada
 */

/** Reductions kept per image: a sheet's and another surface's, drawn at other scales. */
const REDUCCIONES_GUARDADAS = 2;

const PESO_R = 0.2126;
const PESO_G = 0.7152;
const PESO_B = 0.0722;
/** Fixed-point unit of the filter tables: 14 fraction bits keep every sum inside 32 bits. */
const BITS = 14;
const MEDIO = 1 << (BITS - 1);

/**
 * The filter's coefficients from a panel's percentages: the one conversion
 * both painters use, the GPU's for its shader's uniforms and the 2D one for
 * its tables.
 * @param {AjustesFiltro} ajustes
 * @returns {CoeficientesFiltro}
 */
export function coeficientesFiltro(ajustes) {
  return {
    brillo: ajustes.brillo / 100,
    contraste: ajustes.contraste / 100,
    grises: limitar(ajustes.grises / 100, 0, 1),
    invertir: ajustes.invertir,
  };
}

/**
 * Filters RGBA pixels, in place or into another array of the same length.
 * Brightness and contrast act on each channel alone and are tabulated, clamped
 * after each step; grayscale mixes each channel with the pixel's luminance, a
 * weighted mean that cannot leave 0..1. Pixels are read and written as
 * little-endian 32-bit words (R in the low byte).
 * @param {Uint8ClampedArray} datos non-premultiplied RGBA
 * @param {AjustesFiltro} ajustes percentages, as the panel holds them
 * @param {Uint8ClampedArray} [destino] where the filtered pixels go; `datos` itself by default
 */
export function filtrarPixeles(datos, ajustes, destino = datos) {
  const { brillo: b, contraste: k, grises: g, invertir } = coeficientesFiltro(ajustes);
  const unidad = 255 * (1 << BITS);
  // Each table holds its share of the output level, in fixed point; `propio` carries the rounding half.
  const propio = new Int32Array(256);
  const luzR = new Int32Array(256);
  const luzG = new Int32Array(256);
  const luzB = new Int32Array(256);
  for (let v = 0; v < 256; v++) {
    const brillante = limitar((v / 255) * b, 0, 1);
    const c = limitar((brillante - 0.5) * k + 0.5, 0, 1);
    propio[v] = Math.round(unidad * (1 - g) * c) + MEDIO;
    luzR[v] = Math.round(unidad * g * PESO_R * c);
    luzG[v] = Math.round(unidad * g * PESO_G * c);
    luzB[v] = Math.round(unidad * g * PESO_B * c);
  }
  const de = new Uint32Array(datos.buffer, datos.byteOffset, datos.length >> 2);
  const a = new Uint32Array(destino.buffer, destino.byteOffset, destino.length >> 2);
  // Full grayscale and none are the common settings: each needs half the lookups of a mix.
  if (g === 1) grisesCompletos(de, a, luzR, luzG, luzB, invertir);
  else if (g === 0) sinGrises(de, a, propio, invertir);
  else mezcla(de, a, propio, luzR, luzG, luzB, invertir);
  if (ajustes.tinte) tenir(a, ajustes.tinte);
}

/** Luminance weights in 14 fraction bits; they add up to one. */
const LUZ_R = 3483;
const LUZ_G = 11718;
const LUZ_B = 1183;

/**
 * Each filtered pixel's grey, its luminance, into the channels of a tint.
 * @param {Uint32Array} a @param {import("./geometria.js").Tinte} tinte
 */
function tenir(a, tinte) {
  const cian = tinte === "cian";
  const n = a.length;
  for (let i = 0; i < n; i++) {
    const p = a[i];
    const gris = ((p & 255) * LUZ_R + ((p >>> 8) & 255) * LUZ_G + ((p >>> 16) & 255) * LUZ_B + MEDIO) >> BITS;
    a[i] = ((p & 0xff000000) | (cian ? (gris << 8) | (gris << 16) : gris)) >>> 0;
  }
}

/**
 * Every channel is the luminance: `propio` holds only the rounding half.
 * @param {Uint32Array} de @param {Uint32Array} a
 * @param {Int32Array} luzR @param {Int32Array} luzG @param {Int32Array} luzB @param {boolean} invertir
 */
function grisesCompletos(de, a, luzR, luzG, luzB, invertir) {
  // 255 − v is v with its eight bits flipped.
  const volteo = invertir ? 0xffffff : 0;
  const n = de.length;
  for (let i = 0; i < n; i++) {
    const p = de[i];
    const nivel = (MEDIO + luzR[p & 255] + luzG[(p >>> 8) & 255] + luzB[(p >>> 16) & 255]) >> BITS;
    a[i] = (p & 0xff000000) | ((nivel * 0x010101) ^ volteo);
  }
}

/**
 * Each channel on its own: one table of output levels, placed in the word for each channel.
 * @param {Uint32Array} de @param {Uint32Array} a @param {Int32Array} propio @param {boolean} invertir
 */
function sinGrises(de, a, propio, invertir) {
  const rojo = new Uint32Array(256);
  const verde = new Uint32Array(256);
  const azul = new Uint32Array(256);
  for (let c = 0; c < 256; c++) {
    const nivel = propio[c] >> BITS;
    rojo[c] = invertir ? 255 - nivel : nivel;
    verde[c] = rojo[c] << 8;
    azul[c] = rojo[c] << 16;
  }
  const n = de.length;
  for (let i = 0; i < n; i++) {
    const p = de[i];
    a[i] = ((p & 0xff000000) | rojo[p & 255] | verde[(p >>> 8) & 255] | azul[(p >>> 16) & 255]) >>> 0;
  }
}

/**
 * Each channel mixed with the pixel's luminance.
 * @param {Uint32Array} de @param {Uint32Array} a @param {Int32Array} propio
 * @param {Int32Array} luzR @param {Int32Array} luzG @param {Int32Array} luzB @param {boolean} invertir
 */
function mezcla(de, a, propio, luzR, luzG, luzB, invertir) {
  const n = de.length;
  if (invertir) {
    for (let i = 0; i < n; i++) {
      const p = de[i];
      const r = p & 255, v = (p >>> 8) & 255, b = (p >>> 16) & 255;
      const luz = luzR[r] + luzG[v] + luzB[b];
      a[i] = (p & 0xff000000) | ((255 - ((propio[b] + luz) >> BITS)) << 16) | ((255 - ((propio[v] + luz) >> BITS)) << 8) | (255 - ((propio[r] + luz) >> BITS));
    }
  } else {
    for (let i = 0; i < n; i++) {
      const p = de[i];
      const r = p & 255, v = (p >>> 8) & 255, b = (p >>> 16) & 255;
      const luz = luzR[r] + luzG[v] + luzB[b];
      a[i] = (p & 0xff000000) | (((propio[b] + luz) >> BITS) << 16) | (((propio[v] + luz) >> BITS) << 8) | ((propio[r] + luz) >> BITS);
    }
  }
}

/** @param {AjustesFiltro} p */
function claveFiltro(p) {
  return `${p.brillo} ${p.contraste} ${p.grises} ${p.invertir} ${p.tinte ?? ""}`;
}

/** @param {AjustesFiltro} p @returns {AjustesFiltro} */
function copiaAjustes(p) {
  return { brillo: p.brillo, contraste: p.contraste, grises: p.grises, invertir: p.invertir, ...(p.tinte ? { tinte: p.tinte } : {}) };
}

/** @type {WeakMap<ImagenCargada, Filtrada>} */
const filtradas = new WeakMap();

/**
 * Lets go of what is kept of a print that is closed: its filtered copies and
 * reductions hold bitmaps and canvases (textures, where the engine draws 2D
 * canvases on the GPU) whose size the garbage collector does not see, so that
 * it would keep them long after the print is gone.
 * @param {ImagenCargada} imagen
 */
export function soltarFiltradas(imagen) {
  const f = filtradas.get(imagen);
  if (!f) return;
  f.completa?.close();
  f.provisional?.close();
  for (const r of f.reducidas) r.lienzo.width = 0;
  filtradas.delete(imagen);
}

/**
 * The filtered copy of an image to draw, as a surface of the image's aspect
 * (its size may be smaller than the image's own): as sharp as the surface
 * draws it, made now if none is: a reduced copy at the drawn scale, or the
 * full-resolution one for a scale of 1 or more.
 * @param {AjustesFiltro} ajustes the panel's current settings
 * @param {ImagenCargada} imagen
 * @param {number} densidad device pixels per image pixel on the target surface
 * @returns {ImageBitmap}
 */
export function imagenFiltrada(ajustes, imagen, densidad) {
  const f = filtradaVigente(imagen, ajustes);
  const e = eleccion(f, imagen, densidad);
  return "copia" in e ? e.copia : copiaAEscala(f, imagen, e.ancho, e.alto);
}

/**
 * What a surface drawing the image at this density gets: a kept copy that
 * serves, when the surface reduces it by no more than it reduces without
 * averaging (a larger one would alias), or else the size of the copy to make.
 * @param {Filtrada} f @param {ImagenCargada} imagen @param {number} densidad
 * @returns {{ copia: ImageBitmap } | { ancho: number, alto: number }}
 */
function eleccion(f, imagen, densidad) {
  const escala = Math.min(1, densidad);
  const ancho = imagen.ancho * escala;
  /** @param {ImageBitmap} c */
  const sirve = (c) => c.width >= ancho && c.width <= REDUCCION_INTERPOLADA * ancho;
  if (f.provisional && sirve(f.provisional)) return { copia: f.provisional };
  if (f.completa && sirve(f.completa)) return { copia: f.completa };
  return {
    ancho: Math.min(imagen.ancho, Math.max(1, Math.ceil(ancho))),
    alto: Math.min(imagen.alto, Math.max(1, Math.ceil(imagen.alto * escala))),
  };
}

/**
 * The averaged reduction that drawing the image at this density would have to
 * make now, W × H, or null when it needs none (a kept copy or kept reduction
 * serves, or the reduction is small enough for the canvas): an export makes
 * it beforehand off the page's thread and hands it over with `guardarReducida`.
 * @param {AjustesFiltro} ajustes @param {ImagenCargada} imagen @param {number} densidad
 * @returns {{ ancho: number, alto: number } | null}
 */
export function reduccionPendiente(ajustes, imagen, densidad) {
  const f = filtradaVigente(imagen, ajustes);
  const e = eleccion(f, imagen, densidad);
  if ("copia" in e || !reduccionPromediada(imagen.ancho, imagen.alto, e.ancho, e.alto)) return null;
  return f.reducidas.some((c) => c.pixeles.width === e.ancho && c.pixeles.height === e.alto) ? null : e;
}

/**
 * Keeps the unfiltered pixels of the image reduced elsewhere (by the exports'
 * worker, averaged as `pixelesReducidos` averages them) for the next drawing at that size.
 * @param {AjustesFiltro} ajustes @param {ImagenCargada} imagen @param {ImageData} pixeles
 */
export function guardarReducida(ajustes, imagen, pixeles) {
  const f = filtradaVigente(imagen, ajustes);
  const lienzo = new OffscreenCanvas(pixeles.width, pixeles.height);
  lienzo.getContext("2d", { willReadFrequently: true });
  const r = { pixeles, filtrada: new ImageData(pixeles.width, pixeles.height), lienzo };
  f.reducidas = [r, ...f.reducidas].slice(0, REDUCCIONES_GUARDADAS);
}

/**
 * Keeps a full-resolution filtered copy made elsewhere (by the exports' worker,
 * from the same filter) as the image's copy for these settings.
 * @param {AjustesFiltro} ajustes @param {ImagenCargada} imagen @param {ImageBitmap} mapa
 */
export function guardarCompleta(ajustes, imagen, mapa) {
  const f = filtradaVigente(imagen, ajustes);
  f.completa?.close();
  f.completa = mapa;
}

/**
 * A filtered copy of W × H pixels: the full-resolution one when that is the
 * image's own size, otherwise a reduced copy, which is kept as the provisional one.
 * @param {Filtrada} f @param {ImagenCargada} imagen @param {number} ancho @param {number} alto
 */
function copiaAEscala(f, imagen, ancho, alto) {
  if (ancho === imagen.ancho && alto === imagen.alto) return completa(f, imagen);
  f.provisional?.close();
  f.provisional = copiaReducida(f, imagen, ancho, alto);
  return f.provisional;
}

/**
 * The full-resolution copy, made now if there is none.
 * @param {Filtrada} f @param {ImagenCargada} imagen
 */
function completa(f, imagen) {
  if (!f.completa) completaEntera(f, imagen);
  return /** @type {ImageBitmap} */ (f.completa);
}

/**
 * The whole image filtered in one step; the full-resolution copy is kept from it.
 * @param {Filtrada} f @param {ImagenCargada} imagen
 */
function completaEntera(f, imagen) {
  const { ancho, alto } = imagen;
  const destino = new OffscreenCanvas(ancho, alto);
  const lectura = new OffscreenCanvas(ancho, alto).getContext("2d", { willReadFrequently: true });
  filtrarFilas(imagen, f.ajustes, lectura, destino.getContext("2d"), 0, alto);
  // A large picture holds several copies of its pixels here: this one is let go at once.
  lectura.canvas.width = 0;
  f.completa = destino.transferToImageBitmap();
}

/**
 * The cache entry of an image for these settings; a change of settings drops
 * the filtered copies but keeps the reduced unfiltered pixels.
 * @param {ImagenCargada} imagen @param {AjustesFiltro} ajustes
 */
function filtradaVigente(imagen, ajustes) {
  const clave = claveFiltro(ajustes);
  const anterior = filtradas.get(imagen);
  if (anterior && anterior.clave === clave) return anterior;
  if (anterior) {
    anterior.completa?.close();
    anterior.provisional?.close();
  }
  /** @type {Filtrada} */
  const f = { reducidas: anterior?.reducidas ?? [], clave, ajustes: copiaAjustes(ajustes), completa: null, provisional: null };
  filtradas.set(imagen, f);
  return f;
}

/**
 * The whole image filtered at a reduced size, as a bitmap, which draws faster
 * than a canvas. The reduction itself, costlier than the filter, is kept for
 * the next change of settings at the same size.
 * @param {Filtrada} f @param {ImagenCargada} imagen @param {number} ancho @param {number} alto
 */
function copiaReducida(f, imagen, ancho, alto) {
  let r = f.reducidas.find((c) => c.pixeles.width === ancho && c.pixeles.height === alto);
  if (!r) {
    const lienzo = new OffscreenCanvas(ancho, alto);
    lienzo.getContext("2d", { willReadFrequently: true });
    r = { pixeles: pixelesReducidos(imagen, ancho, alto), filtrada: new ImageData(ancho, alto), lienzo };
  }
  f.reducidas = [r, ...f.reducidas.filter((c) => c !== r)].slice(0, REDUCCIONES_GUARDADAS);
  filtrarPixeles(r.pixeles.data, f.ajustes, r.filtrada.data);
  r.lienzo.getContext("2d").putImageData(r.filtrada, 0, 0);
  return r.lienzo.transferToImageBitmap();
}

/**
 * The unfiltered pixels of the image at W × H: averaged over the area of each
 * pixel for a large reduction, drawn by the canvas with its smoothing for a small one.
 * @param {ImagenCargada} imagen @param {number} ancho @param {number} alto
 * @returns {ImageData}
 */
function pixelesReducidos(imagen, ancho, alto) {
  if (reduccionPromediada(imagen.ancho, imagen.alto, ancho, alto)) {
    const lectura = new OffscreenCanvas(imagen.ancho, imagen.alto).getContext("2d", { willReadFrequently: true });
    lectura.drawImage(imagen.fuente, 0, 0);
    const origen = lectura.getImageData(0, 0, imagen.ancho, imagen.alto);
    lectura.canvas.width = 0;
    return new ImageData(reducirPromediando(origen.data, imagen.ancho, imagen.alto, ancho, alto), ancho, alto);
  }
  const ctx = new OffscreenCanvas(ancho, alto).getContext("2d", { willReadFrequently: true });
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(imagen.fuente, 0, 0, imagen.ancho, imagen.alto, 0, 0, ancho, alto);
  return ctx.getImageData(0, 0, ancho, alto);
}

/**
 * Rows y to y + h of the image, filtered: drawn from the source onto `lectura`,
 * read, filtered, and put at the same rows of `salida`.
 * @param {ImagenCargada} imagen @param {AjustesFiltro} ajustes
 * @param {OffscreenCanvasRenderingContext2D} lectura at least W × h, read often
 * @param {OffscreenCanvasRenderingContext2D} salida W × H
 * @param {number} y @param {number} h
 * @returns {ImageData} the filtered rows
 */
function filtrarFilas(imagen, ajustes, lectura, salida, y, h) {
  const { ancho } = imagen;
  lectura.clearRect(0, 0, ancho, h);
  lectura.drawImage(imagen.fuente, 0, y, ancho, h, 0, 0, ancho, h);
  const pixeles = lectura.getImageData(0, 0, ancho, h);
  filtrarPixeles(pixeles.data, ajustes);
  salida.putImageData(pixeles, 0, y);
  return pixeles;
}
