// Saving and opening sessions as the user does it: the header buttons, the
// hidden file chooser, the dialogs, with the host faked at the bridge.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { servir, lanzarNavegador, abrirPagina, empaquetar } from "./pagina.js";
import { cargarImagen, enPanel, pngDePrueba } from "./panel-apoyo.js";

const BUNDLE = "/prueba/guardado.js";
const LEGADO = "La sesión es de la versión anterior, que no guardaba el tamaño de la ventana. Revise la posición y la alineación antes de usarla.";
const CARGUE = "Cargue las imágenes de la sesión:";
const LADO_A_LADO = "Para cargar la Muestra B, pase a «Lado a lado».";

let servidor, navegador;
before(async () => {
  const codigo = await empaquetar(`import * as g from "./ui/guardar.js"; window.__GUARDADO__ = g;`);
  servidor = await servir({ [BUNDLE]: codigo });
  navegador = await lanzarNavegador();
});
after(async () => {
  await navegador?.close();
  await servidor?.cerrar();
});

/** Opens the page, runs `usar` with it, and checks that nothing went wrong on the way. */
async function conPagina(usar, opciones = {}) {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, opciones);
  try {
    await usar(pagina);
    assert.deepEqual(await pagina.evaluate(() => window.__REGISTRO__.violaciones), []);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
}

/** The open dialog's title and lines, once one is open. */
async function dialogo(pagina) {
  await pagina.waitForSelector("dialog[open]");
  return pagina.evaluate(() => {
    const d = document.querySelector("dialog[open]");
    return { titulo: d.querySelector("h2").textContent, lineas: [...d.querySelectorAll("p")].map((p) => p.textContent) };
  });
}

/** Chooses a button of the open dialog and waits until it has closed. */
async function responder(pagina, texto) {
  const abierto = await pagina.waitForSelector("dialog[open]");
  await pagina.locator("dialog[open] .dialogo-pie button", { hasText: texto }).click();
  await pagina.waitForFunction((d) => !d.isConnected, abierto);
}

const dialogosAbiertos = (pagina) => pagina.locator("dialog[open]").count();

/** The save requests that reached the host, decoded. */
async function guardados(pagina) {
  const pedidos = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo"));
  return pedidos.map((p) => ({ bytes: Buffer.from(p.cuerpo), texto: Buffer.from(p.cuerpo).toString("utf8"), nombre: decodeURIComponent(p.cabeceras.nombre), cabecera: p.cabeceras.nombre }));
}

/** Clicks "Guardar sesión" and returns the request it sent. */
async function guardarSesion(pagina) {
  const antes = (await guardados(pagina)).length;
  await pagina.click("#guardar-sesion");
  await pagina.waitForFunction((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length > n, antes);
  return (await guardados(pagina)).at(-1);
}

/**
 * The saved session's document, with the moment of writing left out. Tests
 * that watch the unsaved-changes flag have the host answer false, so that this
 * look leaves the flag as it was.
 */
async function sesionActual(pagina) {
  const documento = JSON.parse((await guardarSesion(pagina)).texto);
  delete documento.metadata.exportedAt;
  return documento;
}

/** Asks the window to close: "pregunta" when it asks first, "cierra" when it closes at once. */
async function pedirCierre(pagina) {
  await pagina.evaluate(() => window.__EMITIR__("cierre-solicitado"));
  await pagina.waitForFunction(() => document.querySelector("dialog[open]") || window.__REGISTRO__.pedidos.some((p) => p.operacion === "destruir_ventana"));
  return (await dialogosAbiertos(pagina)) > 0 ? "pregunta" : "cierra";
}

/** Chooses a session file through the header button's hidden chooser. */
async function elegirSesion(pagina, contenido) {
  const buffer = Buffer.from(typeof contenido === "string" ? contenido : JSON.stringify(contenido), "utf8");
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer });
}

/** Waits until an opened session has been applied: the case field shows its case. */
const esperarCaso = (pagina, caso) => pagina.waitForFunction((c) => /** @type {HTMLInputElement} */ (document.getElementById("caso")).value === c, caso);

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

function sesion(paneles, extra = {}) {
  return { application: "Comparador de huellas VELDORANTIKA PRINT", type: "full_session", version: 2, ...extra, panels: paneles };
}

