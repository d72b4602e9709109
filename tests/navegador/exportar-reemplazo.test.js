// A load chosen before an export of the panel's enhanced image whose picture
// is decoded while the export is being made: the new picture waits until the
// export is done, and the export saves the old picture's pixels (in WebKitGTK
// they stay in the worker that decoded it, which lives until then) under the
// old picture's name and provenance. The workers' errands are held back in
// the page, so each step happens in this order in Chromium and in WebKitGTK.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, servir, lanzarNavegador } from "./pagina.js";
import { enWebKit, sinWebKit } from "./webkit.js";
import { createHash } from "node:crypto";
import { codificar, decodificar, textos } from "../ui/export/png.js";

/** Two flat prints of different sizes and greys: the grey the grayscale export gives, and the PNG. */
const plana = (ancho, alto, gris) => {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let i = 0; i < rgba.length; i += 4) rgba.set([gris, gris, gris, 255], i);
  return { ancho, alto, gris, png: Buffer.from(codificar(ancho, alto, rgba)) };
};
const VIEJA = plana(240, 160, 200);
const NUEVA = plana(90, 60, 40);

/**
 * Runs in the page before its own script: records the workers started and
 * ended, and holds back the errand posted to a worker whose script's address
 * ends as asked, until it is let go.
 */
function vigilarTrabajadores() {
  const Original = window.Worker;
  /** @type {Map<string, Array<() => void>>} */
  const retenidas = new Map();
  const registro = {
    /** The script of each worker started, in order. */
    creados: /** @type {string[]} */ ([]),
    /** The workers ended, by their place in `creados`. */
    terminados: /** @type {number[]} */ ([]),
    /** The workers that have answered, by their place in `creados`. */
    respondidos: /** @type {number[]} */ ([]),
    /** How many errands have been held back. */
    retenidos: 0,
    /** @param {string} sufijo */
    retener: (sufijo) => retenidas.set(sufijo, []),
    /** @param {string} sufijo */
    soltar(sufijo) {
      const lista = retenidas.get(sufijo) ?? [];
      retenidas.delete(sufijo);
      for (const enviar of lista) enviar();
    },
  };
  window.__TRABAJADORES__ = registro;
  window.Worker = class extends Original {
    constructor(url, opciones) {
      super(url, opciones);
      this.numero = registro.creados.push(String(url)) - 1;
      // Heard before the page's own listeners.
      this.addEventListener("message", () => registro.respondidos.push(this.numero));
    }
    postMessage(...argumentos) {
      const sufijo = [...retenidas.keys()].find((s) => registro.creados[this.numero].endsWith(s));
      if (sufijo === undefined) return super.postMessage(...argumentos);
      registro.retenidos++;
      retenidas.get(sufijo).push(() => super.postMessage(...argumentos));
    }
    terminate() {
      registro.terminados.push(this.numero);
      super.terminate();
    }
  };
}

/**
 * Runs in the page: loads the old picture into panel A, chooses the new one
 * with its worker's errand held, starts the enhanced image's export with its
 * worker's errand held (the old picture is copied by then), lets the new
 * picture be decoded, then lets the export go. What the panel showed and the
 * workers had done at each step.
 * @param {{ vieja: string, nueva: string }} datos the two PNGs in base64
 */
