// The page's side of the exports' worker (revelado-trabajo.js): each errand
// starts a worker of its own, which ends with it, so that the large buffers of
// one export are let go when it is done.
import { sostenerTrabajador } from "../intake/apertura.js";

/**
 * @typedef {import("../view/filtro.js").AjustesFiltro} AjustesFiltro
 * @typedef {"filtro" | "codificacion"} Etapa
 * @typedef {{ clase: "realzada", fuente: ImageBitmap, ajustes: AjustesFiltro, cuartos: number, espejo: boolean, codificar: boolean }
 *   | { clase: "filtrada", fuente: ImageBitmap, ajustes: AjustesFiltro }
 *   | { clase: "reducida", fuente: ImageBitmap, ancho: number, alto: number }
 *   | { clase: "png", ancho: number, alto: number, pixeles: Uint8ClampedArray<ArrayBuffer> }} Encargo
 *   `realzada`: the enhanced image at a whole number of quarter turns, as PNG or as pixels; `filtrada`: the
 *   filtered image's pixels; `reducida`: the unfiltered image averaged down to W × H; `png`: pixels encoded
 * @typedef {{ png?: Uint8Array<ArrayBuffer>, pixeles?: Uint8ClampedArray<ArrayBuffer> }} Resultado
 * @typedef {(etapa: Etapa, fraccion: number) => void} Aviso
 */

/** The worker's script among the built-in documents. */
const GUION = "/assets/revelado.js";

/**
 * Runs one errand in a worker of its own; the bitmap or the pixels it takes are handed over.
 * @param {Encargo} encargo @param {Aviso} avisar
 * @returns {Promise<Resultado>}
 */
function encargar(encargo, avisar) {
  const transferir = "fuente" in encargo ? [encargo.fuente] : [encargo.pixeles.buffer];
  return new Promise((listo, falla) => {
    const trabajador = new Worker(GUION);
    /** @param {() => void} fin */
    const terminar = (fin) => {
      trabajador.terminate();
      fin();
    };
    trabajador.addEventListener("message", ({ data }) => {
      if ("resultado" in data) terminar(() => listo(data.resultado));
      else if ("fallo" in data) terminar(() => falla(new Error(data.fallo)));
      else avisar(data.etapa, data.fraccion);
    });
    trabajador.addEventListener("error", (e) => {
      e.preventDefault();
      terminar(() => falla(new Error(e.message || "El trabajo de la exportación no arrancó")));
    });
    trabajador.postMessage(encargo, transferir);
  });
}

/**
 * Runs one errand on a copy of an image's source, a bitmap of its own handed
 * to the errand's worker. The worker that made the source is held until the
 * errand's worker has answered: the copy takes its pixels from there when it
 * is read, and the panel's picture may be replaced, and closed, meanwhile.
 * @param {import("../model/estado.js").ImagenCargada} imagen
 * @param {(fuente: ImageBitmap) => Encargo} encargo @param {Aviso} avisar
 */
async function encargarCopia(imagen, encargo, avisar) {
  const soltar = sostenerTrabajador(imagen.fuente);
  try {
    const fuente = await createImageBitmap(imagen.fuente);
    return await encargar(encargo(fuente), avisar);
  } finally {
    soltar();
  }
}

/**
 * The PNG of an image filtered, mirrored and turned a whole number of quarter turns.
 * @param {import("../model/estado.js").ImagenCargada} imagen @param {AjustesFiltro} ajustes
 * @param {number} cuartos 0 to 3, clockwise @param {boolean} espejo @param {Aviso} avisar
 */
export async function pngCuartos(imagen, ajustes, cuartos, espejo, avisar) {
  const { png } = await encargarCopia(imagen, (fuente) => ({ clase: "realzada", fuente, ajustes: copiaAjustes(ajustes), cuartos, espejo, codificar: true }), avisar);
  return /** @type {Uint8Array<ArrayBuffer>} */ (png);
}

