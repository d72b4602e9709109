// Marker files as a user meets them: the header buttons "Exportar JSON",
// "Exportar TXT" and "Cargar JSON/TXT", the saved bodies as the host receives
// them, and the questions and messages of an import.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, enPanel, fichas } from "./panel-apoyo.js";

// The browser takes its local time zone from the environment; a fixed zone
// without daylight saving gives the same local times on every machine.
process.env.TZ = "America/Bogota";

prepararNavegador();

const SHA_A = "a".repeat(64);
const SHA_OTRA = "0123456789abcdef".repeat(4);

/** The open dialog on top: its title, paragraphs and buttons. */
async function dialogo(pagina) {
  const d = pagina.locator("dialog[open]").last();
  await d.waitFor();
  return {
    titulo: await d.locator("h2").textContent(),
    lineas: await d.locator("p").allTextContents(),
    botones: await d.locator(".dialogo-pie button").allTextContents(),
  };
}

/** Clicks a button of the dialog on top and waits until that dialog has gone. */
async function pulsar(pagina, boton) {
  const d = await pagina.locator("dialog[open]").last().elementHandle();
  await (await d.$(`.dialogo-pie button >> text="${boton}"`)).click();
  await d.waitForElementState("hidden");
}

/** Chooses a file through the header button "Cargar JSON/TXT". */
async function importar(pagina, nombre, contenido) {
  const [selector] = await Promise.all([pagina.waitForEvent("filechooser"), pagina.click("#importar-marcadores")]);
  const mimeType = nombre.endsWith(".txt") ? "text/plain" : "application/json";
  await selector.setFiles({ name: nombre, mimeType, buffer: Buffer.from(contenido, "utf8") });
}

/** Imports a file that needs no question and closes the closing message; returns that message. */
async function importarSinPreguntas(pagina, nombre, contenido) {
  await importar(pagina, nombre, contenido);
  const mensaje = await dialogo(pagina);
  await pulsar(pagina, "Entendido");
  return mensaje;
}

/** Clicks an export button and returns the save request the host received. */
async function exportar(pagina, boton) {
  // Only the save requests count: the recovery record's come and go on their own.
  const antes = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length);
  await pagina.click(`#${boton}`);
  const pedido = await pagina
    .waitForFunction((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo")[n], antes)
    .then((h) => h.jsonValue());
  return { nombre: decodeURIComponent(pedido.cabeceras.nombre), bytes: Buffer.from(pedido.cuerpo) };
}

/** The workspace as the JSON export writes it. */
async function documentoExportado(pagina) {
  return JSON.parse((await exportar(pagina, "exportar-json")).bytes.toString("utf8"));
}

/** Whether a close request would ask first, i.e. the workspace has unsaved changes. */
async function hayCambios(pagina) {
  const antes = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "destruir_ventana").length);
  await pagina.evaluate(() => window.__EMITIR__("cierre-solicitado"));
  await pagina.waitForFunction(
    (n) => document.querySelector("dialog[open]") || window.__REGISTRO__.pedidos.filter((p) => p.operacion === "destruir_ventana").length > n,
    antes,
  );
  if (await pagina.locator("dialog[open]").count()) {
    await pulsar(pagina, "Cancelar");
    return true;
  }
  return false;
}

const textos = async (pagina, id) => (await fichas(pagina, id)).map((f) => f.texto);
const pastilla = (pagina, id) => pagina.textContent(enPanel(id, "archivo-nombre"));

/** A markers document with the given panel entries. */
function documento(paneles, metadata = { caseId: "Sin expediente", operator: "No especificado", observation: "" }) {
  return JSON.stringify({ application: "x", type: "markers_only", version: 2, metadata, panels: paneles }, null, 2);
}

const DOCUMENTO_EJEMPLO = documento(
  [
    {
      id: "A",
      fileName: "a.png",
      sha256: SHA_A,
      rotation: 12.5,
      markers: [
        { num: 1, nx: 0.125, ny: 0.4, color: "#ef4444", label: "núcleo" },
        { num: 2, nx: 1 / 128, ny: 0.999999, color: "#06b6d4", label: "" },
      ],
    },
    { id: "B", fileName: "Sin imagen cargada", sha256: null, rotation: -90, markers: [{ nx: 0.5, ny: 0.5, color: "#84cc16", label: "delta" }] },
  ],
  { caseId: "EXP 7/ñ", operator: "Ana Pérez", observation: "" },
);

