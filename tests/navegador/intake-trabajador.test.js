// The intake with its worker in Chromium: the table of intake-casos.js, and a
// worker that cannot start or fails on its errand, which must end the load
// with the generic read failure and leave the panel as it was.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { servir, lanzarNavegador, abrirPagina } from "./pagina.js";
import { enPanel } from "./panel-apoyo.js";
import { casosDeIntake, comprobarIntake, intakeEnPagina, paraLaPagina } from "./intake-casos.js";
import { codificar } from "../ui/export/png.js";

const GUION = "/assets/apertura.js";
const navegador = await lanzarNavegador();
after(() => navegador.close());

/** Serves the page with `extras`, opens it with the fake host, runs `usar`, and closes both. */
async function conPagina(extras, usar) {
  const servidor = await servir(extras);
  try {
    const abierta = await abrirPagina(navegador, servidor.base);
    try {
      await usar(abierta);
      assert.deepEqual(await abierta.pagina.evaluate(() => window.__REGISTRO__.violaciones), []);
    } finally {
      await abierta.contexto.close();
    }
  } finally {
    await servidor.cerrar();
  }
}

test("an intake in the worker gives the picture and identity of the page's own decoder and the same messages, for files that load and files refused at each step", async () => {
  const casos = casosDeIntake();
  await conPagina({}, async ({ pagina, errores }) => {
    let empezados = 0;
    let acabados = 0;
    pagina.on("worker", (trabajador) => {
      if (!trabajador.url().endsWith(GUION)) return;
      empezados++;
      trabajador.on("close", () => acabados++);
    });
    const resultados = await pagina.evaluate(intakeEnPagina, paraLaPagina(casos));
    const cuerpos = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").map((p) => p.cuerpo));
    comprobarIntake(casos, resultados, cuerpos.map((c) => new Uint8Array(c)));
    // Each picture that loaded was opened in a worker of its own, and every worker has ended with its
    // refused file or its replaced picture but the one of the picture that the panel shows.
    assert.ok(empezados >= casos.filter((c) => !c.razon).length, `${empezados} workers`);
    // Ends are reported some time after the page ends its workers: waited for, up to Playwright's usual 30 s.
    for (const hasta = Date.now() + 30_000; acabados < empezados - 1 && Date.now() < hasta; ) {
      await pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(listo)));
    }
    assert.equal(acabados, empezados - 1);
    assert.deepEqual(errores, []);
  });
});

test("a worker that does not start or fails on its errand ends the load with the generic read failure, logged; nothing changes", async () => {
  const huella = codificar(40, 30, new Uint8Array(40 * 30 * 4).fill(200));
  const CASOS = [
    ["no arranca", 'throw new Error("sin memoria al empezar");', /sin memoria al empezar/],
    ["falla en su encargo", 'addEventListener("message", () => { throw new Error("sin memoria al decodificar"); });', /sin memoria al decodificar/],
    ["no está", null, /apertura/],
  ];
  for (const [caso, guion, patron] of CASOS) {
    const extras = guion === null ? {} : { [GUION]: guion };
    await conPagina(extras, async ({ pagina, contexto, errores }) => {
      if (guion === null) await contexto.route(`**${GUION}`, (ruta) => ruta.fulfill({ status: 404, body: "no encontrado" }));
      await pagina.setInputFiles(enPanel("A", "archivo"), { name: "huella.png", mimeType: "image/png", buffer: Buffer.from(huella) });
      await pagina.waitForSelector("dialog[open]");
      const lineas = await pagina.evaluate(() => [...document.querySelectorAll("dialog[open] h2, dialog[open] p")].map((e) => e.textContent));
      assert.deepEqual(lineas, ["No se pudo abrir la imagen", "Ocurrió un error al leer el archivo."], caso);
      await pagina.click("dialog[open] .dialogo-pie button");
      assert.equal(await pagina.textContent(enPanel("A", "archivo-nombre")), "Sin archivo", caso);
      assert.ok(errores.some((e) => patron.test(e)), `${caso}: ${errores.join(" | ")}`);
    });
  }
});
