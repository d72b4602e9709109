// The enhanced image: a panel's image with its brightness, contrast, grayscale,
// inversion, mirror and rotation applied, at the image's own resolution, as a new PNG.
// The view's zoom and pan, the guide, the markers and the overlay play no part.
// A panel with a resolution adds its scale bar at the lower left.
import { nombreRealzada } from "../files/nombres.js";
import { exportarPng } from "../guardar.js";
import { avisar } from "../dialogos.js";
import { redondear } from "../model/numeros.js";
import { dibujarCapa } from "../view/dibujo.js";
import { imagenFiltrada, pixelesFiltrados } from "../view/filtro.js";
import { textosProcedencia } from "./procedencia.js";
import { MM_POR_PULGADA } from "../model/escala.js";
import { dibujarBarra } from "../view/escala.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 */

/**
 * The axis-aligned box that holds a W × H image turned by the given degrees,
 * each side rounded (halves upward) and at least 1.
 * @param {number} ancho @param {number} alto @param {number} grados
 */
export function tamanoRealzada(ancho, alto, grados) {
  const r = (grados * Math.PI) / 180;
  const c = Math.abs(Math.cos(r));
  const s = Math.abs(Math.sin(r));
  return {
    ancho: Math.max(1, redondear(ancho * c + alto * s)),
    alto: Math.max(1, redondear(ancho * s + alto * c)),
  };
}

/**
 * How many quarter turns clockwise (0 to 3) a rotation is, or null for an
 * angle that is not a whole number of quarter turns.
 * @param {number} grados
 */
export function cuartosDeVuelta(grados) {
  if (grados % 90 !== 0) return null;
  return (((grados / 90) % 4) + 4) % 4;
}

/** Side of the square tiles a quarter turn is copied in; a multiple of 8. */
const LADO_TESELA = 64;

/**
 * The pixels of a W × H picture, one 32-bit word each in rows from the top,
 * turned a quarter turn clockwise or anticlockwise: every pixel moves to
 * exactly one place, nothing is resampled.
 * @param {Uint32Array<ArrayBuffer>} origen @param {number} ancho @param {number} alto @param {boolean} horario
 * @returns {Uint32Array<ArrayBuffer>} H × W words
 */
export function girarCuarto(origen, ancho, alto, horario) {
  // Pixel (x, y) goes to (H − 1 − y, x) clockwise and to (y, W − 1 − x)
  // anticlockwise; the output has H words a row. Tile by tile, eight source rows
  // at a time, so that the reads and the eight neighbouring writes stay in the cache.
  const destino = new Uint32Array(ancho * alto);
  const paso = horario ? alto : -alto;
  const d = horario ? -1 : 1;
  /** Where source pixel (x, y) lands. @param {number} x @param {number} y */
  const lugar = (x, y) => (horario ? x * alto + (alto - 1 - y) : (ancho - 1 - x) * alto + y);
  const w = ancho;
  for (let y0 = 0; y0 < alto; y0 += LADO_TESELA) {
    const y1 = Math.min(alto, y0 + LADO_TESELA);
    for (let x0 = 0; x0 < ancho; x0 += LADO_TESELA) {
      const x1 = Math.min(ancho, x0 + LADO_TESELA);
      let y = y0;
      for (; y + 8 <= y1; y += 8) {
        for (let x = x0, i = y * w + x0, j = lugar(x0, y); x < x1; x++, i++, j += paso) {
          destino[j] = origen[i];
          destino[j + d] = origen[i + w];
          destino[j + 2 * d] = origen[i + 2 * w];
          destino[j + 3 * d] = origen[i + 3 * w];
          destino[j + 4 * d] = origen[i + 4 * w];
          destino[j + 5 * d] = origen[i + 5 * w];
          destino[j + 6 * d] = origen[i + 6 * w];
          destino[j + 7 * d] = origen[i + 7 * w];
        }
      }
      for (; y < y1; y++) {
        for (let x = x0, i = y * w + x0, j = lugar(x0, y); x < x1; x++, i++, j += paso) destino[j] = origen[i];
      }
    }
  }
  return destino;
}

