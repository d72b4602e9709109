import { test } from "node:test";
import assert from "node:assert/strict";

/** A display at 60 Hz: the engine's clock, and the callbacks waiting for its next frame. */
const pantalla = { ahora: 0, esperando: /** @type {FrameRequestCallback[]} */ ([]) };
globalThis.performance = /** @type {Performance} */ ({ now: () => pantalla.ahora });
globalThis.requestAnimationFrame = (f) => pantalla.esperando.push(f);

const { TRAS_ENTRADA, mantenerFotogramas } = await import("../../../ui/view/fotogramas.js");
const PERIODO = 1000 / 60;

/**
 * Runs the display for `ms`, with input at the given moments (ms from now);
 * returns, for each frame that served requests, how many it served.
 * @param {number} ms @param {number[]} entradas
 */
function correr(ms, entradas) {
  const fin = pantalla.ahora + ms;
  const pendientes = entradas.map((t) => pantalla.ahora + t);
  const porFotograma = [];
  while (pantalla.ahora < fin) {
    while (pendientes.length && pendientes[0] <= pantalla.ahora) {
      pendientes.shift();
      mantenerFotogramas();
    }
    pantalla.ahora += PERIODO;
    const servidos = pantalla.esperando.splice(0);
    if (servidos.length) porFotograma.push(servidos.length);
    for (const f of servidos) f(pantalla.ahora);
  }
  return porFotograma;
}

test("frames keep coming for a while after the last input, one request per frame, then stop", () => {
  const casos = [
    { nombre: "one key", entradas: [0], ultima: 0 },
    { nombre: "steps half a second apart", entradas: [0, 500, 1000, 1500], ultima: 1500 },
    { nombre: "a pointer moving every frame", entradas: Array.from({ length: 60 }, (_, i) => i * PERIODO), ultima: 59 * PERIODO },
  ];
  for (const { nombre, entradas, ultima } of casos) {
    const porFotograma = correr(ultima + TRAS_ENTRADA + 500, entradas);
    assert.ok(porFotograma.every((n) => n === 1), `${nombre}: one request per frame`);
    // Input is taken at the frames, up to a period after it comes, and the
    // last frame finds the time up.
    const esperados = Math.round((ultima + TRAS_ENTRADA) / PERIODO);
    assert.ok(porFotograma.length >= esperados && porFotograma.length <= esperados + 2, `${nombre}: ${porFotograma.length} frames, ${esperados} expected`);
    assert.deepEqual(correr(5000, []), [], `${nombre}: an idle window asks for no frame`);
  }
});
