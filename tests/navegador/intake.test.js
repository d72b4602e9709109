// Loading images as the user does it, through each panel's own file chooser:
// refusals, the same picture again, the questions about markers with each of
// their answers, and panels that expect the image of an opened session. The
// workspace is read back through "Guardar sesión" (the host answers false, so
// looking does not clear the unsaved-changes flag).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, rmSync, truncateSync, utimesSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { servir, lanzarNavegador, abrirPagina } from "./pagina.js";
import { enPanel, pngDePrueba, pausa, pedirCierre, sinDialogo } from "./panel-apoyo.js";
import { conByteCambiado, conEntropiaAlterada, crearImagenes } from "./intake-imagenes.js";
import { bmp, jpeg, png, pngTransparente, trozoPng } from "../ui/intake/archivos.js";

const TITULO = "No se pudo abrir la imagen";
const DANADO = "El archivo está dañado o incompleto.";
const CARGUE = "Cargue las imágenes de la sesión:";
const QUE_HACEMOS = "¿Qué hacemos con los marcadores?";

const HUELLA = pngDePrueba(500, 400);
const OTRA = pngDePrueba(300, 200);
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

let servidor, navegador, generadas;
before(async () => {
  generadas = crearImagenes([
    { archivo: "foto.jpg", formato: "JPEG", modo: "RGB", ancho: 64, alto: 48, ruido: true },
    { archivo: "progresiva.jpg", formato: "JPEG", modo: "RGB", ancho: 64, alto: 48, ruido: true, opciones: { progressive: true } },
    { archivo: "foto.bmp", formato: "BMP", modo: "RGB", ancho: 64, alto: 48 },
    { archivo: "vacia.png", formato: "PNG", ancho: 300, alto: 200, visible: [] },
    { archivo: "un-punto.png", formato: "PNG", ancho: 300, alto: 200, visible: [[299, 199]] },
  ]);
  servidor = await servir();
  navegador = await lanzarNavegador();
});
after(async () => {
  await navegador?.close();
  await servidor?.cerrar();
});

/**
 * Opens the page, runs `usar`, and checks that nothing went wrong on the way:
 * the console holds only the errors `registrados` describes, in order.
 */
async function conPagina(usar, registrados = []) {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { respuestas: { guardar_archivo: false } });
  try {
    await usar(pagina);
    assert.deepEqual(await pagina.evaluate(() => window.__REGISTRO__.violaciones), []);
    assert.equal(errores.length, registrados.length, errores.join("\n"));
    registrados.forEach((patron, i) => assert.match(errores[i], patron));
  } finally {
    await contexto.close();
  }
}

/** Chooses a file in a panel's own chooser. */
const elegir = (pagina, id, name, buffer) => pagina.setInputFiles(enPanel(id, "archivo"), { name, mimeType: "image/png", buffer });

const pastilla = (pagina, id) => pagina.textContent(enPanel(id, "archivo-nombre"));
const esperarPastilla = (pagina, id, texto) =>
  pagina.waitForFunction(([s, t]) => document.querySelector(s)?.textContent === t, [enPanel(id, "archivo-nombre"), texto]);

/** The open dialog's title, lines and buttons, once one is open. */
async function dialogo(pagina) {
  await pagina.waitForSelector("dialog[open]");
  return pagina.evaluate(() => {
    const d = document.querySelector("dialog[open]");
    return {
      titulo: d.querySelector("h2").textContent,
      lineas: [...d.querySelectorAll("p")].map((p) => p.textContent),
      botones: [...d.querySelectorAll(".dialogo-pie button")].map((b) => (b.className ? `${b.textContent} (${b.className})` : b.textContent)),
    };
  });
}

