// Recognises an image file by its leading bytes, never by its name.

/**
 * An accepted file carries the media type of its format; a refused one the
 * format's display name, or null when it is none of the named formats.
 * @typedef {{ admitido: boolean, mime?: string, nombre?: string | null }} TipoImagen
 */

/**
 * Tried in this order; the first signature that matches the start of the file wins.
 * @type {ReadonlyArray<{ firma: number[], tipo: TipoImagen }>}
 */
const FIRMAS = Object.freeze([
  { firma: [0x89, 0x50, 0x4e, 0x47], tipo: { admitido: true, mime: "image/png" } },
  { firma: [0xff, 0xd8, 0xff], tipo: { admitido: true, mime: "image/jpeg" } },
  { firma: [0x42, 0x4d], tipo: { admitido: true, mime: "image/bmp" } },
  { firma: [0x49, 0x49, 0x2a, 0x00], tipo: { admitido: false, nombre: "TIFF" } },
  { firma: [0x4d, 0x4d, 0x00, 0x2a], tipo: { admitido: false, nombre: "TIFF" } },
  { firma: [0xff, 0xa0], tipo: { admitido: false, nombre: "WSQ" } },
  { firma: [0x25, 0x50, 0x44, 0x46], tipo: { admitido: false, nombre: "PDF" } },
]);

/** Longest prefix the sniffer ever needs to be given. */
export const BYTES_CABECERA = 16;

/**
 * The image type of a file from its first bytes (at most 16). A file shorter than
 * a signature does not match it.
 * @param {Uint8Array} cabecera
 * @returns {TipoImagen}
 */
export function tipoImagen(cabecera) {
  const fila = FIRMAS.find(({ firma }) => firma.length <= cabecera.length && firma.every((byte, i) => cabecera[i] === byte));
  return fila ? { ...fila.tipo } : { admitido: false, nombre: null };
}