/**
 * The same picture as its pixels, for a drawing over it.
 * @param {import("../model/estado.js").ImagenCargada} imagen @param {AjustesFiltro} ajustes
 * @param {number} cuartos 0 to 3, clockwise @param {boolean} espejo @param {Aviso} avisar
 */
export async function pixelesCuartos(imagen, ajustes, cuartos, espejo, avisar) {
  const { pixeles } = await encargarCopia(imagen, (fuente) => ({ clase: "realzada", fuente, ajustes: copiaAjustes(ajustes), cuartos, espejo, codificar: false }), avisar);
  const girada = cuartos % 2 === 1;
  return new ImageData(/** @type {Uint8ClampedArray<ArrayBuffer>} */ (pixeles), girada ? imagen.alto : imagen.ancho, girada ? imagen.ancho : imagen.alto);
}

/**
 * The image with its filter, as a bitmap.
 * @param {import("../model/estado.js").ImagenCargada} imagen @param {AjustesFiltro} ajustes @param {Aviso} avisar
 */
export async function bitmapFiltrado(imagen, ajustes, avisar) {
  const { pixeles } = await encargarCopia(imagen, (fuente) => ({ clase: "filtrada", fuente, ajustes: copiaAjustes(ajustes) }), avisar);
  // Made into a bitmap here as the filter's own full copy is made, so the canvas draws it alike.
  const destino = new OffscreenCanvas(imagen.ancho, imagen.alto);
  const contexto = destino.getContext("2d");
  if (!contexto) throw new Error("Sin superficie para la imagen filtrada");
  contexto.putImageData(new ImageData(/** @type {Uint8ClampedArray<ArrayBuffer>} */ (pixeles), imagen.ancho, imagen.alto), 0, 0);
  return destino.transferToImageBitmap();
}

/**
 * The image's unfiltered pixels averaged down to W × H (reduccion.js).
 * @param {import("../model/estado.js").ImagenCargada} imagen @param {number} ancho @param {number} alto
 */
export async function pixelesReducidos(imagen, ancho, alto) {
  const { pixeles } = await encargarCopia(imagen, (fuente) => ({ clase: "reducida", fuente, ancho, alto }), () => {});
  return new ImageData(/** @type {Uint8ClampedArray<ArrayBuffer>} */ (pixeles), ancho, alto);
}

/**
 * The PNG of a drawn surface: its pixels read here (the surface is emptied
 * then), encoded in a worker. Null
 * when the surface cannot be read (empty, or too large for the engine) or
 * the worker fails, which is written to the diagnostic log.
 * @param {HTMLCanvasElement | OffscreenCanvas} superficie @param {Aviso} avisar
 * @returns {Promise<Uint8Array<ArrayBuffer> | null>}
 */
export async function pngDeSuperficie(superficie, avisar) {
  /** @type {ImageData} */
  let pixeles;
  try {
    const contexto = /** @type {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D | null} */ (superficie.getContext("2d"));
    if (!contexto) return null;
    pixeles = contexto.getImageData(0, 0, superficie.width, superficie.height);
  } catch {
    return null;
  } finally {
    // Read once, the surface is let go at once: a large canvas's backing store
    // (a texture, where the engine draws 2D canvases on the GPU) would
    // otherwise wait for the garbage collector, which does not see its size.
    superficie.width = 0;
    superficie.height = 0;
  }
  try {
    const { png } = await encargar({ clase: "png", ancho: pixeles.width, alto: pixeles.height, pixeles: pixeles.data }, avisar);
    return /** @type {Uint8Array<ArrayBuffer>} */ (png);
  } catch (error) {
    console.error(error);
    return null;
  }
}

/** The filter's settings alone, as a plain object a worker can take. @param {AjustesFiltro} a @returns {AjustesFiltro} */
function copiaAjustes(a) {
  return { brillo: a.brillo, contraste: a.contraste, grises: a.grises, invertir: a.invertir };
}
