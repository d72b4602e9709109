import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { resolucionDeclarada } from "../../../ui/intake/resolucion.js";
import { barridoJpeg, bmp, cuadroJpeg, png, segmentoJpeg, trozoPng } from "./archivos.js";

const PNG = "image/png";
const JPEG = "image/jpeg";
const BMP = "image/bmp";

/** A pHYs chunk: X and Y pixels per unit, and the unit (1 metre, 0 unknown). */
function phys(x, y, unidad) {
  const datos = Buffer.alloc(9);
  datos.writeUInt32BE(x, 0);
  datos.writeUInt32BE(y, 4);
  datos[8] = unidad;
  return trozoPng("pHYs", datos);
}

/** An APP0 JFIF segment with its density unit (0 aspect only, 1 inch, 2 cm) and densities. */
function jfif(unidad, x, y = x) {
  const datos = Buffer.alloc(14);
  datos.write("JFIF\0", 0, "latin1");
  datos.set([1, 2, unidad], 5);
  datos.writeUInt16BE(x, 8);
  datos.writeUInt16BE(y, 10);
  return segmentoJpeg(0xe0, datos);
}

/**
 * An APP1 EXIF segment whose first directory holds XResolution num/den and,
 * unless `unidad` is null, ResolutionUnit; in Intel (II) or Motorola (MM) byte order.
 */
function exif({ num, den = 1, unidad = 2, intel = true, etiquetaAntes = true }) {
  const entradas = [];
  // An unrelated entry first (Orientation), as cameras write them.
  if (etiquetaAntes) entradas.push([0x0112, 3, 1, 1]);
  entradas.push([0x011a, 5, 1, "racional"]);
  if (unidad !== null) entradas.push([0x0128, 3, 1, unidad]);
  const directorio = 8;
  const valores = directorio + 2 + 12 * entradas.length + 4;
  const tiff = Buffer.alloc(valores + 8);
  const u16 = (v, i) => (intel ? tiff.writeUInt16LE(v, i) : tiff.writeUInt16BE(v, i));
  const u32 = (v, i) => (intel ? tiff.writeUInt32LE(v, i) : tiff.writeUInt32BE(v, i));
  tiff.write(intel ? "II" : "MM", 0, "latin1");
  u16(42, 2);
  u32(directorio, 4);
  u16(entradas.length, directorio);
  entradas.forEach(([etiqueta, tipo, cuenta, valor], k) => {
    const e = directorio + 2 + 12 * k;
    u16(etiqueta, e);
    u16(tipo, e + 2);
    u32(cuenta, e + 4);
    if (valor === "racional") u32(valores, e + 8);
    else u16(valor, e + 8);
  });
  u32(num, valores);
  u32(den, valores + 4);
  return segmentoJpeg(0xe1, Buffer.concat([Buffer.from("Exif\0\0", "latin1"), tiff]));
}

/** A JPEG with the given segments between SOI and the frame. */
function jpegCon(...segmentos) {
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    ...segmentos,
    cuadroJpeg(64, 48),
    barridoJpeg(Buffer.from([0x12, 0x34])),
    Buffer.from([0xff, 0xd9]),
  ]);
}

/** A BMP with the given horizontal and vertical pixels per metre. */
function bmpCon(x, y = x, cabecera = 40) {
  const b = bmp({ ancho: 4, alto: 4, cabecera });
  if (cabecera >= 40) {
    b.writeInt32LE(x, 38);
    b.writeInt32LE(y, 42);
  }
  return b;
}