/** Answers the open dialog with a button's label, or "Escape", and waits until it has gone. */
async function responder(pagina, respuesta) {
  const abierto = await pagina.waitForSelector("dialog[open]");
  if (respuesta === "Escape") await pagina.keyboard.press("Escape");
  else await pagina.locator("dialog[open] .dialogo-pie button", { hasText: respuesta }).click();
  await pagina.waitForFunction((d) => !d.isConnected, abierto);
}

/** Waits long enough for a load to have asked, and tells whether any dialog is open. */
async function hayDialogoTrasEspera(pagina) {
  await pausa(pagina, 300);
  return (await pagina.locator("dialog[open]").count()) > 0;
}

/** The saved session's entry for a panel: identity, view, guide and markers. */
async function panelGuardado(pagina, id) {
  const antes = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length);
  await pagina.click("#guardar-sesion");
  await pagina.waitForFunction((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length > n, antes);
  const cuerpo = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").at(-1).cuerpo);
  const entrada = JSON.parse(Buffer.from(cuerpo).toString("utf8")).panels.find((p) => p.id === id);
  const { fileName, sha256: digesto, zoom, panX, panY, guideOffsetY, brightness, rotation, markers } = entrada;
  return { fileName, sha256: digesto, zoom, panX, panY, guideOffsetY, brightness, rotation, markers: markers.map(({ nx, ny, label }) => ({ nx, ny, label })) };
}

/** Whether closing the window would ask first, i.e. the workspace has unsaved changes. */
async function hayCambios(pagina) {
  if ((await pedirCierre(pagina)) === "cerrada") return false;
  await pagina.keyboard.press("Escape");
  await sinDialogo(pagina);
  return true;
}

const MARCADORES = [
  { nx: 0.25, ny: 0.75, label: "delta" },
  { nx: 0.6, ny: 0.1, label: "bifurcación" },
];

/**
 * Opens a session for panel A and closes its closing message. `entrada` is
 * panel A's entry; with `version` 1 the positions are the old screen pixels.
 */
async function abrirSesion(pagina, entrada, version = 2) {
  const documento = { application: "Comparador de huellas VELDORANTIKA PRINT", type: "full_session", version, metadata: { caseId: "EXP-9" }, panels: [{ id: "A", ...entrada }] };
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(documento)) });
  await pagina.waitForFunction(() => /** @type {HTMLInputElement} */ (document.getElementById("caso")).value === "EXP-9");
  const { titulo, lineas } = await dialogo(pagina);
  assert.equal(titulo, "Sesión abierta");
  assert.deepEqual(lineas.slice(0, 2), [CARGUE, `Muestra A: ${entrada.fileName}`]);
  await responder(pagina, "Entendido");
  await esperarPastilla(pagina, "A", `${entrada.fileName} (por cargar)`);
}

/** A session that worked on huella.png in panel A: a view set up and two markers. */
const SESION_HUELLA = { fileName: "huella.png", sha256: sha256(HUELLA), zoom: 2.5, panX: 30, panY: -12, guideOffsetY: 7, brightness: 140, markers: MARCADORES };

/** Panel A showing huella.png with the session's view and markers, nothing unsaved. */
async function conHuellaTrabajada(pagina) {
  await abrirSesion(pagina, SESION_HUELLA);
  await elegir(pagina, "A", "huella.png", HUELLA);
  await esperarPastilla(pagina, "A", "huella.png (500×400 px)");
}

