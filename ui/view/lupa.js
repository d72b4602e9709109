// The loupe: a round magnifier that follows the pointer over a panel and shows
// the images under it 2.5 times larger, with the panel's adjustments, opacities
// and overlay placement, but without markers, guide or badges. It is drawn at
// the end of every redraw, on its own canvas floating near the pointer. Its
// picture is drawn by the painter of the panel under the pointer (on the GPU,
// from the textures that panel draws from, read back onto the loupe's canvas).
import { capasVisibles } from "./geometria.js";
import { alTerminarRedibujo, pintarLupa, pintorDePanel } from "./dibujo.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("./geometria.js").Vista} Vista
 * @typedef {import("./pintor.js").Superficie} Superficie
 * @typedef {import("./dibujo.js").ContextoDibujo} ContextoDibujo
 * @typedef {{ panel: Panel, x: number, y: number, cx: number, cy: number }} Puntero
 */

/** Side of the loupe's square drawing area and of its element, layout pixels. */
export const LADO_LUPA = 170;
/** Magnification of the loupe's picture over the panel's. */
export const AUMENTO_LUPA = 2.5;
/** Distance of the loupe's corner from the pointer, and its margin inside the window. */
const SEPARACION = 18;
const MARGEN_VENTANA = 8;
const COLOR_FONDO = "#0b0e13";
const COLOR_CRUZ = "rgba(56, 189, 248, 0.85)";

/** @type {ContextoDibujo | null} */
let app = null;
let lupaActiva = false;
/** Where the pointer last moved over a panel canvas, or null once it has left. @type {Puntero | null} */
let ultimoPuntero = null;

/**
 * Registers the window's context and has every redraw end with the loupe.
 * Called once at start-up, after the drawing is prepared.
 * @param {ContextoDibujo} contexto
 */
export function prepararLupa(contexto) {
  app = contexto;
  alTerminarRedibujo(actualizarLupa);
}

/**
 * The pointer moved over a panel's canvas (also during a drag). Only while the
 * loupe is on does this ask for the loupe to be drawn again; a drag's own
 * change redraws the panels.
 * @param {Panel} panel @param {number} x @param {number} y position on the canvas, layout pixels
 * @param {{ clientX: number, clientY: number }} evento
 */
export function cursor(panel, x, y, evento) {
  ultimoPuntero = { panel, x, y, cx: evento.clientX, cy: evento.clientY };
  if (lupaActiva) pintarLupa();
}

/** The pointer left a panel's canvas. */
export function sinCursor() {
  ultimoPuntero = null;
  actualizarLupa();
}

/** Switches the loupe on or off; returns whether it is now on, for its button to show. */
export function alternarLupa() {
  lupaActiva = !lupaActiva;
  actualizarLupa();
  return lupaActiva;
}

/**
 * Shows, places and draws the loupe when it is on and the pointer is over a
 * panel that shows an image; hides it otherwise.
 */
export function actualizarLupa() {
  const lupa = /** @type {HTMLCanvasElement} */ (document.getElementById("lupa"));
  const puntero = ultimoPuntero;
  const vista = puntero ? app.controladores[puntero.panel.id].vista() : null;
  const { estado } = app.espacio;
  const visible = lupaActiva && puntero !== null && capasVisibles(estado, puntero.panel.id, vista).length > 0;
  // Written only when it changes: each redraw comes here, and a write restyles the page.
  if (lupa.hidden === visible) lupa.hidden = !visible;
  if (!visible) return;

  const razon = window.devicePixelRatio || 1;
  const n = Math.round(LADO_LUPA * razon);
  if (lupa.width !== n) {
    lupa.width = n;
    lupa.height = n;
  }
  const limite = LADO_LUPA + MARGEN_VENTANA;
  lupa.style.left = `${Math.min(puntero.cx + SEPARACION, window.innerWidth - limite)}px`;
  lupa.style.top = `${Math.min(puntero.cy + SEPARACION, window.innerHeight - limite)}px`;
  const superficie = /** @type {CanvasRenderingContext2D} */ (lupa.getContext("2d"));
  superficie.setTransform(razon, 0, 0, razon, 0, 0);
  // The same layers and placement as on the panel, seen through the loupe's magnification.
  const mitad = LADO_LUPA / 2;
  /** @type {import("./geometria.js").Afin} */
  const aLupa = [AUMENTO_LUPA, 0, 0, AUMENTO_LUPA, mitad - AUMENTO_LUPA * puntero.x, mitad - AUMENTO_LUPA * puntero.y];
  pintorDePanel(puntero.panel.id).lupa(superficie, capasVisibles(estado, puntero.panel.id, vista), aLupa, LADO_LUPA, razon, COLOR_FONDO);
  cruz(superficie, mitad);
}

/** The crosshair at the loupe's centre. @param {Superficie} superficie @param {number} mitad */
function cruz(superficie, mitad) {
  superficie.save();
  superficie.strokeStyle = COLOR_CRUZ;
  superficie.lineWidth = 1;
  superficie.beginPath();
  superficie.moveTo(mitad - 12, mitad);
  superficie.lineTo(mitad + 12, mitad);
  superficie.moveTo(mitad, mitad - 12);
  superficie.lineTo(mitad, mitad + 12);
  superficie.stroke();
  superficie.restore();
}
