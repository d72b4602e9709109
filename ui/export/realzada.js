// The enhanced image: a panel's image with its brightness, contrast, grayscale,
// inversion and rotation applied, at the image's own resolution, as a new PNG.
// The view's zoom and pan, the guide, the markers and the overlay play no part.
import { exportarPng, nombreRealzada } from "../files/guardado.js";
import { avisar } from "../interaction/dialogos.js";
import { redondear } from "../model/numeros.js";
import { dibujarCapa } from "../view/dibujo.js";
import { textosProcedencia } from "./procedencia.js";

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
 * The panel's image drawn with the panel's own filters and rotation onto a
 * transparent surface of that box, centred, at scale 1.
 * @param {Panel} panel a panel with a loaded image
 * @returns {HTMLCanvasElement}
 */
export function imagenRealzada(panel) {
  const imagen = panel.imagen;
  const { ancho, alto } = tamanoRealzada(imagen.ancho, imagen.alto, panel.rotacion);
  const lienzo = document.createElement("canvas");
  lienzo.width = ancho;
  lienzo.height = alto;
  const t = { centro: { x: ancho / 2, y: alto / 2 }, escala: 1, grados: panel.rotacion, ajuste: 1 };
  dibujarCapa(lienzo.getContext("2d"), { panel, imagen, t, opacidad: 1 });
  return lienzo;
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