test("both exports save their names and bodies as the host receives them, and leave the workspace unchanged", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await importarSinPreguntas(pagina, "ejemplo.json", DOCUMENTO_EJEMPLO);
  // The import itself is an unsaved change; the close prompt is cancelled and the flag stays.
  assert.equal(await hayCambios(pagina), true);
  const momento = new Date("2025-03-05T09:05:07.250-05:00");
  await pagina.clock.setFixedTime(momento);

  const txt = await exportar(pagina, "exportar-txt");
  assert.equal(txt.nombre, `VELDORANTIKA_Marcadores_EXP_7___${momento.getTime()}.txt`);
  const esperado =
    "COMPARADOR DE HUELLAS VELDORANTIKA PRINT — REGISTRO DE MARCADORES\r\n" +
    "=================================================================\r\n" +
    "Expediente / Caso: EXP 7/ñ\r\n" +
    "Operador / Perito: Ana Pérez\r\n" +
    "Observación general: —\r\n" +
    "Fecha de exportación: 5/3/2025, 9:05:07 a.\u00A0m.\r\n" +
    "\r\n" +
    "--- Muestra A — Captura / Dubitada (FS88) (Archivo: a.png | Rotación: 12.5°) ---\r\n" +
    "  [A #1] (x=12.5000%, y=40.0000%, color #ef4444) | Nota: núcleo\r\n" +
    "  [A #2] (x=0.7813%, y=99.9999%, color #06b6d4) | Nota: (sin nota)\r\n" +
    "\r\n" +
    "--- Muestra B — Referencia / Cotejo (Archivo: Sin imagen cargada | Rotación: -90°) ---\r\n" +
    "  [B #1] (x=50.0000%, y=50.0000%, color #84cc16) | Nota: delta\r\n";
  assert.deepEqual(txt.bytes, Buffer.from(esperado, "utf8"));

  const json = await exportar(pagina, "exportar-json");
  assert.equal(json.nombre, `VELDORANTIKA_Marcadores_EXP_7___${momento.getTime()}.json`);
  const escrito = {
    application: "Comparador de huellas VELDORANTIKA PRINT",
    type: "markers_only",
    version: 2,
    metadata: { caseId: "EXP 7/ñ", operator: "Ana Pérez", observation: "", exportedAt: "2025-03-05T14:05:07.250Z" },
    panels: [
      {
        id: "A",
        title: "Muestra A — Captura / Dubitada (FS88)",
        fileName: "a.png",
        sha256: SHA_A,
        rotation: 12.5,
        markers: [
          { num: 1, nx: 0.125, ny: 0.4, color: "#ef4444", label: "núcleo" },
          { num: 2, nx: 0.0078125, ny: 0.999999, color: "#06b6d4", label: "" },
        ],
      },
      {
        id: "B",
        title: "Muestra B — Referencia / Cotejo",
        fileName: "Sin imagen cargada",
        sha256: null,
        rotation: -90,
        markers: [{ num: 1, nx: 0.5, ny: 0.5, color: "#84cc16", label: "delta" }],
      },
    ],
  };
  assert.deepEqual(json.bytes, Buffer.from(JSON.stringify(escrito, null, 2), "utf8"));

  assert.equal(await hayCambios(pagina), true);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the date line of the text record in the browser, for a table of local moments", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const casos = [
    { momento: "2025-01-01T00:00:00-05:00", fecha: "1/1/2025, 12:00:00 a.\u00A0m." },
    { momento: "2025-01-01T12:00:00-05:00", fecha: "1/1/2025, 12:00:00 p.\u00A0m." },
    { momento: "2025-03-05T09:05:07-05:00", fecha: "5/3/2025, 9:05:07 a.\u00A0m." },
    { momento: "2024-12-31T23:59:59-05:00", fecha: "31/12/2024, 11:59:59 p.\u00A0m." },
    { momento: "2026-10-09T13:00:09-05:00", fecha: "9/10/2026, 1:00:09 p.\u00A0m." },
  ];
  for (const { momento, fecha } of casos) {
    await pagina.clock.setFixedTime(new Date(momento));
    const lineas = (await exportar(pagina, "exportar-txt")).bytes.toString("utf8").split("\r\n");
    assert.equal(lineas[5], `Fecha de exportación: ${fecha}`, momento);
  }
  await contexto.close();
});

