// Keyboard shortcuts of the main window. Each one does exactly what its button
// or control does, on the panel last used: the last panel the pointer pressed
// or rolled the wheel on, or one of whose controls was used; panel A at start,
// and always panel A in the overlay view, where panel B is hidden. No shortcut
// acts while a dialog is open or a text field or a list has the focus; a
// focused slider keeps its own arrow keys. The arrows are the panels' only
// while the pointer is over a panel's canvas or the focus is inside a panel:
// elsewhere they scroll the page, as the web view does.
import { PASO_GIRO_CAPA } from "./capa-superior.js";

/**
 * @typedef {import("./panel.js").PanelVista} PanelVista
 * @typedef {{
 *   espacio: import("../model/estado.js").EspacioTrabajo,
 *   controladores: { A: PanelVista, B: PanelVista },
 *   acciones: import("./panel.js").Acciones,
 * }} AppTeclado
 * @typedef {(panel: PanelVista, evento: KeyboardEvent, app: AppTeclado) => void} Atajo
 */

/** Distance an arrow key moves the image, layout pixels on screen. */
export const PASO_FLECHA = 20;

/** The About dialog's lines on the shortcuts. */
export const ATAJOS = Object.freeze([
  "Atajos de teclado (fuera de los campos de texto y de los diálogos), sobre el último panel usado:",
  "Ctrl+S guardar sesión · Ctrl+O cargar sesión · Ctrl+Z deshacer el último marcador",
  "M marcador o mover · L lupa · + y − zoom · flechas mover la imagen",
  "R girar 90° · Mayús+R girar −90° · I invertir · E espejo · V lado a lado o superposición",
  "En la superposición: Mayús+flechas mover la capa superior un píxel · Alt+flechas girarla 0,1°",
]);

/** @param {string} id */
const pulsar = (id) => /** @type {HTMLElement} */ (document.getElementById(id)).click();

/** @param {number} dx @param {number} dy @returns {Atajo} */
const flecha = (dx, dy) => (panel, _e, app) => app.acciones.arrastrar(panel.p, dx, dy);

/**
 * With Ctrl (or the command key), keyed by the lower-case key; a held key does
 * not repeat them.
 * @type {Record<string, Atajo>}
 */
const CON_CONTROL = {
  s: () => pulsar("guardar-sesion"),
  o: () => pulsar("cargar-sesion"),
  z: (panel) => panel.parte("deshacer").click(),
};

/**
 * Without modifiers other than Shift, keyed by the lower-case key. `repite`:
 * a held key acts again at every repeat.
 * @type {Record<string, { repite: boolean, atajo: Atajo }>}
 */
const SOLAS = {
  m: { repite: false, atajo: (panel) => panel.parte(panel.modo === "mover" ? "modo-marcar" : "modo-mover").click() },
  l: { repite: false, atajo: () => pulsar("lupa-boton") },
  "+": { repite: true, atajo: (panel) => panel.pasoZoom(true) },
  "=": { repite: true, atajo: (panel) => panel.pasoZoom(true) },
  "-": { repite: true, atajo: (panel) => panel.pasoZoom(false) },
  arrowleft: { repite: true, atajo: flecha(-PASO_FLECHA, 0) },
  arrowright: { repite: true, atajo: flecha(PASO_FLECHA, 0) },
  arrowup: { repite: true, atajo: flecha(0, -PASO_FLECHA) },
  arrowdown: { repite: true, atajo: flecha(0, PASO_FLECHA) },
  r: { repite: true, atajo: (panel, e) => panel.girar(e.shiftKey ? -90 : 90) },
  i: { repite: false, atajo: (panel) => panel.parte("invertir").click() },
  e: { repite: false, atajo: (panel) => panel.parte("espejo").click() },
  v: { repite: false, atajo: (_p, _e, app) => pulsar(app.espacio.estado.superposicion.activa ? "ver-lado" : "ver-superpuesta") },
};

/**
 * In the overlay view, Shift or Alt with an arrow places the top layer:
 * Shift nudges it by one base pixel, Alt turns it by a tenth of a degree
 * (right and up clockwise). Keyed by the modifier and the lower-case key; a
 * held key acts again at every repeat.
 * @type {Record<string, Atajo>}
 */