test("refused and damaged files are named with their reason; the panel keeps its image", () =>
  conPagina(async (pagina) => {
    const USE = " Use PNG, JPG o BMP.";
    const CASOS = [
      ["vacio.png", Buffer.alloc(0), "El archivo no es una imagen admitida." + USE],
      ["animada.gif", Buffer.from("GIF89a\x01\x00\x01\x00\x80\x00\x00", "latin1"), "El archivo no es una imagen admitida." + USE],
      ["foto.webp", Buffer.from("RIFF\x1a\x00\x00\x00WEBPVP8L\x0d\x00\x00\x00", "latin1"), "El archivo no es una imagen admitida." + USE],
      ["notas.png", Buffer.from("Muestra A: índice derecho\n", "utf8"), "El archivo no es una imagen admitida." + USE],
      ["escaneo.tif", Buffer.from([0x49, 0x49, 0x2a, 0x00, 8, 0, 0, 0]), "El formato TIFF todavía no se admite." + USE],
      ["escaneo.tiff", Buffer.from([0x4d, 0x4d, 0x00, 0x2a, 0, 0, 0, 8]), "El formato TIFF todavía no se admite." + USE],
      ["lector.wsq", Buffer.from([0xff, 0xa0, 0xff, 0xa8, 0x00, 0x7a]), "El formato WSQ todavía no se admite." + USE],
      ["informe.pdf", Buffer.from("%PDF-1.4\n", "latin1"), "El formato PDF todavía no se admite." + USE],
      ["basura.bmp", Buffer.from("BM esto no es un mapa de bits", "latin1"), DANADO],
      ["cortada.png", OTRA.subarray(0, OTRA.length >> 1), DANADO],
      ["alterada.png", conByteCambiado(OTRA, OTRA.length >> 1), DANADO],
      ["sin-final.png", OTRA.subarray(0, OTRA.length - 12), DANADO],
      ["cabecera-cortada.png", png({ ancho: 16384, alto: 16384 }).subarray(0, 20), DANADO],
      ["cortada.jpg", generadas["foto.jpg"].subarray(0, generadas["foto.jpg"].length >> 1), DANADO],
      ["sin-fin.jpg", generadas["foto.jpg"].subarray(0, generadas["foto.jpg"].length - 2), DANADO],
      ["alterada.jpg", conEntropiaAlterada(generadas["progresiva.jpg"]), DANADO],
      ["cortada.bmp", generadas["foto.bmp"].subarray(0, generadas["foto.bmp"].length - 1), DANADO],
      ["cabecera-cortada.bmp", generadas["foto.bmp"].subarray(0, 20), DANADO],
    ];
    await elegir(pagina, "A", "huella.png", HUELLA);
    await esperarPastilla(pagina, "A", "huella.png (500×400 px)");
    for (const [nombre, bytes, razon] of CASOS) {
      await elegir(pagina, "A", nombre, bytes);
      assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: [nombre, razon], botones: ["Entendido (primary)"] }, nombre);
      await responder(pagina, "Entendido");
      assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)", nombre);
    }
    assert.equal(await hayCambios(pagina), false);
  }));

test("what the engines' decoders read whole loads: stray bytes between a JPEG's segments, a wrong CRC on an ancillary PNG chunk", () =>
  conPagina(async (pagina) => {
    const foto = generadas["foto.jpg"];
    // Stray bytes right after the first segment (APP0), before the next marker.
    const trasApp0 = 4 + foto.readUInt16BE(4);
    const conBasura = Buffer.concat([foto.subarray(0, trasApp0), Buffer.from([0x00, 0x41, 0xff, 0x00, 0x12]), foto.subarray(trasApp0)]);
    const texto = trozoPng("tEXt", Buffer.from("Comment\0escaneo 2026", "latin1"));
    texto[texto.length - 1] ^= 0x5a;
    const conTexto = Buffer.concat([OTRA.subarray(0, 33), texto, OTRA.subarray(33)]);
    const CASOS = [
      ["con-basura.jpg", conBasura, "64×48"],
      ["con-texto.png", conTexto, "300×200"],
    ];
    for (const [nombre, bytes, medidas] of CASOS) {
      await elegir(pagina, "B", nombre, bytes);
      await esperarPastilla(pagina, "B", `${nombre} (${medidas} px)`);
      assert.equal(await pagina.locator("dialog[open]").count(), 0, nombre);
    }
    // What does not decode whole stays refused: the same PNG without its end, or with its picture data's CRC wrong.
    for (const [nombre, bytes] of [["sin-final.png", conTexto.subarray(0, conTexto.length - 12)], ["crc-datos.png", conByteCambiado(conTexto, conTexto.length - 13)]]) {
      await elegir(pagina, "B", nombre, bytes);
      assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: [nombre, DANADO], botones: ["Entendido (primary)"] }, nombre);
      await responder(pagina, "Entendido");
    }
    assert.equal(await pastilla(pagina, "B"), "con-texto.png (300×200 px)");
  }));

