// The intake's worker, one per file, off the page's thread so that the window
// keeps drawing while a large picture is checked, decoded and digested: it
// takes the whole file's bytes (handed over) with the type sniffed from its
// head and the size that head declared, and answers either why the file is
// refused or the decoded picture's pixels (handed back), its digest and the
// resolution it declares. Built as its own script, /assets/apertura.js.
import { sha256Hex } from "./huella.js";
import { archivoEntero, medidasDeclaradas, razonMedidas, vaciaDeVerdad } from "./estructura.js";
import { resolucionDeclarada } from "./resolucion.js";
import { TEXTO_DANADO } from "./apertura.js";

/**
 * @typedef {import("./estructura.js").Medidas} Medidas
 * @typedef {import("./apertura.js").Encargo} Encargo
 * @typedef {import("./apertura.js").Respuesta} Respuesta
 */

/** The worker's own scope (the page's types describe a window). */
const ambito = /** @type {{ postMessage(mensaje: any, transferir?: Transferable[]): void, addEventListener: typeof addEventListener }} */ (/** @type {unknown} */ (self));

/**
 * Opens the whole file: the size its header declares when the head did not
 * hold it, the refusal of a picture too large, then the decode, the digest and
 * the checks that the picture is whole and real.
 * @param {Encargo} encargo
 * @returns {Promise<Respuesta>}
 */
async function abrirBytes({ bytes, mime, medidas }) {
  const datos = new Uint8Array(bytes);
  const declaradas = medidas ?? (await medidasDeclaradas(datos, mime));
  const demasiado = declaradas && razonMedidas(declaradas);
  if (demasiado) return { razon: demasiado };
  const decodificada = declaradas && (await abrirEntera(datos, mime, declaradas));
  if (!decodificada) return { razon: TEXTO_DANADO };
  return { ...decodificada, ppi: resolucionDeclarada(datos, mime) };
}

/**
 * Decodes and digests a file whose header declared `medidas`, and checks that it
 * is whole, all at once; then reads the decoded picture's pixels. Null when any
 * of them fails or the decode is no real picture of the declared size.
 * @param {Uint8Array<ArrayBuffer>} bytes @param {string} mime @param {Medidas} medidas
 * @returns {Promise<{ ancho: number, alto: number, pixeles: Uint8ClampedArray<ArrayBuffer>, resumen: string } | null>}
 */
async function abrirEntera(bytes, mime, medidas) {
  const [decodificacion, resumen, entero] = await Promise.allSettled([
    createImageBitmap(new Blob([bytes], { type: mime })),
    sha256Hex(bytes),
    archivoEntero(bytes, mime),
  ]);
  const mapa = decodificacion.status === "fulfilled" ? decodificacion.value : null;
  try {
    if (mapa && resumen.status === "fulfilled" && entero.status === "fulfilled" && entero.value && tieneLasMedidas(mapa, medidas, mime)) {
      const { pixeles, visible } = leerPixeles(mapa);
      if (visible || (await vaciaDeVerdad(bytes, mime))) return { ancho: mapa.width, alto: mapa.height, pixeles, resumen: resumen.value };
    }
  } catch {
    // A picture that cannot even be looked at is told to be damaged.
  } finally {
    mapa?.close();
  }
  return null;
}

/**
 * Whether the decoded picture has the size the header declared; a JPEG may come
 * out turned a quarter, as its orientation tag asks.
 * @param {ImageBitmap} mapa @param {Medidas} medidas @param {string} mime
 */
function tieneLasMedidas(mapa, { ancho, alto }, mime) {
  if (mapa.width === ancho && mapa.height === alto) return true;
  return mime === "image/jpeg" && mapa.width === alto && mapa.height === ancho;
}

/** Rows of a decoded picture read in one step by `leerPixeles`. */
const FILAS_POR_PASO = 64;

/**
 * The decoded picture's pixels, non-premultiplied RGBA as a 2D canvas reads
 * them, a band of rows at a time (so that no second full copy is made), and
 * whether at least one of them is not fully transparent. Some web views
 * (WebKitGTK among them) do not fail on a file that they cannot decode but
 * hand back a blank picture of the declared size, so a picture with nothing
 * to see is taken only when the file itself holds one. The page gets the
 * pixels, not the bitmap: in WebKitGTK a bitmap made in a worker that has
 * ended comes out blank or black when the page copies it, as the exports do.
 * @param {ImageBitmap} mapa
 */
function leerPixeles(mapa) {
  const { width, height } = mapa;
  const pixeles = new Uint8ClampedArray(width * height * 4);
  const banda = new OffscreenCanvas(width, Math.min(FILAS_POR_PASO, height));
  const contexto = /** @type {OffscreenCanvasRenderingContext2D} */ (banda.getContext("2d", { willReadFrequently: true }));
  let visible = false;
  for (let y = 0; y < height; y += banda.height) {
    const filas = Math.min(banda.height, height - y);
    contexto.clearRect(0, 0, width, banda.height);
    contexto.drawImage(mapa, 0, y, width, filas, 0, 0, width, filas);
    const { data } = contexto.getImageData(0, 0, width, filas);
    if (!visible) for (let i = 3; i < data.length && !visible; i += 4) visible = data[i] !== 0;
    pixeles.set(data, y * width * 4);
  }
  return { pixeles, visible };
}

ambito.addEventListener("message", async (/** @type {MessageEvent<Encargo>} */ { data: encargo }) => {
  /** @type {Respuesta} */
  let respuesta;
  try {
    respuesta = await abrirBytes(encargo);
  } catch (error) {
    respuesta = { fallo: String(error instanceof Error ? error.message : error) };
  }
  ambito.postMessage(respuesta, "pixeles" in respuesta ? [respuesta.pixeles.buffer] : []);
});
