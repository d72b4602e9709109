// The colour filter of a panel's image, computed on the pixels by the program
// itself so that it gives the same result on every surface and in every engine:
// brightness, contrast, grayscale and an optional inversion, in that order, each
// step clamped to 0..1 on non-premultiplied channel values, alpha untouched.
//
// Filtering costs about 16 ns a pixel, far too much to repeat on every redraw
// of a large print, so the filtered pixels of each image are kept and rebuilt
// only when the image or its filter settings change. On screen a change is first
// answered with a copy filtered at the displayed resolution (about the cost of
// the displayed pixels); the full-resolution copy follows in the background,
// in short slices, once the settings have stopped changing.
import { limitar } from "../model/numeros.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {{ brillo: number, contraste: number, grises: number, invertir: boolean }} AjustesFiltro
 * @typedef {{
 *   clave: string, ajustes: AjustesFiltro,
 *   completa: OffscreenCanvas | null, provisional: OffscreenCanvas | null, espera: ReturnType<typeof setTimeout> | null
 * }} Filtrada
 */

/** Pause after the last change of the settings before the full-resolution copy is started, ms. */
const PAUSA_COMPLETA = 250;
/** Pixels filtered in one background slice: a few milliseconds of work. */
const PIXELES_FRANJA = 1 << 18;

const PESO_R = 0.2126;
const PESO_G = 0.7152;
const PESO_B = 0.0722;

/**
 * Filters RGBA pixels in place. Brightness and contrast act on each channel
 * alone and are tabulated; grayscale mixes each channel with the pixel's
 * luminance; the final clamp and rounding come from the clamped array.
 * @param {Uint8ClampedArray} datos non-premultiplied RGBA
 * @param {AjustesFiltro} ajustes percentages, as the panel holds them
 */
export function filtrarPixeles(datos, ajustes) {
  const b = ajustes.brillo / 100;
  const k = ajustes.contraste / 100;
  const g = limitar(ajustes.grises / 100, 0, 1);
  const propio = new Float64Array(256);
  const luzR = new Float64Array(256);
  const luzG = new Float64Array(256);
  const luzB = new Float64Array(256);
  for (let v = 0; v < 256; v++) {
    const brillante = limitar((v / 255) * b, 0, 1);
    const contrastado = limitar((brillante - 0.5) * k + 0.5, 0, 1);
    propio[v] = 255 * (1 - g) * contrastado;
    luzR[v] = 255 * g * PESO_R * contrastado;
    luzG[v] = 255 * g * PESO_G * contrastado;
    luzB[v] = 255 * g * PESO_B * contrastado;
  }
  const n = datos.length;
  if (ajustes.invertir) {
    for (let i = 0; i < n; i += 4) {
      const r = datos[i], v = datos[i + 1], a = datos[i + 2];
      const luz = luzR[r] + luzG[v] + luzB[a];
      datos[i] = 255 - (propio[r] + luz);
      datos[i + 1] = 255 - (propio[v] + luz);
      datos[i + 2] = 255 - (propio[a] + luz);
    }
  } else {
    for (let i = 0; i < n; i += 4) {
      const r = datos[i], v = datos[i + 1], a = datos[i + 2];
      const luz = luzR[r] + luzG[v] + luzB[a];
      datos[i] = propio[r] + luz;
      datos[i + 1] = propio[v] + luz;
      datos[i + 2] = propio[a] + luz;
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
 * The filtered copy of a panel's image to draw, as a surface of the image's
 * aspect (its size may be smaller than the image's own).
 *
 * Without `alMejorar` the copy is the full-resolution one, filtered now if it is
 * not ready. With it (a screen canvas, redrawn every frame) a change of image or
 * settings is answered with a copy at the resolution asked for, bounded by the
 * target surface's own pixel count, and `alMejorar` is called once the
 * full-resolution copy has replaced it.
 *
 * @param {Panel} panel @param {ImagenCargada} imagen
 * @param {number} densidad device pixels per image pixel on the target surface
 * @param {number} pixelesDestino pixel count of the target surface
 * @param {(() => void) | null} alMejorar
 * @returns {OffscreenCanvas}
 */
export function imagenFiltrada(panel, imagen, densidad, pixelesDestino, alMejorar) {
  const clave = claveFiltro(panel);
  let f = filtradas.get(imagen);
  if (!f || f.clave !== clave) {
    if (f?.espera) clearTimeout(f.espera);
    f = { clave, ajustes: copiaAjustes(panel), completa: null, provisional: null, espera: null };
    filtradas.set(imagen, f);
  }
  if (f.completa) return f.completa;

  if (!alMejorar) {
    if (f.espera) clearTimeout(f.espera);
    f.espera = null;
    f.provisional = null;
    const tarea = tareaCompleta(imagen, f.ajustes);
    while (!tarea.franja());
    f.completa = tarea.destino;
    return f.completa;
  }

  if (!f.provisional) {
    const escala = Math.min(1, densidad, Math.sqrt(pixelesDestino / (imagen.ancho * imagen.alto)));
    const copia = copiaReducida(imagen, f.ajustes, escala);
    if (copia.width === imagen.ancho && copia.height === imagen.alto) {
      f.completa = copia;
      return copia;
    }
    f.provisional = copia;
    programarCompleta(f, imagen, alMejorar);
  }
  return f.provisional;
}

/**
 * The whole image filtered at a reduced scale, in one go.
 * @param {ImagenCargada} imagen @param {AjustesFiltro} ajustes @param {number} escala
 */
function copiaReducida(imagen, ajustes, escala) {
  const ancho = Math.max(1, Math.round(imagen.ancho * escala));
  const alto = Math.max(1, Math.round(imagen.alto * escala));
  const copia = new OffscreenCanvas(ancho, alto);
  const ctx = copia.getContext("2d", { willReadFrequently: true });
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(imagen.fuente, 0, 0, imagen.ancho, imagen.alto, 0, 0, ancho, alto);
  const pixeles = ctx.getImageData(0, 0, ancho, alto);
  filtrarPixeles(pixeles.data, ajustes);
  ctx.putImageData(pixeles, 0, 0);
  return copia;
}

/**
 * The full-resolution filtering of an image, one band of rows per call of
 * `franja`, which answers whether the image is done.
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
    destino,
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
    f.completa = tarea.destino;
    f.provisional = null;
    alMejorar();
  };
  f.espera = setTimeout(() => {
    if (vigente()) seguir(tareaCompleta(imagen, f.ajustes));
  }, PAUSA_COMPLETA);
}
