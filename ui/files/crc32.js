// CRC-32 of the PNG format and zlib (ISO 3309), table-driven eight bytes at a
// time: the chunk writer seals the chunks it inserts with it, and the file check
// of image intake verifies every chunk of a file that may be tens of megabytes.

/**
 * Tables of the CRC-32 of PNG and zlib, eight bytes at a time: row 0 is the
 * CRC of each byte value, row t that of the byte followed by t zero bytes.
 */
const TABLAS_CRC = (() => {
  const tablas = new Int32Array(8 * 256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tablas[n] = c;
  }
  for (let t = 1; t < 8; t++) {
    for (let n = 0; n < 256; n++) {
      const previo = tablas[(t - 1) * 256 + n];
      tablas[t * 256 + n] = tablas[previo & 0xff] ^ (previo >>> 8);
    }
  }
  return tablas;
})();

/**
 * The running CRC-32 register after bytes[inicio, fin): byte by byte up to a
 * four-byte boundary, then eight bytes (two words) per step, then the bytes
 * left. The words are read in the machine's byte order, which is little-endian
 * on every platform the program runs on, as the tables expect.
 * @param {number} c @param {Uint8Array} b @param {number} inicio @param {number} fin
 */
export function crcTramo(c, b, inicio, fin) {
  const T = TABLAS_CRC;
  let i = inicio;
  for (; i < fin && (b.byteOffset + i) % 4 !== 0; i++) c = T[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  const palabras = new Int32Array(b.buffer, b.byteOffset + i, Math.floor((fin - i) / 8) * 2);
  for (let k = 0; k < palabras.length; k += 2) {
    const x = c ^ palabras[k];
    const y = palabras[k + 1];
    c =
      T[1792 + (x & 0xff)] ^ T[1536 + ((x >>> 8) & 0xff)] ^ T[1280 + ((x >>> 16) & 0xff)] ^ T[1024 + (x >>> 24)] ^
      T[768 + (y & 0xff)] ^ T[512 + ((y >>> 8) & 0xff)] ^ T[256 + ((y >>> 16) & 0xff)] ^ T[y >>> 24];
  }
  for (i += palabras.length * 4; i < fin; i++) c = T[(c ^ b[i]) & 0xff] ^ (c >>> 8);
  return c;
}

/** The CRC-32 of the given bytes. @param {Uint8Array} bytes */
export function crc32(bytes) {
  return ~crcTramo(-1, bytes, 0, bytes.length) >>> 0;
}