async function reemplazoEnPagina({ vieja, nueva }) {
  const esperar = async (condicion) => {
    while (!condicion()) await new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
  };
  const guardados = () =>
    window.__PASOS__ ? window.__PASOS__.guardados : window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length;
  const parte = (nombre) => document.querySelector(`#panel-A [data-parte="${nombre}"]`);
  const elegir = (nombre, base64) => {
    const lista = new DataTransfer();
    lista.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], nombre, { type: "image/png" }));
    parte("archivo").files = lista.files;
    parte("archivo").dispatchEvent(new Event("change", { bubbles: true }));
  };
  const nombrada = (nombre) => parte("archivo-nombre").textContent.startsWith(`${nombre} (`);
  const t = window.__TRABAJADORES__;
  const ultimo = (guion) => t.creados.findLastIndex((u) => u.endsWith(guion));

  elegir("vieja.png", vieja);
  await esperar(() => nombrada("vieja.png"));
  const deLaVieja = ultimo("/assets/apertura.js");

  t.retener("/assets/apertura.js");
  elegir("nueva.png", nueva);
  await esperar(() => t.retenidos === 1);
  const deLaNueva = ultimo("/assets/apertura.js");

  t.retener("/assets/revelado.js");
  parte("guardar-realzada").click();
  await esperar(() => t.retenidos === 2);

  t.soltar("/assets/apertura.js");
  // Checked at a frame, after the page has done all it does with the answer until the export is done.
  await esperar(() => t.respondidos.includes(deLaNueva));
  const estado = () => ({
    nueva: nombrada("nueva.png"),
    viejaTerminada: t.terminados.includes(deLaVieja),
    nuevaTerminada: t.terminados.includes(deLaNueva),
    guardados: guardados(),
  });
  const alDecodificar = estado();

  t.soltar("/assets/revelado.js");
  await esperar(() => nombrada("nueva.png"));
  return { alDecodificar, alInstalar: estado(), distintos: deLaVieja !== deLaNueva };
}

const datos = { vieja: VIEJA.png.toString("base64"), nueva: NUEVA.png.toString("base64") };

/**
 * The steps, and the saved image: the old picture, every pixel its grey, its
 * name and its provenance.
 */
function comprobar(resultado, png) {
  assert.equal(resultado.distintos, true, "each picture had a worker of its own");
  const { alDecodificar, alInstalar } = resultado;
  assert.deepEqual(alDecodificar, { nueva: false, viejaTerminada: false, nuevaTerminada: false, guardados: 0 }, "decoded during the export, the new picture waits");
  assert.deepEqual(alInstalar, { nueva: true, viejaTerminada: true, nuevaTerminada: false, guardados: 1 }, "once the export is saved the new picture is shown and the old one's worker has ended");
  const leidos = Object.fromEntries(textos(png));
  assert.deepEqual([leidos.fileNameA, leidos.sha256A], ["vieja.png", createHash("sha256").update(VIEJA.png).digest("hex")], "the provenance is the old picture's");
  const imagen = decodificar(png);
  assert.deepEqual([imagen.ancho, imagen.alto], [VIEJA.ancho, VIEJA.alto]);
  const otros = new Set();
  for (let i = 0; i < imagen.rgba.length; i += 4) {
    const p = imagen.rgba.subarray(i, i + 4);
    if (Math.abs(p[0] - VIEJA.gris) > 1 || p[0] !== p[1] || p[1] !== p[2] || p[3] !== 255) otros.add(p.join(","));
  }
  assert.deepEqual([...otros].slice(0, 5), [], "every pixel of the saved image is the old picture's");
}

test("Chromium: a picture decoded while the enhanced image is exported waits for it; the export saves the old picture, named as it, whose worker ends once the new one is shown", async () => {
  const navegador = await lanzarNavegador();
  const servidor = await servir();
  try {
    const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
    await contexto.addInitScript(vigilarTrabajadores);
    await pagina.reload();
    await pagina.waitForSelector("#aplicacion:not([hidden])", { state: "attached" });
    const resultado = await pagina.evaluate(reemplazoEnPagina, datos);
    const [pedido] = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo"));
    assert.equal(decodeURIComponent(pedido.cabeceras.nombre), "vieja_REALZADA_B100_C100_G100.png");
    comprobar(resultado, new Uint8Array(pedido.cuerpo));
    assert.deepEqual(errores, []);
    await contexto.close();
  } finally {
    await navegador.close();
    await servidor.cerrar();
  }
});

test("WebKitGTK: a picture decoded while the enhanced image is exported waits for it; the export saves the old picture, named as it, whose worker ends once the new one is shown", { skip: sinWebKit() }, async () => {
  const { resultado, guardados } = await enWebKit(
    /** @type {any} */ (`async () => (${reemplazoEnPagina})(${JSON.stringify(datos)})`),
    {},
    vigilarTrabajadores,
  );
  assert.equal(guardados.length, 1);
  assert.equal(guardados[0].nombre, "vieja_REALZADA_B100_C100_G100.png");
  comprobar(resultado, guardados[0].bytes);
});