test("saving sends the session text as UTF-8 under its generated name", () =>
  conPagina(async (pagina) => {
    await pagina.fill("#operador", "Perito Núñez");
    const { bytes, texto, nombre, cabecera } = await guardarSesion(pagina);
    assert.match(nombre, /^VELDORANTIKA_Sesion_Sin_expediente_\d{13}\.json$/);
    assert.equal(cabecera, nombre);
    assert.equal(bytes[0], 0x7b);
    assert.ok(bytes.includes(Buffer.from("Perito Núñez", "utf8")));
    assert.equal(texto, Buffer.from(texto, "utf8").toString("utf8"));
    assert.ok(!texto.endsWith("\n"));
    const documento = JSON.parse(texto);
    assert.deepEqual(Object.keys(documento), ["application", "type", "version", "metadata", "overlay", "panels"]);
    assert.deepEqual(
      { caseId: documento.metadata.caseId, operator: documento.metadata.operator, observation: documento.metadata.observation },
      { caseId: "Sin expediente", operator: "Perito Núñez", observation: "" },
    );
    assert.match(documento.metadata.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    assert.equal(await dialogosAbiertos(pagina), 0);
    assert.equal(await pedirCierre(pagina), "cierra");
  }));

test("the case field names the file", () =>
  conPagina(async (pagina) => {
    await pagina.fill("#caso", "  EXP-2026/014 ñ ");
    const { nombre, texto } = await guardarSesion(pagina);
    assert.match(nombre, /^VELDORANTIKA_Sesion_EXP-2026_014___\d{13}\.json$/);
    assert.equal(JSON.parse(texto).metadata.caseId, "EXP-2026/014 ñ");
  }));

test("a cancelled save dialog shows nothing and keeps the unsaved changes", () =>
  conPagina(
    async (pagina) => {
      await pagina.fill("#caso", "EXP-1");
      await guardarSesion(pagina);
      assert.equal(await dialogosAbiertos(pagina), 0);
      assert.equal(await pedirCierre(pagina), "pregunta");
      assert.equal((await dialogo(pagina)).titulo, "Hay cambios sin guardar");
    },
    { respuestas: { guardar_archivo: false } },
  ));

test("only a failure the host answered shows its text; every other failure shows the generic text", () =>
  conPagina(async (pagina) => {
    const GENERICO = "Ocurrió un error al escribir el archivo.";
    const HOST = "No se pudo escribir en C:\\Casos\\s.json: Acceso denegado. (os error 5)";
    const casos = [
      { nombre: "the host's text", respuesta: { falla: HOST }, linea: HOST },
      { nombre: "the host's failure without a text", respuesta: { falla: "" }, linea: GENERICO },
      { nombre: "the request refused on the way", respuesta: { sinRespuesta: "Load failed" }, linea: GENERICO },
      { nombre: "an answer that is not JSON", respuesta: { cuerpo: "<html>Internal Server Error</html>" }, linea: GENERICO },
      { nombre: "any other error", respuesta: { lanza: "Cannot read properties of undefined" }, linea: GENERICO },
      { nombre: "no bridge at all", sinPuente: true, linea: GENERICO },
    ];
    await pagina.fill("#caso", "EXP-1");
    for (const { nombre, respuesta, sinPuente, linea } of casos) {
      await pagina.evaluate(([r, quitar]) => {
        if (quitar) delete window.__PUENTE__;
        else window.__RESPUESTAS__.guardar_archivo = r;
      }, [respuesta, sinPuente === true]);
      await pagina.click("#guardar-sesion");
      assert.deepEqual(await dialogo(pagina), { titulo: "No se pudo guardar", lineas: [linea, "Pruebe en otra carpeta."] }, nombre);
      await responder(pagina, "Entendido");
    }
    // Nothing was saved: the changes are still unsaved.
    assert.equal(await pedirCierre(pagina), "pregunta");
  }));

test("a change made while the save dialog is open stays unsaved", () =>
  conPagina(async (pagina) => {
    await pagina.evaluate(() => {
      window.__RESPUESTAS__.guardar_archivo = new Promise((listo) => (window.__SOLTAR__ = listo));
    });
    await guardarSesion(pagina);
    await pagina.fill("#observacion", "escrita durante el guardado");
    await pagina.evaluate(() => window.__SOLTAR__(true));
    assert.equal(await pedirCierre(pagina), "pregunta");
  }));

test("the close prompt's «Guardar sesión» saves and closes only when written", () =>
  conPagina(async (pagina) => {
    await pagina.fill("#caso", "EXP-9");
    await pagina.evaluate(() => (window.__RESPUESTAS__.guardar_archivo = false));
    assert.equal(await pedirCierre(pagina), "pregunta");
    await responder(pagina, "Guardar sesión");
    assert.equal((await guardados(pagina)).length, 1);
    assert.equal(await pagina.evaluate(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "destruir_ventana")), false);

    await pagina.evaluate(() => (window.__RESPUESTAS__.guardar_archivo = true));
    await pagina.evaluate(() => window.__EMITIR__("cierre-solicitado"));
    await dialogo(pagina);
    await responder(pagina, "Guardar sesión");
    await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "destruir_ventana"));
    const [, segundo] = await guardados(pagina);
    assert.equal(JSON.parse(segundo.texto).metadata.caseId, "EXP-9");
  }));

