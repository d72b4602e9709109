// The one drawing interface of a panel's prints and markers, and its choice.
// Each panel gets its painter once, the GPU's where its image canvas has
// WebGL2 and the 2D one otherwise, and every redraw and the loupe then use it
// without asking which it is.
import { pintorGpu } from "./gpu.js";
import { PINTOR_2D } from "./pintor-2d.js";

/**
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {import("./geometria.js").Vista} Vista
 * @typedef {import("./geometria.js").Afin} Afin
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Superficie
 * @typedef {{
 *   conservar(imagenes: (ImagenCargada | null)[]): void,
 *   en2d(lista: Capa[]): boolean,
 *   dibujar(lista: Capa[], vista: Vista, razon: number, superficie: Superficie): void,
 *   lupa(superficie: Superficie, lista: Capa[], aLupa: Afin, lado: number, razon: number, fondo: string): void,
 * }} Pintor
 *   `conservar` keeps what the painter holds for the listed prints and lets go of the rest;
 *   `en2d` tells whether `dibujar` would draw these layers on the 2D surface it is given;
 *   `dibujar` draws a view's layers and then their markers: the GPU's on the image canvas
 *   under `superficie`, the 2D painter's on `superficie` itself, the panel's 2D canvas
 *   with its layout-pixel transform (`razon` device pixels per layout pixel);
 *   `lupa` draws the loupe's picture on its 2D surface of `lado` layout pixels: the layers
 *   seen through `aLupa` (the panel canvas's layout pixels to the loupe's) on a `fondo`
 *   ground, in the loupe's circle
 */

/**
 * The painter of a panel whose image canvas is `lienzoImagen` (if it has one).
 * @param {HTMLCanvasElement | undefined} lienzoImagen
 * @param {() => void} alRestaurar called when a lost GPU context is back
 * @returns {Pintor}
 */
export function elegirPintor(lienzoImagen, alRestaurar) {
  return (lienzoImagen && pintorGpu(lienzoImagen, alRestaurar)) || PINTOR_2D;
}
