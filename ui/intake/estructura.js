// What an image file says about itself before it is decoded: the size its
// header declares, and whether the file is whole (every part the format frames
// is present, complete and, where the format carries checksums, intact). Both
// read the bytes only; nothing is decoded.
import { crcTramo } from "../files/crc32.js";

/** Longest side of a picture that is opened, in pixels. */
export const MAX_LADO = 16384;
/** Most pixels of a picture that is opened. */
export const MAX_PIXELES = 100_000_000;

/**
 * @typedef {{ ancho: number, alto: number }} Medidas
 */

/**
 * Why a picture of this size is refused, naming the limit it passes (a side
 * first, then the pixel count); null when it may be opened.
 * @param {Medidas} medidas
 */
export function razonMedidas({ ancho, alto }) {
  const maximo =
    ancho > MAX_LADO || alto > MAX_LADO ? `${MAX_LADO} px por lado` : ancho * alto > MAX_PIXELES ? "100 millones de píxeles" : null;
  return maximo && `La imagen es demasiado grande: ${ancho}×${alto} px. El máximo es ${maximo}.`;
}

const FIRMA_PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const MAX_LARGO_TROZO = 0x7fffffff;

/** @param {Uint8Array} b @param {number} i */
const u16be = (b, i) => (b[i] << 8) | b[i + 1];
/** @param {Uint8Array} b @param {number} i */
const u32be = (b, i) => ((b[i] << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]) >>> 0;
/** @param {Uint8Array} b @param {number} i */
const u16le = (b, i) => b[i] | (b[i + 1] << 8);
/** @param {Uint8Array} b @param {number} i */
const u32le = (b, i) => (b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24)) >>> 0;
/** @param {Uint8Array} b @param {number} i */
const i32le = (b, i) => b[i] | (b[i + 1] << 8) | (b[i + 2] << 16) | (b[i + 3] << 24);
/** The four letters of a PNG chunk type at `i`, as one number. */
const TIPO = (/** @type {string} */ letras) => u32be(new TextEncoder().encode(letras), 0);
const IHDR = TIPO("IHDR");
const IDAT = TIPO("IDAT");
const IEND = TIPO("IEND");
const TRNS = TIPO("tRNS");

/** Bytes of CRC or scanning done between two looks at the clock. */
const TRAMO = 1 << 20;

/**
 * The CRC-32 of bytes[inicio, fin), a stretch of at most TRAMO bytes at a time
 * (the generator yields after each).
 * @param {Uint8Array} bytes @param {number} inicio @param {number} fin
 * @returns {Generator<void, number>}
 */
function* crc32(bytes, inicio, fin) {
  let c = -1;
  for (let tramo = inicio; tramo < fin; tramo += TRAMO) {
    const hasta = Math.min(fin, tramo + TRAMO);
    c = crcTramo(c, bytes, tramo, hasta);
    if (hasta < fin) yield;
  }
  return ~c >>> 0;
}

/** Runs a generator that yields nothing to its end, for checks too small to share out. */
function acabar(generador) {
  for (;;) {
    const paso = generador.next();
    if (paso.done) return paso.value;
  }
}

// PNG: the signature, then chunks of length, type, data and CRC; IHDR first.

/** @param {Uint8Array} bytes @returns {Medidas | null} */
function medidasPng(bytes) {
  if (bytes.length < 33 || !FIRMA_PNG.every((b, i) => bytes[i] === b)) return null;
  if (u32be(bytes, 8) !== 13 || u32be(bytes, 12) !== IHDR) return null;
  if (acabar(crc32(bytes, 12, 29)) !== u32be(bytes, 29)) return null;
  const ancho = u32be(bytes, 16);
  const alto = u32be(bytes, 20);
  if (ancho === 0 || alto === 0 || ancho > MAX_LARGO_TROZO || alto > MAX_LARGO_TROZO) return null;
  return { ancho, alto };
}

/** Whether a chunk type is critical (its first letter upper case), not ancillary. */
const esCritico = (/** @type {number} */ tipo) => (tipo & 0x20000000) === 0;

/**
 * Every chunk up to IEND complete, each critical one matching its CRC, with
 * picture data among them. An ancillary chunk's CRC is not looked at: decoders
 * pass over such a chunk when it is wrong, and the picture is whole without it.
 * @param {Uint8Array} bytes @returns {Generator<void, boolean>}
 */