test("with unsaved changes, opening asks first and «Cancelar» changes nothing", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A");
    await pagina.fill("#caso", "mi caso");
    const antes = await sesionActual(pagina);
    const archivo = sesion([{ id: "A", fileName: "otra.png", brightness: 150 }], { metadata: { caseId: "EXP-S" } });

    await elegirSesion(pagina, archivo);
    assert.deepEqual(await dialogo(pagina), {
      titulo: "Hay cambios sin guardar",
      lineas: ["Lo que no ha guardado se reemplazará por lo que trae el archivo."],
    });
    await responder(pagina, "Cancelar");
    assert.equal(await pagina.inputValue("#caso"), "mi caso");
    assert.equal(await pagina.textContent(enPanel("A", "archivo-nombre")), "huella.png (200×120 px)");
    assert.deepEqual(await sesionActual(pagina), antes);

    // The same file chosen again is opened again; this time the user agrees.
    await elegirSesion(pagina, archivo);
    await dialogo(pagina);
    await responder(pagina, "Reemplazar");
    await esperarCaso(pagina, "EXP-S");
    assert.deepEqual(await dialogo(pagina), { titulo: "Sesión abierta", lineas: [CARGUE, "Muestra A: otra.png"] });
    await responder(pagina, "Entendido");
    assert.equal(await pagina.inputValue("#operador"), "");
    const [a] = (await sesionActual(pagina)).panels;
    assert.deepEqual([a.fileName, a.brightness], ["otra.png", 150]);
    assert.equal(await pedirCierre(pagina), "cierra");
  }, { respuestas: { guardar_archivo: false } }));

const invalidos = [
  { nombre: "markers only", contenido: sesion([{ id: "A" }], { type: "markers_only" }), mensaje: "El archivo solo tiene marcadores, no una sesión. Se abre con la función de cargar marcadores." },
  { nombre: "not JSON", contenido: "{ sesión", mensaje: "El archivo está dañado o no es un JSON." },
  { nombre: "newer version", contenido: sesion([{ id: "A" }], { version: 3 }), mensaje: "El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo." },
  { nombre: "1001 markers", contenido: sesion([{ id: "B", markers: Array(1001).fill({}) }]), mensaje: "El archivo tiene más de 1000 marcadores en un panel." },
];
for (const { nombre, contenido, mensaje } of invalidos) {
  test(`an invalid file (${nombre}) shows its message without asking, and changes nothing`, () =>
    conPagina(async (pagina) => {
      await pagina.fill("#caso", "mi caso");
      const antes = await sesionActual(pagina);
      await elegirSesion(pagina, contenido);
      assert.deepEqual(await dialogo(pagina), { titulo: "No se pudo abrir la sesión", lineas: [mensaje] });
      await responder(pagina, "Entendido");
      assert.deepEqual(await sesionActual(pagina), antes);
      assert.equal(await pedirCierre(pagina), "pregunta");
    }, { respuestas: { guardar_archivo: false } }));
}

test("a file larger than 5 MiB is refused", () =>
  conPagina(async (pagina) => {
    await elegirSesion(pagina, JSON.stringify(sesion([{ id: "A" }])).padEnd(5242881, " "));
    assert.deepEqual(await dialogo(pagina), { titulo: "No se pudo abrir la sesión", lineas: ["El archivo es demasiado grande para ser del comparador."] });
  }));