test("a whole picture loads however little it shows: fully transparent, or one visible pixel in its last row", () =>
  conPagina(async (pagina) => {
    const CASOS = [
      ["vacia.png", generadas["vacia.png"], "300×200"],
      ["transparente.png", pngTransparente(640, 480), "640×480"],
      ["un-punto.png", generadas["un-punto.png"], "300×200"],
    ];
    for (const [nombre, bytes, medidas] of CASOS) {
      await elegir(pagina, "B", nombre, bytes);
      await esperarPastilla(pagina, "B", `${nombre} (${medidas} px)`);
      assert.equal(await hayDialogoTrasEspera(pagina), false, nombre);
    }
  }));

test("a picture larger than 16384 pixels a side or 100 million pixels is refused from its header, naming the limit it passes; nothing changes", () =>
  conPagina(async (pagina) => {
    const enorme = png({ ancho: 16384, alto: 16384 });
    const LADO = "16384 px por lado";
    const PIXELES = "100 millones de píxeles";
    const CASOS = [
      ["enorme.png", enorme, "16384×16384", PIXELES],
      ["enorme-cortada.png", enorme.subarray(0, 266), "16384×16384", PIXELES],
      ["ancha.png", png({ ancho: 16385, alto: 1 }), "16385×1", LADO],
      ["alta.png", png({ ancho: 1, alto: 16385 }), "1×16385", LADO],
      ["tira.png", png({ ancho: 20000, alto: 100 }), "20000×100", LADO],
      ["grande.png", png({ ancho: 10001, alto: 10000 }), "10001×10000", PIXELES],
      ["enorme.jpg", jpeg({ ancho: 20000, alto: 6000 }), "20000×6000", LADO],
      ["enorme.bmp", bmp({ ancho: 12000, alto: -9000, datos: 0 }), "12000×9000", PIXELES],
      ["nucleo-os2.bmp", bmp({ ancho: 40000, alto: 2, cabecera: 12, datos: 0 }), "40000×2", LADO],
    ];
    await conHuellaTrabajada(pagina);
    const antes = await panelGuardado(pagina, "A");
    for (const [nombre, bytes, medidas, maximo] of CASOS) {
      await elegir(pagina, "A", nombre, bytes);
      const razon = `La imagen es demasiado grande: ${medidas} px. El máximo es ${maximo}.`;
      assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: [nombre, razon], botones: ["Entendido (primary)"] }, nombre);
      await responder(pagina, "Entendido");
      assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)", nombre);
    }
    assert.deepEqual(await panelGuardado(pagina, "A"), antes);
    assert.equal(await hayCambios(pagina), false);
  }));

test("a file over 512 MiB is refused by its size under its name, unread; nothing changes", () =>
  conPagina(async (pagina) => {
    // A sparse file: its size is all the page may look at.
    const carpeta = mkdtempSync(join(tmpdir(), "veldorantika-"));
    try {
      const CASOS = [
        ["grande.png", 512 * 1024 * 1024 + 1, "512.1 MiB"],
        ["enorme huella.jpg", 3 * 1024 * 1024 * 1024, "3 GiB"],
      ];
      await conHuellaTrabajada(pagina);
      const antes = await panelGuardado(pagina, "A");
      for (const [nombre, tamano, legible] of CASOS) {
        const ruta = join(carpeta, nombre);
        writeFileSync(ruta, Buffer.from([0x89, 0x50, 0x4e, 0x47]));
        truncateSync(ruta, tamano);
        await pagina.setInputFiles(enPanel("A", "archivo"), ruta);
        const razon = `El archivo es demasiado grande: ${legible}. El máximo es 512 MiB.`;
        assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: [nombre, razon], botones: ["Entendido (primary)"] }, nombre);
        await responder(pagina, "Entendido");
      }
      assert.deepEqual(await panelGuardado(pagina, "A"), antes);
      assert.equal(await hayCambios(pagina), false);
    } finally {
      rmSync(carpeta, { recursive: true, force: true });
    }
  }));

