// The comparison workspace: both sample panels, the overlay settings, the case
// data of the case bar and the unsaved-changes flag. There is one workspace for the life of the window; its
// objects are changed in place, never replaced, because controllers and layers
// refer to them by identity.
import { herramientasIniciales } from "./escala.js";

/**
 * @typedef {{ nombre: string, sha256: string | null }} Identidad
 * @typedef {{ identidad: Identidad, fuente: ImageBitmap | HTMLCanvasElement | OffscreenCanvas, ancho: number, alto: number, ppiArchivo?: number | null }} ImagenCargada
 *   `ppiArchivo`: the resolution the file declares, only offered to the examiner
 * @typedef {{ x: number, y: number }} Punto
 * @typedef {{ activa: boolean, tipo: "h" | "v" | "angle", angulo: number, desplazamiento: number }} Guia
 * @typedef {{ nx: number, ny: number, color: string, nota: string }} Marcador
 * @typedef {{ pan: Punto, guia: number }} PantallaV1Panel
 * @typedef {"A" | "B"} IdPanel
 * @typedef {{
 *   id: IdPanel, titulo: string, imagen: ImagenCargada | null, esperada: Identidad | null,
 *   brillo: number, contraste: number, grises: number, rotacion: number, invertir: boolean, espejo: boolean,
 *   zoom: number, pan: Punto, guia: Guia, pantallaV1: PantallaV1Panel | null,
 *   color: string, marcadores: Marcador[], resolucion: import("./escala.js").Resolucion | null
 * }} Panel
 * @typedef {{
 *   activa: boolean, superior: IdPanel, opacidad: number, rotacion: number,
 *   desplazamiento: Punto, escala: number, pantallaV1: Punto | null, colores: boolean
 * }} Superposicion
 * @typedef {{ paneles: { A: Panel, B: Panel }, superposicion: Superposicion, vinculadas: boolean, pares: boolean }} EstadoComparacion
 * @typedef {{ caso: string, operador: string, observacion: string }} DatosCaso
 * @typedef {{
 *   estado: EstadoComparacion, caso: DatosCaso, hayCambios: boolean, parResaltado: number | null,
 *   herramientas: import("./escala.js").Herramientas, exportaciones: import("./exportaciones.js").Exportacion[]
 * }} EspacioTrabajo
 *   `parResaltado` the number of the pair under the pointer while pairs are on (not saved);
 *   `exportaciones` the export requests not yet finished, in the order they were made (not saved)
 */

/** @type {readonly IdPanel[]} */
export const IDS_PANELES = Object.freeze(["A", "B"]);

export const LIMITES = Object.freeze({
  brillo: Object.freeze({ min: 20, max: 220 }),
  contraste: Object.freeze({ min: 30, max: 300 }),
  grises: Object.freeze({ min: 0, max: 100 }),
  rotacion: Object.freeze({ min: -180, max: 180 }),
  zoom: Object.freeze({ min: 0.4, max: 6 }),
  escala: Object.freeze({ min: 0.5, max: 1.5 }),
});

export const COLORES = Object.freeze([
  Object.freeze({ nombre: "Rojo", hex: "#ef4444" }),
  Object.freeze({ nombre: "Ámbar", hex: "#f59e0b" }),
  Object.freeze({ nombre: "Cian", hex: "#06b6d4" }),
  Object.freeze({ nombre: "Lima", hex: "#84cc16" }),
]);

export const COLOR_INICIAL = COLORES[0].hex;

export const TITULOS = Object.freeze({
  A: "Muestra A — Captura / Dubitada (FS88)",
  B: "Muestra B — Referencia / Cotejo",
});

/**
 * A panel's defaults, the one place they are written: what a fresh panel
 * holds, what "Restablecer" gives back, where a newly loaded image starts, and
 * what a session that lacks a value (or holds an unusable one) reads as.
 */
export const PANEL_INICIAL = Object.freeze({
  brillo: 100,
  contraste: 100,
  grises: 100,
  rotacion: 0,
  invertir: false,
  // Drawn flipped left to right about its own centre, before the rotation.
  espejo: false,
  zoom: 1,
  pan: Object.freeze({ x: 0, y: 0 }),
  guia: Object.freeze({ activa: false, tipo: /** @type {Guia["tipo"]} */ ("h"), angulo: 0, desplazamiento: 0 }),
  color: COLOR_INICIAL,
});

/**
 * The overlay's defaults, the one place they are written: a fresh workspace's,
 * the placement "Centrar capa" gives back, and a session's fallbacks.
 */