test("an image that is the session's stays; another is dropped and listed", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A", { nombre: "huella.png" });
    await cargarImagen(pagina, "B", { nombre: "otra.png", ancho: 150 });
    const digestoA = sha256(pngDePrueba(200, 120));
    await elegirSesion(
      pagina,
      sesion(
        [
          { id: "A", fileName: "copia con otro nombre.png", sha256: digestoA.toUpperCase(), markers: [{ nx: 0.25, ny: 0.75, label: "delta" }] },
          { id: "B", fileName: "referencia.png", sha256: "f".repeat(64) },
        ],
        { metadata: { caseId: "EXP-2" } },
      ),
    );
    await esperarCaso(pagina, "EXP-2");
    assert.deepEqual(await dialogo(pagina), { titulo: "Sesión abierta", lineas: [CARGUE, "Muestra B: referencia.png"] });
    await responder(pagina, "Entendido");
    assert.equal(await pagina.textContent(enPanel("A", "archivo-nombre")), "huella.png (200×120 px)");
    assert.equal(await pagina.textContent(enPanel("B", "archivo-nombre")), "referencia.png (por cargar)");
    const [a, b] = (await sesionActual(pagina)).panels;
    assert.deepEqual([a.fileName, a.sha256, a.markers.length], ["huella.png", digestoA, 1]);
    assert.deepEqual([b.fileName, b.sha256], ["referencia.png", "f".repeat(64)]);
  }));

test("a session whose images are all loaded opens without a message", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A");
    await elegirSesion(pagina, sesion([{ id: "A", fileName: "huella.png", sha256: sha256(pngDePrueba(200, 120)) }], { metadata: { caseId: "EXP-3" } }));
    await esperarCaso(pagina, "EXP-3");
    assert.equal(await dialogosAbiertos(pagina), 0);
    assert.equal(await pagina.textContent(enPanel("A", "archivo-nombre")), "huella.png (200×120 px)");
  }));

test("a panel the session names no image for is emptied without a line", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A");
    await elegirSesion(pagina, sesion([{ id: "B", fileName: "b.png" }], { metadata: { caseId: "EXP-4" } }));
    await esperarCaso(pagina, "EXP-4");
    assert.deepEqual((await dialogo(pagina)).lineas, [CARGUE, "Muestra B: b.png"]);
    await responder(pagina, "Entendido");
    const [a] = (await sesionActual(pagina)).panels;
    assert.deepEqual([a.fileName, a.sha256], ["Sin imagen cargada", null]);
  }));

/** The fit scale of a size in panel A's canvas as it is laid out now. */
function ajusteEnA(pagina, ancho, alto) {
  return pagina.evaluate(
    ([selector, w, h]) => {
      const lienzo = document.querySelector(selector);
      return Math.min(Math.max(1, lienzo.clientWidth - 24) / w, Math.max(1, lienzo.clientHeight - 24) / h, 1.5);
    },
    [enPanel("A", "lienzo"), ancho, alto],
  );
}

test("a version-1 session's screen positions convert once the image is loaded", () =>
  conPagina(async (pagina) => {
    await elegirSesion(pagina, {
      type: "full_session",
      metadata: { caseId: "EXP-V1" },
      overlay: { offsetX: 30, offsetY: 0 },
      panels: [{ id: "A", fileName: "grande.png", panX: 40, panY: -20, guideOffsetY: 12 }],
    });
    await esperarCaso(pagina, "EXP-V1");
    assert.deepEqual(await dialogo(pagina), { titulo: "Sesión abierta", lineas: [CARGUE, "Muestra A: grande.png", LEGADO] });
    await responder(pagina, "Entendido");
    const espera = await sesionActual(pagina);
    assert.deepEqual([espera.version, espera.panels[0].panX, espera.panels[0].guideOffsetY, espera.overlay.offsetX], [2, 0, 0, 0]);

    await cargarImagen(pagina, "A", { nombre: "grande.png", ancho: 1600, alto: 1200 });
    const f = await ajusteEnA(pagina, 1600, 1200);
    assert.ok(f < 1);
    const { panels: [a], overlay } = await sesionActual(pagina);
    assert.ok(Math.abs(a.panX - 40 / f) < 1e-9 && Math.abs(a.panY + 20 / f) < 1e-9 && Math.abs(a.guideOffsetY - 12 / f) < 1e-9, JSON.stringify(a));
    assert.ok(Math.abs(overlay.offsetX - 30 / f) < 1e-9);
  }));