test("a drop of what is no file that can be opened (a folder, a named pipe) is refused by name; nothing changes", () =>
  conPagina(async (pagina) => {
    await conHuellaTrabajada(pagina);
    const antes = await panelGuardado(pagina, "A");
    for (const nombre of ["huellas", "tubo.png"]) {
      // As the host's drop script gives it: an empty file of the host's type for what it could not open.
      await pagina.locator(enPanel("A", "marco")).evaluate((marco, nombre) => {
        const transferencia = new DataTransfer();
        transferencia.items.add(new File([], nombre, { type: "inode/x-no-abrible" }));
        marco.dispatchEvent(new DragEvent("drop", { bubbles: true, cancelable: true, dataTransfer: transferencia }));
      }, nombre);
      assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: [nombre, "No es un archivo que se pueda abrir."], botones: ["Entendido (primary)"] }, nombre);
      await responder(pagina, "Entendido");
      assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)", nombre);
    }
    assert.deepEqual(await panelGuardado(pagina, "A"), antes);
    assert.equal(await hayCambios(pagina), false);
  }));

test("a file that cannot be read at all is reported with the generic text and logged", () =>
  conPagina(async (pagina) => {
    // A chosen file that changes on disk afterwards can no longer be read.
    const carpeta = mkdtempSync(join(tmpdir(), "veldorantika-"));
    try {
      const ruta = join(carpeta, "huella.png");
      writeFileSync(ruta, HUELLA);
      await pagina.evaluate(() => {
        const otro = document.createElement("input");
        otro.type = "file";
        otro.id = "prueba-otro";
        otro.hidden = true;
        document.body.append(otro);
      });
      await pagina.setInputFiles("#prueba-otro", ruta);
      // Asking for its size and date makes the page take the file's snapshot now.
      await pagina.evaluate(() => {
        const { size, lastModified } = /** @type {HTMLInputElement} */ (document.getElementById("prueba-otro")).files[0];
        return [size, lastModified];
      });
      writeFileSync(ruta, OTRA);
      utimesSync(ruta, new Date(), new Date(Date.now() + 60_000));
      await pagina.evaluate((selector) => {
        const panel = /** @type {HTMLInputElement} */ (document.querySelector(selector));
        const traspaso = new DataTransfer();
        traspaso.items.add(/** @type {HTMLInputElement} */ (document.getElementById("prueba-otro")).files[0]);
        panel.files = traspaso.files;
        panel.dispatchEvent(new Event("change", { bubbles: true }));
      }, enPanel("A", "archivo"));
      assert.deepEqual(await dialogo(pagina), { titulo: TITULO, lineas: ["Ocurrió un error al leer el archivo."], botones: ["Entendido (primary)"] });
      await responder(pagina, "Entendido");
      assert.equal(await pastilla(pagina, "A"), "Sin archivo");
    } finally {
      rmSync(carpeta, { recursive: true, force: true });
    }
  }, [/NotReadableError/]));

test("the picture shown, chosen again under any name, changes nothing; it can go into both panels", () =>
  conPagina(async (pagina) => {
    await conHuellaTrabajada(pagina);
    const antes = await panelGuardado(pagina, "A");
    for (const nombre of ["huella.png", "copia de huella.png"]) {
      await elegir(pagina, "A", nombre, HUELLA);
      assert.equal(await hayDialogoTrasEspera(pagina), false, nombre);
      assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)", nombre);
      assert.deepEqual(await panelGuardado(pagina, "A"), antes, nombre);
    }
    await elegir(pagina, "B", "copia de huella.png", HUELLA);
    await esperarPastilla(pagina, "B", "copia de huella.png (500×400 px)");
    assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)");
    assert.equal(await hayCambios(pagina), false);
  }));

