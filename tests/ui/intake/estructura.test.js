import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { randomBytes } from "node:crypto";
import { deflateSync } from "node:zlib";
import fc from "fast-check";
import { archivoEntero, medidasDeclaradas, razonMedidas, vaciaDeVerdad } from "../../../ui/intake/estructura.js";
import { FIRMA_PNG, barridoJpeg, bmp, cuadroJpeg, ihdr, jpeg, png, pngTransparente, segmentoJpeg, trozoPng } from "./archivos.js";

const PNG = "image/png";
const JPEG = "image/jpeg";
const BMP = "image/bmp";

/** The bytes with the one at `i` (counted from the end when negative) changed. */
function conByteCambiado(bytes, i) {
  const copia = Buffer.from(bytes);
  const k = i < 0 ? copia.length + i : i;
  copia[k] ^= 0x5a;
  return copia;
}

const SOI = Buffer.from([0xff, 0xd8]);
const EOI = Buffer.from([0xff, 0xd9]);

describe("declared size", () => {
  const ihdrSinCrc = Buffer.concat([FIRMA_PNG, trozoPng("IHDR", ihdr(300, 200))]);
  const CASOS = [
    { nombre: "PNG", bytes: png({ ancho: 16384, alto: 16384 }), mime: PNG, medidas: { ancho: 16384, alto: 16384 } },
    { nombre: "PNG cut just after IHDR", bytes: ihdrSinCrc, mime: PNG, medidas: { ancho: 300, alto: 200 } },
    { nombre: "PNG cut inside IHDR's CRC", bytes: ihdrSinCrc.subarray(0, 32), mime: PNG, medidas: null },
    { nombre: "PNG cut before the height", bytes: ihdrSinCrc.subarray(0, 20), mime: PNG, medidas: null },
    { nombre: "PNG with a damaged size", bytes: conByteCambiado(ihdrSinCrc, 17), mime: PNG, medidas: null },
    { nombre: "PNG of zero width", bytes: png({ ancho: 0, alto: 5 }), mime: PNG, medidas: null },
    { nombre: "PNG whose width has the high bit set", bytes: png({ ancho: 0x80000000, alto: 1 }), mime: PNG, medidas: null },
    { nombre: "PNG whose first chunk is not IHDR", bytes: Buffer.concat([FIRMA_PNG, trozoPng("gAMA", Buffer.alloc(4)), trozoPng("IHDR", ihdr(3, 3))]), mime: PNG, medidas: null },
    { nombre: "JPEG baseline", bytes: jpeg({ ancho: 640, alto: 480 }), mime: JPEG, medidas: { ancho: 640, alto: 480 } },
    {
      nombre: "JPEG progressive, with fill bytes before the frame header",
      bytes: Buffer.concat([SOI, segmentoJpeg(0xe0, Buffer.alloc(14)), Buffer.from([0xff, 0xff]), cuadroJpeg(16384, 16384, 0xc2)]),
      mime: JPEG,
      medidas: { ancho: 16384, alto: 16384 },
    },
    {
      // A thumbnail's frame header inside APP1, and the tables (DHT, DAC) whose codes lie among the frame headers'.
      nombre: "JPEG: segments before the frame are skipped by their length",
      bytes: Buffer.concat([
        SOI,
        segmentoJpeg(0xe1, Buffer.concat([Buffer.from("Exif\0\0", "latin1"), SOI, cuadroJpeg(160, 120)])),
        segmentoJpeg(0xc4, Buffer.from([0, 0, 0x10, 0, 0x20])),
        segmentoJpeg(0xcc, Buffer.from([0, 0, 0x10, 0, 0x20])),
        segmentoJpeg(0xc8, Buffer.from([0, 0, 0x10, 0, 0x20])),
        cuadroJpeg(3000, 2000, 0xcf),
      ]),
      mime: JPEG,
      medidas: { ancho: 3000, alto: 2000 },
    },
    { nombre: "JPEG cut before its frame header", bytes: Buffer.concat([SOI, segmentoJpeg(0xe0, Buffer.alloc(14))]), mime: JPEG, medidas: null },
    { nombre: "JPEG cut inside its frame header", bytes: jpeg({ ancho: 640, alto: 480 }).subarray(0, 2 + 18 + 69 + 6), mime: JPEG, medidas: null },
    { nombre: "JPEG with a scan before any frame", bytes: Buffer.concat([SOI, barridoJpeg(Buffer.alloc(4)), cuadroJpeg(8, 8), EOI]), mime: JPEG, medidas: null },
    { nombre: "JPEG with the height left to a later marker", bytes: jpeg({ ancho: 640, alto: 0 }), mime: JPEG, medidas: null },
    // Decoders pass over stray bytes before a marker, a stuffed 0xFF 0x00 among them.
    { nombre: "JPEG with stray bytes where a marker belongs", bytes: Buffer.concat([SOI, Buffer.from([0x00, 0xff, 0x00, 0x41]), cuadroJpeg(8, 8)]), mime: JPEG, medidas: { ancho: 8, alto: 8 } },
    { nombre: "JPEG of stray bytes and no marker", bytes: Buffer.concat([SOI, Buffer.from([0x00, 0x41, 0xff, 0x00, 0x41])]), mime: JPEG, medidas: null },
    { nombre: "BMP, bottom-up", bytes: bmp({ ancho: 1200, alto: 800 }), mime: BMP, medidas: { ancho: 1200, alto: 800 } },
    { nombre: "BMP, top-down", bytes: bmp({ ancho: 1200, alto: -800 }), mime: BMP, medidas: { ancho: 1200, alto: 800 } },
    { nombre: "BMP with a version 5 header", bytes: bmp({ ancho: 10001, alto: 10000, cabecera: 124, datos: 0 }), mime: BMP, medidas: { ancho: 10001, alto: 10000 } },
    { nombre: "BMP with the OS/2 core header", bytes: bmp({ ancho: 65535, alto: 3, cabecera: 12, datos: 0 }), mime: BMP, medidas: { ancho: 65535, alto: 3 } },
    { nombre: "BMP cut before its height", bytes: bmp({ ancho: 4, alto: 4 }).subarray(0, 24), mime: BMP, medidas: null },
    { nombre: "BMP of zero height", bytes: bmp({ ancho: 4, alto: 0 }), mime: BMP, medidas: null },
    { nombre: "BMP of negative width", bytes: bmp({ ancho: -4, alto: 4, datos: 64 }), mime: BMP, medidas: null },
    { nombre: "BMP with an unknown header size", bytes: Buffer.from("BM esto no es un mapa de bits", "latin1"), mime: BMP, medidas: null },
  ];
  for (const { nombre, bytes, mime, medidas } of CASOS) {
    test(nombre, async () => assert.deepEqual(await medidasDeclaradas(new Uint8Array(bytes), mime), medidas));
  }

  test("a picture opens up to 16384 pixels a side and 100 million pixels", () => {
    const LADO = "16384 px por lado";
    const PIXELES = "100 millones de píxeles";
    const CASOS = [
      [16384, 6103, null],
      [6103, 16384, null],
      [10000, 10000, null],
      [1, 16384, null],
      [16385, 1, LADO],
      [1, 16385, LADO],
      [20000, 100, LADO],
      [10001, 10000, PIXELES],
      [16384, 6104, PIXELES],
      [16384, 16384, PIXELES],
      [20000, 20000, LADO],
    ];
    for (const [ancho, alto, maximo] of CASOS) {
      const esperado = maximo && `La imagen es demasiado grande: ${ancho}×${alto} px. El máximo es ${maximo}.`;
      assert.equal(razonMedidas({ ancho, alto }), esperado, `${ancho}×${alto}`);
    }
  });
});

