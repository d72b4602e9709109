// The exports' worker, one per errand, off the page's thread so that the
// window keeps drawing while a large picture is made: it filters an image's
// pixels, moves them for the mirror and quarter turns, and encodes PNG files,
// telling its progress as it goes. Built as its own script, /assets/revelado.js.
import { filtrarPixeles } from "../view/filtro.js";
import { codificarPng } from "../files/codificacion-png.js";
import { reducirPromediando } from "../view/reduccion.js";
import { girarCuarto, voltearFilas } from "./giro.js";

/**
 * @typedef {import("./revelado.js").Encargo} Encargo
 * @typedef {import("./revelado.js").Etapa} Etapa
 * @typedef {(etapa: Etapa, fraccion: number) => void} Aviso
 */

/** The worker's own scope (the page's types describe a window). */
const ambito = /** @type {{ postMessage(mensaje: any, transferir?: Transferable[]): void, addEventListener: typeof addEventListener }} */ (/** @type {unknown} */ (self));

/** Pixels filtered between two reports of progress. */
const PIXELES_POR_TANDA = 1 << 20;

/** The pixels of a bitmap, non-premultiplied. @param {ImageBitmap} fuente */
function leer(fuente) {
  const contexto = new OffscreenCanvas(fuente.width, fuente.height).getContext("2d", { willReadFrequently: true });
  if (!contexto) throw new Error("Sin superficie para leer la imagen");
  contexto.drawImage(fuente, 0, 0);
  fuente.close();
  return contexto.getImageData(0, 0, contexto.canvas.width, contexto.canvas.height);
}

/**
 * The image's pixels with the panel's filter, a band of rows at a time.
 * @param {ImageBitmap} fuente @param {import("../view/filtro.js").AjustesFiltro} ajustes @param {Aviso} avisar
 */
function filtrada(fuente, ajustes, avisar) {
  const pixeles = leer(fuente);
  const { data } = pixeles;
  const paso = PIXELES_POR_TANDA * 4;
  for (let i = 0; i < data.length; i += paso) {
    filtrarPixeles(data.subarray(i, Math.min(data.length, i + paso)), ajustes);
    avisar("filtro", Math.min(1, (i + paso) / data.length));
  }
  return pixeles;
}

/** @type {{ [K in Encargo["clase"]]: (encargo: Extract<Encargo, { clase: K }>, avisar: Aviso) => Promise<import("./revelado.js").Resultado> }} */
const ENCARGOS = {
  async realzada({ fuente, ajustes, cuartos, espejo, codificar }, avisar) {
    const { width: ancho, height: alto, data } = filtrada(fuente, ajustes, avisar);
    let palabras = new Uint32Array(data.buffer, data.byteOffset, data.length >> 2);
    // The mirror flips x before the turn: a half turn of a mirrored image flips y alone.
    if (espejo) voltearFilas(palabras, ancho);
    if (cuartos === 2) palabras.reverse();
    else if (cuartos === 1 || cuartos === 3) palabras = girarCuarto(palabras, ancho, alto, cuartos === 1);
    const girada = cuartos === 1 || cuartos === 3;
    const rgba = new Uint8ClampedArray(palabras.buffer, palabras.byteOffset, palabras.length * 4);
    if (!codificar) return { pixeles: rgba };
    const png = await codificarPng(girada ? alto : ancho, girada ? ancho : alto, rgba, (f) => avisar("codificacion", f));
    return { png };
  },
  async filtrada({ fuente, ajustes }, avisar) {
    return { pixeles: filtrada(fuente, ajustes, avisar).data };
  },
  async reducida({ fuente, ancho, alto }) {
    const { width, height, data } = leer(fuente);
    return { pixeles: reducirPromediando(data, width, height, ancho, alto) };
  },
  async png({ ancho, alto, pixeles }, avisar) {
    return { png: await codificarPng(ancho, alto, pixeles, (f) => avisar("codificacion", f)) };
  },
};

ambito.addEventListener("message", async (/** @type {MessageEvent<Encargo>} */ { data: encargo }) => {
  /** @type {Aviso} */
  const avisar = (etapa, fraccion) => ambito.postMessage({ etapa, fraccion });
  try {
    const resultado = await ENCARGOS[encargo.clase](/** @type {any} */ (encargo), avisar);
    const transferir = [resultado.png?.buffer, resultado.pixeles?.buffer].filter((t) => t !== undefined);
    ambito.postMessage({ resultado }, /** @type {Transferable[]} */ (transferir));
  } catch (error) {
    ambito.postMessage({ fallo: String(error instanceof Error ? error.message : error) });
  }
});
