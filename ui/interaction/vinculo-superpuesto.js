// The overlay as one picture. While the views are linked in the overlay view
// and both prints are loaded, a zoom or pan step changes the screen by one
// similarity, S → λ·(S − c) + c + δ, applied to both prints alike, so that
// whatever point of the top print lies over a point of the base print still
// lies over it afterwards, whatever the alignment and the panels' own
// rotations and mirrors (a similarity without a turn commutes with both).
//
// - A zoom step multiplies both panels' zooms by the same factor about the
//   base print's centre: the pans stay, as in an unlinked zoom, and the
//   overlay's offset, which is measured at zoom 1, grows with the factor so
//   that the top print's centre keeps its place relative to the base's.
// - A pan step moves both prints' centres by the same screen distance: each
//   panel's pan by that distance in its own layer's units; the offset stays.
// Each step is shortened, for both prints, to where the first value would
// leave its range, so that the alignment holds at the limits too.
import { LIMITES, capas } from "../model/estado.js";
import { RANGO_POSICION } from "../files/lectura.js";
import { encajeSuperposicion, ladoMayor } from "../view/geometria.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {import("../view/geometria.js").Vista} Vista
 * @typedef {import("./vinculo.js").Paso} Paso
 */

/** Whether steps move the overlay as one picture now: linked, overlaid, both prints loaded. @param {EstadoComparacion} estado */
export function vinculoSuperpuesto(estado) {
  const { A, B } = estado.paneles;
  return estado.vinculadas && estado.superposicion.activa && Boolean(A.imagen && B.imagen);
}

/**
 * Narrows the interval [bajo, alto] of a step's factor t to where a + t·b stays in [min, max].
 * @param {[number, number]} intervalo @param {number} a @param {number} b @param {number} min @param {number} max
 */
function acotarFactor(intervalo, a, b, min, max) {
  if (b === 0) return;
  const t1 = (min - a) / b;
  const t2 = (max - a) / b;
  intervalo[0] = Math.max(intervalo[0], Math.min(t1, t2));
  intervalo[1] = Math.min(intervalo[1], Math.max(t1, t2));
}

/** A zoom that came within rounding of a limit is the limit. @param {number} zoom */
function zoomEnRango(zoom) {
  const { min, max } = LIMITES.zoom;
  if (Math.abs(zoom - min) < 1e-9) return min;
  if (Math.abs(zoom - max) < 1e-9) return max;
  return Math.min(max, Math.max(min, zoom));
}

/**
 * One zoom step of the linked overlay: both zooms are multiplied by the
 * factor, shortened so that neither zoom nor the offset leaves its range. The
 * panels' pans stay; the overlay's offset follows. Returns the factor applied
 * (1 when a limit already stops the step), or null when the overlay is not
 * linked now (nothing changes).
 * @param {EstadoComparacion} estado @param {number} factor
 * @returns {number | null}
 */
export function zoomVinculado(estado, factor) {
  if (!vinculoSuperpuesto(estado)) return null;
  const { base, superior } = capas(estado);
  const sup = estado.superposicion;
  const razon = ladoMayor(/** @type {ImagenCargada} */ (base.imagen)) / ladoMayor(/** @type {ImagenCargada} */ (superior.imagen));
  // The top centre's place from the base centre, in offset units, and what of it is not the offset.
  const fijo = { x: base.pan.x - superior.pan.x * razon, y: base.pan.y - superior.pan.y * razon };
  const relativo = { x: sup.desplazamiento.x - fijo.x, y: sup.desplazamiento.y - fijo.y };

  /** @type {[number, number]} */
  const intervalo = [0, Infinity];
  for (const panel of [base, superior]) acotarFactor(intervalo, 0, panel.zoom, LIMITES.zoom.min, LIMITES.zoom.max);
  for (const eje of /** @type {const} */ (["x", "y"])) {
    acotarFactor(intervalo, fijo[eje], relativo[eje], RANGO_POSICION.min, RANGO_POSICION.max);
  }
  const aplicado = Math.min(intervalo[1], Math.max(intervalo[0], factor));

  base.zoom = zoomEnRango(base.zoom * aplicado);
  superior.zoom = zoomEnRango(superior.zoom * aplicado);
  sup.desplazamiento.x = fijo.x + relativo.x * aplicado;
  sup.desplazamiento.y = fijo.y + relativo.y * aplicado;
  return aplicado;
}

/**
 * One pan step of the linked overlay: both prints move by (dx, dy) layout
 * pixels on screen, shortened so that neither pan leaves its range. Returns
 * whether the overlay is linked now (false: nothing changes).
 * @param {EstadoComparacion} estado @param {Vista} vista @param {number} dx @param {number} dy
 */
export function panVinculado(estado, vista, dx, dy) {
  if (!vinculoSuperpuesto(estado)) return false;
  const { ajuste, razon } = /** @type {{ ajuste: number, razon: number }} */ (encajeSuperposicion(estado, vista));
  const { base, superior } = capas(estado);
  const pasos = [
    { panel: base, x: dx / ajuste, y: dy / ajuste },
    { panel: superior, x: dx / (ajuste * razon), y: dy / (ajuste * razon) },
  ];
  /** @type {[number, number]} */
  const intervalo = [0, 1];
  for (const { panel, x, y } of pasos) {
    acotarFactor(intervalo, panel.pan.x, x, RANGO_POSICION.min, RANGO_POSICION.max);
    acotarFactor(intervalo, panel.pan.y, y, RANGO_POSICION.min, RANGO_POSICION.max);
  }
  const t = Math.max(0, intervalo[1]);
  for (const { panel, x, y } of pasos) {
    panel.pan.x += x * t;
    panel.pan.y += y * t;
  }
  return true;
}

/**
 * A zoom step a panel has just taken (its zoom already multiplied by the
 * step's factor), carried out as a step of the linked overlay instead. Returns
 * whether it was: false when the overlay is not linked now or the step is no zoom.
 * @param {EstadoComparacion} estado @param {Panel} panel @param {Paso} paso
 */
export function seguirSuperpuesto(estado, panel, paso) {
  if (paso.zoom === undefined || !vinculoSuperpuesto(estado)) return false;
  const pedido = panel.zoom;
  panel.zoom = pedido / paso.zoom;
  // The panel ends on the value it asked for (a wheel step's two decimals)
  // whenever no limit shortened the step.
  if (zoomVinculado(estado, paso.zoom) === paso.zoom) panel.zoom = pedido;
  return true;
}