export const SUPERPOSICION_INICIAL = Object.freeze({
  activa: false,
  superior: /** @type {IdPanel} */ ("B"),
  opacidad: 0.5,
  rotacion: 0,
  desplazamiento: Object.freeze({ x: 0, y: 0 }),
  escala: 1,
});

/** @returns {Guia} */
export function guiaInicial() {
  return { ...PANEL_INICIAL.guia };
}

/** @param {IdPanel} id @returns {Panel} */
export function panelInicial(id) {
  const d = PANEL_INICIAL;
  return {
    id,
    titulo: TITULOS[id],
    imagen: null,
    esperada: null,
    brillo: d.brillo,
    contraste: d.contraste,
    grises: d.grises,
    rotacion: d.rotacion,
    invertir: d.invertir,
    espejo: d.espejo,
    zoom: d.zoom,
    pan: { ...d.pan },
    guia: guiaInicial(),
    pantallaV1: null,
    color: d.color,
    marcadores: [],
    // The print's scale, set by the examiner; none until then.
    resolucion: null,
  };
}

/**
 * The panel's framing goes back to its defaults: zoom, pan and the guide's
 * offset. A newly loaded image that no file expects starts so.
 * @param {Panel} p
 */
export function encuadreInicial(p) {
  p.zoom = PANEL_INICIAL.zoom;
  p.pan.x = PANEL_INICIAL.pan.x;
  p.pan.y = PANEL_INICIAL.pan.y;
  p.guia.desplazamiento = PANEL_INICIAL.guia.desplazamiento;
}

/** @returns {Superposicion} */
export function superposicionInicial() {
  const d = SUPERPOSICION_INICIAL;
  return {
    activa: d.activa,
    superior: d.superior,
    opacidad: d.opacidad,
    rotacion: d.rotacion,
    desplazamiento: { ...d.desplazamiento },
    escala: d.escala,
    pantallaV1: null,
    // The colour view: the base's grey in red, the top's in green and blue, at full strength.
    colores: false,
  };
}

/** @returns {EstadoComparacion} */
export function crearEstado() {
  return {
    paneles: { A: panelInicial("A"), B: panelInicial("B") },
    superposicion: superposicionInicial(),
    // Side by side, a drag, zoom or rotation step in one panel moves the other alike.
    vinculadas: false,
    // Marker k of A and marker k of B are one pair: joined on screen and on the exports.
    pares: false,
  };
}

/**
 * The workspace of one window: the state and, beside it, the case data as the
 * case bar's three fields hold them (the window keeps fields and data alike),
 * the unsaved-changes flag, the two-click tools of the panel canvases and the
 * exports being made, which are never saved.
 * @returns {EspacioTrabajo}
 */
export function crearEspacio() {
  return {
    estado: crearEstado(),
    caso: { caso: "", operador: "", observacion: "" },
    hayCambios: false,
    parResaltado: null,
    herramientas: herramientasIniciales(),
    exportaciones: [],
  };
}

/**
 * Lets `alMarcar` hear every setting of the unsaved-changes flag, to true on
 * each change and to false when the work is saved or replaced; the flag stays
 * a plain value of the workspace.
 * @param {EspacioTrabajo} espacio @param {(hayCambios: boolean) => void} alMarcar
 */
export function oirCambios(espacio, alMarcar) {
  let valor = espacio.hayCambios;
  Object.defineProperty(espacio, "hayCambios", {
    enumerable: true,
    get: () => valor,
    set: (nuevo) => {
      valor = nuevo;
      alMarcar(nuevo);
    },
  });
}

/** The keys of the case data, in the case bar's order. */
export const CAMPOS_CASO = /** @type {const} */ (["caso", "operador", "observacion"]);

/**
 * The case data as files, names and exports use them: each field trimmed at both ends.
 * @param {DatosCaso} caso
 * @returns {DatosCaso}
 */
export function datosCaso(caso) {
  return { caso: caso.caso.trim(), operador: caso.operador.trim(), observacion: caso.observacion.trim() };
}

/**
 * The overlay's layers: with "B" on top, A is the base; any other value puts A on top of B.
 * @param {EstadoComparacion} estado
 * @returns {{ base: Panel, superior: Panel }}
 */
export function capas(estado) {
  const { A, B } = estado.paneles;
  return estado.superposicion.superior === "B" ? { base: A, superior: B } : { base: B, superior: A };
}

/**
 * Two identities denote the same image: by digest when both have one, else by exact name.
 * @param {Identidad} a @param {Identidad} b
 */
export function mismaIdentidad(a, b) {
  if (a.sha256 && b.sha256) return a.sha256 === b.sha256;
  return a.nombre === b.nombre;
}
