// Image files built byte by byte for the intake tests: PNG with any header
// (the picture data is real, so a browser decodes it), and JPEG and BMP framed
// as their formats frame them, with the fields the intake reads set as asked.
import { crc32, deflateSync } from "node:zlib";

export const FIRMA_PNG = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);

/** One PNG chunk: length, type, data, CRC of type and data. */
export function trozoPng(tipo, datos = Buffer.alloc(0)) {
  const cuerpo = Buffer.concat([Buffer.from(tipo, "latin1"), datos]);
  const largo = Buffer.alloc(4);
  largo.writeUInt32BE(datos.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(cuerpo));
  return Buffer.concat([largo, cuerpo, crc]);
}

/** The 13 bytes of an IHDR. */
export function ihdr(ancho, alto, profundidad = 1, color = 0, entrelazado = 0) {
  const datos = Buffer.alloc(13);
  datos.writeUInt32BE(ancho, 0);
  datos.writeUInt32BE(alto, 4);
  datos.set([profundidad, color, 0, 0, entrelazado], 8);
  return datos;
}

/**
 * A whole PNG: 1-bit grey (so that even a huge picture is a small file) unless
 * `filas` gives the raw rows, each led by its filter byte, for `profundidad`
 * and `color`. `antes` are chunks put between IHDR and IDAT. The compressed
 * data (`comprimido`, by default the rows deflated) is split over `partes`
 * IDAT chunks.
 */
export function png({ ancho, alto, profundidad = 1, color = 0, entrelazado = 0, filas, comprimido, partes = 1, antes = [] }) {
  const crudo = filas ?? Buffer.alloc((Math.ceil((ancho * profundidad) / 8) + 1) * alto);
  const datos = comprimido ?? deflateSync(crudo);
  const paso = Math.ceil(datos.length / partes);
  const idat = Array.from({ length: partes }, (_, k) => trozoPng("IDAT", datos.subarray(k * paso, (k + 1) * paso)));
  return Buffer.concat([FIRMA_PNG, trozoPng("IHDR", ihdr(ancho, alto, profundidad, color, entrelazado)), ...antes, ...idat, trozoPng("IEND")]);
}

/** A fully transparent 8-bit RGBA PNG: every pixel (0, 0, 0, 0). */
export function pngTransparente(ancho, alto) {
  return png({ ancho, alto, profundidad: 8, color: 6, filas: Buffer.alloc((ancho * 4 + 1) * alto) });
}

/** A JPEG marker segment: 0xFF, the code, the length (itself included) and the data. */
export function segmentoJpeg(codigo, datos = Buffer.alloc(0)) {
  const cabeza = Buffer.from([0xff, codigo, 0, 0]);
  cabeza.writeUInt16BE(datos.length + 2, 2);
  return Buffer.concat([cabeza, datos]);
}

/** A frame header (SOF0 by default) of one component. */
export function cuadroJpeg(ancho, alto, codigo = 0xc0) {
  const datos = Buffer.from([8, 0, 0, 0, 0, 1, 1, 0x11, 0]);
  datos.writeUInt16BE(alto, 1);
  datos.writeUInt16BE(ancho, 3);
  return segmentoJpeg(codigo, datos);
}

/** A scan header of one component and entropy-coded data after it. */
export function barridoJpeg(datos) {
  return Buffer.concat([segmentoJpeg(0xda, Buffer.from([1, 1, 0, 0, 63, 0])), datos]);
}

/**
 * A JPEG framed as a baseline file is: SOI, APP0, tables, the frame, one scan
 * of `datos` (entropy-coded bytes, any 0xFF already stuffed), EOI.
 */
export function jpeg({ ancho, alto, datos = Buffer.from([0x12, 0xff, 0x00, 0x34]) }) {
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segmentoJpeg(0xe0, Buffer.from("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", "latin1")),
    segmentoJpeg(0xdb, Buffer.alloc(65)),
    cuadroJpeg(ancho, alto),
    segmentoJpeg(0xc4, Buffer.alloc(29)),
    barridoJpeg(datos),
    Buffer.from([0xff, 0xd9]),
  ]);
}

/**
 * A BMP: the file header and an information header of `cabecera` bytes (12 is
 * the OS/2 core header with 16-bit sizes), then the pixel data as large as the
 * header makes it (rows padded to four bytes) unless `datos` gives its length.
 * A negative `alto` stores the rows top-down.
 */
export function bmp({ ancho, alto, bits = 24, cabecera = 40, compresion = 0, tamano = 0, datos }) {
  const inicio = 14 + cabecera;
  const largoDatos = datos ?? Math.floor((bits * ancho + 31) / 32) * 4 * Math.abs(alto);
  const b = Buffer.alloc(inicio + largoDatos);
  b.write("BM", 0, "latin1");
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(inicio, 10);
  b.writeUInt32LE(cabecera, 14);
  if (cabecera === 12) {
    b.writeUInt16LE(ancho, 18);
    b.writeUInt16LE(alto, 20);
    b.writeUInt16LE(1, 22);
    b.writeUInt16LE(bits, 24);
  } else {
    b.writeInt32LE(ancho, 18);
    b.writeInt32LE(alto, 22);
    b.writeUInt16LE(1, 26);
    b.writeUInt16LE(bits, 28);
    b.writeUInt32LE(compresion, 30);
    b.writeUInt32LE(tamano, 34);
  }
  return b;
}