/**
 * Reverses every row of a picture of the given width, in place: the picture
 * flipped left to right, pixel for pixel.
 * @param {Uint32Array} pixeles one 32-bit word a pixel, rows from the top @param {number} ancho
 */
export function voltearFilas(pixeles, ancho) {
  for (let i = 0; i < pixeles.length; i += ancho) pixeles.subarray(i, i + ancho).reverse();
}

/**
 * The panel's image with the panel's own filters, mirror and rotation on a transparent
 * surface of that box, centred, at scale 1. A whole number of quarter turns
 * moves every pixel to exactly one place: no turn or a half turn keeps the
 * axes and is drawn pixel for pixel, unsmoothed, which the canvas does fast;
 * one or three quarter turns, which the canvas resamples slowly, move the
 * filtered pixel words themselves. Any other angle draws the filtered image turned.
 * @param {Panel} panel a panel with a loaded image
 * @returns {HTMLCanvasElement}
 */
export function imagenRealzada(panel) {
  const imagen = panel.imagen;
  const { ancho, alto } = tamanoRealzada(imagen.ancho, imagen.alto, panel.rotacion);
  const lienzo = document.createElement("canvas");
  lienzo.width = ancho;
  lienzo.height = alto;
  const superficie = lienzo.getContext("2d");
  const cuartos = cuartosDeVuelta(panel.rotacion);
  if (cuartos === 0 || cuartos === 2) {
    // The mirror flips x before the turn: a half turn of a mirrored image flips y alone.
    const sx = (cuartos === 0) !== panel.espejo ? 1 : -1;
    const sy = cuartos === 0 ? 1 : -1;
    superficie.setTransform(sx, 0, 0, sy, sx === 1 ? 0 : ancho, sy === 1 ? 0 : alto);
    superficie.imageSmoothingEnabled = false;
    superficie.drawImage(imagenFiltrada(panel, imagen, 1), 0, 0, imagen.ancho, imagen.alto);
  } else if (cuartos !== null) {
    const { data } = pixelesFiltrados(panel, imagen);
    const palabras = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
    if (panel.espejo) voltearFilas(palabras, imagen.ancho);
    const girados = girarCuarto(palabras, imagen.ancho, imagen.alto, cuartos === 1);
    superficie.putImageData(new ImageData(new Uint8ClampedArray(girados.buffer), ancho, alto), 0, 0);
  } else {
    /** @type {import("../view/geometria.js").Transformacion} */
    const t = { centro: { x: ancho / 2, y: alto / 2 }, escala: 1, grados: panel.rotacion, ajuste: 1 };
    if (panel.espejo) t.espejo = true;
    dibujarCapa(superficie, { panel, imagen, t, opacidad: 1 });
  }
  if (panel.resolucion) {
    // One image pixel is one pixel here; the bar's strokes and label grow with the picture.
    superficie.setTransform(1, 0, 0, 1, 0, 0);
    dibujarBarra(superficie, panel.resolucion.ppi / MM_POR_PULGADA, ancho, alto, unidadBarra(ancho, alto));
  }
  return lienzo;
}

/**
 * How much larger than on screen the enhanced image's scale bar is drawn, so
 * that it reads at the picture's own size: 1 up to 400 pixels on the shorter side.
 * @param {number} ancho @param {number} alto
 */
export function unidadBarra(ancho, alto) {
  return Math.max(1, Math.min(ancho, alto) / 400);
}

/**
 * The panel button "Guardar imagen realzada". The workspace is not changed.
 * @param {{ espacio: EspacioTrabajo }} app
 * @param {Panel} panel
 */
export async function guardarRealzada(app, panel) {
  if (!panel.imagen) {
    await avisar("Falta la huella", `Primero cargue una huella en la Muestra ${panel.id}.`);
    return;
  }
  const momento = new Date();
  const nombre = nombreRealzada(panel);
  const superficie = imagenRealzada(panel);
  await exportarPng(nombre, superficie, await textosProcedencia(momento, [panel]));
}
