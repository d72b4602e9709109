// The recovery record as the page lives it, the host faked at the bridge: what
// the page hands over while there are unsaved changes and how often, that the
// record goes once the work is saved, and the work taken back at start after a
// crash of the page's process or offered after a program that is gone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, enPanel, pedidos, pedirCierre, pngDePrueba } from "./panel-apoyo.js";

prepararNavegador();

const ZONA = "America/Bogota";
const HUELLA = { nombre: "huella.png", ancho: 200, alto: 120 };
const SHA_HUELLA = createHash("sha256").update(pngDePrueba(HUELLA.ancho, HUELLA.alto)).digest("hex");

/** A record as the page writes one: 19:05 UTC is 14:05 in Bogotá. */
function registro({ marcadoresA = 2, marcadoresB = 1 } = {}) {
  const marcador = (i) => ({ num: i + 1, nx: 0.2 + 0.1 * i, ny: 0.5, color: "#06b6d4", label: `m${i + 1}` });
  const panel = (id, n, identidad) => ({
    id,
    title: id,
    fileName: identidad?.nombre ?? "Sin imagen cargada",
    sha256: identidad?.sha256 ?? null,
    brightness: id === "A" ? 140 : 100,
    contrast: 100,
    grayscale: 100,
    rotation: 0,
    invert: false,
    zoom: 1,
    panX: 0,
    panY: 0,
    guideEnabled: false,
    guidePreset: "h",
    guideAngle: 0,
    guideOffsetY: 0,
    markerColor: "#06b6d4",
    markers: Array.from({ length: n }, (_, i) => marcador(i)),
  });
  return JSON.stringify({
    application: "Comparador de huellas VELDORANTIKA PRINT",
    type: "full_session",
    version: 2,
    metadata: { caseId: "Caso 44", operator: "Ana", observation: "", exportedAt: "2026-12-21T19:05:00.000Z" },
    overlay: { enabled: false, topLayer: "B", alpha: 0.5, rotation: 0, offsetX: 0, offsetY: 0, scale: 1 },
    panels: [panel("A", marcadoresA, { nombre: HUELLA.nombre, sha256: SHA_HUELLA }), panel("B", marcadoresB, { nombre: "otra.png", sha256: "b".repeat(64) })],
  });
}

/** Opens the page with the fake host answering `leer_recuperacion` so, runs `usar`, and checks nothing went wrong. */
async function conPagina(usar, respuestas = {}) {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { respuestas, zonaHoraria: ZONA });
  try {
    await usar(pagina);
    assert.deepEqual(await pagina.evaluate(() => window.__REGISTRO__.violaciones), []);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
}

async function dialogo(pagina) {
  await pagina.waitForSelector("dialog[open]");
  return pagina.evaluate(() => {
    const d = document.querySelector("dialog[open]");
    return {
      titulo: d.querySelector("h2").textContent,
      texto: [...d.querySelectorAll("p")].map((p) => p.textContent).join("\n"),
      botones: [...d.querySelectorAll("button")].map((b) => b.textContent),
    };
  });
}

async function responder(pagina, texto) {
  const abierto = await pagina.waitForSelector("dialog[open]");
  await pagina.locator("dialog[open] button", { hasText: texto }).click();
  await pagina.waitForFunction((d) => !d.isConnected, abierto);
}

const escrituras = async (pagina) => (await pedidos(pagina, "guardar_recuperacion")).map((p) => Buffer.from(p.cuerpo).toString("utf8"));
const sinMomento = (texto) => {
  const d = JSON.parse(texto);
  delete d.metadata.exportedAt;
  return d;
};

test("unsaved work reaches the host as the session document; a saved session deletes the record", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A", HUELLA);
    await pagina.fill("#caso", "Folio 9");
    await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "guardar_recuperacion"));
    await pagina.click("#guardar-sesion");
    await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "borrar_recuperacion"));
    const sesion = Buffer.from((await pedidos(pagina, "guardar_archivo"))[0].cuerpo).toString("utf8");
    const ultima = (await escrituras(pagina)).at(-1);
    assert.deepEqual(sinMomento(ultima), sinMomento(sesion));
    assert.equal(JSON.parse(ultima).metadata.caseId, "Folio 9");
    assert.equal(JSON.parse(ultima).panels[0].sha256, SHA_HUELLA);
    // Saved: the record is gone, and nothing is written again until something changes.
    const orden = (await pagina.evaluate(() => window.__REGISTRO__.pedidos.map((p) => p.operacion))).filter((o) => o.endsWith("_recuperacion"));
    assert.equal(orden.at(-1), "borrar_recuperacion");
    assert.equal(await pedirCierre(pagina), "cerrada");
  }));

