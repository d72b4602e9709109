import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { sha256Hex } from "../../../ui/intake/huella.js";

test("known digests, as 64 lower-case hexadecimal digits", async () => {
  const CASOS = [
    ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    ["abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
  ];
  for (const [entrada, esperado] of CASOS) {
    assert.equal(await sha256Hex(new TextEncoder().encode(entrada)), esperado, JSON.stringify(entrada));
  }
});

test("digest bytes below 16 keep their leading zero digit", async () => {
  // Contents whose digest has a byte below 0x10 at its start.
  const entradas = [];
  for (let i = 0; entradas.length < 3; i++) {
    const entrada = Uint8Array.of(i & 0xff, i >> 8);
    if (createHash("sha256").update(entrada).digest()[0] < 0x10) entradas.push(entrada);
  }
  for (const entrada of entradas) {
    const hex = await sha256Hex(entrada);
    assert.match(hex, /^[0-9a-f]{64}$/);
    assert.equal(hex, createHash("sha256").update(entrada).digest("hex"));
  }
});

test("the digest covers every byte of a large content, not only its start", async () => {
  const a = new Uint8Array(3 * 1024 * 1024).map((_, i) => (i * 31) & 0xff);
  const b = a.slice();
  b[b.length - 1] ^= 1;
  const [ha, hb] = [await sha256Hex(a), await sha256Hex(b)];
  assert.notEqual(ha, hb);
  assert.equal(ha, createHash("sha256").update(a).digest("hex"));
});
