// Placing the top layer by hand in the overlay view: a drag with Shift moves it
// with the pointer, Shift with an arrow nudges it by one pixel of the base
// print as it is shown, Alt with an arrow turns it by a tenth of a degree. Each
// writes the overlay's own offset or rotation, the values of its sliders.
import { LIMITES, capas } from "../model/estado.js";
import { limitar } from "../model/numeros.js";
import { RANGO_POSICION } from "../files/lectura.js";
import { encajeSuperposicion } from "../view/geometria.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../view/geometria.js").Vista} Vista
 */

/** Degrees one Alt+arrow turns the top layer. */
export const PASO_GIRO_CAPA = 0.1;

/**
 * A sum without the binary noise of decimal steps (0.1 + 0.2 is 0.3 here), to
 * twelve significant digits, so that the sliders' labels read as typed.
 * @param {number} a @param {number} b
 */
const sumar = (a, b) => Number((a + b).toPrecision(12));

/** Whether there is a top layer to place now: the overlay view, with the top print loaded. @param {EstadoComparacion} estado */
function hayCapa(estado) {
  return estado.superposicion.activa && Boolean(capas(estado).superior.imagen);
}

/**
 * Moves the top layer by (dx, dy) layout pixels on screen. Returns whether it moved.
 * @param {EstadoComparacion} estado @param {Vista} vista @param {number} dx @param {number} dy
 */
export function moverCapa(estado, vista, dx, dy) {
  if (!hayCapa(estado)) return false;
  const { ajuste } = /** @type {{ ajuste: number }} */ (encajeSuperposicion(estado, vista));
  const d = estado.superposicion.desplazamiento;
  d.x = limitar(d.x + dx / ajuste, RANGO_POSICION.min, RANGO_POSICION.max);
  d.y = limitar(d.y + dy / ajuste, RANGO_POSICION.min, RANGO_POSICION.max);
  return true;
}

/**
 * Nudges the top layer by whole pixels of the base print as it is shown (at
 * the base panel's zoom); with no base print loaded, by offset units. Returns whether it moved.
 * @param {EstadoComparacion} estado @param {number} dx @param {number} dy  −1, 0 or 1
 */
export function empujarCapa(estado, dx, dy) {
  if (!hayCapa(estado)) return false;
  const { base } = capas(estado);
  const pixel = base.imagen ? base.zoom : 1;
  const d = estado.superposicion.desplazamiento;
  d.x = limitar(sumar(d.x, dx * pixel), RANGO_POSICION.min, RANGO_POSICION.max);
  d.y = limitar(sumar(d.y, dy * pixel), RANGO_POSICION.min, RANGO_POSICION.max);
  return true;
}

/**
 * Turns the top layer by some degrees, stopping at ±180 as its slider does. Returns whether it turned.
 * @param {EstadoComparacion} estado @param {number} grados
 */
export function girarCapa(estado, grados) {
  if (!hayCapa(estado)) return false;
  const s = estado.superposicion;
  s.rotacion = limitar(sumar(s.rotacion, grados), LIMITES.rotacion.min, LIMITES.rotacion.max);
  return true;
}
