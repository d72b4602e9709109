// The page's side of the intake's worker (apertura-trabajo.js): each file
// starts a worker of its own. A refused file ends its worker at once; a
// picture keeps it for as long as the picture lives: in WebKitGTK a bitmap
// made in a worker keeps its pixels there, and a copy of it made after the
// worker ended comes out blank, black or with another picture's pixels, and
// so does a copy made while it lived but read after it ended. The exports copy
// a panel's picture and hold its worker until they have read the copy.

/**
 * @typedef {import("./estructura.js").Medidas} Medidas
 * @typedef {({ archivo: Blob } | { bytes: ArrayBuffer }) & { mime: string, medidas: Medidas | null }} Encargo
 *   the file, which the worker reads, or its bytes; its sniffed type, and the size its head declared
 *   (null when the head did not hold it)
 * @typedef {{ razon: string } | { mapa: ImageBitmap, resumen: string, ppi: number | null } | { fallo: string }} Respuesta
 *   `razon`: why the file is refused, as the user reads it; else the decoded picture, the file's
 *   SHA-256 and its declared resolution; `fallo`: the worker failed in a way no file explains
 */

/** The worker's script among the built-in documents. */
const GUION = "/assets/apertura.js";

export const TEXTO_DANADO = "El archivo está dañado o incompleto.";

/**
 * Opens a file, or its bytes, in a worker of their own; bytes are handed over
 * and no longer readable here. The picture's `close` ends the worker too, once
 * no errand holds it (`sostenerTrabajador`). A worker that does not start or
 * fails answers no file: that fails.
 * @param {Encargo} encargo
 * @returns {Promise<{ razon: string } | { mapa: ImageBitmap, resumen: string, ppi: number | null }>}
 */
export function abrirEnTrabajador(encargo) {
  return new Promise((listo, falla) => {
    const trabajador = new Worker(GUION);
    /** @param {() => void} fin */
    const terminar = (fin) => {
      trabajador.terminate();
      fin();
    };
    trabajador.addEventListener("message", (/** @type {MessageEvent<Respuesta>} */ { data }) => {
      if ("fallo" in data) terminar(() => falla(new Error(`La apertura del archivo falló: ${data.fallo}`)));
      else if ("razon" in data) terminar(() => listo(data));
      else listo({ ...data, mapa: conSuTrabajador(data.mapa, trabajador) });
    });
    trabajador.addEventListener("messageerror", () => terminar(() => falla(new Error("La respuesta de la apertura del archivo no se pudo leer"))));
    trabajador.addEventListener("error", (e) => {
      e.preventDefault();
      terminar(() => falla(new Error(e.message || "El trabajo de apertura del archivo no arrancó")));
    });
    trabajador.postMessage(encargo, "bytes" in encargo ? [encargo.bytes] : []);
  });
}

/**
 * The worker of each picture a worker made: whether the picture is closed, and
 * how many errands still hold the worker.
 * @type {WeakMap<ImageBitmap | HTMLCanvasElement | OffscreenCanvas, { trabajador: Worker, cerrada: boolean, sujeciones: number }>}
 */
const vidas = new WeakMap();

/**
 * The picture, whose `close` also ends the worker that made it once no errand
 * holds it (`sostenerTrabajador`).
 * @param {ImageBitmap} mapa @param {Worker} trabajador
 */
function conSuTrabajador(mapa, trabajador) {
  const vida = { trabajador, cerrada: false, sujeciones: 0 };
  vidas.set(mapa, vida);
  const cerrar = mapa.close.bind(mapa);
  mapa.close = () => {
    cerrar();
    vida.cerrada = true;
    if (vida.sujeciones === 0) trabajador.terminate();
  };
  return mapa;
}

/**
 * Keeps the worker that made a picture alive until the returned release is
 * called, even if the picture is closed meanwhile: a copy of the picture made
 * while its worker lives still takes its pixels from there when it is read.
 * A picture no worker made holds nothing.
 * @param {ImageBitmap | HTMLCanvasElement | OffscreenCanvas} fuente
 * @returns {() => void}
 */
export function sostenerTrabajador(fuente) {
  const vida = vidas.get(fuente);
  if (!vida) return () => {};
  vida.sujeciones++;
  return () => {
    vida.sujeciones--;
    if (vida.cerrada && vida.sujeciones === 0) vida.trabajador.terminate();
  };
}
