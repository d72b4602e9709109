import { test } from "node:test";
import assert from "node:assert/strict";
import { codificarPng } from "../../../ui/files/codificacion-png.js";
import { decodificar, trozos } from "../export/png.js";

/** Pseudo-random RGBA, opaque or with every kind of alpha. */
function pixeles(ancho, alto, semilla, conAlfa) {
  let s = semilla;
  const rgba = new Uint8ClampedArray(ancho * alto * 4);
  for (let i = 0; i < rgba.length; i++) {
    s = (s * 1103515245 + 12345) % 2 ** 31;
    rgba[i] = (i & 3) === 3 && !conAlfa ? 255 : (s >> 8) & 255;
  }
  return rgba;
}

test("the pixels read back exactly, as RGBA, opaque or not", async () => {
  const casos = [
    { ancho: 1, alto: 1, conAlfa: false },
    { ancho: 1, alto: 1, conAlfa: true },
    { ancho: 7, alto: 3, conAlfa: false },
    { ancho: 301, alto: 203, conAlfa: true },
    // More rows than one band of the compressor, and a band that ends mid-picture.
    { ancho: 1000, alto: 700, conAlfa: false },
    { ancho: 3, alto: 120000, conAlfa: true },
  ];
  for (const { ancho, alto, conAlfa } of casos) {
    const rgba = pixeles(ancho, alto, ancho * 31 + alto, conAlfa);
    const png = await codificarPng(ancho, alto, rgba);
    const leida = decodificar(png);
    assert.deepEqual([leida.ancho, leida.alto], [ancho, alto]);
    assert.ok(Buffer.from(leida.rgba).equals(Buffer.from(rgba)), `${ancho}×${alto}`);
    const tipos = trozos(png).map((t) => t.tipo);
    assert.equal(tipos[0], "IHDR");
    assert.equal(tipos.at(-1), "IEND");
    assert.equal(trozos(png)[0].datos[9], 6, `colour type of ${ancho}×${alto}`);
  }
});

test("the progress told rises from 0 to 1", async () => {
  const fracciones = [];
  await codificarPng(1500, 1500, pixeles(1500, 1500, 5, false), (f) => fracciones.push(f));
  assert.ok(fracciones.length > 5, `${fracciones.length} steps`);
  assert.equal(fracciones.at(-1), 1);
  for (let i = 1; i < fracciones.length; i++) assert.ok(fracciones[i] >= fracciones[i - 1]);
  assert.ok(fracciones.every((f) => f >= 0 && f <= 1));
});

test("pixels that do not fill the size are refused", async () => {
  for (const [ancho, alto, largo] of [[0, 1, 0], [2, 2, 15], [2, 2, 17]]) {
    await assert.rejects(codificarPng(ancho, alto, new Uint8ClampedArray(largo)), RangeError);
  }
});