test("a panel that expects an image takes the same content under another name without asking, keeping the session's work", () =>
  conPagina(async (pagina) => {
    await abrirSesion(pagina, SESION_HUELLA);
    await elegir(pagina, "A", "renombrada.png", HUELLA);
    await esperarPastilla(pagina, "A", "renombrada.png (500×400 px)");
    assert.equal(await hayDialogoTrasEspera(pagina), false);
    assert.deepEqual(await panelGuardado(pagina, "A"), { ...SESION_HUELLA, fileName: "renombrada.png", rotation: 0 });
    assert.equal(await hayCambios(pagina), false);
  }));

/** Panel A's saved entry after a load that reset the view, with the markers given. */
const reiniciada = (fileName, digesto, markers) => ({
  fileName, sha256: digesto, zoom: 1, panX: 0, panY: 0, guideOffsetY: 0, brightness: 140, rotation: 0, markers,
});

test("another image over markers placed on the picture shown: the question and each answer", async () => {
  const PREGUNTA = {
    titulo: "Hay marcadores de otra huella",
    lineas: ["El panel A tiene 2 marcador(es) puestos sobre «huella.png».", QUE_HACEMOS],
    botones: ["Cancelar", "Conservarlos", "Borrarlos (primary)"],
  };
  const CASOS = [
    { respuesta: "Cancelar", carga: false },
    { respuesta: "Escape", carga: false },
    { respuesta: "Conservarlos", carga: true, marcadores: MARCADORES, hayCambios: false },
    { respuesta: "Borrarlos", carga: true, marcadores: [], hayCambios: true },
  ];
  for (const { respuesta, carga, marcadores, hayCambios: cambios } of CASOS) {
    await conPagina(async (pagina) => {
      await conHuellaTrabajada(pagina);
      const antes = await panelGuardado(pagina, "A");
      await elegir(pagina, "A", "otra.png", OTRA);
      assert.deepEqual(await dialogo(pagina), PREGUNTA, respuesta);
      await responder(pagina, respuesta);
      if (carga) {
        await esperarPastilla(pagina, "A", "otra.png (300×200 px)");
        assert.deepEqual(await panelGuardado(pagina, "A"), reiniciada("otra.png", sha256(OTRA), marcadores), respuesta);
        assert.equal(await hayCambios(pagina), cambios, respuesta);
      } else {
        assert.equal(await hayDialogoTrasEspera(pagina), false, respuesta);
        assert.equal(await pastilla(pagina, "A"), "huella.png (500×400 px)", respuesta);
        assert.deepEqual(await panelGuardado(pagina, "A"), antes, respuesta);
        assert.equal(await hayCambios(pagina), false, respuesta);
      }
    });
  }
});

