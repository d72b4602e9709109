import { test } from "node:test";
import assert from "node:assert/strict";
import { tipoImagen } from "../../../ui/intake/tipo.js";

const texto = (s) => new TextEncoder().encode(s);
const bytes = (...b) => Uint8Array.from(b);

const NINGUNO = { admitido: false, nombre: null };

const CASOS = [
  ["PNG", bytes(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52), { admitido: true, mime: "image/png" }],
  ["PNG signature alone", bytes(0x89, 0x50, 0x4e, 0x47), { admitido: true, mime: "image/png" }],
  ["JPEG", bytes(0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46), { admitido: true, mime: "image/jpeg" }],
  ["BMP", texto("BM\x36\x00\x0c\x00"), { admitido: true, mime: "image/bmp" }],
  ["BMP header only, no bitmap", texto("BM"), { admitido: true, mime: "image/bmp" }],
  ["TIFF little-endian", bytes(0x49, 0x49, 0x2a, 0x00, 8, 0, 0, 0), { admitido: false, nombre: "TIFF" }],
  ["TIFF big-endian", bytes(0x4d, 0x4d, 0x00, 0x2a, 0, 0, 0, 8), { admitido: false, nombre: "TIFF" }],
  ["WSQ", bytes(0xff, 0xa0, 0xff, 0xa8), { admitido: false, nombre: "WSQ" }],
  ["PDF", texto("%PDF-1.7\n%âãÏÓ"), { admitido: false, nombre: "PDF" }],
  ["GIF", texto("GIF89a\x01\x00\x01\x00"), NINGUNO],
  ["WebP", texto("RIFF\x24\x00\x00\x00WEBPVP8 "), NINGUNO],
  ["text", texto("huella dactilar, muestra A\n"), NINGUNO],
  ["empty file", bytes(), NINGUNO],
  ["shorter than the PNG signature", bytes(0x89, 0x50, 0x4e), NINGUNO],
  ["shorter than the JPEG signature", bytes(0xff, 0xd8), NINGUNO],
  ["shorter than the BMP signature", texto("B"), NINGUNO],
  ["shorter than the TIFF signature", bytes(0x49, 0x49, 0x2a), NINGUNO],
  ["shorter than the PDF signature", texto("%PD"), NINGUNO],
  ["PNG with its fourth byte wrong", bytes(0x89, 0x50, 0x4e, 0x48), NINGUNO],
  ["JPEG start without a third marker byte", bytes(0xff, 0xd8, 0xfe, 0x00), NINGUNO],
  ["TIFF with the wrong magic number", bytes(0x49, 0x49, 0x2b, 0x00), NINGUNO],
  ["mixed TIFF byte order", bytes(0x49, 0x49, 0x00, 0x2a), NINGUNO],
  ["a signature later in the file", bytes(0, 0x89, 0x50, 0x4e, 0x47), NINGUNO],
];

test("every row of the signature table, near misses and short files", () => {
  for (const [nombre, cabecera, esperado] of CASOS) {
    assert.deepEqual(tipoImagen(cabecera), esperado, nombre);
  }
});
