// Puts a decoded image into a panel once every question about it has been answered.
import { encuadreInicial } from "../model/estado.js";
import { convertirPantallaV1 } from "../view/geometria.js";
import { soltarHerramientas } from "../model/escala.js";
import { soltarFiltradas } from "../view/filtro.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {{ identidad: Identidad, mapa: ImageBitmap, ppiArchivo?: number | null }} ImagenAbierta
 *   `ppiArchivo`: the resolution the file declares, if any
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: { A: { vista(): { ancho: number, alto: number } } },
 *   sincronizarVista: () => void,
 *   trasExportaciones: () => Promise<void>,
 * }} ContextoCarga
 *   `trasExportaciones` settles once no export requested so far is still being made
 */

/**
 * Installs the opened image in the panel and refreshes the window.
 * @param {ContextoCarga} app
 * @param {Panel} panel
 * @param {ImagenAbierta} abierta
 * @param {"conservar" | "borrar"} decision what happens to the panel's markers
 * @param {boolean} esLaEsperada the image is the one a session or marker file expects here
 */
export function instalarImagen(app, panel, { identidad, mapa, ppiArchivo = null }, decision, esLaEsperada) {
  if (!esLaEsperada) {
    // Another print: its scale is its own, and a tool's points on the old one mean nothing.
    panel.resolucion = null;
    soltarHerramientas(app.espacio, panel.id);
    encuadreInicial(panel);
    panel.pantallaV1 = null;
  }
  if (decision === "borrar" && panel.marcadores.length > 0) {
    panel.marcadores.splice(0);
    app.espacio.hayCambios = true;
  }
  if (panel.imagen) {
    soltarFiltradas(panel.imagen);
    if ("close" in panel.imagen.fuente) panel.imagen.fuente.close();
  }
  panel.imagen = { identidad, fuente: mapa, ancho: mapa.width, alto: mapa.height, ...(ppiArchivo ? { ppiArchivo } : {}) };
  panel.esperada = null;
  convertirPantallaV1(app.espacio.estado, app.controladores.A.vista());
  app.sincronizarVista();
}
