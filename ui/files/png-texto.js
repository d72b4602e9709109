// Text chunks for PNG files. The canvas encoder writes only pixels; this module
// inserts keyword/text pairs (who made the file, when, from which images) into
// its output without touching the image data. ASCII texts go into tEXt chunks,
// any other text into uncompressed UTF-8 iTXt chunks, so that readers show the
// accents and symbols of Spanish names unchanged.
import { crc32 } from "./crc32.js";

/**
 * A keyword and its text; "iTXt" third writes it as UTF-8 iTXt even when it is all ASCII
 * (a text meant for programs, which look for it there).
 * @typedef {[clave: string, texto: string, forma?: "iTXt"]} TextoPng
 */

const FIRMA = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);
/** End of the IHDR chunk: signature, length, type, 13 data bytes, CRC. */
const FIN_IHDR = 8 + 4 + 4 + 13 + 4;

/**
 * A keyword is 1 to 79 printable Latin-1 characters, without leading, trailing or doubled spaces.
 * The keywords are this program's own constants, so a bad one is a defect.
 * @param {string} clave
 */
function comprobarClave(clave) {
  const valida =
    clave.length >= 1 &&
    clave.length <= 79 &&
    /^[\x20-\x7e\xa1-\xff]+$/.test(clave) &&
    !/^ | $|  /.test(clave);
  if (!valida) throw new Error(`Clave de texto PNG no válida: «${clave}»`);
}

/** @param {string} texto @returns {Uint8Array} */
function latin1(texto) {
  return Uint8Array.from(texto, (c) => c.charCodeAt(0));
}

/** @param {string} tipo @param {Uint8Array[]} partes @returns {Uint8Array} */
function trozo(tipo, partes) {
  const largo = partes.reduce((suma, p) => suma + p.length, 0);
  const bytes = new Uint8Array(12 + largo);
  const vista = new DataView(bytes.buffer);
  vista.setUint32(0, largo);
  bytes.set(latin1(tipo), 4);
  let i = 8;
  for (const p of partes) {
    bytes.set(p, i);
    i += p.length;
  }
  vista.setUint32(8 + largo, crc32(bytes.subarray(4, 8 + largo)));
  return bytes;
}

/**
 * One text chunk. A NUL would end the text early in every reader, so it becomes U+FFFD.
 * @param {TextoPng} texto
 */
function trozoTexto([clave, texto, forma]) {
  comprobarClave(clave);
  const limpio = texto.replaceAll("\0", "\uFFFD");
  const cero = Uint8Array.of(0);
  if (forma !== "iTXt" && /^[\x01-\x7f]*$/.test(limpio)) return trozo("tEXt", [latin1(clave), cero, latin1(limpio)]);
  // iTXt: keyword, NUL, compression flag 0, method 0, empty language tag and translated keyword.
  return trozo("iTXt", [latin1(clave), Uint8Array.of(0, 0, 0, 0, 0), new TextEncoder().encode(limpio)]);
}

/**
 * Returns a copy of an encoded PNG with the text chunks inserted right after its header chunk.
 * @param {Uint8Array} png the encoder's output
 * @param {readonly TextoPng[]} textos
 * @returns {Uint8Array}
 */
export function conTextos(png, textos) {
  const esPng =
    png.length > FIN_IHDR &&
    FIRMA.every((b, i) => png[i] === b) &&
    new DataView(png.buffer, png.byteOffset).getUint32(8) === 13 &&
    String.fromCharCode(...png.subarray(12, 16)) === "IHDR";
  if (!esPng) throw new Error("Los datos no son una imagen PNG.");
  const trozos = textos.map(trozoTexto);
  const salida = new Uint8Array(png.length + trozos.reduce((suma, t) => suma + t.length, 0));
  salida.set(png.subarray(0, FIN_IHDR));
  let i = FIN_IHDR;
  for (const t of trozos) {
    salida.set(t, i);
    i += t.length;
  }
  salida.set(png.subarray(FIN_IHDR), i);
  return salida;
}
