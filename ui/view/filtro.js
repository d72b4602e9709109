// The colour filter of a panel's image, computed on the pixels by the program
// itself so that it gives the same result on every surface and in every engine:
// brightness, contrast, grayscale and an optional inversion, in that order, each
// step clamped to 0..1 on non-premultiplied channel values, alpha untouched.
//
// Filtering costs several nanoseconds a pixel, far too much to repeat on every
// redraw of a large print, so the filtered pixels of each image are kept and
// rebuilt only when the image or its filter settings change. On screen a change
// is answered with a copy filtered at the displayed resolution, from unfiltered
// pixels reduced once and kept, so that a slider step costs about the displayed
// pixels; that copy also draws faster than the full image. The full-resolution
// copy, for zooming in and for the loupe, follows in the background, in short
// slices, once the settings have stopped changing.
import { limitar } from "../model/numeros.js";

/**
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {{ brillo: number, contraste: number, grises: number, invertir: boolean }} AjustesFiltro
 * @typedef {{ pixeles: ImageData, lienzo: OffscreenCanvas }} Reducida
 * @typedef {{
 *   reducida: Reducida | null,
 *   clave: string, ajustes: AjustesFiltro,
 *   completa: ImageBitmap | null, provisional: OffscreenCanvas | null, espera: ReturnType<typeof setTimeout> | null
 * }} Filtrada
 */

/** Pause after the last change of the settings before the full-resolution copy is started, ms. */
const PAUSA_COMPLETA = 250;
/** Pixels filtered in one background slice: a few milliseconds of work. */
const PIXELES_FRANJA = 1 << 18;
/** A reduced copy still serves when drawn at most this little larger than its own size. */
const NITIDEZ_SUFICIENTE = 0.98;

const PESO_R = 0.2126;
const PESO_G = 0.7152;
const PESO_B = 0.0722;
/** Fixed-point unit of the filter tables: 14 fraction bits keep every sum inside 32 bits. */
const BITS = 14;
const MEDIO = 1 << (BITS - 1);

/**
 * Filters RGBA pixels in place. Brightness and contrast act on each channel
 * alone and are tabulated, clamped after each step; grayscale mixes each
 * channel with the pixel's luminance, a weighted mean that cannot leave 0..1.
 * Pixels are read and written as little-endian 32-bit words (R in the low byte).
 * @param {Uint8ClampedArray} datos non-premultiplied RGBA
 * @param {AjustesFiltro} ajustes percentages, as the panel holds them
 */
export function filtrarPixeles(datos, ajustes) {
  const b = ajustes.brillo / 100;
  const k = ajustes.contraste / 100;
  const g = limitar(ajustes.grises / 100, 0, 1);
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
  const px = new Uint32Array(datos.buffer, datos.byteOffset, datos.length >> 2);
  const n = px.length;
  if (ajustes.invertir) {
    for (let i = 0; i < n; i++) {
      const p = px[i];
      const r = p & 255, v = (p >>> 8) & 255, a = (p >>> 16) & 255;
      const luz = luzR[r] + luzG[v] + luzB[a];
      px[i] = (p & 0xff000000) | ((255 - ((propio[a] + luz) >> BITS)) << 16) | ((255 - ((propio[v] + luz) >> BITS)) << 8) | (255 - ((propio[r] + luz) >> BITS));
    }
  } else {
    for (let i = 0; i < n; i++) {
      const p = px[i];
      const r = p & 255, v = (p >>> 8) & 255, a = (p >>> 16) & 255;
      const luz = luzR[r] + luzG[v] + luzB[a];
      px[i] = (p & 0xff000000) | (((propio[a] + luz) >> BITS) << 16) | (((propio[v] + luz) >> BITS) << 8) | ((propio[r] + luz) >> BITS);
    }
  }
}

/** @param {AjustesFiltro} p */
function claveFiltro(p) {
  return `${p.brillo} ${p.contraste} ${p.grises} ${p.invertir}`;
}

/** @param {AjustesFiltro} p @returns {AjustesFiltro} */
function copiaAjustes(p) {
  return { brillo: p.brillo, contraste: p.contraste, grises: p.grises, invertir: p.invertir };
}

/** @type {WeakMap<ImagenCargada, Filtrada>} */
const filtradas = new WeakMap();

/**
 * The filtered copy of an image to draw, as a surface of the image's aspect
 * (its size may be smaller than the image's own).
 *
 * Without `alMejorar` the copy is the full-resolution one, filtered now if it is
 * not ready. With it (a screen canvas, redrawn every frame) a change of image or
 * settings is answered with a copy at the resolution asked for, bounded by the
 * target surface's own pixel count; that copy keeps serving while it is sharp
 * enough, since a small copy draws faster than the full image. When more
 * detail is asked for, the full-resolution copy serves once it is ready, and
 * `alMejorar` is called when it becomes ready.
 *
 * @param {AjustesFiltro} ajustes the panel's current settings
 * @param {ImagenCargada} imagen
 * @param {number} densidad device pixels per image pixel on the target surface
 * @param {number} pixelesDestino pixel count of the target surface
 * @param {(() => void) | null} alMejorar
 * @returns {ImageBitmap | OffscreenCanvas}
 */