test("a version-1 session converts at once for an image that stays loaded", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A", { nombre: "grande.png", ancho: 1600, alto: 1200 });
    await elegirSesion(pagina, { metadata: { caseId: "EXP-V1" }, panels: [{ id: "A", fileName: "grande.png", panX: 40 }] });
    await esperarCaso(pagina, "EXP-V1");
    assert.deepEqual((await dialogo(pagina)).lineas, [LEGADO]);
    await responder(pagina, "Entendido");
    const f = await ajusteEnA(pagina, 1600, 1200);
    assert.ok(Math.abs((await sesionActual(pagina)).panels[0].panX - 40 / f) < 1e-9);
  }));

test("a version-1 session with every position zero shows no legacy line", () =>
  conPagina(async (pagina) => {
    await elegirSesion(pagina, { version: 1, metadata: { caseId: "EXP-V1" }, overlay: { offsetX: 0 }, panels: [{ id: "A", fileName: "a.png", panX: 0, panY: 0, guideOffsetY: 0 }] });
    await esperarCaso(pagina, "EXP-V1");
    assert.deepEqual((await dialogo(pagina)).lineas, [CARGUE, "Muestra A: a.png"]);
  }));

test("with the overlay on and panel B expecting, the message says how to load it", () =>
  conPagina(async (pagina) => {
    await elegirSesion(pagina, sesion([{ id: "A", fileName: "a.png" }, { id: "B", fileName: "b.png" }], { metadata: { caseId: "EXP-5" }, overlay: { enabled: true } }));
    await esperarCaso(pagina, "EXP-5");
    assert.deepEqual((await dialogo(pagina)).lineas, [CARGUE, "Muestra A: a.png", "Muestra B: b.png", LADO_A_LADO]);
    assert.equal(await pagina.evaluate(() => document.getElementById("paneles").classList.contains("overlay-layout")), true);
  }));

test("a saved session opened again restores what was saved", () =>
  conPagina(async (pagina) => {
    await cargarImagen(pagina, "A");
    await pagina.fill("#caso", "EXP-6");
    await pagina.fill("#observacion", 'Nota con "comillas" y ñ');
    await pagina.click("#ver-superpuesta");
    const guardada = await guardarSesion(pagina);
    const documento = JSON.parse(guardada.texto);
    Object.assign(documento.panels[0], { brightness: 133.5, rotation: -12.5, zoom: 2.25, panX: 0.1, markers: [{ nx: 0.1, ny: 0.9, color: "#ABCDEF", label: "a" }] });
    Object.assign(documento.overlay, { alpha: 0.37, offsetX: -3.25 });
    await elegirSesion(pagina, documento);
    await esperarCaso(pagina, "EXP-6");
    await pagina.waitForFunction(() => !document.querySelector("dialog"));
    const reabierta = await sesionActual(pagina);
    delete documento.metadata.exportedAt;
    documento.panels[0].markers[0].color = "#abcdef";
    documento.panels[0].markers[0].num = 1;
    assert.deepEqual(reabierta, documento);
  }));

test("guardarPng saves the PNG with its texts, or says it is too large when the encoder gave none", () =>
  conPagina(async (pagina) => {
    await pagina.addScriptTag({ url: BUNDLE, type: "module" });
    await pagina.waitForFunction(() => "__GUARDADO__" in window);
    await pagina.evaluate(async () => {
      const lienzo = new OffscreenCanvas(3, 2);
      const ctx = lienzo.getContext("2d");
      ctx.fillStyle = "rgba(255, 0, 0, 0.5)";
      ctx.fillRect(0, 0, 1, 1);
      const png = new Uint8Array(await (await lienzo.convertToBlob({ type: "image/png" })).arrayBuffer());
      await window.__GUARDADO__.guardarPng("prueba.png", png, [["Software", "VELDORANTIKA PRINT 0.1.0"]]);
    });
    const [{ bytes, nombre }] = await guardados(pagina);
    assert.equal(nombre, "prueba.png");
    assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    assert.deepEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [3, 2]);
    assert.ok(bytes.includes(Buffer.from("tEXtSoftware\0VELDORANTIKA PRINT 0.1.0")));

    await pagina.evaluate(() => {
      window.__GUARDADO__.guardarPng("vacia.png", null);
    });
    assert.deepEqual(await dialogo(pagina), { titulo: "No se pudo exportar", lineas: ["La imagen es demasiado grande para exportarla."] });
    assert.equal((await guardados(pagina)).length, 1);
  }));
