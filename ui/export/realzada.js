// The enhanced image: a panel's image with its brightness, contrast, grayscale,
// inversion, mirror and rotation applied, at the image's own resolution, as a new PNG.
// The view's zoom and pan, the guide, the markers and the overlay play no part.
// A panel with a resolution adds its scale bar at the lower left.
import { nombreRealzada } from "../files/nombres.js";
import { guardarPng } from "../guardar.js";
import { avisar } from "../dialogos.js";
import { redondear } from "../model/numeros.js";
import { dibujarCapa } from "../view/dibujo.js";
import { guardarCompleta } from "../view/filtro.js";
import { textosProcedencia } from "./procedencia.js";
import { MM_POR_PULGADA } from "../model/escala.js";
import { dibujarBarra } from "../view/escala.js";
import { bitmapFiltrado, pixelesCuartos, pngCuartos, pngDeSuperficie } from "./revelado.js";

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

/**
 * The panel's image with the panel's own filters, mirror and rotation on a
 * transparent surface of that box, centred, at scale 1, drawn turned by the
 * canvas with its smoothing.
 * @param {Panel} panel a panel with a loaded image
 * @returns {HTMLCanvasElement}
 */
export function imagenRealzada(panel) {
  const imagen = /** @type {import("../model/estado.js").ImagenCargada} */ (panel.imagen);
  const { ancho, alto } = tamanoRealzada(imagen.ancho, imagen.alto, panel.rotacion);
  const lienzo = document.createElement("canvas");
  lienzo.width = ancho;
  lienzo.height = alto;
  /** @type {import("../view/geometria.js").Transformacion} */
  const t = { centro: { x: ancho / 2, y: alto / 2 }, escala: 1, grados: panel.rotacion, ajuste: 1 };
  if (panel.espejo) t.espejo = true;
  const superficie = lienzo.getContext("2d");
  if (superficie) {
    dibujarCapa(superficie, { panel, imagen, t, opacidad: 1 });
    barraRealzada(superficie, panel, ancho, alto);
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
 * A panel with a resolution: its scale bar at the lower left of the enhanced image.
 * @param {CanvasRenderingContext2D} superficie @param {Panel} panel @param {number} ancho @param {number} alto
 */
function barraRealzada(superficie, panel, ancho, alto) {
  if (!panel.resolucion) return;
  // One image pixel is one pixel here; the bar's strokes and label grow with the picture.
  superficie.setTransform(1, 0, 0, 1, 0, 0);
  dibujarBarra(superficie, panel.resolucion.ppi / MM_POR_PULGADA, ancho, alto, unidadBarra(ancho, alto));
}

/**
 * Share of the work that filtering takes, the rest being the encoding (and
 * the canvas's turn, which tells nothing on the way): measured in WebKitGTK.
 */
const PARTE_FILTRO = 0.1;

/**
 * The PNG of the panel's enhanced image, its work told as a fraction of the
 * whole. A whole number of quarter turns moves every pixel to exactly one
 * place: the worker filters and moves the pixel words themselves and encodes
 * them; with a scale bar, the moved pixels come back to be drawn under the bar
 * here. Any other angle is drawn turned by the canvas, here, from the filtered
 * copy the worker makes. Either drawing is encoded by the worker. Null when the
 * engine cannot make or read a surface that large.
 * @param {Panel} panel a panel with a loaded image @param {(fraccion: number) => void} avance
 */
export async function pngRealzada(panel, avance) {
  const imagen = /** @type {import("../model/estado.js").ImagenCargada} */ (panel.imagen);
  /** @type {import("./revelado.js").Aviso} */
  const aviso = (etapa, f) => avance(etapa === "filtro" ? PARTE_FILTRO * f : PARTE_FILTRO + (1 - PARTE_FILTRO) * f);
  const cuartos = cuartosDeVuelta(panel.rotacion);
  try {
    if (cuartos !== null && !panel.resolucion) return await pngCuartos(imagen, panel, cuartos, panel.espejo, aviso);
    if (cuartos !== null) {
      const pixeles = await pixelesCuartos(imagen, panel, cuartos, panel.espejo, aviso);
      const lienzo = document.createElement("canvas");
      lienzo.width = pixeles.width;
      lienzo.height = pixeles.height;
      const superficie = lienzo.getContext("2d");
      if (!superficie) return null;
      superficie.putImageData(pixeles, 0, 0);
      barraRealzada(superficie, panel, pixeles.width, pixeles.height);
      return await pngDeSuperficie(lienzo, aviso);
    }
    guardarCompleta(panel, imagen, await bitmapFiltrado(imagen, panel, aviso));
    return await pngDeSuperficie(imagenRealzada(panel), aviso);
  } catch (error) {
    console.error(error);
    return null;
  }
}

/**
 * The panel button "Guardar imagen realzada". The workspace is not changed.
 * @param {{ espacio: EspacioTrabajo }} app
 * @param {Panel} panel
 * @param {(fraccion: number) => void} [avance] told how far the work has come
 */
export async function guardarRealzada(app, panel, avance = () => {}) {
  if (!panel.imagen) {
    await avisar("Falta la huella", `Primero cargue una huella en la Muestra ${panel.id}.`);
    return;
  }
  const momento = new Date();
  const nombre = nombreRealzada(panel);
  const png = await pngRealzada(panel, avance);
  await guardarPng(nombre, png, await textosProcedencia(momento, [panel]));
}
