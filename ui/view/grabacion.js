// A 2D drawing kept as the list of calls and property writes that make it, so
// that a canvas is drawn again only when what it would show differs from what
// it shows. A canvas that is cleared and drawn anew in every frame makes the
// engine take and compose its whole surface again, even where every pixel is
// the same: the panels' 2D canvases (guide, badges, hints over the images
// drawn on the GPU) hold the same picture through most steps.
//
// A recording stands in for the surface while the drawing code runs: every
// method it calls and every property it sets is kept, with its arguments;
// `measureText` is answered by the real surface in the font the drawing has
// set by then (measuring draws nothing). Any other read from the surface is a
// fault: the drawing would depend on state the recording does not have.

import { iguales } from "./iguales.js";

/**
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Superficie
 * @typedef {[string, unknown[]] | [string, unknown]} Paso a call with its arguments, or a
 *   property's name and value (marked by a leading "=")
 */

export class Grabacion {
  /** @param {Superficie} real the surface that answers measurements and that the drawing is for */
  constructor(real) {
    this.real = real;
    /** @type {Paso[]} */
    this.pasos = [];
    const fuentes = [real.font];
    const pasos = this.pasos;
    /** The surface the drawing code is given. @type {Superficie} */
    this.superficie = /** @type {any} */ (
      new Proxy(
        {},
        {
          get(_, nombre) {
            if (nombre === "measureText") {
              return (/** @type {string} */ texto) => {
                const propia = real.font;
                real.font = fuentes[fuentes.length - 1];
                const medida = real.measureText(texto);
                real.font = propia;
                return medida;
              };
            }
            if (typeof nombre !== "string" || !(nombre in real) || typeof real[nombre] !== "function") {
              throw new TypeError(`una grabación no tiene «${String(nombre)}» para leer`);
            }
            return (/** @type {unknown[]} */ ...argumentos) => {
              if (nombre === "save") fuentes.push(fuentes[fuentes.length - 1]);
              else if (nombre === "restore" && fuentes.length > 1) fuentes.pop();
              pasos.push([nombre, argumentos.map(copia)]);
            };
          },
          set(_, nombre, valor) {
            if (nombre === "font") fuentes[fuentes.length - 1] = valor;
            pasos.push([`=${String(nombre)}`, copia(valor)]);
            return true;
          },
        },
      )
    );
  }

  /** Makes the drawing on the real surface, call after call. */
  reproducir() {
    const real = /** @type {any} */ (this.real);
    for (const [nombre, valor] of this.pasos) {
      if (nombre.startsWith("=")) real[nombre.slice(1)] = valor;
      else real[nombre](.../** @type {unknown[]} */ (valor));
    }
  }

  /**
   * Whether another recording makes the same drawing: the same calls with the
   * same arguments and the same property writes, in the same order.
   * @param {Grabacion | null} otra
   */
  igualA(otra) {
    if (!otra || otra.pasos.length !== this.pasos.length) return false;
    return this.pasos.every(([nombre, valor], i) => nombre === otra.pasos[i][0] && iguales(valor, otra.pasos[i][1]));
  }
}

/**
 * An argument or value as kept: numbers, strings and booleans as they are,
 * arrays of them (a line dash) copied, as the caller may change them later.
 * An object (an image, a gradient) could change while it stays the same
 * object, so that two recordings would compare equal and draw differently.
 * @param {unknown} v
 */
function copia(v) {
  if (Array.isArray(v)) return v.map(copia);
  if (v !== null && (typeof v === "object" || typeof v === "function")) throw new TypeError("una grabación guarda solo números, textos y listas de ellos");
  return v;
}