function* pngEntero(bytes) {
  if (!medidasPng(bytes)) return false;
  let conDatos = false;
  for (let i = FIRMA_PNG.length; i + 12 <= bytes.length; ) {
    const largo = u32be(bytes, i);
    const tipo = u32be(bytes, i + 4);
    const fin = i + 8 + largo;
    if (largo > MAX_LARGO_TROZO || fin + 4 > bytes.length) return false;
    if (esCritico(tipo) && (yield* crc32(bytes, i + 4, fin)) !== u32be(bytes, fin)) return false;
    if (tipo === IEND) return conDatos;
    if (tipo === IDAT) conDatos = true;
    i = fin + 4;
    yield;
  }
  return false;
}

// JPEG: markers 0xFF and a code, most followed by a segment with its length;
// after each start of scan, entropy-coded data up to the next marker.

const SOI = 0xd8;
const EOI = 0xd9;
const SOS = 0xda;

/** Frame headers: SOF0 to SOF15, which leave out DHT, JPG and DAC. */
const esInicioDeCuadro = (/** @type {number} */ m) => m >= 0xc0 && m <= 0xcf && m !== 0xc4 && m !== 0xc8 && m !== 0xcc;
/** Markers that stand alone, without a segment: TEM and the restarts. */
const vaSolo = (/** @type {number} */ m) => m === 0x01 || (m >= 0xd0 && m <= 0xd7);

/**
 * The next marker from `i`: its code and where what follows it begins, or null
 * when the file ends first. As decoders do, stray bytes before it are passed
 * over (with a 0xFF followed by a zero among them), and so are fill bytes; a
 * long run of either is passed a stretch of TRAMO bytes at a time.
 * @param {Uint8Array} bytes @param {number} i
 * @returns {Generator<void, { codigo: number, sigue: number } | null>}
 */
function* marcadorEn(bytes, i) {
  for (;;) {
    for (;;) {
      const hasta = Math.min(bytes.length, i + TRAMO);
      const ff = bytes.subarray(0, hasta).indexOf(0xff, i);
      if (ff !== -1) {
        i = ff;
        break;
      }
      if (hasta === bytes.length) return null;
      i = hasta;
      yield;
    }
    for (let tramo = i + TRAMO; bytes[i] === 0xff; ) {
      i++;
      if (i === tramo) {
        tramo += TRAMO;
        yield;
      }
    }
    if (i >= bytes.length) return null;
    if (bytes[i] !== 0x00) return { codigo: bytes[i], sigue: i + 1 };
    i++;
  }
}

/** Segments walked between two looks at the clock. */
const SEGMENTOS_POR_PASO = 4096;

/**
 * The size of the first frame header, or null when a scan, the end or a broken
 * segment comes first. The segments are walked a few thousand at a time.
 * @param {Uint8Array} bytes @returns {Generator<void, Medidas | null>}
 */
function* medidasJpeg(bytes) {
  if (bytes[0] !== 0xff || bytes[1] !== SOI) return null;
  for (let i = 2, n = 1; ; n++) {
    const marcador = yield* marcadorEn(bytes, i);
    if (!marcador) return null;
    const { codigo, sigue } = marcador;
    if (n % SEGMENTOS_POR_PASO === 0) yield;
    if (vaSolo(codigo)) {
      i = sigue;
      continue;
    }
    if (codigo === SOI || codigo === EOI || codigo === SOS || sigue + 2 > bytes.length) return null;
    const largo = u16be(bytes, sigue);
    if (largo < 2) return null;
    if (esInicioDeCuadro(codigo)) return medidasCuadro(bytes, sigue);
    i = sigue + largo;
  }
}

/**
 * The size a frame header declares, its segment beginning at `sigue`; null when it is cut or declares none.
 * @param {Uint8Array} bytes @param {number} sigue
 */
function medidasCuadro(bytes, sigue) {
  if (sigue + 7 > bytes.length) return null;
  const alto = u16be(bytes, sigue + 3);
  const ancho = u16be(bytes, sigue + 5);
  return ancho === 0 || alto === 0 ? null : { ancho, alto };
}

/**
 * Entropy-coded data from `i` to the next marker that is neither a stuffed
 * 0xFF nor a restart: where that marker begins, or -1 when the file ends first.
 * The search runs a stretch of TRAMO bytes at a time.
 * @param {Uint8Array} bytes @param {number} i @returns {Generator<void, number>}
 */