describe("whole files", () => {
  const PNG_ENTERO = pngTransparente(40, 30);
  const conTrozo = (bytes, trozo) => Buffer.concat([bytes.subarray(0, 33), trozo, bytes.subarray(33)]);
  const sinIend = PNG_ENTERO.subarray(0, PNG_ENTERO.length - 12);
  const conLargo = (bytes, inicio, largo) => {
    const copia = Buffer.from(bytes);
    copia.writeUInt32BE(largo, inicio);
    return copia;
  };
  const JPEG_ENTERO = jpeg({ ancho: 64, alto: 48 });
  const cuerpoJpeg = JPEG_ENTERO.subarray(0, JPEG_ENTERO.length - 2);
  // More entropy-coded data than one stretch of checking, with stuffed bytes,
  // restart markers and fill bytes in it; none is a marker that ends the scan.
  const datosLargos = Buffer.alloc(3 << 20, 0x5a);
  for (let i = 0; i + 4 < datosLargos.length; i += 997) datosLargos.set(i % 3 ? [0xff, 0x00] : [0xff, 0xd0 + (i % 8)], i);
  datosLargos.set([0xff, 0xff, 0xd3], 5000);
  const bmp24 = bmp({ ancho: 33, alto: 7 });

  const CASOS = [
    { nombre: "PNG, fully transparent", bytes: PNG_ENTERO, mime: PNG, entero: true },
    { nombre: "PNG with ancillary chunks and bytes after IEND", bytes: Buffer.concat([conTrozo(PNG_ENTERO, trozoPng("tEXt", Buffer.from("k\0v"))), Buffer.from("cola")]), mime: PNG, entero: true },
    { nombre: "PNG without IEND", bytes: sinIend, mime: PNG, entero: false },
    { nombre: "PNG cut inside its picture data", bytes: PNG_ENTERO.subarray(0, 50), mime: PNG, entero: false },
    { nombre: "PNG cut inside IEND's CRC", bytes: PNG_ENTERO.subarray(0, PNG_ENTERO.length - 1), mime: PNG, entero: false },
    { nombre: "PNG with a byte of its picture data changed", bytes: conByteCambiado(PNG_ENTERO, 45), mime: PNG, entero: false },
    // Decoders pass over an ancillary chunk whose CRC is wrong; a critical one's must be right.
    { nombre: "PNG with an ancillary chunk's CRC wrong", bytes: conTrozo(PNG_ENTERO, conByteCambiado(trozoPng("tEXt", Buffer.from("k\0v")), -1)), mime: PNG, entero: true },
    { nombre: "PNG with an ancillary chunk's data changed", bytes: conTrozo(PNG_ENTERO, conByteCambiado(trozoPng("tEXt", Buffer.from("k\0v")), 9)), mime: PNG, entero: true },
    { nombre: "PNG with a palette chunk's CRC wrong", bytes: conTrozo(PNG_ENTERO, conByteCambiado(trozoPng("PLTE", Buffer.alloc(6)), -1)), mime: PNG, entero: false },
    { nombre: "PNG with its picture data's CRC wrong", bytes: conByteCambiado(PNG_ENTERO, PNG_ENTERO.length - 13), mime: PNG, entero: false },
    { nombre: "PNG with its end chunk's CRC wrong", bytes: conByteCambiado(PNG_ENTERO, PNG_ENTERO.length - 1), mime: PNG, entero: false },
    { nombre: "PNG without picture data", bytes: Buffer.concat([PNG_ENTERO.subarray(0, 33), trozoPng("IEND")]), mime: PNG, entero: false },
    { nombre: "PNG whose chunk claims to run past the file", bytes: conLargo(PNG_ENTERO, 33, 0x7ffffff0), mime: PNG, entero: false },
    { nombre: "PNG whose chunk length has the high bit set", bytes: conLargo(PNG_ENTERO, 33, 0x80000010), mime: PNG, entero: false },
    { nombre: "PNG with its IHDR damaged", bytes: conByteCambiado(PNG_ENTERO, 20), mime: PNG, entero: false },
    { nombre: "JPEG", bytes: JPEG_ENTERO, mime: JPEG, entero: true },
    { nombre: "JPEG with bytes after its end", bytes: Buffer.concat([JPEG_ENTERO, Buffer.from("cola")]), mime: JPEG, entero: true },
    { nombre: "JPEG without its end marker", bytes: cuerpoJpeg, mime: JPEG, entero: false },
    { nombre: "JPEG cut inside its scan", bytes: JPEG_ENTERO.subarray(0, JPEG_ENTERO.length - 4), mime: JPEG, entero: false },
    { nombre: "JPEG whose scan ends in a lone 0xFF", bytes: Buffer.concat([cuerpoJpeg, Buffer.from([0xff])]), mime: JPEG, entero: false },
    { nombre: "JPEG with long scan data", bytes: jpeg({ ancho: 64, alto: 48, datos: datosLargos }), mime: JPEG, entero: true },
    {
      nombre: "JPEG, progressive: tables between scans",
      bytes: Buffer.concat([cuerpoJpeg, segmentoJpeg(0xc4, Buffer.alloc(29)), barridoJpeg(Buffer.from([1, 2, 3])), Buffer.from([0xff, 0xdd, 0, 4, 0, 8]), EOI]),
      mime: JPEG,
      entero: true,
    },
    { nombre: "JPEG whose segment runs past the file", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), Buffer.from([0xff, 0xfe, 0x7f, 0xff]), EOI]), mime: JPEG, entero: false },
    { nombre: "JPEG with a segment length below two", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), Buffer.from([0xff, 0xfe, 0, 1]), barridoJpeg(Buffer.alloc(2)), EOI]), mime: JPEG, entero: false },
    { nombre: "JPEG without any scan", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), EOI]), mime: JPEG, entero: false },
    { nombre: "JPEG with stray bytes between two segments", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), Buffer.from([0x12, 0x00, 0xff, 0x00]), barridoJpeg(Buffer.alloc(2)), EOI]), mime: JPEG, entero: true },
    { nombre: "JPEG with stray bytes after its scan's data", bytes: Buffer.concat([cuerpoJpeg, Buffer.from([0xff, 0x00, 0x12]), EOI]), mime: JPEG, entero: true },
    { nombre: "JPEG with stray bytes to its end", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), barridoJpeg(Buffer.alloc(2)), EOI]).subarray(0, -2), mime: JPEG, entero: false },
    { nombre: "JPEG with a second start of image", bytes: Buffer.concat([SOI, cuadroJpeg(8, 8), SOI, barridoJpeg(Buffer.alloc(2)), EOI]), mime: JPEG, entero: false },
    { nombre: "BMP, 24 bits", bytes: bmp24, mime: BMP, entero: true },
    { nombre: "BMP, top-down, 32 bits", bytes: bmp({ ancho: 5, alto: -5, bits: 32 }), mime: BMP, entero: true },
    { nombre: "BMP with the OS/2 core header", bytes: bmp({ ancho: 5, alto: 3, cabecera: 12, bits: 24 }), mime: BMP, entero: true },
    { nombre: "BMP one byte short of its pixel data", bytes: bmp24.subarray(0, bmp24.length - 1), mime: BMP, entero: false },
    { nombre: "BMP whose pixels begin past the file", bytes: conLargo(bmp24, 10, bmp24.length), mime: BMP, entero: false },
    { nombre: "BMP whose pixels begin inside its header", bytes: Buffer.from(bmp24).fill(0, 10, 14), mime: BMP, entero: false },
    { nombre: "BMP of an impossible depth", bytes: bmp({ ancho: 8, alto: 8, bits: 7, datos: 256 }), mime: BMP, entero: false },
    { nombre: "BMP, run-length coded, within the file", bytes: bmp({ ancho: 800, alto: 600, bits: 8, compresion: 1, tamano: 10, datos: 10 }), mime: BMP, entero: true },
    { nombre: "BMP, run-length coded, declaring more than the file holds", bytes: bmp({ ancho: 8, alto: 8, bits: 8, compresion: 1, tamano: 11, datos: 10 }), mime: BMP, entero: false },
  ];
  for (const { nombre, bytes, mime, entero } of CASOS) {
    test(nombre, async () => assert.equal(await archivoEntero(new Uint8Array(bytes), mime), entero));
  }

  test("chunks of any length, at any place in the file, check out; a byte changed in a critical one's data or CRC is found, in an ancillary one's passed over", async () => {
    const base = pngTransparente(3, 2);
    await fc.assert(
      fc.asyncProperty(fc.array(fc.uint8Array({ maxLength: 70 }), { minLength: 1, maxLength: 5 }), fc.nat(), fc.nat(), async (datos, cual, donde) => {
        // Critical (PLTE) and ancillary (tEXt) chunks in turn: only their framing counts here, not what they hold.
        const trozos = datos.map((d, i) => trozoPng(i % 2 ? "tEXt" : "PLTE", Buffer.from(d)));
        const archivo = Buffer.concat([base.subarray(0, 33), ...trozos, base.subarray(33)]);
        assert.equal(await archivoEntero(new Uint8Array(archivo), PNG), true);
        const k = cual % trozos.length;
        const inicio = 33 + trozos.slice(0, k).reduce((suma, t) => suma + t.length, 0);
        const i = inicio + 8 + (donde % (trozos[k].length - 8));
        assert.equal(await archivoEntero(new Uint8Array(conByteCambiado(archivo, i)), PNG), k % 2 === 1);
      }),
      { numRuns: 300 },
    );
  });

  test("a PNG chunk larger than a stretch of checking is checked whole", async () => {
    const grande = png({ ancho: 1000, alto: 1000, profundidad: 8, color: 6, filas: randomBytes(4001 * 1000) });
    assert.ok(grande.length > 3 << 20);
    assert.equal(await archivoEntero(new Uint8Array(grande), PNG), true);
    assert.equal(await archivoEntero(new Uint8Array(conByteCambiado(grande, -20)), PNG), false);
  });

  test("a long check lets the event loop run between its stretches", async () => {
    // A critical chunk, whose CRC is checked.
    const grande = new Uint8Array(png({ ancho: 8, alto: 8, antes: [trozoPng("PLTE", Buffer.alloc(64 << 20, 0x5a))] }));
    let atendido = false;
    const canal = new MessageChannel();
    canal.port1.onmessage = () => {
      atendido = true;
      canal.port1.close();
    };
    const revision = archivoEntero(grande, PNG);
    canal.port2.postMessage(null);
    const entero = await revision;
    assert.equal(entero, true);
    assert.equal(atendido, true);
  });
});

