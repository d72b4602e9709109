import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirEnTrabajador, sostenerTrabajador } from "../../../ui/intake/apertura.js";

/**
 * A stand-in for the intake's worker that answers every errand with a decoded
 * picture and records whether it was ended.
 */
class TrabajadorFalso extends EventTarget {
  static creados = /** @type {TrabajadorFalso[]} */ ([]);
  terminado = false;
  constructor() {
    super();
    TrabajadorFalso.creados.push(this);
  }
  postMessage() {
    const mapa = { width: 4, height: 3, cerrado: false, close() { this.cerrado = true; } };
    queueMicrotask(() => this.dispatchEvent(Object.assign(new Event("message"), { data: { mapa, resumen: "00", ppi: null } })));
  }
  terminate() {
    this.terminado = true;
  }
}
globalThis.Worker = /** @type {any} */ (TrabajadorFalso);

const abrir = async () => {
  const abierta = await abrirEnTrabajador({ bytes: new ArrayBuffer(8), mime: "image/png", medidas: null });
  assert.ok("mapa" in abierta);
  return { mapa: abierta.mapa, trabajador: TrabajadorFalso.creados.at(-1) };
};

test("a picture's worker lives while the picture is open, and after its close until every hold is released", async () => {
  const { mapa, trabajador } = await abrir();
  assert.equal(trabajador.terminado, false);
  const soltarUna = sostenerTrabajador(mapa);
  const soltarOtra = sostenerTrabajador(mapa);
  mapa.close();
  assert.equal(/** @type {any} */ (mapa).cerrado, true, "the picture itself is closed at once");
  assert.equal(trabajador.terminado, false, "held twice");
  soltarUna();
  assert.equal(trabajador.terminado, false, "held once");
  soltarOtra();
  assert.equal(trabajador.terminado, true);
});

test("a hold released before the close leaves the close to end the worker; a picture no worker made holds nothing", async () => {
  const { mapa, trabajador } = await abrir();
  sostenerTrabajador(mapa)();
  assert.equal(trabajador.terminado, false, "released while the picture is open");
  mapa.close();
  assert.equal(trabajador.terminado, true);
  // A source drawn on the page: holding and releasing it does nothing.
  const lienzo = /** @type {any} */ ({ width: 2, height: 2 });
  sostenerTrabajador(lienzo)();
  assert.equal(TrabajadorFalso.creados.filter((t) => !t.terminado).length, 0);
});