export function imagenFiltrada(ajustes, imagen, densidad, pixelesDestino, alMejorar) {
  const f = filtradaVigente(imagen, ajustes);
  if (!alMejorar) return completa(f, imagen);
  if (f.provisional && f.provisional.width >= imagen.ancho * densidad * NITIDEZ_SUFICIENTE) return f.provisional;
  if (f.completa) return f.completa;
  if (!f.provisional) {
    const escala = Math.min(1, densidad, Math.sqrt(pixelesDestino / (imagen.ancho * imagen.alto)));
    const ancho = Math.max(1, Math.round(imagen.ancho * escala));
    const alto = Math.max(1, Math.round(imagen.alto * escala));
    if (ancho === imagen.ancho && alto === imagen.alto) return completa(f, imagen);
    f.provisional = copiaReducida(f, imagen, ancho, alto);
    programarCompleta(f, imagen, alMejorar);
  }
  return f.provisional;
}

/**
 * The full-resolution copy, filtered now if the background has not finished it.
 * @param {Filtrada} f @param {ImagenCargada} imagen
 */
function completa(f, imagen) {
  if (!f.completa) {
    cancelarEspera(f);
    const tarea = tareaCompleta(imagen, f.ajustes);
    while (!tarea.franja());
    f.completa = tarea.terminar();
  }
  return f.completa;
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
    cancelarEspera(anterior);
    anterior.completa?.close();
  }
  /** @type {Filtrada} */
  const f = { reducida: anterior?.reducida ?? null, clave, ajustes: copiaAjustes(ajustes), completa: null, provisional: null, espera: null };
  filtradas.set(imagen, f);
  return f;
}

/** @param {Filtrada} f */
function cancelarEspera(f) {
  if (f.espera !== null) clearTimeout(f.espera);
  f.espera = null;
}

/**
 * The whole image filtered at a reduced size. The reduction itself, costlier
 * than the filter, is kept for the next change of settings at the same size.
 * @param {Filtrada} f @param {ImagenCargada} imagen @param {number} ancho @param {number} alto
 */
function copiaReducida(f, imagen, ancho, alto) {
  let r = f.reducida;
  if (!r || r.pixeles.width !== ancho || r.pixeles.height !== alto) {
    const lienzo = new OffscreenCanvas(ancho, alto);
    const ctx = lienzo.getContext("2d", { willReadFrequently: true });
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = "high";
    ctx.drawImage(imagen.fuente, 0, 0, imagen.ancho, imagen.alto, 0, 0, ancho, alto);
    r = { pixeles: ctx.getImageData(0, 0, ancho, alto), lienzo };
    f.reducida = r;
  }
  const copia = new ImageData(new Uint8ClampedArray(r.pixeles.data), ancho, alto);
  filtrarPixeles(copia.data, f.ajustes);
  r.lienzo.getContext("2d").putImageData(copia, 0, 0);
  return r.lienzo;
}

/**
 * The full-resolution filtering of an image, one band of rows per call of
 * `franja`, which answers whether the image is done; `terminar` hands the result.
 * @param {ImagenCargada} imagen @param {AjustesFiltro} ajustes
 */
function tareaCompleta(imagen, ajustes) {
  const { ancho, alto } = imagen;
  const filas = Math.max(1, Math.min(alto, Math.floor(PIXELES_FRANJA / ancho)));
  const destino = new OffscreenCanvas(ancho, alto);
  const salida = destino.getContext("2d");
  const banda = new OffscreenCanvas(ancho, filas).getContext("2d", { willReadFrequently: true });
  let y = 0;
  return {
    franja() {
      const h = Math.min(filas, alto - y);
      banda.clearRect(0, 0, ancho, filas);
      banda.drawImage(imagen.fuente, 0, y, ancho, h, 0, 0, ancho, h);
      const pixeles = banda.getImageData(0, 0, ancho, h);
      filtrarPixeles(pixeles.data, ajustes);
      salida.putImageData(pixeles, 0, y);
      y += h;
      return y >= alto;
    },
    // A bitmap draws faster than a canvas and keeps its scaled levels between frames.
    terminar: () => destino.transferToImageBitmap(),
  };
}

/**
 * Starts the full-resolution copy once the settings have rested, then works on
 * it slice by slice between frames. A change of settings, or the image being
 * released, abandons it.
 * @param {Filtrada} f @param {ImagenCargada} imagen @param {() => void} alMejorar
 */
function programarCompleta(f, imagen, alMejorar) {
  const vigente = () => filtradas.get(imagen) === f && imagen.fuente.width > 0;
  /** @param {ReturnType<typeof tareaCompleta>} tarea */
  const seguir = (tarea) => {
    if (!vigente()) return;
    if (!tarea.franja()) {
      f.espera = setTimeout(seguir, 0, tarea);
      return;
    }
    f.espera = null;
    f.completa = tarea.terminar();
    alMejorar();
  };
  f.espera = setTimeout(() => {
    if (vigente()) seguir(tareaCompleta(imagen, f.ajustes));
  }, PAUSA_COMPLETA);
}
