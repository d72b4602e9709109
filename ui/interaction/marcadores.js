// Marker editing: placing a marker where the examiner clicks in mark mode,
// removing one from its chip, undoing the last one and clearing a panel.
// Every change of a list ends in acciones.cambioMarcadores.
import { aImagen, capasVisibles } from "../view/geometria.js";
import { pedirTexto, preguntar } from "../dialogos.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {{ cambioMarcadores: () => void }} AvisoMarcadores
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: Record<string, { vista(): { ancho: number, alto: number } }>,
 *   acciones: AvisoMarcadores,
 * }} ContextoMarcadores
 */

/**
 * Places a marker at a point of the panel's canvas (layout pixels), asking for
 * its note. A point off the panel's own image asks nothing.
 * @param {ContextoMarcadores} app @param {Panel} panel @param {number} x @param {number} y
 */
export async function marcar(app, panel, x, y) {
  const vista = app.controladores[panel.id].vista();
  const capa = capasVisibles(app.espacio.estado, panel.id, vista).find((c) => c.panel === panel);
  if (!capa) return;
  const posicion = aImagen(capa.t, capa.imagen, { x, y });
  if (!posicion) return;
  const nota = await pedirTexto(
    `Marcador #${panel.marcadores.length + 1}`,
    "Nota o detalle (opcional).",
    "Ej. bifurcación, terminación",
  );
  if (nota === null) return;
  panel.marcadores.push({ nx: posicion.nx, ny: posicion.ny, color: panel.color, nota });
  app.acciones.cambioMarcadores();
}

/**
 * Removes the marker at a list position; the later ones move up by one.
 * @param {Panel} panel @param {number} posicion @param {AvisoMarcadores} acciones
 */
export function quitarMarcador(panel, posicion, acciones) {
  panel.marcadores.splice(posicion, 1);
  acciones.cambioMarcadores();
}

/**
 * "Deshacer": removes the last marker, whatever its origin. An empty list reports nothing.
 * @param {Panel} panel @param {AvisoMarcadores} acciones
 */
export function deshacer(panel, acciones) {
  if (panel.marcadores.length === 0) return;
  panel.marcadores.pop();
  acciones.cambioMarcadores();
}

/**
 * "Limpiar": clears every marker of the panel once the user confirms.
 * @param {{ acciones: AvisoMarcadores }} app @param {Panel} panel
 */
export async function limpiar(app, panel) {
  if (panel.marcadores.length === 0) return;
  const respuesta = await preguntar(
    "Borrar todos los marcadores",
    `Se borrarán los ${panel.marcadores.length} marcadores de la Muestra ${panel.id}.`,
    [{ valor: "borrar", texto: "Borrar", tipo: "danger" }],
  );
  if (respuesta !== "borrar") return;
  panel.marcadores.splice(0);
  app.acciones.cambioMarcadores();
}
