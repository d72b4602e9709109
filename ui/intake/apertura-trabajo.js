// The intake's worker, one per file, off the page's thread so that the window
// keeps drawing while a large picture is checked, decoded and digested (and
// kept as long as the picture it made, see apertura.js): it
// takes the file (which it reads) or its bytes (handed over) with the type
// sniffed from its head and the size that head declared, and answers either why the file is
// refused or the decoded picture (handed back), its digest and the resolution
// it declares. Built as its own script, /assets/apertura.js.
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

/** Bytes of a file read at a time: WebKitGTK copies a Blob's bytes on the page's thread even for a
 * worker, and a file read whole at once would hold the page (500 MiB, a quarter of a second). */
const BYTES_POR_LECTURA = 8 * 1024 * 1024;

/** The file's bytes, read a piece at a time. @param {Blob} archivo */
async function leer(archivo) {
  const bytes = new Uint8Array(archivo.size);
  for (let desde = 0; desde < archivo.size; desde += BYTES_POR_LECTURA) {
    bytes.set(new Uint8Array(await archivo.slice(desde, desde + BYTES_POR_LECTURA).arrayBuffer()), desde);
  }
  return bytes.buffer;
}

/**
 * Opens the whole file: the size its header declares when the head did not
 * hold it, the refusal of a picture too large, then the decode, the digest and
 * the checks that the picture is whole and real.
 * @param {ArrayBuffer} bytes @param {string} mime @param {Medidas | null} medidas
 * @returns {Promise<Respuesta>}
 */
async function abrirBytes(bytes, mime, medidas) {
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
 * is whole, all at once. Null when any of them fails or the decode is no real
 * picture of the declared size.
 * @param {Uint8Array<ArrayBuffer>} bytes @param {string} mime @param {Medidas} medidas
 * @returns {Promise<{ mapa: ImageBitmap, resumen: string } | null>}
 */
async function abrirEntera(bytes, mime, medidas) {
  const [decodificacion, resumen, entero] = await Promise.allSettled([
    createImageBitmap(new Blob([bytes], { type: mime })),
    sha256Hex(bytes),
    archivoEntero(bytes, mime),
  ]);
  const mapa = decodificacion.status === "fulfilled" ? decodificacion.value : null;
  try {
    if (
      mapa &&
      resumen.status === "fulfilled" &&
      entero.status === "fulfilled" &&
      entero.value &&
      tieneLasMedidas(mapa, medidas, mime) &&
      (muestraAlgo(mapa) || (await vaciaDeVerdad(bytes, mime)))
    ) {
      return { mapa, resumen: resumen.value };
    }
  } catch {
    // A picture that cannot even be looked at is told to be damaged.
  }
  mapa?.close();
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

/** Rows of a decoded picture looked at in one step by `muestraAlgo`. */
const FILAS_POR_PASO = 64;

/**
 * Whether a decoded picture has at least one pixel that is not fully
 * transparent. Some web views (WebKitGTK among them) do not fail on a file
 * that they cannot decode but hand back a blank picture of the declared size,
 * so a picture with nothing to see is taken only when the file itself holds
 * one. The rows are looked at a band at a time, stopping at the first visible
 * pixel, so a real picture costs one band.
 * @param {ImageBitmap} mapa
 */
function muestraAlgo(mapa) {
  const { width, height } = mapa;
  const banda = new OffscreenCanvas(width, Math.min(FILAS_POR_PASO, height));
  const contexto = /** @type {OffscreenCanvasRenderingContext2D} */ (banda.getContext("2d", { willReadFrequently: true }));
  for (let y = 0; y < height; y += banda.height) {
    const filas = Math.min(banda.height, height - y);
    contexto.clearRect(0, 0, width, banda.height);
    contexto.drawImage(mapa, 0, y, width, filas, 0, 0, width, filas);
    const { data } = contexto.getImageData(0, 0, width, filas);
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
  }
  return false;
}

ambito.addEventListener("message", async (/** @type {MessageEvent<Encargo>} */ { data: encargo }) => {
  /** @type {Respuesta} */
  let respuesta;
  /** @type {ArrayBuffer | null} */
  let bytes = null;
  try {
    bytes = "archivo" in encargo ? await leer(encargo.archivo) : encargo.bytes;
    respuesta = await abrirBytes(bytes, encargo.mime, encargo.medidas);
  } catch (error) {
    respuesta = { fallo: error instanceof Error ? `${error.name}: ${error.message}` : String(error) };
  }
  // The file's bytes go back with a picture, whose worker stays idle as long as the picture lives and
  // would hold them until it next collects its garbage; the page's are collected as it runs.
  ambito.postMessage(respuesta, "mapa" in respuesta && bytes ? [respuesta.mapa, bytes] : []);
});
