// The physical scale of a print: its resolution in pixels per inch with where
// the figure came from, the distances and scale bars it gives, and the state of
// the two-click tools on a panel's canvas (calibration with a ruler, measuring),
// which lives only while the window does and is never saved.
import { redondear, textoNumero } from "./numeros.js";

/**
 * @typedef {"archivo" | "escrita" | "regla"} FuenteResolucion
 * @typedef {{ ppi: number, fuente: FuenteResolucion }} Resolucion
 * @typedef {import("./estado.js").IdPanel} IdPanel
 * @typedef {{ nx: number, ny: number }} PuntoImagen a position in fractions of the unrotated image
 * @typedef {{ tipo: "regla" | "medir", capa: IdPanel, puntos: PuntoImagen[] }} Herramienta
 *   a two-click tool on a panel's canvas: `capa` is the panel whose print the
 *   points lie on (in the overlay view panel A's canvas shows both prints)
 * @typedef {{ A: Herramienta | null, B: Herramienta | null }} Herramientas
 */

/** Largest resolution taken, pixels per inch. */
export const MAX_PPI = 100000;
export const MM_POR_PULGADA = 25.4;

/** The lengths a scale bar may have, millimetres, shortest first. */
export const LARGOS_BARRA = Object.freeze([1, 2, 5, 10, 20]);

/** @type {Record<FuenteResolucion, string>} */
const TEXTO_FUENTE = { archivo: "del archivo", escrita: "escrita", regla: "calibrada con regla" };

/**
 * A resolution from a figure: above 0 (else none), at most MAX_PPI.
 * @param {number} ppi @param {FuenteResolucion} fuente
 * @returns {Resolucion | null}
 */
export function resolucion(ppi, fuente) {
  if (!(ppi > 0)) return null;
  return { ppi: Math.min(ppi, MAX_PPI), fuente };
}

/** A figure with at most one decimal: 999.98 gives "1000", 500.38 gives "500.4". @param {number} valor */
export function textoDecimal(valor) {
  return textoNumero(redondear(valor * 10) / 10);
}

/** "1000 ppp (calibrada con regla)", or "sin escala". @param {Resolucion | null} r */
export function textoResolucion(r) {
  return r ? `${textoDecimal(r.ppi)} ppp (${TEXTO_FUENTE[r.fuente]})` : "sin escala";
}

/**
 * The resolution that a ruler gives: the distance between two points in image
 * pixels over the millimetres between them; null when either is not above 0.
 * @param {number} pixeles @param {number} milimetros
 */
export function ppiDeRegla(pixeles, milimetros) {
  if (!(pixeles > 0) || !(milimetros > 0) || !Number.isFinite(milimetros)) return null;
  return (pixeles * MM_POR_PULGADA) / milimetros;
}

/**
 * A distance's label: "12.40 mm (496 px)" with a resolution, "496 px" without.
 * @param {number} pixeles image pixels @param {Resolucion | null} r
 */
export function textoDistancia(pixeles, r) {
  const px = `${textoNumero(redondear(pixeles))} px`;
  return r ? `${((pixeles * MM_POR_PULGADA) / r.ppi).toFixed(2)} mm (${px})` : px;
}

/**
 * The distance from a panel's marker to the one before it on its print, in
 * the form of a measurement; null for the first marker, or without a print.
 * @param {import("./estado.js").Panel} panel @param {number} posicion
 */
export function distanciaAlAnterior(panel, posicion) {
  const { imagen, marcadores } = panel;
  if (!imagen || posicion < 1 || posicion >= marcadores.length) return null;
  const a = marcadores[posicion - 1];
  const b = marcadores[posicion];
  return textoDistancia(Math.hypot((b.nx - a.nx) * imagen.ancho, (b.ny - a.ny) * imagen.alto), panel.resolucion);
}

/**
 * The scale bar of a view: the longest of the round lengths that stays under a
 * quarter of the view's width, or null when even the shortest does not.
 * @param {number} pixelesPorMm the view's length of one millimetre of the print
 * @param {number} anchoVista
 * @returns {{ mm: number, largo: number } | null}
 */
export function barraEscala(pixelesPorMm, anchoVista) {
  let elegida = null;
  for (const mm of LARGOS_BARRA) {
    const largo = mm * pixelesPorMm;
    if (largo < anchoVista / 4) elegida = { mm, largo };
  }
  return elegida;
}

/**
 * A value multiplied by a ratio and kept in its range: where the needed value
 * lies outside, the range's end, with the needed value told.
 * @param {number} actual @param {number} razon @param {{ min: number, max: number }} rango
 */
export function valorIgualado(actual, razon, rango) {
  const necesario = actual * razon;
  const valor = Math.min(rango.max, Math.max(rango.min, necesario));
  return { valor, necesario, fuera: valor !== necesario };
}

/** The line that tells a clamped equal scale. @param {number} necesario the needed value, 1 being 100 % */
export function textoFueraDeRango(necesario) {
  return `La escala necesaria (${textoDecimal(necesario * 100)} %) está fuera del rango; se ajustó al límite.`;
}

/** @returns {Herramientas} */
export function herramientasIniciales() {
  return { A: null, B: null };
}

/**
 * Ends every tool whose points lie on the given panel's print (all of them
 * without a panel).
 * @param {{ herramientas: Herramientas }} espacio @param {IdPanel} [id]
 */
export function soltarHerramientas(espacio, id) {
  for (const lienzo of /** @type {IdPanel[]} */ (["A", "B"])) {
    const h = espacio.herramientas[lienzo];
    if (h && (id === undefined || h.capa === id)) espacio.herramientas[lienzo] = null;
  }
}
