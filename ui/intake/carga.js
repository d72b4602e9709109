// Loading a chosen or dropped file into a panel: read it once, recognise it by
// its head, decode and identify it in a worker, settle the markers with the
// user, install it.
import { mismaIdentidad } from "../model/estado.js";
import { avisar, preguntar } from "../dialogos.js";
import { tipoImagen, BYTES_CABECERA } from "./tipo.js";
import { medidasDeclaradas, razonMedidas } from "./estructura.js";
import { abrirEnTrabajador, TEXTO_DANADO } from "./apertura.js";
import { preguntaMarcadores, decisionDeRespuesta } from "./preguntas.js";
import { instalarImagen } from "./instalar.js";
import { MAX_BYTES_IMAGEN, textoDemasiadoGrande } from "./tamano.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {import("./instalar.js").ImagenAbierta} ImagenAbierta
 * @typedef {import("./instalar.js").ContextoCarga} ContextoCarga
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
 * user why the file cannot be used; a file that cannot be read at all fails, as
 * does a worker that cannot open it.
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
  // whole file's; a header that goes on past the head is read in the whole file, by the worker.
  const medidas = await medidasDeclaradas(cabeza, mime);
  const demasiado = medidas && razonMedidas(medidas);
  if (demasiado) {
    await avisar(TITULO_CARGA, `${archivo.name}\n${demasiado}`);
    return null;
  }
  const enteraEnLaCabeza = cabeza.length >= archivo.size;
  if (enteraEnLaCabeza && !medidas) {
    await avisar(TITULO_CARGA, `${archivo.name}\n${TEXTO_DANADO}`);
    return null;
  }
  // The worker checks, decodes and digests the whole file. It reads a file of the engine's own itself;
  // any other is read here once and its bytes handed over: the host's drop gives files of its own
  // kind, which fetch their rest from the page (and cannot be handed over whole).
  const encargo = enteraEnLaCabeza
    ? { bytes: cabeza.buffer }
    : Object.getPrototypeOf(archivo) === File.prototype
      ? { archivo }
      : { bytes: await archivo.arrayBuffer() };
  const abierta = await abrirEnTrabajador({ ...encargo, mime, medidas });
  if ("razon" in abierta) {
    await avisar(TITULO_CARGA, `${archivo.name}\n${abierta.razon}`);
    return null;
  }
  return {
    identidad: { nombre: archivo.name, sha256: abierta.resumen },
    mapa: abierta.mapa,
    ppiArchivo: abierta.ppi,
  };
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
  // The panel keeps its picture until every export requested meanwhile is done: each names and
  // describes the picture it started with.
  await app.trasExportaciones();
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
