// Linked views: side by side, while the examiner has linked the two panels, a
// drag, a zoom step or a rotation step in one panel moves the other alike.
// "Alike" is measured against each print itself, so that two prints of
// different resolutions, each fitted to its canvas, move together:
// - a pan moves the other image's centre by the same fraction of its own larger
//   side (the unit the fit scales to the canvas);
// - a zoom multiplies the other zoom by the same factor;
// - a rotation adds the same degrees.
// Each result is kept inside the other panel's own range.
import { LIMITES } from "../model/estado.js";
import { limitar } from "../model/numeros.js";
import { RANGO_POSICION } from "../files/lectura.js";
import { ladoMayor } from "../view/geometria.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Punto} Punto
 * @typedef {{ pan?: Punto, zoom?: number, grados?: number, vuelta?: boolean }} Paso
 *   one step of a panel: `pan` its pan's movement in its own image units, `zoom`
 *   the factor its zoom was multiplied by, `grados` the degrees added to its
 *   rotation; with `vuelta` the rotation goes round the circle instead of stopping at ±180
 */

/**
 * A rotation plus some degrees, going round the circle: the result lies in
 * −180 to 180, so four quarter turns come back to the start.
 * @param {number} rotacion @param {number} grados
 */
export function sumarGiro(rotacion, grados) {
  let r = rotacion + grados;
  while (r > LIMITES.rotacion.max) r -= 360;
  while (r < LIMITES.rotacion.min) r += 360;
  return r;
}

/** Whether steps are shared now: linked, and side by side. @param {EstadoComparacion} estado */
export function vinculoVigente(estado) {
  return estado.vinculadas && !estado.superposicion.activa;
}

/**
 * Applies a step taken by one panel to the other panel, when the views are
 * linked and the other panel shows an image. Returns whether it moved.
 * @param {EstadoComparacion} estado @param {Panel} panel the panel that took the step @param {Paso} paso
 */
export function seguirPaso(estado, panel, paso) {
  if (!vinculoVigente(estado)) return false;
  const otro = estado.paneles[panel.id === "A" ? "B" : "A"];
  if (!otro.imagen) return false;
  if (paso.pan && panel.imagen) {
    const proporcion = ladoMayor(otro.imagen) / ladoMayor(panel.imagen);
    otro.pan.x = limitar(otro.pan.x + paso.pan.x * proporcion, RANGO_POSICION.min, RANGO_POSICION.max);
    otro.pan.y = limitar(otro.pan.y + paso.pan.y * proporcion, RANGO_POSICION.min, RANGO_POSICION.max);
  }
  if (paso.zoom !== undefined) otro.zoom = limitar(otro.zoom * paso.zoom, LIMITES.zoom.min, LIMITES.zoom.max);
  if (paso.grados !== undefined) {
    otro.rotacion = paso.vuelta
      ? sumarGiro(otro.rotacion, paso.grados)
      : limitar(otro.rotacion + paso.grados, LIMITES.rotacion.min, LIMITES.rotacion.max);
  }
  return true;
}
