// Saving through the host, and the names of every file that the comparator
// writes. The interface never writes a file itself: it builds the whole
// content, hands it to the host's save command and tells the user when the
// save failed.
import { anfitrion, FalloAnfitrion } from "../anfitrion.js";
import { avisar } from "../dialogos.js";
import { textoNumero } from "../model/numeros.js";
import { conTextos } from "./png-texto.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {{ caso: string, operador: string, observacion: string }} DatosCaso
 */

/**
 * Saves text (as UTF-8 without a byte-order mark) or bytes under a suggested
 * name. Completes with true when the host wrote the file, false otherwise; a
 * failure is shown to the user here and never reaches the caller.
 * @param {string} nombre
 * @param {string | Uint8Array} contenido
 * @returns {Promise<boolean>}
 */
export async function guardarArchivo(nombre, contenido) {
  try {
    const bytes = typeof contenido === "string" ? new TextEncoder().encode(contenido) : contenido;
    return (await anfitrion.guardar(nombre, bytes)) === true;
  } catch (fallo) {
    const motivo = fallo instanceof FalloAnfitrion ? fallo.message : "Ocurrió un error al escribir el archivo.";
    await avisar("No se pudo guardar", `${motivo}\nPruebe en otra carpeta.`);
    return false;
  }
}

/**
 * Encodes the whole surface as PNG, at its own size and with its alpha
 * channel, and saves it; nothing is saved when the encoder gives no image.
 * The texts (provenance) are written into the file as PNG text chunks.
 * @param {string} nombre
 * @param {HTMLCanvasElement | OffscreenCanvas} superficie
 * @param {readonly import("./png-texto.js").TextoPng[]} [textos]
 * @returns {Promise<void>}
 */
export async function exportarPng(nombre, superficie, textos = []) {
  const png = await codificarPng(superficie);
  if (!png) {
    await avisar("No se pudo exportar", "La imagen es demasiado grande para exportarla.");
    return;
  }
  await guardarArchivo(nombre, conTextos(png, textos));
}

/**
 * The PNG bytes of a surface, or null when the encoder gives no image (the
 * surface is too large for it, or empty).
 * @param {HTMLCanvasElement | OffscreenCanvas} superficie
 * @returns {Promise<Uint8Array | null>}
 */
async function codificarPng(superficie) {
  try {
    const blob =
      "convertToBlob" in superficie
        ? await superficie.convertToBlob({ type: "image/png" })
        : await new Promise((listo) => superficie.toBlob(listo, "image/png"));
    return blob ? new Uint8Array(await blob.arrayBuffer()) : null;
  } catch {
    return null;
  }
}

/**
 * The case data of the case bar's three fields, each trimmed at both ends.
 * @returns {DatosCaso}
 */
export function datosCaso() {
  /** @param {string} id */
  const campo = (id) => /** @type {HTMLInputElement | HTMLTextAreaElement} */ (document.getElementById(id)).value.trim();
  return { caso: campo("caso"), operador: campo("operador"), observacion: campo("observacion") };
}

/**
 * A text made safe as part of a file name: every UTF-16 code unit other than
 * an ASCII letter, a digit, "_" or "-" becomes "_" (so the dot too, and a
 * character outside the Basic Multilingual Plane gives "__"), cut to 100.
 * @param {string} texto
 */
export function nombreSeguro(texto) {
  return texto.replace(/[^A-Za-z0-9_-]/g, "_").slice(0, 100);
}

/** The case part of generated names; an empty case gives "Sin_expediente". */
export function casoParaNombre() {
  return nombreSeguro(datosCaso().caso || "Sin expediente");
}

/** "VELDORANTIKA_Sesion_{caso}_{ms}.json", taken now. */
export function nombreSesion() {
  return `VELDORANTIKA_Sesion_${casoParaNombre()}_${Date.now()}.json`;
}

/** "VELDORANTIKA_Marcadores_{caso}_{ms}.json", taken now. */
export function nombreMarcadoresJson() {
  return `VELDORANTIKA_Marcadores_${casoParaNombre()}_${Date.now()}.json`;
}

/** "VELDORANTIKA_Marcadores_{caso}_{ms}.txt", taken now. */
export function nombreMarcadoresTxt() {
  return `VELDORANTIKA_Marcadores_${casoParaNombre()}_${Date.now()}.txt`;
}

/**
 * "VELDORANTIKA_PRINT_{caso}_{ms}.png", the comparison sheet, taken now; the
 * sheet passes its own moment so that the name and the sheet tell the same time.
 * @param {number} [ms]
 */
export function nombreHoja(ms = Date.now()) {
  return `VELDORANTIKA_PRINT_${casoParaNombre()}_${ms}.png`;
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
