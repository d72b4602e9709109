import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { conTextos } from "../../../ui/files/png-texto.js";
import { codificar, decodificar, pixel, textos, trozos } from "../export/png.js";

/** A 2 × 1 RGBA PNG: one opaque red pixel, one half-transparent blue one. */
const pngPequeno = () => new Uint8Array(codificar(2, 1, Uint8Array.of(255, 0, 0, 255, 0, 0, 255, 128)));

const PARES = [
  ["Software", "VELDORANTIKA PRINT 0.1.0"],
  ["Creation Time", "2026-03-05T14:05:07.123Z"],
  ["fileNameA", "ñandú.bmp"],
  ["sha256A", "a".repeat(64)],
  ["observation", "Línea 1 — 🖐 núcleo"],
  ["operator", ""],
];

test("text chunks are inserted after the header with valid CRCs and leave the pixels alone", () => {
  const original = pngPequeno();
  const salida = conTextos(original, PARES);
  const lista = trozos(salida);
  assert.deepEqual(
    lista.map((t) => t.tipo),
    ["IHDR", "tEXt", "tEXt", "iTXt", "tEXt", "iTXt", "tEXt", "IDAT", "IEND"],
  );
  assert.ok(lista.every((t) => t.crcCorrecto));
  assert.deepEqual(textos(salida), PARES);
  const imagen = decodificar(salida);
  assert.deepEqual([imagen.ancho, imagen.alto], [2, 1]);
  assert.deepEqual([pixel(imagen, 0, 0), pixel(imagen, 1, 0)], [[255, 0, 0, 255], [0, 0, 255, 128]]);
  assert.deepEqual(conTextos(original, []), original);
});

test("a NUL inside a text cannot cut it short", () => {
  const salida = conTextos(pngPequeno(), [["Comment", "antes\0después"], ["Title", "a\0b"]]);
  assert.deepEqual(textos(salida), [["Comment", "antes\uFFFDdespués"], ["Title", "a\uFFFDb"]]);
});

test("keywords outside the PNG rules are refused", () => {
  for (const clave of ["", "x".repeat(80), " Software", "Software ", "Creation  Time", "Precio€", "a\nb", "no\u00a0break"]) {
    assert.throws(() => conTextos(pngPequeno(), [[clave, "v"]]), /Clave de texto PNG no válida/, JSON.stringify(clave));
  }
  assert.deepEqual(textos(conTextos(pngPequeno(), [["x".repeat(79), "v"], ["Observación", "ok"]])), [["x".repeat(79), "v"], ["Observación", "ok"]]);
});

test("data that is not a PNG is refused", () => {
  const sinIhdr = pngPequeno();
  sinIhdr[12] = "X".charCodeAt(0);
  for (const datos of [new Uint8Array(0), new TextEncoder().encode("GIF89a................................"), sinIhdr]) {
    assert.throws(() => conTextos(datos, PARES), /no son una imagen PNG/);
  }
});

test("Python's imaging library reads the texts", () => {
  const salida = conTextos(pngPequeno(), PARES);
  const programa = [
    "import sys, json, io",
    "from PIL import Image",
    "im = Image.open(io.BytesIO(sys.stdin.buffer.read()))",
    "im.load()",
    "print(json.dumps(im.text))",
  ].join("\n");
  const leido = JSON.parse(execFileSync("/usr/bin/python3", ["-c", programa], { input: salida }).toString());
  assert.deepEqual(leido, Object.fromEntries(PARES));
});

test("a text asked for as iTXt goes into iTXt even when it is plain ASCII", () => {
  const json = '[{"panel":"A","numero":1}]';
  const salida = conTextos(pngPequeno(), [["Software", "x"], ["VELDORANTIKA-carta", json, "iTXt"]]);
  assert.deepEqual(trozos(salida).map((t) => t.tipo), ["IHDR", "tEXt", "iTXt", "IDAT", "IEND"]);
  assert.deepEqual(textos(salida), [["Software", "x"], ["VELDORANTIKA-carta", json]]);
});