describe("resolution a file declares", () => {
  const CASOS = [
    // PNG: pixels per metre; 39370 per metre is 999.998 ppi, shown and offered as 1000.
    { nombre: "PNG pHYs in metres", bytes: png({ ancho: 8, alto: 8, antes: [phys(39370, 39370, 1)] }), mime: PNG, ppi: 1000 },
    { nombre: "PNG pHYs 500 ppi", bytes: png({ ancho: 8, alto: 8, antes: [phys(19685, 19685, 1)] }), mime: PNG, ppi: 500 },
    { nombre: "PNG pHYs of unknown unit (aspect only)", bytes: png({ ancho: 8, alto: 8, antes: [phys(1, 1, 0)] }), mime: PNG, ppi: null },
    { nombre: "PNG pHYs of zero", bytes: png({ ancho: 8, alto: 8, antes: [phys(0, 0, 1)] }), mime: PNG, ppi: null },
    { nombre: "PNG pHYs beyond the largest resolution", bytes: png({ ancho: 8, alto: 8, antes: [phys(0xffffffff, 0xffffffff, 1)] }), mime: PNG, ppi: null },
    { nombre: "PNG with other chunks before pHYs", bytes: png({ ancho: 8, alto: 8, antes: [trozoPng("gAMA", Buffer.alloc(4)), phys(11811, 11811, 1)] }), mime: PNG, ppi: 300 },
    {
      nombre: "PNG with pHYs after the picture data (not where the format puts it)",
      bytes: (() => {
        const b = png({ ancho: 8, alto: 8 });
        return Buffer.concat([b.subarray(0, b.length - 12), phys(39370, 39370, 1), b.subarray(b.length - 12)]);
      })(),
      mime: PNG,
      ppi: null,
    },
    { nombre: "PNG without pHYs", bytes: png({ ancho: 8, alto: 8 }), mime: PNG, ppi: null },
    { nombre: "PNG pHYs cut short", bytes: png({ ancho: 8, alto: 8, antes: [trozoPng("pHYs", Buffer.from([0, 0, 3, 232]))] }), mime: PNG, ppi: null },
    // JPEG: JFIF density per inch or centimetre; aspect only falls to EXIF.
    { nombre: "JFIF per inch", bytes: jpegCon(jfif(1, 500)), mime: JPEG, ppi: 500 },
    { nombre: "JFIF per centimetre (197 per cm is 500.38 ppi)", bytes: jpegCon(jfif(2, 197)), mime: JPEG, ppi: 500.4 },
    { nombre: "JFIF aspect only", bytes: jpegCon(jfif(0, 1)), mime: JPEG, ppi: null },
    { nombre: "JFIF aspect only, EXIF in inches (Intel)", bytes: jpegCon(jfif(0, 1), exif({ num: 1000 })), mime: JPEG, ppi: 1000 },
    { nombre: "EXIF in inches, Motorola order", bytes: jpegCon(exif({ num: 1000, intel: false })), mime: JPEG, ppi: 1000 },
    { nombre: "EXIF in centimetres (Intel), a rational of 3937/10", bytes: jpegCon(exif({ num: 3937, den: 10, unidad: 3 })), mime: JPEG, ppi: 1000 },
    { nombre: "EXIF in centimetres, Motorola order", bytes: jpegCon(exif({ num: 200, unidad: 3, intel: false })), mime: JPEG, ppi: 508 },
    { nombre: "EXIF without ResolutionUnit counts inches", bytes: jpegCon(exif({ num: 600, unidad: null, etiquetaAntes: false })), mime: JPEG, ppi: 600 },
    { nombre: "EXIF with no absolute unit", bytes: jpegCon(exif({ num: 72, unidad: 1 })), mime: JPEG, ppi: null },
    { nombre: "EXIF with a zero denominator", bytes: jpegCon(exif({ num: 72, den: 0 })), mime: JPEG, ppi: null },
    { nombre: "JFIF density wins over EXIF", bytes: jpegCon(jfif(1, 500), exif({ num: 1000 })), mime: JPEG, ppi: 500 },
    { nombre: "JPEG with neither", bytes: jpegCon(segmentoJpeg(0xdb, Buffer.alloc(65))), mime: JPEG, ppi: null },
    {
      nombre: "EXIF whose directory points past its segment",
      bytes: jpegCon(segmentoJpeg(0xe1, Buffer.concat([Buffer.from("Exif\0\0II*\0", "latin1"), Buffer.from([0xff, 0xff, 0, 0])]))),
      mime: JPEG,
      ppi: null,
    },
    // BMP: pixels per metre when above zero.
    { nombre: "BMP 1000 ppi", bytes: bmpCon(39370), mime: BMP, ppi: 1000 },
    { nombre: "BMP zero", bytes: bmpCon(0), mime: BMP, ppi: null },
    { nombre: "BMP negative", bytes: bmpCon(-39370), mime: BMP, ppi: null },
    { nombre: "BMP OS/2 core header (no resolution)", bytes: bmpCon(0, 0, 12), mime: BMP, ppi: null },
  ];
  for (const { nombre, bytes, mime, ppi } of CASOS) {
    test(nombre, () => assert.equal(resolucionDeclarada(bytes, mime), ppi));
  }

  test("a header cut anywhere never throws and never invents a value", () => {
    for (const [bytes, mime] of [
      [png({ ancho: 8, alto: 8, antes: [phys(39370, 39370, 1)] }), PNG],
      [jpegCon(jfif(0, 1), exif({ num: 1000, intel: false })), JPEG],
      [bmpCon(39370), BMP],
    ]) {
      const entera = resolucionDeclarada(bytes, mime);
      for (let n = 0; n < bytes.length; n++) {
        const leida = resolucionDeclarada(bytes.subarray(0, n), mime);
        assert.ok(leida === null || leida === entera, `${mime} cut at ${n}: ${leida}`);
      }
    }
  });
});