const EN_SUPERPOSICION = {
  "shift+arrowleft": (_p, _e, app) => app.acciones.empujarCapa(-1, 0),
  "shift+arrowright": (_p, _e, app) => app.acciones.empujarCapa(1, 0),
  "shift+arrowup": (_p, _e, app) => app.acciones.empujarCapa(0, -1),
  "shift+arrowdown": (_p, _e, app) => app.acciones.empujarCapa(0, 1),
  "alt+arrowleft": (_p, _e, app) => app.acciones.girarCapa(-PASO_GIRO_CAPA),
  "alt+arrowdown": (_p, _e, app) => app.acciones.girarCapa(-PASO_GIRO_CAPA),
  "alt+arrowright": (_p, _e, app) => app.acciones.girarCapa(PASO_GIRO_CAPA),
  "alt+arrowup": (_p, _e, app) => app.acciones.girarCapa(PASO_GIRO_CAPA),
};

/** Input types that take typed text; the other inputs (slider, buttons, file) do not. */
const ENTRADAS_SIN_TEXTO = new Set(["range", "button", "submit", "reset", "checkbox", "radio", "file", "color", "image"]);

/**
 * Whether the element with the focus takes this key itself.
 * @param {Element | null} foco @param {string} tecla lower case
 */
function teclaDelFoco(foco, tecla) {
  if (!(foco instanceof HTMLElement)) return false;
  if (foco.isContentEditable || foco instanceof HTMLTextAreaElement || foco instanceof HTMLSelectElement) return true;
  if (!(foco instanceof HTMLInputElement)) return false;
  if (foco.type === "range") return tecla.startsWith("arrow");
  return !ENTRADAS_SIN_TEXTO.has(foco.type);
}

/** Whether the arrow keys are for the panels now: the pointer over a panel's canvas, or the focus in a panel. */
function flechasDePanel() {
  const foco = document.activeElement;
  if (foco instanceof Element && foco.closest("section.panel")) return true;
  return document.querySelector('section.panel [data-parte="lienzo"]:hover') !== null;
}

/**
 * The top layer's key of a press with exactly Shift or exactly Alt, or null.
 * @param {KeyboardEvent} e @param {string} tecla lower case
 * @returns {Atajo | null}
 */
function atajoCapa(e, tecla) {
  if (e.ctrlKey || e.metaKey || e.shiftKey === e.altKey) return null;
  const nombre = `${e.shiftKey ? "shift" : "alt"}+${tecla}`;
  return Object.hasOwn(EN_SUPERPOSICION, nombre) ? EN_SUPERPOSICION[nombre] : null;
}

/**
 * The shortcut of a key press, or null when it is none or is not for the window now.
 * @param {KeyboardEvent} e @param {boolean} superpuesta  the overlay view is on
 * @returns {Atajo | null}
 */
function atajoDe(e, superpuesta) {
  if (e.defaultPrevented || e.isComposing) return null;
  if (document.querySelector("dialog[open]")) return null;
  const tecla = e.key.toLowerCase();
  if (teclaDelFoco(document.activeElement, tecla)) return null;
  if (tecla.startsWith("arrow") && !flechasDePanel()) return null;
  const capa = superpuesta ? atajoCapa(e, tecla) : null;
  if (capa) return capa;
  if (e.altKey) return null;
  if (e.ctrlKey || e.metaKey) {
    if (e.shiftKey || e.repeat) return null;
    return Object.hasOwn(CON_CONTROL, tecla) ? CON_CONTROL[tecla] : null;
  }
  if (!Object.hasOwn(SOLAS, tecla)) return null;
  const { repite, atajo } = SOLAS[tecla];
  return e.repeat && !repite ? null : atajo;
}

/**
 * Wires the shortcuts and keeps track of the panel last used.
 * @param {AppTeclado} app
 */
export function conectarTeclado(app) {
  /** @type {"A" | "B"} */
  let ultimo = "A";
  /** @param {Event} e */
  const usado = (e) => {
    const seccion = e.target instanceof Element ? e.target.closest("section.panel") : null;
    if (seccion === app.controladores.A.raiz) ultimo = "A";
    else if (seccion === app.controladores.B.raiz) ultimo = "B";
  };
  for (const tipo of ["pointerdown", "wheel", "input", "change", "click"]) {
    document.addEventListener(tipo, usado, { capture: true, passive: true });
  }

  document.addEventListener("keydown", (e) => {
    const superpuesta = app.espacio.estado.superposicion.activa;
    const atajo = atajoDe(e, superpuesta);
    if (!atajo) return;
    e.preventDefault();
    const id = superpuesta ? "A" : ultimo;
    atajo(app.controladores[id], e, app);
  });
}
