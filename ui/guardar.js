// Saving through the host, which every layer may use. The interface never
// writes a file itself: it builds the whole content, hands it to the host's
// save command and tells the user when the save failed.
import { anfitrion, FalloAnfitrion } from "./anfitrion.js";
import { avisar } from "./dialogos.js";
import { conTextos } from "./files/png-texto.js";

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
 * @param {readonly import("./files/png-texto.js").TextoPng[]} [textos]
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