test("a print loaded over unsaved work is named by the record, though the flag was set already", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A", HUELLA);
    await pagina.fill("#caso", "Folio 9");
    await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "guardar_recuperacion"));
    const otra = { nombre: "otra.png", ancho: 160, alto: 90 };
    await cargarImagen(pagina, "A", otra);
    const sha = createHash("sha256").update(pngDePrueba(otra.ancho, otra.alto)).digest("hex");
    await pagina.waitForFunction(
      (sha) =>
        window.__REGISTRO__.pedidos
          .filter((p) => p.operacion === "guardar_recuperacion")
          .some((p) => JSON.parse(new TextDecoder().decode(new Uint8Array(p.cuerpo))).panels[0].sha256 === sha),
      sha,
    );
    const ultima = JSON.parse((await escrituras(pagina)).at(-1));
    assert.equal(ultima.panels[0].fileName, otra.nombre);
    assert.equal(ultima.metadata.caseId, "Folio 9");
  }));

test("100 quick slider steps give a write per two seconds at most, never one per step", () =>
  conPagina(async (pagina) => {
    // A loaded print alone is no change: nothing is written before the steps.
    await cargarImagen(pagina, "A", HUELLA);
    assert.equal((await escrituras(pagina)).length, 0);
    await pagina.focus(enPanel("A", "brillo"));
    const inicio = Date.now();
    for (let i = 0; i < 100; i++) await pagina.keyboard.press(i % 2 ? "ArrowLeft" : "ArrowRight");
    await pagina.keyboard.press("ArrowRight");
    const duracion = Date.now() - inicio;
    // The last step reaches the record.
    await pagina.waitForFunction(
      (brillo) => {
        const ultima = window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_recuperacion").at(-1);
        return ultima !== undefined && JSON.parse(new TextDecoder().decode(new Uint8Array(ultima.cuerpo))).panels[0].brightness === brillo;
      },
      Number(await pagina.inputValue(enPanel("A", "brillo"))),
    );
    const durante = (await escrituras(pagina)).length;
    console.log(`# ${durante} record writes for 101 slider steps in ${duracion} ms`);
    assert.ok(durante >= 1 && durante <= 2 + Math.ceil(duracion / 2000), `${durante} escrituras en ${duracion} ms`);
  }));

test("after a crash the page takes its record back: the message, the work, the flag, the expected prints", () =>
  conPagina(
    async (pagina) => {
      const d = await dialogo(pagina);
      assert.deepEqual(d, {
        titulo: "Se recuperó el trabajo",
        texto:
          "La página del programa se cerró por un fallo y se volvió a abrir. Se recuperó el trabajo sin guardar de las 14:05. " +
          "Vuelva a cargar las huellas: el programa comprobará que sean las mismas.",
        botones: ["Entendido"],
      });
      await responder(pagina, "Entendido");
      assert.equal(await pagina.inputValue("#caso"), "Caso 44");
      assert.equal(await pagina.inputValue(enPanel("A", "brillo")), "140");
      assert.equal(await pagina.locator(`${enPanel("A", "marcadores")} .marker-chip`).count(), 2);
      // The same print is taken without a question and keeps the work.
      await cargarImagen(pagina, "A", HUELLA);
      assert.equal(await pagina.locator("dialog[open]").count(), 0);
      assert.equal(await pagina.locator(`${enPanel("A", "marcadores")} .marker-chip`).count(), 2);
      // The record already holds this work; it was not written again, and the flag is set.
      assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar");
    },
    { leer_recuperacion: { motivo: "fallo", documento: registro() } },
  ));

test("a record left by a program that is gone is offered: Recuperar takes it, Descartar deletes it", async () => {
  for (const [boton, accion, marcadores] of [
    ["Recuperar", "recuperar", 3],
    ["Descartar", "descartar", 0],
  ]) {
    await conPagina(
      async (pagina) => {
        const d = await dialogo(pagina);
        assert.deepEqual(d, {
          titulo: "Trabajo sin guardar",
          texto: "Se encontró trabajo sin guardar del 21/12/2026 a las 14:05 (3 marcador(es) en A, 0 en B). ¿Recuperarlo?",
          botones: ["Cancelar", "Descartar", "Recuperar"],
        });
        await responder(pagina, boton);
        await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "resolver_recuperacion"));
        assert.deepEqual((await pedidos(pagina, "resolver_recuperacion")).map((p) => p.cuerpo.accion), [accion]);
        assert.equal(await pagina.locator(`${enPanel("A", "marcadores")} .marker-chip`).count(), marcadores);
        assert.equal(await pedirCierre(pagina), accion === "recuperar" ? "Hay cambios sin guardar" : "cerrada");
      },
      { leer_recuperacion: { motivo: "anterior", documento: registro({ marcadoresA: 3, marcadoresB: 0 }) }, resolver_recuperacion: true },
    );
  }
});

test("a record the session reader refuses is set aside and the start goes on", () =>
  conPagina(
    async (pagina) => {
      await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "resolver_recuperacion"));
      assert.deepEqual((await pedidos(pagina, "resolver_recuperacion")).map((p) => p.cuerpo.accion), ["apartar"]);
      assert.equal(await pagina.locator("dialog[open]").count(), 0);
      assert.equal(await pedirCierre(pagina), "cerrada");
    },
    { leer_recuperacion: { motivo: "anterior", documento: JSON.stringify({ type: "markers_only", panels: [{ id: "A" }] }) } },
  ));