function* finDeDatos(bytes, i) {
  let hasta = Math.min(bytes.length, i + TRAMO);
  let tramo = bytes.subarray(0, hasta);
  for (;;) {
    const ff = tramo.indexOf(0xff, i);
    if (ff === -1) {
      if (hasta === bytes.length) return -1;
      i = hasta;
      hasta = Math.min(bytes.length, hasta + TRAMO);
      tramo = bytes.subarray(0, hasta);
      yield;
      continue;
    }
    if (ff + 1 >= bytes.length) return -1;
    const siguiente = bytes[ff + 1];
    if (siguiente !== 0x00 && siguiente !== 0xff && !(siguiente >= 0xd0 && siguiente <= 0xd7)) return ff;
    i = siguiente === 0xff ? ff + 1 : ff + 2;
  }
}

/**
 * Every segment complete, a frame header that declares a size ahead of the
 * first scan, and a scan, through the end-of-image marker: one walk, which
 * reads the frame header's size on the way.
 * @param {Uint8Array} bytes @returns {Generator<void, boolean>}
 */
function* jpegEntero(bytes) {
  if (bytes[0] !== 0xff || bytes[1] !== SOI) return false;
  let conCuadro = false;
  let conBarrido = false;
  for (let i = 2; ; ) {
    const marcador = yield* marcadorEn(bytes, i);
    if (!marcador) return false;
    const { codigo, sigue } = marcador;
    if (codigo === EOI) return conBarrido;
    if (vaSolo(codigo)) {
      i = sigue;
      continue;
    }
    if (codigo === SOI || sigue + 2 > bytes.length) return false;
    if (!conCuadro && esInicioDeCuadro(codigo)) {
      if (!medidasCuadro(bytes, sigue)) return false;
      conCuadro = true;
    }
    const largo = u16be(bytes, sigue);
    if (largo < 2 || sigue + largo > bytes.length) return false;
    i = sigue + largo;
    if (codigo === SOS) {
      if (!conCuadro) return false;
      conBarrido = true;
      i = yield* finDeDatos(bytes, i);
      if (i === -1) return false;
    }
    yield;
  }
}

// BMP: a file header (signature, size, where the pixels begin), then an
// information header: the OS/2 core one of 12 bytes with 16-bit sizes, or one
// of 16 bytes or more with 32-bit sizes, a negative height meaning top-down rows.

const CABECERA_ARCHIVO_BMP = 14;
const NUCLEO_OS2 = 12;
const SIN_COMPRIMIR = [0, 3, 6];
const PROFUNDIDADES = [1, 4, 8, 16, 24, 32];

/**
 * @param {Uint8Array} bytes
 * @returns {(Medidas & { cabecera: number, bits: number, compresion: number, tamano: number }) | null}
 */
