// A small PNG reader for the tests: lists the chunks (checking each CRC with
// zlib's own CRC-32), reads the text chunks and decodes 8-bit RGB or RGBA,
// non-interlaced pixels to RGBA.
import { crc32, deflateSync, inflateSync } from "node:zlib";

const FIRMA = [137, 80, 78, 71, 13, 10, 26, 10];

/** @param {Uint8Array} png @returns {{ tipo: string, datos: Buffer, crcCorrecto: boolean }[]} */
export function trozos(png) {
  const b = Buffer.from(png);
  if (!FIRMA.every((v, i) => b[i] === v)) throw new Error("no es PNG");
  const lista = [];
  for (let i = 8; i < b.length; ) {
    const largo = b.readUInt32BE(i);
    const tipo = b.toString("latin1", i + 4, i + 8);
    const datos = b.subarray(i + 8, i + 8 + largo);
    const crc = b.readUInt32BE(i + 8 + largo);
    lista.push({ tipo, datos, crcCorrecto: crc === crc32(b.subarray(i + 4, i + 8 + largo)) });
    i += 12 + largo;
  }
  return lista;
}

/** The text chunks as [keyword, text] pairs, in file order. @param {Uint8Array} png */
export function textos(png) {
  const pares = [];
  for (const { tipo, datos } of trozos(png)) {
    if (tipo === "tEXt") {
      const cero = datos.indexOf(0);
      pares.push([datos.toString("latin1", 0, cero), datos.toString("latin1", cero + 1)]);
    } else if (tipo === "iTXt") {
      const cero = datos.indexOf(0);
      const clave = datos.toString("latin1", 0, cero);
      const comprimido = datos[cero + 1] === 1;
      const finIdioma = datos.indexOf(0, cero + 3);
      const finTraducida = datos.indexOf(0, finIdioma + 1);
      const cuerpo = datos.subarray(finTraducida + 1);
      pares.push([clave, (comprimido ? inflateSync(cuerpo) : cuerpo).toString("utf8")]);
    }
  }
  return pares;
}

/** @param {Uint8Array} png @returns {{ ancho: number, alto: number, rgba: Uint8Array }} */
export function decodificar(png) {
  const lista = trozos(png);
  const ihdr = lista[0].datos;
  const ancho = ihdr.readUInt32BE(0);
  const alto = ihdr.readUInt32BE(4);
  const [profundidad, tipoColor, , , entrelazado] = ihdr.subarray(8);
  if (profundidad !== 8 || entrelazado !== 0 || (tipoColor !== 2 && tipoColor !== 6)) {
    throw new Error(`PNG no admitido: profundidad ${profundidad}, color ${tipoColor}, entrelazado ${entrelazado}`);
  }
  const canales = tipoColor === 6 ? 4 : 3;
  const crudo = inflateSync(Buffer.concat(lista.filter((t) => t.tipo === "IDAT").map((t) => t.datos)));
  const fila = ancho * canales;
  const pixeles = new Uint8Array(fila * alto);
  for (let y = 0; y < alto; y++) {
    const filtro = crudo[y * (fila + 1)];
    const origen = crudo.subarray(y * (fila + 1) + 1, (y + 1) * (fila + 1));
    const destino = pixeles.subarray(y * fila, (y + 1) * fila);
    const arriba = y > 0 ? pixeles.subarray((y - 1) * fila, y * fila) : new Uint8Array(fila);
    for (let x = 0; x < fila; x++) {
      const a = x >= canales ? destino[x - canales] : 0;
      const b = arriba[x];
      const c = x >= canales ? arriba[x - canales] : 0;
      let prediccion = 0;
      if (filtro === 1) prediccion = a;
      else if (filtro === 2) prediccion = b;
      else if (filtro === 3) prediccion = (a + b) >> 1;
      else if (filtro === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        prediccion = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      destino[x] = (origen[x] + prediccion) & 0xff;
    }
  }
  if (canales === 4) return { ancho, alto, rgba: pixeles };
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let i = 0, j = 0; i < pixeles.length; i += 3, j += 4) rgba.set([pixeles[i], pixeles[i + 1], pixeles[i + 2], 255], j);
  return { ancho, alto, rgba };
}

/** The RGBA of one pixel. @param {{ ancho: number, rgba: Uint8Array }} imagen */
export function pixel(imagen, x, y) {
  const i = (y * imagen.ancho + x) * 4;
  return Array.from(imagen.rgba.subarray(i, i + 4));
}

/**
 * Encodes RGBA pixels as an 8-bit RGBA PNG (filter 0 on every row): the test
 * images of the exports are drawn by code and handed to the page as files.
 * @param {number} ancho @param {number} alto @param {Uint8Array} rgba
 */
export function codificar(ancho, alto, rgba) {
  const trozo = (tipo, datos) => {
    const cuerpo = Buffer.concat([Buffer.from(tipo, "latin1"), datos]);
    const cabeza = Buffer.alloc(4);
    cabeza.writeUInt32BE(datos.length);
    const cola = Buffer.alloc(4);
    cola.writeUInt32BE(crc32(cuerpo));
    return Buffer.concat([cabeza, cuerpo, cola]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(ancho, 0);
  ihdr.writeUInt32BE(alto, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const filas = Buffer.alloc((ancho * 4 + 1) * alto);
  for (let y = 0; y < alto; y++) filas.set(rgba.subarray(y * ancho * 4, (y + 1) * ancho * 4), y * (ancho * 4 + 1) + 1);
  return Buffer.concat([Buffer.from(FIRMA), trozo("IHDR", ihdr), trozo("IDAT", deflateSync(filas)), trozo("IEND", Buffer.alloc(0))]);
}
