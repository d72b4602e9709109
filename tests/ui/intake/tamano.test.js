import { test } from "node:test";
import assert from "node:assert/strict";
import { tamanoLegible, textoDemasiadoGrande, MAX_BYTES_IMAGEN } from "../../../ui/intake/tamano.js";

const MiB = 1024 * 1024;
const GiB = 1024 * MiB;

test("a size reads in the largest unit it reaches, rounded up to a tenth", () => {
  for (const [bytes, texto] of [
    [640 * MiB, "640 MiB"],
    [GiB, "1 GiB"],
    [64 * GiB, "64 GiB"],
    [1.5 * GiB, "1.5 GiB"],
    [512 * MiB + 1, "512.1 MiB"],
    [GiB - 1, "1024 MiB"],
    [GiB + 1, "1.1 GiB"],
    [2048 * GiB, "2 TiB"],
    [1023, "1023 bytes"],
    [1536, "1.5 KiB"],
  ])
    assert.equal(tamanoLegible(bytes), texto, String(bytes));
});

test("the refusal names the size and the limit", () => {
  assert.equal(textoDemasiadoGrande(64 * GiB), "El archivo es demasiado grande: 64 GiB. El máximo es 512 MiB.");
  assert.equal(MAX_BYTES_IMAGEN, 512 * MiB);
});