function cabeceraBmp(bytes) {
  if (bytes.length < CABECERA_ARCHIVO_BMP + 4 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return null;
  const cabecera = u32le(bytes, CABECERA_ARCHIVO_BMP);
  if (cabecera === NUCLEO_OS2) {
    if (bytes.length < CABECERA_ARCHIVO_BMP + NUCLEO_OS2) return null;
    const ancho = u16le(bytes, 18);
    const alto = u16le(bytes, 20);
    if (ancho === 0 || alto === 0) return null;
    return { ancho, alto, cabecera, bits: u16le(bytes, 24), compresion: 0, tamano: 0 };
  }
  if (cabecera < 16 || cabecera > 124 || bytes.length < CABECERA_ARCHIVO_BMP + 16) return null;
  const ancho = i32le(bytes, 18);
  const alto = Math.abs(i32le(bytes, 22));
  if (ancho <= 0 || alto === 0) return null;
  const campo = (desde, lector) => (cabecera >= desde - CABECERA_ARCHIVO_BMP + 4 && bytes.length >= desde + 4 ? lector(bytes, desde) : 0);
  return { ancho, alto, cabecera, bits: u16le(bytes, 28), compresion: campo(30, u32le), tamano: campo(34, u32le) };
}

/** @param {Uint8Array} bytes @returns {Medidas | null} */
function medidasBmp(bytes) {
  const leida = cabeceraBmp(bytes);
  return leida && { ancho: leida.ancho, alto: leida.alto };
}

/**
 * The pixel data, where the file header says it begins and as large as the
 * information header makes it (rows padded to four bytes when uncompressed),
 * lies within the file.
 * @param {Uint8Array} bytes @returns {Generator<void, boolean>}
 */
function* bmpEntero(bytes) {
  const leida = cabeceraBmp(bytes);
  if (!leida || bytes.length < CABECERA_ARCHIVO_BMP + leida.cabecera) return false;
  const inicio = u32le(bytes, 10);
  if (inicio < CABECERA_ARCHIVO_BMP + leida.cabecera || inicio >= bytes.length) return false;
  if (!SIN_COMPRIMIR.includes(leida.compresion)) return inicio + leida.tamano <= bytes.length;
  if (!PROFUNDIDADES.includes(leida.bits)) return false;
  const fila = Math.floor((leida.bits * leida.ancho + 31) / 32) * 4;
  return inicio + fila * leida.alto <= bytes.length;
}

/**
 * Whether a PNG may hold transparent pixels: a colour type with alpha, or a
 * transparency chunk ahead of the picture data.
 * @param {Uint8Array} bytes
 */
function transparenciaPng(bytes) {
  const tipoColor = bytes[25];
  if (tipoColor === 4 || tipoColor === 6) return true;
  for (let i = FIRMA_PNG.length; i + 8 <= bytes.length; i += 12 + u32be(bytes, i)) {
    const tipo = u32be(bytes, i + 4);
    if (tipo === TRNS) return true;
    if (tipo === IDAT) return false;
  }
  return false;
}

/** Whether a BMP may hold transparent pixels: only its 16- and 32-bit forms carry alpha. */
function transparenciaBmp(bytes) {
  const leida = cabeceraBmp(bytes);
  return leida !== null && (leida.bits === 16 || leida.bits === 32);
}

/** @type {Record<string, { medidas: (bytes: Uint8Array) => Generator<void, Medidas | null>, entero: (bytes: Uint8Array) => Generator<void, boolean>, transparencia: (bytes: Uint8Array) => boolean }>} */
const FORMATOS = {
  // A PNG's and a BMP's size stand at fixed places: read at once.
  "image/png": { medidas: function* (bytes) { return medidasPng(bytes); }, entero: pngEntero, transparencia: transparenciaPng },
  "image/jpeg": { medidas: medidasJpeg, entero: jpegEntero, transparencia: () => false },
  "image/bmp": { medidas: function* (bytes) { return medidasBmp(bytes); }, entero: bmpEntero, transparencia: transparenciaBmp },
};

/**
 * The width and height that the header of a file of this type declares, or
 * null when the header is not there whole or declares no size. A JPEG's
 * segments up to its frame header are walked in stretches of a few
 * milliseconds, between which the page keeps running.
 * @param {Uint8Array} bytes @param {string} mime "image/png", "image/jpeg" or "image/bmp"
 * @returns {Promise<Medidas | null>}
 */
export function medidasDeclaradas(bytes, mime) {
  return correr(FORMATOS[mime].medidas(bytes));
}

/**
 * Whether a picture that shows nothing is what the file really holds: the file
 * can hold transparent pixels (a JPEG never does), and a PNG's picture data
 * inflates whole into exactly the rows its header makes, each led by a known
 * filter. Some web views hand back a blank picture for data they cannot
 * decode; this tells such a failure from a picture that is truly transparent.
 * @param {Uint8Array<ArrayBuffer>} bytes @param {string} mime
 * @returns {Promise<boolean>}
 */
export async function vaciaDeVerdad(bytes, mime) {
  if (!FORMATOS[mime].transparencia(bytes)) return false;
  return mime !== "image/png" || datosPngEnteros(bytes);
}

/** Channels of each PNG colour type. @type {Record<number, number>} */
const CANALES_PNG = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };
/** The seven passes of an interlaced PNG: first column and row, column and row steps. */
const PASADAS_ADAM7 = [
  [0, 0, 8, 8],
  [4, 0, 8, 8],
  [0, 4, 4, 8],
  [2, 0, 4, 4],
  [0, 2, 2, 4],
  [1, 0, 2, 2],
  [0, 1, 1, 2],
];
/** Largest PNG filter type (Paeth). */
const ULTIMO_FILTRO = 4;
/** Compressed bytes handed to the inflater at a time, which bounds the work of one step. */
const PIEZA_COMPRIMIDA = 16 * 1024;

/**
 * The length of each row of a PNG's inflated picture data, its filter byte
 * included, in the order the rows come (pass by pass when interlaced).
 * @param {Uint8Array} bytes
 * @returns {Generator<number, void>}
 */
