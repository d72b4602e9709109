// Loading a chosen or dropped file into a panel: read it once, recognise it by
// content, decode and identify it, settle the markers with the user, install it.
import { mismaIdentidad } from "../model/estado.js";
import { avisar, preguntar } from "../dialogos.js";
import { tipoImagen, BYTES_CABECERA } from "./tipo.js";
import { sha256Hex } from "./huella.js";
import { PRESUPUESTO_MS, archivoEntero, ceder, medidasDeclaradas, razonMedidas, vaciaDeVerdad } from "./estructura.js";
import { preguntaMarcadores, decisionDeRespuesta } from "./preguntas.js";
import { instalarImagen } from "./instalar.js";
import { MAX_BYTES_IMAGEN, textoDemasiadoGrande } from "./tamano.js";
import { resolucionDeclarada } from "./resolucion.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {import("./instalar.js").ImagenAbierta} ImagenAbierta
 * @typedef {import("./instalar.js").ContextoCarga} ContextoCarga
 * @typedef {import("./estructura.js").Medidas} Medidas
 */

export const TITULO_CARGA = "No se pudo abrir la imagen";

/** The bytes read first, which hold the header of nearly every picture: as many as the head that the
 * host's drop script fetches of a dropped file before the rest (src/gtk/soltar.js). */
const BYTES_CABEZA = 64 * 1024;

/**
 * The type of the empty file that the host's drop gives the page for what it
 * could not open as a file (a folder, a named pipe), when the drop holds
 * nothing else.
 */
export const TIPO_NO_ABRIBLE = "inode/x-no-abrible";

/**
 * Reads, recognises, decodes and identifies a file. Returns null after telling the
 * user why the file cannot be used; a file that cannot be read at all fails.
 * @param {File} archivo
 * @returns {Promise<ImagenAbierta | null>}
 */
export async function abrirImagen(archivo) {
  if (archivo.type === TIPO_NO_ABRIBLE) {
    await avisar(TITULO_CARGA, `${archivo.name}\nNo es un archivo que se pueda abrir.`);
    return null;
  }
  if (archivo.size > MAX_BYTES_IMAGEN) {
    await avisar(TITULO_CARGA, `${archivo.name}\n${textoDemasiadoGrande(archivo.size)}`);
    return null;
  }
  // The head first: a file that is no image, or a picture too large, is refused before the rest is read.
  const cabeza = new Uint8Array(await archivo.slice(0, BYTES_CABEZA).arrayBuffer());
  const tipo = tipoImagen(cabeza.subarray(0, BYTES_CABECERA));
  if (!tipo.admitido) {
    const razon = tipo.nombre ? `El formato ${tipo.nombre} todavía no se admite.` : "El archivo no es una imagen admitida.";
    await avisar(TITULO_CARGA, `${archivo.name}\n${razon} Use PNG, JPG o BMP.`);
    return null;
  }
  const mime = /** @type {string} */ (tipo.mime);
  // The size comes from the header, so that a picture too large is refused before anything is decoded,
  // and, when the head holds the header, before the rest is read. A size read in the head is the
  // whole file's; a header that goes on past the head is read in the whole file.
  let medidas = await medidasDeclaradas(cabeza, mime);
  let bytes = cabeza;
  if (cabeza.length < archivo.size && !(medidas && razonMedidas(medidas))) {
    bytes = new Uint8Array(await archivo.arrayBuffer());
    medidas ??= await medidasDeclaradas(bytes, mime);
  }
  const demasiado = medidas && razonMedidas(medidas);
  if (demasiado) {
    await avisar(TITULO_CARGA, `${archivo.name}\n${demasiado}`);
    return null;
  }
  const decodificada = medidas && (await abrirEntera(bytes, mime, medidas));
  if (!decodificada) {
    await avisar(TITULO_CARGA, `${archivo.name}\nEl archivo está dañado o incompleto.`);
    return null;
  }
  return {
    identidad: { nombre: archivo.name, sha256: decodificada.resumen },
    mapa: decodificada.mapa,
    ppiArchivo: resolucionDeclarada(bytes, mime),
  };
}

/**
 * Decodes and digests a file whose header declared `medidas`, and checks that it
 * is whole, all at once: the decoder and the digest work mostly off the main
 * thread, and the check gives the page back every few milliseconds. Null when
 * any of them fails or the decode is no real picture of the declared size.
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
      ((await muestraAlgo(mapa)) || (await vaciaDeVerdad(bytes, mime)))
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
 * pixel, so a real picture costs one band; the page runs between bands.
 * @param {ImageBitmap} mapa
 */
async function muestraAlgo(mapa) {
  const { width, height } = mapa;
  const banda = new OffscreenCanvas(width, Math.min(FILAS_POR_PASO, height));
  const contexto = /** @type {OffscreenCanvasRenderingContext2D} */ (banda.getContext("2d", { willReadFrequently: true }));
  let desde = performance.now();
  for (let y = 0; y < height; y += banda.height) {
    const filas = Math.min(banda.height, height - y);
    contexto.clearRect(0, 0, width, banda.height);
    contexto.drawImage(mapa, 0, y, width, filas, 0, 0, width, filas);
    const { data } = contexto.getImageData(0, 0, width, filas);
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
    if (performance.now() - desde >= PRESUPUESTO_MS) {
      await ceder();
      desde = performance.now();
    }
  }
  return false;
}

/**
 * Whether the panel's markers stay (`conservar`) or go (`borrar`) when this image
 * is loaded, asking the user when they were placed on another picture; null when
 * the user cancelled and nothing is to be loaded.
 * @param {Panel} panel
 * @param {Identidad} identidad
 * @returns {Promise<"conservar" | "borrar" | null>}
 */
export async function resolverMarcadores(panel, identidad) {
  const pregunta = preguntaMarcadores(panel, identidad);
  if (!pregunta) return "conservar";
  return decisionDeRespuesta(await preguntar(pregunta.titulo, pregunta.texto, pregunta.botones));
}

/**
 * The whole load of a file into a panel. A refused, failed or cancelled load
 * leaves the panel exactly as it was.
 * @param {ContextoCarga} app
 * @param {Panel} panel
 * @param {File} archivo
 */
export async function cargarImagen(app, panel, archivo) {
  const abierta = await abrirImagen(archivo);
  if (!abierta) return;
  const esLaEsperada = panel.esperada !== null && mismaIdentidad(panel.esperada, abierta.identidad);
  if (!panel.esperada && panel.imagen && mismaIdentidad(panel.imagen.identidad, abierta.identidad)) {
    abierta.mapa.close();
    return;
  }
  const decision = await resolverMarcadores(panel, abierta.identidad);
  if (!decision) {
    abierta.mapa.close();
    return;
  }
  instalarImagen(app, panel, abierta, decision, esLaEsperada);
}
