// The names of every file that the comparator writes, built from the case
// data and the moment of the request. Saving itself goes through the host
// (ui/guardar.js): the interface never writes a file.
import { textoNumero } from "../model/numeros.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 */

/**
 * A text made safe as part of a file name: every UTF-16 code unit other than
 * an ASCII letter, a digit, "_" or "-" becomes "_" (so the dot too, and a
 * character outside the Basic Multilingual Plane gives "__"), cut to 100.
 * @param {string} texto
 */
export function nombreSeguro(texto) {
  return texto.replace(/[^A-Za-z0-9_-]/g, "_").slice(0, 100);
}

/**
 * The case part of generated names; an empty case gives "Sin_expediente".
 * @param {DatosCaso} datos  the case data, trimmed
 */
export function casoParaNombre(datos) {
  return nombreSeguro(datos.caso || "Sin expediente");
}

/** "VELDORANTIKA_Sesion_{caso}_{ms}.json", taken now. @param {DatosCaso} datos */
export function nombreSesion(datos) {
  return `VELDORANTIKA_Sesion_${casoParaNombre(datos)}_${Date.now()}.json`;
}

/** "VELDORANTIKA_Marcadores_{caso}_{ms}.json", taken now. @param {DatosCaso} datos */
export function nombreMarcadoresJson(datos) {
  return `VELDORANTIKA_Marcadores_${casoParaNombre(datos)}_${Date.now()}.json`;
}

/** "VELDORANTIKA_Marcadores_{caso}_{ms}.txt", taken now. @param {DatosCaso} datos */
export function nombreMarcadoresTxt(datos) {
  return `VELDORANTIKA_Marcadores_${casoParaNombre(datos)}_${Date.now()}.txt`;
}

/**
 * "VELDORANTIKA_PRINT_{caso}_{ms}.png", the comparison sheet, taken now; the
 * sheet passes its own moment so that the name and the sheet tell the same time.
 * @param {DatosCaso} datos @param {number} [ms]
 */
export function nombreHoja(datos, ms = Date.now()) {
  return `VELDORANTIKA_PRINT_${casoParaNombre(datos)}_${ms}.png`;
}

/**
 * The enhanced image's name, from the panel as it is now:
 * "{base}_REALZADA_B{brillo}_C{contraste}_G{grises}{_R giro}{_INV}{_ESP}.png".
 * @param {Panel} panel
 */
export function nombreRealzada(panel) {
  const nombre = panel.imagen?.identidad.nombre ?? "";
  const base = nombreSeguro(nombre.replace(/\.[^.]+$/, "")) || `huella_${panel.id}`;
  const giro = panel.rotacion === 0 ? "" : `_R${textoNumero(panel.rotacion)}`;
  const inversion = panel.invertir ? "_INV" : "";
  const espejo = panel.espejo ? "_ESP" : "";
  return `${base}_REALZADA_B${textoNumero(panel.brillo)}_C${textoNumero(panel.contraste)}_G${textoNumero(panel.grises)}${giro}${inversion}${espejo}.png`;
}
