// The page's side of the intake's worker (apertura-trabajo.js): each file
// starts a worker of its own, which ends with it, so that the file's bytes
// and the decode's buffers are let go when it is done.

/**
 * @typedef {import("./estructura.js").Medidas} Medidas
 * @typedef {{ bytes: ArrayBuffer, mime: string, medidas: Medidas | null }} Encargo
 *   the whole file, its sniffed type, and the size its head declared (null when the head did not hold it)
 * @typedef {{ razon: string }
 *   | { ancho: number, alto: number, pixeles: Uint8ClampedArray<ArrayBuffer>, resumen: string, ppi: number | null }
 *   | { fallo: string }} Respuesta
 *   `razon`: why the file is refused, as the user reads it; else the decoded picture's size and
 *   non-premultiplied RGBA pixels, the file's SHA-256 and its declared resolution; `fallo`: the
 *   worker failed in a way no file explains
 */

/** The worker's script among the built-in documents. */
const GUION = "/assets/apertura.js";

export const TEXTO_DANADO = "El archivo está dañado o incompleto.";

/**
 * Opens a file's bytes in a worker of their own; the bytes are handed over and
 * no longer readable here. The picture is made here from the pixels the worker
 * hands back, as they are (no premultiplication, which would cost the page a
 * pass over them). A worker that does not start or fails answers no file: that fails.
 * @param {Encargo} encargo
 * @returns {Promise<{ razon: string } | { mapa: ImageBitmap, resumen: string, ppi: number | null }>}
 */
export function abrirEnTrabajador(encargo) {
  return new Promise((listo, falla) => {
    const trabajador = new Worker(GUION);
    /** @param {string} texto */
    const fallo = (texto) => {
      trabajador.terminate();
      falla(new Error(texto));
    };
    trabajador.addEventListener("message", (/** @type {MessageEvent<Respuesta>} */ { data }) => {
      if ("fallo" in data) return fallo(`La apertura del archivo falló: ${data.fallo}`);
      trabajador.terminate();
      if ("razon" in data) listo(data);
      else {
        const { ancho, alto, pixeles, resumen, ppi } = data;
        createImageBitmap(new ImageData(pixeles, ancho, alto), { premultiplyAlpha: "none" }).then((mapa) => listo({ mapa, resumen, ppi }), falla);
      }
    });
    trabajador.addEventListener("messageerror", () => fallo("La respuesta de la apertura del archivo no se pudo leer"));
    trabajador.addEventListener("error", (e) => {
      e.preventDefault();
      fallo(e.message || "El trabajo de apertura del archivo no arrancó");
    });
    trabajador.postMessage(encargo, [encargo.bytes]);
  });
}