function* filasPng(bytes) {
  const ancho = u32be(bytes, 16);
  const alto = u32be(bytes, 20);
  const bits = bytes[24] * CANALES_PNG[bytes[25]];
  const pasadas = bytes[28] === 1 ? PASADAS_ADAM7 : [[0, 0, 1, 1]];
  for (const [x, y, pasoX, pasoY] of pasadas) {
    const columnas = Math.ceil((ancho - x) / pasoX);
    const filas = Math.ceil((alto - y) / pasoY);
    if (columnas <= 0) continue;
    for (let f = 0; f < filas; f++) yield 1 + Math.ceil((columnas * bits) / 8);
  }
}

/**
 * The data of every IDAT chunk, in pieces of at most PIEZA_COMPRIMIDA bytes.
 * @param {Uint8Array<ArrayBuffer>} bytes
 */
function* piezasIdat(bytes) {
  for (let i = FIRMA_PNG.length; i + 12 <= bytes.length; ) {
    const largo = u32be(bytes, i);
    const tipo = u32be(bytes, i + 4);
    if (tipo === IEND) return;
    if (tipo === IDAT) {
      for (let p = i + 8; p < i + 8 + largo; p += PIEZA_COMPRIMIDA) yield bytes.subarray(p, Math.min(i + 8 + largo, p + PIEZA_COMPRIMIDA));
    }
    i += 12 + largo;
  }
}

/**
 * Whether a whole PNG's picture data is one zlib stream (its checksum right)
 * that inflates into exactly its rows, each led by a known filter. The data is
 * inflated a piece at a time and looked at as it comes, keeping nothing; the
 * page runs between stretches of a few milliseconds.
 * @param {Uint8Array<ArrayBuffer>} bytes
 * @returns {Promise<boolean>}
 */
async function datosPngEnteros(bytes) {
  if (!(bytes[25] in CANALES_PNG)) return false;
  const filas = filasPng(bytes);
  const inflado = new DecompressionStream("deflate");
  const escritor = inflado.writable.getWriter();
  const escritura = (async () => {
    for (const pieza of piezasIdat(bytes)) await escritor.write(pieza);
    await escritor.close();
  })();
  escritura.catch(() => {});
  const lector = inflado.readable.getReader();
  let restante = 0;
  let desde = performance.now();
  try {
    for (;;) {
      const { done, value } = await lector.read();
      if (done) break;
      for (let i = 0; i < value.length; ) {
        if (restante === 0) {
          const fila = filas.next();
          if (fila.done === true || value[i] > ULTIMO_FILTRO) return false;
          restante = fila.value;
        }
        const tomados = Math.min(restante, value.length - i);
        restante -= tomados;
        i += tomados;
      }
      if (performance.now() - desde >= PRESUPUESTO_MS) {
        await ceder();
        desde = performance.now();
      }
    }
    await escritura;
    return restante === 0 && filas.next().done === true;
  } catch {
    return false;
  } finally {
    lector.cancel().catch(() => {});
  }
}

/** Longest run of checking between two turns of the event loop, in ms. */
const PRESUPUESTO_MS = 3;

/** Lets the event loop run (input, frames) before the next stretch of work. */
function ceder() {
  return new Promise((listo) => {
    const canal = new MessageChannel();
    canal.port1.onmessage = () => {
      canal.port1.close();
      listo(undefined);
    };
    canal.port2.postMessage(null);
  });
}

/**
 * Whether the file of this type is whole: for PNG every chunk through IEND
 * complete and matching its CRC, with picture data; for JPEG every segment and
 * scan complete through the end-of-image marker; for BMP the pixel data within
 * the file. A large file is checked in stretches of a few milliseconds, between
 * which the page keeps running.
 * @param {Uint8Array} bytes @param {string} mime
 * @returns {Promise<boolean>}
 */
export function archivoEntero(bytes, mime) {
  return correr(FORMATOS[mime].entero(bytes));
}

/**
 * Runs a check to its end, giving the page back between stretches of PRESUPUESTO_MS.
 * @template T @param {Generator<void, T>} revision @returns {Promise<T>}
 */
async function correr(revision) {
  let desde = performance.now();
  for (;;) {
    const paso = revision.next();
    if (paso.done) return paso.value;
    if (performance.now() - desde >= PRESUPUESTO_MS) {
      await ceder();
      desde = performance.now();
    }
  }
}