test("a text record with markers only for A empties B and keeps the rotations", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await importarSinPreguntas(pagina, "ejemplo.json", DOCUMENTO_EJEMPLO);
  await importar(pagina, "notas.txt", "Muestra A\r\n1.- uno\r\n  [A #2] (x=10%, y=20%, color #84cc16) | Nota: dos\r\n");
  assert.equal((await dialogo(pagina)).titulo, "Hay cambios sin guardar");
  await pulsar(pagina, "Reemplazar");
  assert.deepEqual(await dialogo(pagina), { titulo: "Marcadores importados", lineas: ["Se cargaron 2 marcador(es)."], botones: ["Entendido"] });
  await pulsar(pagina, "Entendido");

  assert.deepEqual(await textos(pagina, "A"), ["#1 — uno", "#2 — dos"]);
  assert.deepEqual(await textos(pagina, "B"), []);
  const { panels } = await documentoExportado(pagina);
  assert.deepEqual(panels[0].markers, [
    { num: 1, nx: 0.25, ny: 0.3, color: "#ef4444", label: "uno" },
    { num: 2, nx: 0.1, ny: 0.2, color: "#84cc16", label: "dos" },
  ]);
  assert.deepEqual([panels[0].rotation, panels[1].rotation], [12.5, -90]);
  await contexto.close();
});

test("a JSON file holding only B leaves A untouched; B takes its markers, rotation and expected image", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await importarSinPreguntas(pagina, "ejemplo.json", DOCUMENTO_EJEMPLO);
  const antes = await documentoExportado(pagina);
  await importar(pagina, "solo-b.json", documento([{ id: "B", fileName: "b.png", rotation: 30, markers: [{ nx: 0.3, ny: 0.6, label: "b1" }] }]));
  await pulsar(pagina, "Reemplazar");
  assert.deepEqual((await dialogo(pagina)).lineas, ["Se cargaron 1 marcador(es)."]);
  await pulsar(pagina, "Entendido");

  const despues = await documentoExportado(pagina);
  assert.deepEqual(despues.panels[0], antes.panels[0]);
  assert.deepEqual(despues.panels[1], {
    ...antes.panels[1],
    fileName: "b.png",
    rotation: 30,
    markers: [{ num: 1, nx: 0.3, ny: 0.6, color: "#ef4444", label: "b1" }],
  });
  assert.equal(await pagina.textContent(enPanel("B", "rotacion-valor")), "30°");
  assert.equal(await pastilla(pagina, "B"), "b.png (por cargar)");
  await contexto.close();
});

test("a session file chosen for import brings its markers, identities, rotations and non-empty case data, and nothing else", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await pagina.fill("#caso", "previo");
  await pagina.fill("#observacion", "se queda");
  // Typing in the case bar is an unsaved change, so the import asks to replace first.
  const sesion = JSON.stringify({
    application: "Comparador de huellas VELDORANTIKA PRINT",
    type: "full_session",
    version: 2,
    metadata: { caseId: "S-1", operator: "Luis", observation: "", exportedAt: "2025-01-01T00:00:00.000Z" },
    overlay: { enabled: true, topLayer: "A", alpha: 0.2, rotation: 10, offsetX: 5, offsetY: 5, scale: 1.2 },
    panels: [
      {
        id: "A", title: "x", fileName: "s.png", sha256: SHA_OTRA, brightness: 150, contrast: 200, grayscale: 0, rotation: 45,
        invert: true, zoom: 2, panX: 10, panY: 10, guideEnabled: true, guidePreset: "v", guideAngle: 90, guideOffsetY: 3,
        markerColor: "#06b6d4", markers: [{ num: 1, nx: 0.1, ny: 0.2, color: "#f59e0b", label: "s1" }],
      },
    ],
  });
  await importar(pagina, "sesion.json", sesion);
  await pulsar(pagina, "Reemplazar");
  await pulsar(pagina, "Entendido");

  assert.deepEqual(
    await Promise.all(["caso", "operador", "observacion"].map((id) => pagina.inputValue(`#${id}`))),
    ["S-1", "Luis", "se queda"],
  );
  const { panels } = await documentoExportado(pagina);
  assert.deepEqual(panels[0], {
    id: "A",
    title: "Muestra A — Captura / Dubitada (FS88)",
    fileName: "s.png",
    sha256: SHA_OTRA,
    rotation: 45,
    markers: [{ num: 1, nx: 0.1, ny: 0.2, color: "#f59e0b", label: "s1" }],
  });
  assert.deepEqual(panels[1].markers, []);
  const ajustes = ["brillo", "contraste", "grises", "zoom"].map((parte) => pagina.textContent(enPanel("A", `${parte}-valor`)));
  assert.deepEqual(await Promise.all(ajustes), ["100%", "100%", "100%", "100%"]);
  assert.equal(await pagina.locator("#barra-superposicion.visible").count(), 0);
  assert.equal(await pagina.getAttribute(enPanel("A", "invertir"), "aria-pressed"), "false");
  await contexto.close();
});