test("another image than the session's: the question with and without markers, and each answer", async () => {
  const TEXTO = "La sesión se guardó con «huella.png» y usted eligió «otra.png», que tiene otro contenido.";
  const CASOS = [
    { markers: [], respuesta: "Cancelar", botones: ["Cancelar", "Cargar de todas formas (primary)"] },
    { markers: [], respuesta: "Cargar de todas formas", quedan: [], hayCambios: false },
    { markers: MARCADORES, respuesta: "Escape", botones: ["Cancelar", "Conservarlos", "Borrarlos (primary)"] },
    { markers: MARCADORES, respuesta: "Conservarlos", quedan: MARCADORES, hayCambios: false },
    { markers: MARCADORES, respuesta: "Borrarlos", quedan: [], hayCambios: true },
  ];
  for (const { markers, respuesta, botones, quedan, hayCambios: cambios } of CASOS) {
    await conPagina(async (pagina) => {
      const caso = `${markers.length} markers, ${respuesta}`;
      await abrirSesion(pagina, { ...SESION_HUELLA, markers });
      const antes = await panelGuardado(pagina, "A");
      await elegir(pagina, "A", "otra.png", OTRA);
      const visto = await dialogo(pagina);
      assert.equal(visto.titulo, "La imagen no es la de la sesión", caso);
      assert.deepEqual(visto.lineas, markers.length ? [TEXTO, QUE_HACEMOS] : [TEXTO], caso);
      if (botones) assert.deepEqual(visto.botones, botones, caso);
      await responder(pagina, respuesta);
      if (quedan) {
        await esperarPastilla(pagina, "A", "otra.png (300×200 px)");
        assert.deepEqual(await panelGuardado(pagina, "A"), reiniciada("otra.png", sha256(OTRA), quedan), caso);
        assert.equal(await hayCambios(pagina), cambios, caso);
      } else {
        assert.equal(await hayDialogoTrasEspera(pagina), false, caso);
        assert.equal(await pastilla(pagina, "A"), "huella.png (por cargar)", caso);
        assert.deepEqual(await panelGuardado(pagina, "A"), antes, caso);
        assert.equal(await hayCambios(pagina), false, caso);
      }
    });
  }
});

test("a session of the earlier format that named the image only: its name is confirmed, another name is another image", async () => {
  // Version 1 kept no digest and stored the pan and guide offset in screen pixels.
  const LEGADA = { fileName: "huella.png", zoom: 2, panX: 60, panY: -30, guideOffsetY: 15, markers: MARCADORES };
  const CASOS = [
    {
      nombre: "huella.png",
      titulo: "No se puede comprobar la imagen",
      texto: "La sesión es de la versión anterior y solo guardó el nombre «huella.png». Confirme que esta es la imagen sobre la que se pusieron los 2 marcador(es).",
    },
    {
      nombre: "otra.png",
      titulo: "La imagen no es la de la sesión",
      texto: "La sesión se guardó con «huella.png» y usted eligió «otra.png», que tiene otro contenido.",
    },
  ];
  for (const { nombre, titulo, texto } of CASOS) {
    await conPagina(async (pagina) => {
      await abrirSesion(pagina, LEGADA, 1);
      await elegir(pagina, "A", nombre, OTRA);
      assert.deepEqual(await dialogo(pagina), { titulo, lineas: [texto, QUE_HACEMOS], botones: ["Cancelar", "Conservarlos", "Borrarlos (primary)"] }, nombre);
      await responder(pagina, "Conservarlos");
      await esperarPastilla(pagina, "A", `${nombre} (300×200 px)`);
      const guardado = await panelGuardado(pagina, "A");
      assert.deepEqual(guardado.markers, MARCADORES, nombre);
      if (nombre === "huella.png") {
        // The expected image keeps the session's view; the old screen pixels become
        // image units of the fit of this image in panel A's canvas.
        const { ancho, alto } = await pagina.evaluate((s) => {
          const lienzo = document.querySelector(s);
          return { ancho: lienzo.clientWidth, alto: lienzo.clientHeight };
        }, enPanel("A", "lienzo"));
        const ajuste = Math.min((ancho - 24) / 300, (alto - 24) / 200, 1.5);
        assert.equal(guardado.zoom, 2);
        assert.ok(Math.abs(guardado.panX - 60 / ajuste) < 1e-9 && Math.abs(guardado.panY + 30 / ajuste) < 1e-9, JSON.stringify(guardado));
        assert.ok(Math.abs(guardado.guideOffsetY - 15 / ajuste) < 1e-9);
      } else {
        assert.deepEqual([guardado.zoom, guardado.panX, guardado.panY, guardado.guideOffsetY], [1, 0, 0, 0]);
      }
    });
  }
});
