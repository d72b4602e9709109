// Provenance written into every exported PNG as text chunks: the program and
// its version, the moment of the export, and the file name and SHA-256 of each
// image that the export shows, with its resolution where the examiner set one. Keywords follow the registered PNG ones where
// there is one and the keys of the session file otherwise.
import { anfitrion } from "../anfitrion.js";
import { textoResolucion } from "../model/escala.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../files/png-texto.js").TextoPng} TextoPng
 */

const PROGRAMA = "VELDORANTIKA PRINT";

/** "VELDORANTIKA PRINT 0.1.0", or the bare name when the host cannot tell its version. */
async function programaConVersion() {
  try {
    const version = await anfitrion.version();
    return typeof version === "string" && version !== "" ? `${PROGRAMA} ${version}` : PROGRAMA;
  } catch {
    return PROGRAMA;
  }
}

/**
 * The provenance texts that every export carries. A host that cannot tell its
 * version does not stop the export.
 * @param {Date} momento the moment of the export
 * @param {Panel[]} paneles the panels whose loaded images the export shows
 * @returns {Promise<TextoPng[]>}
 */
export async function textosProcedencia(momento, paneles) {
  /** @type {TextoPng[]} */
  const textos = [
    ["Software", await programaConVersion()],
    ["Creation Time", momento.toISOString()],
  ];
  for (const panel of paneles) {
    const { nombre, sha256 } = panel.imagen.identidad;
    textos.push([`fileName${panel.id}`, nombre]);
    if (sha256) textos.push([`sha256${panel.id}`, sha256]);
    if (panel.resolucion) textos.push([`resolution${panel.id}`, textoResolucion(panel.resolucion)]);
  }
  return textos;
}