test("markers of another image: the question names it; Cancelar changes nothing, Importar de todas formas keeps the image", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A", { nombre: "huella.png" });
  const ajeno = documento([{ id: "A", fileName: "otra.png", sha256: SHA_OTRA, rotation: 20, markers: [{ nx: 0.2, ny: 0.2, label: "ajeno" }] }]);
  const cambiosAntes = await hayCambios(pagina);

  for (const respuesta of ["Cancelar", "Importar de todas formas"]) {
    await importar(pagina, "otra.json", ajeno);
    let pregunta = await dialogo(pagina);
    if (pregunta.titulo === "Hay cambios sin guardar") {
      await pulsar(pagina, "Reemplazar");
      pregunta = await dialogo(pagina);
    }
    assert.deepEqual(pregunta, {
      titulo: "Los marcadores son de otra imagen",
      lineas: ["Muestra A: los marcadores son de «otra.png»"],
      botones: ["Cancelar", "Importar de todas formas"],
    });
    await pulsar(pagina, respuesta);
    if (respuesta === "Cancelar") {
      assert.deepEqual(await textos(pagina, "A"), []);
      assert.equal(await pagina.textContent(enPanel("A", "rotacion-valor")), "0°");
      assert.equal(await hayCambios(pagina), cambiosAntes);
    }
  }
  assert.deepEqual((await dialogo(pagina)).lineas, ["Se cargaron 1 marcador(es)."]);
  await pulsar(pagina, "Entendido");
  assert.deepEqual(await textos(pagina, "A"), ["#1 — ajeno"]);
  assert.equal(await pagina.textContent(enPanel("A", "rotacion-valor")), "20°");
  assert.equal(await pastilla(pagina, "A"), "huella.png (200×120 px)");
  assert.equal((await documentoExportado(pagina)).panels[0].fileName, "huella.png");
  await contexto.close();
});

test("an empty panel expects the image named by a JSON file, and a text file's markers clear that", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await importarSinPreguntas(pagina, "a.json", documento([{ id: "A", fileName: "esperada.png", sha256: SHA_OTRA, markers: [{ label: "m" }] }]));
  assert.equal(await pastilla(pagina, "A"), "esperada.png (por cargar)");
  assert.deepEqual(
    (({ fileName, sha256 }) => ({ fileName, sha256 }))((await documentoExportado(pagina)).panels[0]),
    { fileName: "esperada.png", sha256: SHA_OTRA },
  );

  await importar(pagina, "a.txt", "1.- del texto\n");
  await pulsar(pagina, "Reemplazar");
  await pulsar(pagina, "Entendido");
  assert.equal(await pastilla(pagina, "A"), "Sin archivo");
  const { fileName, sha256, markers } = (await documentoExportado(pagina)).panels[0];
  assert.deepEqual({ fileName, sha256, labels: markers.map((m) => m.label) }, { fileName: "Sin imagen cargada", sha256: null, labels: ["del texto"] });
  await contexto.close();
});

test("an import that brings no marker still counts as a change; a refused file shows why and changes nothing", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const mensaje = await importarSinPreguntas(pagina, "vacio.json", documento([{ id: "A", markers: [] }]));
  assert.deepEqual(mensaje.lineas, ["Se cargaron 0 marcador(es)."]);
  assert.equal(await hayCambios(pagina), true);

  const rechazos = [
    { nombre: "roto.json", contenido: " \n{ 1.- Núcleo", texto: "El archivo está dañado o no es un JSON." },
    { nombre: "vacio.txt", contenido: "", texto: "No se encontraron marcadores en el archivo TXT." },
    { nombre: "nuevo.json", contenido: documento([{ id: "A" }]).replace('"version": 2', '"version": 3'), texto: "El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo." },
  ];
  for (const { nombre, contenido, texto } of rechazos) {
    await importar(pagina, nombre, contenido);
    assert.deepEqual(await dialogo(pagina), { titulo: "No se pudieron importar los marcadores", lineas: [texto], botones: ["Entendido"] }, nombre);
    await pulsar(pagina, "Entendido");
  }
  await contexto.close();
});
