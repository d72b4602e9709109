// The session flows: saving the session, opening a session file, and the two
// "Hay cambios sin guardar" questions, the one before a file replaces the
// workspace and the one before the window closes.
import { IDS_PANELES, datosCaso } from "../model/estado.js";
import { avisar, preguntar } from "../dialogos.js";
import { guardarArchivo } from "../guardar.js";
import { convertirPantallaV1 } from "../view/geometria.js";
import { textoJson } from "../files/escritura.js";
import { leerArchivoTexto } from "../files/lectura.js";
import { nombreSesion } from "../files/nombres.js";
import { aplicarSesion, documentoSesion, leerSesion } from "../files/sesion.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: { A: { vista(): import("../view/geometria.js").Vista }, B: { vista(): import("../view/geometria.js").Vista } },
 *   sincronizarVista: () => void,
 * }} Aplicacion
 */

/**
 * Saves the current session under its generated name. Completes with true when
 * the file was written, and only then clears the unsaved-changes flag, unless
 * the workspace or the case data changed while the save dialog was open (the
 * window stays usable meanwhile, and those changes are not in the file).
 * @param {{ espacio: EspacioTrabajo }} app
 * @returns {Promise<boolean>}
 */
export async function guardarSesion(app) {
  const { espacio } = app;
  const datos = datosCaso(espacio.caso);
  const escrito = documentoSesion(espacio.estado, datos);
  const guardado = await guardarArchivo(nombreSesion(datos), textoJson(escrito));
  if (guardado) {
    const actual = documentoSesion(espacio.estado, datosCaso(espacio.caso));
    actual.metadata.exportedAt = escrito.metadata.exportedAt;
    if (textoJson(actual) === textoJson(escrito)) espacio.hayCambios = false;
  }
  return guardado;
}

/**
 * Whether the workspace may be replaced by a file's contents: at once without
 * unsaved changes, otherwise only when the user agrees.
 * @param {{ espacio: EspacioTrabajo }} app
 * @returns {Promise<boolean>}
 */
export async function confirmarReemplazo(app) {
  if (!app.espacio.hayCambios) return true;
  const respuesta = await preguntar(
    "Hay cambios sin guardar",
    "Lo que no ha guardado se reemplazará por lo que trae el archivo.",
    [{ valor: "seguir", texto: "Reemplazar", tipo: "danger" }],
  );
  return respuesta === "seguir";
}

/**
 * The close prompt: true lets the window close.
 * @param {{ espacio: EspacioTrabajo }} app
 * @returns {Promise<boolean>}
 */
export async function confirmarCierre(app) {
  if (!app.espacio.hayCambios) return true;
  const respuesta = await preguntar("Hay cambios sin guardar", "Si cierra ahora, perderá lo que no ha guardado en una sesión.", [
    { valor: "salir", texto: "Salir sin guardar", tipo: "danger" },
    { valor: "guardar", texto: "Guardar sesión", tipo: "primary" },
  ]);
  return CIERRE[respuesta]?.(app) ?? false;
}

/**
 * What each answer of the close prompt does; an answer missing here (the
 * dialog's "Cancelar", Escape) keeps the window open.
 * @type {Record<string, (app: { espacio: EspacioTrabajo }) => boolean | Promise<boolean>>}
 */
const CIERRE = {
  salir: () => true,
  guardar: (app) => guardarSesion(app),
};

/**
 * Whether some legacy position still waits for an image.
 * @param {EstadoComparacion} estado
 */
function conversionPendiente(estado) {
  return estado.superposicion.pantallaV1 !== null || IDS_PANELES.some((id) => estado.paneles[id].pantallaV1 !== null);
}

/**
 * Opens a chosen session file. The file is read and checked completely before
 * anything is asked or changed; once the user agrees, the whole session is
 * applied in one stretch without a wait, so no redraw or event sees half of it.
 * Fails with ErrorArchivo, or a reading failure, for its caller to report.
 * @param {Aplicacion} app
 * @param {Blob} archivo
 * @returns {Promise<void>}
 */
export async function abrirSesion(app, archivo) {
  const leida = leerSesion(await leerArchivoTexto(archivo));
  if (!(await confirmarReemplazo(app))) return;

  const { espacio, controladores, sincronizarVista } = app;
  const estado = espacio.estado;
  Object.assign(espacio.caso, leida.metadatos);
  const porCargar = aplicarSesion(estado, leida);
  espacio.hayCambios = false;
  const legado = conversionPendiente(estado);
  sincronizarVista();
  if (legado) {
    // Legacy positions scale with panel A's canvas as the session's layout sizes it.
    convertirPantallaV1(estado, controladores.A.vista());
    sincronizarVista();
  }

  const lineas = [];
  if (porCargar.length > 0) lineas.push("Cargue las imágenes de la sesión:", ...porCargar);
  if (legado) {
    lineas.push("La sesión es de la versión anterior, que no guardaba el tamaño de la ventana. Revise la posición y la alineación antes de usarla.");
  }
  if (estado.superposicion.activa && estado.paneles.B.esperada) lineas.push("Para cargar la Muestra B, pase a «Lado a lado».");
  if (lineas.length > 0) await avisar("Sesión abierta", lineas.join("\n"));
}
