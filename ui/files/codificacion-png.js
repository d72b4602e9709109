// The program's own PNG encoder: 8-bit RGBA, the alpha channel kept as a
// canvas's encoder keeps it, every row with the "Sub" filter, compressed by the engine's deflate
// (CompressionStream) a band of rows at a time. It tells how far it has come,
// it runs in a worker as well as on the page, and it writes the pixels exactly
// as given (the canvas's encoder goes through premultiplied alpha). WebKitGTK's
// own canvas encoder takes several times as long for a large print.
import { crcTramo } from "./crc32.js";

const FIRMA = Uint8Array.of(137, 80, 78, 71, 13, 10, 26, 10);
/** Raw bytes handed to the compressor at a time. */
const BYTES_POR_TANDA = 1 << 20;
/** The largest IDAT chunk written; the compressed data is split across as many as it needs. */
const MAXIMO_IDAT = 1 << 24;

/**
 * Rows y0 to y1 of the picture as PNG scanlines: a filter byte (1, "Sub") and
 * each byte less the same channel's byte of the pixel to its left.
 * @param {Uint8ClampedArray | Uint8Array} rgba @param {number} ancho @param {number} y0 @param {number} y1
 */
function lineas(rgba, ancho, y0, y1) {
  const fila = ancho * 4 + 1;
  const salida = new Uint8Array(fila * (y1 - y0));
  for (let y = y0, o = 0; y < y1; y++, o += fila) {
    salida[o] = 1;
    const i = y * ancho * 4;
    const k = o + 1;
    for (let c = 0; c < 4; c++) salida[k + c] = rgba[i + c];
    for (let j = 4; j < ancho * 4; j++) salida[k + j] = rgba[i + j] - rgba[i + j - 4];
  }
  return salida;
}

/** @param {string} tipo @param {Uint8Array} datos @returns {Uint8Array} */
function trozo(tipo, datos) {
  const bytes = new Uint8Array(12 + datos.length);
  const vista = new DataView(bytes.buffer);
  vista.setUint32(0, datos.length);
  for (let i = 0; i < 4; i++) bytes[4 + i] = tipo.charCodeAt(i);
  bytes.set(datos, 8);
  vista.setUint32(8 + datos.length, ~crcTramo(-1, bytes, 4, 8 + datos.length) >>> 0);
  return bytes;
}

/**
 * Encodes non-premultiplied RGBA pixels as a PNG file.
 * @param {number} ancho @param {number} alto
 * @param {Uint8ClampedArray | Uint8Array} rgba ancho × alto pixels, rows from the top
 * @param {(fraccion: number) => void} [avance] told the fraction of rows compressed
 * @returns {Promise<Uint8Array<ArrayBuffer>>}
 */
export async function codificarPng(ancho, alto, rgba, avance = () => {}) {
  if (!(ancho >= 1 && alto >= 1 && rgba.length === ancho * alto * 4)) throw new RangeError("Tamaño de imagen no válido");
  const compresor = new CompressionStream("deflate");
  const escritor = compresor.writable.getWriter();
  /** @type {Uint8Array[]} */
  const comprimidos = [];
  const lectura = (async () => {
    const lector = compresor.readable.getReader();
    for (;;) {
      const { done, value } = await lector.read();
      if (done) return;
      comprimidos.push(value);
    }
  })();
  const filasPorTanda = Math.max(1, Math.floor(BYTES_POR_TANDA / (ancho * 4)));
  for (let y = 0; y < alto; y += filasPorTanda) {
    const y1 = Math.min(alto, y + filasPorTanda);
    // Waiting for room keeps the compressor at most a band behind, so the fraction told is the compressor's own.
    await escritor.ready;
    escritor.write(lineas(rgba, ancho, y, y1));
    avance(y / alto);
  }
  await escritor.close();
  await lectura;
  avance(1);

  const ihdr = new Uint8Array(13);
  const vista = new DataView(ihdr.buffer);
  vista.setUint32(0, ancho);
  vista.setUint32(4, alto);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const largo = comprimidos.reduce((suma, c) => suma + c.length, 0);
  const datos = new Uint8Array(largo);
  let i = 0;
  for (const c of comprimidos) {
    datos.set(c, i);
    i += c.length;
  }
  const partes = [FIRMA, trozo("IHDR", ihdr)];
  for (let desde = 0; desde < largo || desde === 0; desde += MAXIMO_IDAT) {
    partes.push(trozo("IDAT", datos.subarray(desde, Math.min(largo, desde + MAXIMO_IDAT))));
  }
  partes.push(trozo("IEND", new Uint8Array(0)));
  const png = new Uint8Array(partes.reduce((suma, p) => suma + p.length, 0));
  i = 0;
  for (const p of partes) {
    png.set(p, i);
    i += p.length;
  }
  return png;
}
