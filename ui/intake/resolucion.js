// The resolution an image file declares about itself, in pixels per inch: a
// PNG's pHYs chunk in pixels per metre, a JPEG's JFIF density (per inch or per
// centimetre) or else its EXIF XResolution with ResolutionUnit, a BMP's
// horizontal pixels per metre. Read from the bytes only, and only offered to
// the examiner: nothing is scaled by it until the examiner says so. The
// horizontal figure is the one read where a format gives two.
import { MAX_PPI } from "../model/escala.js";

const PULGADA_EN_M = 0.0254;
const PULGADA_EN_CM = 2.54;

/** @param {Uint8Array} b @param {number} i */
const u16be = (b, i) => (b[i] << 8) | b[i + 1];
/** @param {Uint8Array} b @param {number} i */
const u32be = (b, i) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
/** @param {Uint8Array} b @param {number} i */
const i32le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
/** @param {Uint8Array} b @param {number} i */
const u32le = (b, i) => i32le(b, i) >>> 0;

/** @param {Uint8Array} b @param {number} i @param {string} texto */
const dice = (b, i, texto) => i + texto.length <= b.length && [...texto].every((c, k) => b[i + k] === c.charCodeAt(0));

// PNG: chunks of length, type, data and CRC after the signature; pHYs, when
// present, comes before the first IDAT: X and Y pixels per unit, then the unit
// (1 the metre, 0 unknown: an aspect ratio only).

/** @param {Uint8Array} b @returns {number | null} */
function ppiPng(b) {
  for (let i = 8; i + 8 <= b.length; i += 12 + u32be(b, i)) {
    const largo = u32be(b, i);
    if (dice(b, i + 4, "IDAT") || dice(b, i + 4, "IEND")) return null;
    if (dice(b, i + 4, "pHYs")) {
      if (largo < 9 || i + 17 > b.length || b[i + 16] !== 1) return null;
      return u32be(b, i + 8) * PULGADA_EN_M;
    }
  }
  return null;
}

// JPEG: segments of 0xFF, a code and a length (itself included) up to the
// first scan. APP0 "JFIF\0": version (2 bytes), units (0 aspect only, 1 per
// inch, 2 per centimetre), X density, Y density. APP1 "Exif\0\0": a TIFF
// structure whose first directory may hold XResolution (a rational) and
// ResolutionUnit (1 none, 2 inch, the default, 3 centimetre).

const APP0 = 0xe0;
const APP1 = 0xe1;
const SOS = 0xda;
const EOI = 0xd9;
const X_RESOLUTION = 0x011a;
const RESOLUTION_UNIT = 0x0128;
const TIPO_SHORT = 3;
const TIPO_RATIONAL = 5;

/**
 * The segments before the first scan: their code and the bounds of their data.
 * @param {Uint8Array} b
 * @returns {Generator<{ codigo: number, desde: number, hasta: number }>}
 */
function* segmentosJpeg(b) {
  for (let i = 2; i + 4 <= b.length; ) {
    if (b[i] !== 0xff) return;
    while (b[i] === 0xff && i < b.length) i++;
    const codigo = b[i];
    // Standalone markers (TEM and the restarts) carry no length.
    if (codigo === 0x01 || (codigo >= 0xd0 && codigo <= 0xd7)) {
      i++;
      continue;
    }
    if (codigo === SOS || codigo === EOI || i + 3 > b.length) return;
    const largo = u16be(b, i + 1);
    if (largo < 2) return;
    yield { codigo, desde: i + 3, hasta: Math.min(b.length, i + 1 + largo) };
    i += 1 + largo;
  }
}

/** @param {Uint8Array} b @param {number} desde @param {number} hasta @returns {number | null} */
function ppiJfif(b, desde, hasta) {
  if (hasta - desde < 12) return null;
  const densidad = u16be(b, desde + 8);
  if (b[desde + 7] === 1) return densidad;
  if (b[desde + 7] === 2) return densidad * PULGADA_EN_CM;
  return null;
}

/** @param {Uint8Array} b @param {number} desde @param {number} hasta @returns {number | null} */
function ppiExif(b, desde, hasta) {
  const tiff = desde + 6;
  if (hasta - tiff < 8) return null;
  const intel = dice(b, tiff, "II*\0");
  if (!intel && !dice(b, tiff, "MM\0*")) return null;
  const u16 = (/** @type {number} */ i) => (intel ? b[i] | (b[i + 1] << 8) : u16be(b, i));
  const u32 = (/** @type {number} */ i) => (intel ? u32le(b, i) : u32be(b, i));
  const directorio = tiff + u32(tiff + 4);
  if (directorio + 2 > hasta) return null;
  const entradas = u16(directorio);
  let resolucion = null;
  let unidad = 2;
  for (let k = 0; k < entradas; k++) {
    const e = directorio + 2 + 12 * k;
    if (e + 12 > hasta) break;
    const etiqueta = u16(e);
    if (etiqueta === X_RESOLUTION && u16(e + 2) === TIPO_RATIONAL) {
      const valor = tiff + u32(e + 8);
      if (valor + 8 > hasta) return null;
      const denominador = u32(valor + 4);
      resolucion = denominador === 0 ? null : u32(valor) / denominador;
    } else if (etiqueta === RESOLUTION_UNIT && u16(e + 2) === TIPO_SHORT) {
      unidad = u16(e + 8);
    }
  }
  if (resolucion === null) return null;
  if (unidad === 2) return resolucion;
  if (unidad === 3) return resolucion * PULGADA_EN_CM;
  return null;
}

/** @param {Uint8Array} b @returns {number | null} */
function ppiJpeg(b) {
  let exif = null;
  for (const { codigo, desde, hasta } of segmentosJpeg(b)) {
    if (codigo === APP0 && dice(b, desde, "JFIF\0")) {
      const jfif = ppiJfif(b, desde, hasta);
      if (jfif !== null) return jfif;
    } else if (codigo === APP1 && exif === null && dice(b, desde, "Exif\0\0")) {
      exif = ppiExif(b, desde, hasta);
    }
  }
  return exif;
}

// BMP: an information header of 40 bytes or more carries, after the size,
// planes, depth, compression and image size, the horizontal and vertical
// pixels per metre (signed). The OS/2 core header of 12 bytes carries none.

/** @param {Uint8Array} b @returns {number | null} */
function ppiBmp(b) {
  if (b.length < 42 || b[0] !== 0x42 || b[1] !== 0x4d) return null;
  if (u32le(b, 14) < 40) return null;
  const porMetro = i32le(b, 38);
  return porMetro > 0 ? porMetro * PULGADA_EN_M : null;
}

const LECTORES = { "image/png": ppiPng, "image/jpeg": ppiJpeg, "image/bmp": ppiBmp };

/**
 * The resolution a file of this type declares, in pixels per inch to one
 * decimal (the precision every form shows it in), or null when it declares
 * none, or only an aspect ratio, or a value above 0 that rounds to nothing or
 * lies beyond the largest resolution taken.
 * @param {Uint8Array} bytes @param {string} mime "image/png", "image/jpeg" or "image/bmp"
 * @returns {number | null}
 */
export function resolucionDeclarada(bytes, mime) {
  const leer = LECTORES[mime];
  const ppi = leer ? leer(bytes) : null;
  if (ppi === null || !Number.isFinite(ppi)) return null;
  const redondeada = Math.round(ppi * 10) / 10;
  return redondeada > 0 && redondeada <= MAX_PPI ? redondeada : null;
}