describe("long JPEG walks give the event loop back", () => {
  // Before the frame header: two million empty segments, 64 MiB of fill bytes, 64 MiB of stray bytes.
  const cuadro = cuadroJpeg(300, 200);
  const resto = jpeg({ ancho: 300, alto: 200 }).subarray(2);
  const CASOS = [
    { nombre: "two million segments", antes: Buffer.concat(Array.from({ length: 2_000_000 }, () => Buffer.from([0xff, 0xe2, 0x00, 0x02]))) },
    { nombre: "64 MiB of fill bytes", antes: Buffer.alloc(64 << 20, 0xff) },
    { nombre: "64 MiB of stray bytes", antes: Buffer.alloc(64 << 20, 0x41) },
  ];
  /** Runs `tarea` with a message posted beside it; its answer and whether the message was taken before it ended. */
  const conMensaje = async (tarea) => {
    let atendido = false;
    const canal = new MessageChannel();
    canal.port1.onmessage = () => {
      atendido = true;
      canal.port1.close();
    };
    const promesa = tarea();
    canal.port2.postMessage(null);
    const valor = await promesa;
    const antes = atendido;
    canal.port1.close();
    return { valor, antes };
  };
  for (const { nombre, antes } of CASOS) {
    test(`${nombre}: the size and the check as without them, each letting the event loop run`, async () => {
      const soloCuadro = new Uint8Array(Buffer.concat([SOI, antes, cuadro]));
      const entera = new Uint8Array(Buffer.concat([SOI, antes, resto]));
      const cortada = new Uint8Array(Buffer.concat([SOI, antes]));
      assert.deepEqual(await conMensaje(() => medidasDeclaradas(soloCuadro, JPEG)), { valor: { ancho: 300, alto: 200 }, antes: true });
      assert.deepEqual(await conMensaje(() => archivoEntero(entera, JPEG)), { valor: true, antes: true });
      assert.deepEqual(await conMensaje(() => medidasDeclaradas(cortada, JPEG)), { valor: null, antes: true });
      assert.deepEqual(await conMensaje(() => archivoEntero(cortada, JPEG)), { valor: false, antes: true });
    });
  }

  test("the check alone refuses what the size reader refuses: a scan or the end before the frame header, a frame of no size", async () => {
    const CORTES = [
      Buffer.concat([SOI, barridoJpeg(Buffer.alloc(4)), cuadroJpeg(8, 8), EOI]),
      Buffer.concat([SOI, EOI, cuadroJpeg(8, 8), barridoJpeg(Buffer.alloc(4)), EOI]),
      Buffer.concat([SOI, cuadroJpeg(0, 8), barridoJpeg(Buffer.alloc(4)), EOI]),
    ];
    for (const bytes of CORTES) {
      assert.equal(await medidasDeclaradas(new Uint8Array(bytes), JPEG), null);
      assert.equal(await archivoEntero(new Uint8Array(bytes), JPEG), false);
    }
  });
});

