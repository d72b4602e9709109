// Saving through the host, which every layer may use. The interface never
// writes a file itself: it builds the whole content, hands it to the host's
// save command and tells the user when the save failed.
import { anfitrion, FalloAnfitrion } from "./anfitrion.js";
import { avisar } from "./dialogos.js";
import { conTextos } from "./files/png-texto.js";

/** What runs as each content is handed to the host, just before its save dialog opens. */
let alEntregarContenido = () => {};

/**
 * Sets what runs at every hand-over of a content to the host (the exports'
 * busy state ends there). Called once at start-up.
 * @param {() => void} tarea
 */
export function alEntregar(tarea) {
  alEntregarContenido = tarea;
}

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
    alEntregarContenido();
    return (await anfitrion.guardar(nombre, bytes)) === true;
  } catch (fallo) {
    const motivo = fallo instanceof FalloAnfitrion ? fallo.message : "Ocurrió un error al escribir el archivo.";
    await avisar("No se pudo guardar", `${motivo}\nPruebe en otra carpeta.`);
    return false;
  }
}

/**
 * Saves an encoded PNG with the texts (provenance) written into it as PNG text
 * chunks; when the encoder gave no image, says so and saves nothing.
 * @param {string} nombre
 * @param {Uint8Array | null} png
 * @param {readonly import("./files/png-texto.js").TextoPng[]} [textos]
 * @returns {Promise<void>}
 */
export async function guardarPng(nombre, png, textos = []) {
  if (!png) {
    await avisar("No se pudo exportar", "La imagen es demasiado grande para exportarla.");
    return;
  }
  await guardarArchivo(nombre, conTextos(png, textos));
}
