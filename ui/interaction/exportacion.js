// Exports while they are built: every request (session, marker files, sheet,
// court chart, enhanced image) runs after the one before it has finished, so that their
// save dialogs open in the order of the requests. From the click until its
// content reaches the host, the export's button is disabled and shows the busy
// cursor, a second request of it is ignored, the panels show the busy cursor
// and nothing that would change what is exported acts: shortcuts, the panels'
// and the overlay bar's inputs, the view, link, pairs and scale buttons, the
// loaders, and typing in the case fields. Work that lasts shows its progress in the header.
import { construyendo, enCurso, ESPERA_PROGRESO, lineaProgreso, nuevaExportacion } from "../model/exportaciones.js";
import { alEntregar } from "../guardar.js";

/**
 * @typedef {import("../model/exportaciones.js").ClaseExportacion} ClaseExportacion
 * @typedef {import("../model/exportaciones.js").Exportacion} Exportacion
 * @typedef {(fraccion: number) => void} Avance
 * @typedef {{
 *   espacio: import("../model/estado.js").EspacioTrabajo,
 *   sincronizarVista: () => void,
 * }} AppExportacion
 */

/** The button of each export. @type {Readonly<Record<ClaseExportacion, string>>} */
const BOTONES = Object.freeze({
  sesion: "#guardar-sesion",
  "marcadores-json": "#exportar-json",
  "marcadores-txt": "#exportar-txt",
  hoja: "#exportar-png",
  carta: "#carta",
  "realzada-A": '#panel-A [data-parte="guardar-realzada"]',
  "realzada-B": '#panel-B [data-parte="guardar-realzada"]',
});

const EXPORTADORES = Object.values(BOTONES).join(", ");

/** Where a press or a value change would change what is exported. */
const ZONAS_PROTEGIDAS =
  "#paneles, #barra-superposicion, #ver-lado, #ver-superpuesta, #vincular, #pares, #escala, #cargar-sesion, #importar-marcadores";
const EVENTOS_PROTEGIDOS = ["pointerdown", "mousedown", "click", "dblclick", "wheel", "input", "change", "dragover", "drop"];

/** The request whose work runs now, the tail of the requests, and what each hand-over marks. */
let actual = /** @type {Exportacion | null} */ (null);
let cola = Promise.resolve();

/**
 * Requests an export: ignored while one of the same kind is being built;
 * otherwise it runs once every earlier request has finished.
 * @param {AppExportacion} app @param {ClaseExportacion} clase
 * @param {(avance: Avance) => Promise<unknown>} tarea builds the content and saves it
 * @returns {Promise<void>} settles when the request has finished or was ignored
 */
export function solicitarExportacion(app, clase, tarea) {
  const lista = app.espacio.exportaciones;
  if (enCurso(lista, clase)) return Promise.resolve();
  const exportacion = nuevaExportacion(clase);
  lista.push(exportacion);
  mostrarExportaciones(app);
  const hecha = cola.then(async () => {
    actual = exportacion;
    const reloj = setTimeout(() => {
      exportacion.larga = true;
      mostrarExportaciones(app);
    }, ESPERA_PROGRESO);
    try {
      await tarea((fraccion) => {
        exportacion.progreso = fraccion;
        if (exportacion.larga) mostrarProgreso(app);
      });
    } finally {
      clearTimeout(reloj);
      actual = null;
      lista.splice(lista.indexOf(exportacion), 1);
      mostrarExportaciones(app);
    }
  });
  cola = hecha.catch(() => {});
  return hecha;
}

/**
 * Settles once every export requested so far has finished. A picture whose
 * load ends while one is being made waits for it, so that the export shows
 * and names the picture it started with.
 * @returns {Promise<void>}
 */
export const trasExportaciones = () => cola;

/**
 * Pushes the exports' state into the window: each export's button, the busy
 * cursor over the panels and the progress line.
 * @param {AppExportacion} app
 */
export function mostrarExportaciones(app) {
  const lista = app.espacio.exportaciones;
  for (const [clase, selector] of /** @type {[ClaseExportacion, string][]} */ (Object.entries(BOTONES))) {
    const boton = /** @type {HTMLButtonElement | null} */ (document.querySelector(selector));
    if (!boton) continue;
    const ocupado = enCurso(lista, clase);
    boton.disabled = ocupado;
    if (ocupado) boton.setAttribute("aria-busy", "true");
    else boton.removeAttribute("aria-busy");
  }
  document.getElementById("aplicacion")?.classList.toggle("ocupada", construyendo(lista));
  mostrarProgreso(app);
}

/** @param {AppExportacion} app */
function mostrarProgreso(app) {
  const linea = document.getElementById("progreso-exportacion");
  const lema = document.getElementById("lema");
  if (!linea || !lema) return;
  const texto = lineaProgreso(app.espacio.exportaciones);
  if (texto !== null && linea.textContent !== texto) linea.textContent = texto;
  if (linea.hidden !== (texto === null)) {
    linea.hidden = texto === null;
    lema.hidden = texto !== null;
  }
}

/**
 * Whether an event would change what is being exported.
 * @param {Event} e
 */
function cambiaLoExportado(e) {
  const destino = e.target instanceof Element ? e.target : null;
  // An open dialog takes all input itself.
  if (destino?.closest("dialog")) return false;
  // Another export may be requested: it waits its turn.
  const exportador = !!destino?.closest(EXPORTADORES);
  if (e.type === "keydown") {
    const tecla = /** @type {KeyboardEvent} */ (e).key;
    if (exportador && (tecla === "Enter" || tecla === " ")) return false;
    return tecla !== "Tab" && !esTexto(destino);
  }
  if (exportador) return false;
  if (e.type === "beforeinput") return esTexto(destino);
  if (e.type === "pointermove") return /** @type {PointerEvent} */ (e).buttons !== 0 && !!destino?.closest("#paneles");
  return !!destino?.closest(ZONAS_PROTEGIDAS);
}

/** @param {Element | null} elemento */
function esTexto(elemento) {
  return elemento instanceof HTMLTextAreaElement || (elemento instanceof HTMLInputElement && elemento.type === "text");
}

/**
 * Wires the exports: each hand-over to the host ends its request's build, and
 * while one is built the inputs that would change it are held back, ahead of
 * every other handler.
 * @param {AppExportacion} app
 */
export function conectarExportaciones(app) {
  alEntregar(() => {
    if (!actual) return;
    actual.entregada = true;
    mostrarExportaciones(app);
  });
  /** @param {Event} e */
  const retener = (e) => {
    if (!construyendo(app.espacio.exportaciones) || !cambiaLoExportado(e)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    // A slider may have moved already: its value comes back from the state.
    if (e.type === "input" || e.type === "change") app.sincronizarVista();
  };
  for (const tipo of [...EVENTOS_PROTEGIDOS, "keydown", "beforeinput", "pointermove"]) {
    window.addEventListener(tipo, retener, { capture: true, passive: false });
  }
}