describe("pictures that show nothing", () => {
  // 8-bit RGBA rows of 40 × 30: a filter byte and 160 bytes each.
  const filas = (largo = 161 * 30) => Buffer.alloc(largo);
  const rgba = (opciones) => png({ ancho: 40, alto: 30, profundidad: 8, color: 6, ...opciones });
  const conFiltro = (filtro) => {
    const f = filas();
    f[161 * 7] = filtro;
    return f;
  };
  const zlibAlterado = Buffer.from(deflateSync(conFiltro(4)));
  zlibAlterado[zlibAlterado.length - 2] ^= 1;
  const trnsGris = trozoPng("tRNS", Buffer.from([0, 0]));
  // Interlaced 5 × 3 RGBA: its seven passes hold rows of 5, 5, 5, 13, 9, 9 and 21 bytes, 67 in all.
  const entrelazada = (largo) => png({ ancho: 5, alto: 3, profundidad: 8, color: 6, entrelazado: 1, filas: Buffer.alloc(largo) });

  const CASOS = [
    { nombre: "PNG with alpha, fully transparent", bytes: rgba({ filas: filas() }), mime: PNG, vacia: true },
    { nombre: "its data over three IDAT chunks, Paeth on a row", bytes: rgba({ filas: conFiltro(4), partes: 3 }), mime: PNG, vacia: true },
    { nombre: "grey PNG whose transparent colour is every pixel's", bytes: png({ ancho: 40, alto: 30, profundidad: 8, antes: [trnsGris], filas: Buffer.alloc(41 * 30) }), mime: PNG, vacia: true },
    { nombre: "interlaced, every pass whole", bytes: entrelazada(67), mime: PNG, vacia: true },
    { nombre: "interlaced, one byte short", bytes: entrelazada(66), mime: PNG, vacia: false },
    { nombre: "PNG without alpha or transparent colour", bytes: png({ ancho: 40, alto: 30, profundidad: 8, color: 2, filas: Buffer.alloc(121 * 30) }), mime: PNG, vacia: false },
    { nombre: "data one byte short of the rows", bytes: rgba({ filas: filas(161 * 30 - 1) }), mime: PNG, vacia: false },
    { nombre: "data one byte past the rows", bytes: rgba({ filas: filas(161 * 30 + 1) }), mime: PNG, vacia: false },
    { nombre: "a row with an unknown filter", bytes: rgba({ filas: conFiltro(5) }), mime: PNG, vacia: false },
    { nombre: "compressed data that fails its checksum", bytes: rgba({ comprimido: zlibAlterado }), mime: PNG, vacia: false },
    { nombre: "compressed data cut short", bytes: rgba({ comprimido: deflateSync(filas()).subarray(0, 12) }), mime: PNG, vacia: false },
    { nombre: "JPEG", bytes: jpeg({ ancho: 8, alto: 8 }), mime: JPEG, vacia: false },
    { nombre: "BMP of 32 bits", bytes: bmp({ ancho: 8, alto: 8, bits: 32 }), mime: BMP, vacia: true },
    { nombre: "BMP of 24 bits", bytes: bmp({ ancho: 8, alto: 8 }), mime: BMP, vacia: false },
  ];
  for (const { nombre, bytes, mime, vacia } of CASOS) {
    test(nombre, async () => {
      const archivo = new Uint8Array(bytes);
      if (mime === PNG) assert.equal(await archivoEntero(archivo, mime), true, "the file is whole");
      assert.equal(await vaciaDeVerdad(archivo, mime), vacia);
    });
  }
});
