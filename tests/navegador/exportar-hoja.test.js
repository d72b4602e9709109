// The comparison sheet as the user gets it: images loaded through the panels'
// file choosers, settings and markers made with the real controls, the sheet
// exported with "Exportar vista PNG", and the PNG that reaches the faked host
// decoded and read pixel by pixel and chunk by chunk.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, enPanel, sinDialogo } from "./panel-apoyo.js";
import {
  AMARILLO, AZUL, ROJO, VERDE, cargarPng, colorCerca, cuadrantes, deslizar, exportar, importarMarcadores, rgba, sha256,
} from "./exportar-apoyo.js";
import { crearEstado } from "../../ui/model/estado.js";
import { aPantalla, capasVisibles } from "../../ui/view/geometria.js";
import { areaImagen, encuadre, COLORES_HOJA } from "../../ui/export/hoja.js";
import { fechaHoraLocal } from "../../ui/files/fecha.js";

prepararNavegador();

const TEXTO = '"Segoe UI", sans-serif';
const MONO = 'Consolas, "Courier New", monospace';

/** Records every text drawn on a 1920-wide surface, with the state it is drawn in. */
function grabarTextos(pagina) {
  return pagina.evaluate(() => {
    const original = CanvasRenderingContext2D.prototype.fillText;
    window.__TEXTOS__ = [];
    CanvasRenderingContext2D.prototype.fillText = function (texto, x, y, maximo) {
      if (this.canvas.width === 1920) {
        window.__TEXTOS__.push({
          texto, x, y, maximo: maximo ?? null, fuente: this.font, color: this.fillStyle,
          alineacion: this.textAlign, base: this.textBaseline,
        });
      }
      return original.apply(this, arguments);
    };
  });
}

/** The texts of the sheet itself, leaving out the numbers inside the marker discs. */
const textosHoja = (pagina) =>
  pagina.evaluate(() => window.__TEXTOS__.filter((t) => t.alineacion !== "center").map(({ alineacion, base, ...t }) => ({ ...t, alineacion, base })));

/** The panel's canvas size as its controller reports it. */
const vistaDe = (pagina, id) =>
  pagina.locator(enPanel(id, "lienzo")).evaluate((c) => ({ ancho: c.clientWidth, alto: c.clientHeight }));

const texto = (t, x, y, fuente, color, maximo = null) => ({ texto: t, x, y, maximo, fuente, color, alineacion: "left", base: "alphabetic" });

test("side by side: both boxes, the view of each panel replayed where the screen has it, markers and texts", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const png = cuadrantes(200, 120);
  await cargarPng(pagina, "A", "muestra-a.png", png);
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await deslizar(pagina, enPanel("A", "rotacion"), 90);
  await deslizar(pagina, enPanel("A", "zoom"), 1.5);
  await pagina.click(enPanel("A", "guia"));
  await pagina.fill("#caso", "EXP-2026/014 ñ");
  await pagina.fill("#operador", "Perito Ruiz");
  await pagina.fill("#observacion", "Crestas tenues en zona central");

  // One marker, on the centre of the image, with a note.
  const vistaA = await vistaDe(pagina, "A");
  const lienzoA = await cajaLienzo(pagina, "A");
  await pagina.click(enPanel("A", "modo-marcar"));
  const clic = { x: Math.round(vistaA.ancho / 2), y: Math.round(vistaA.alto / 2) };
  await pagina.mouse.click(lienzoA.x + clic.x, lienzoA.y + clic.y);
  await pagina.waitForSelector("dialog[open]");
  await pagina.keyboard.type("delta");
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);

  await grabarTextos(pagina);
  const antes = Date.now();
  const hoja = await exportar(pagina, "#exportar-png");
  const { imagen } = hoja;

  assert.match(hoja.nombre, /^VELDORANTIKA_PRINT_EXP-2026_014___(\d{13})\.png$/);
  const momento = new Date(hoja.textos["Creation Time"]);
  assert.equal(hoja.nombre, `VELDORANTIKA_PRINT_EXP-2026_014___${momento.getTime()}.png`);
  assert.ok(momento.getTime() >= antes && momento.getTime() <= Date.now());
  assert.deepEqual([imagen.ancho, imagen.alto], [1920, 1080]);

  const yP = 128;
  const yM = 884;
  assert.deepEqual(await textosHoja(pagina), [
    texto("Comparador de huellas VELDORANTIKA PRINT — Modo Lado a Lado", 44, 54, `bold 22px ${TEXTO}`, COLORES_HOJA.titulo),
    texto(
      `Caso / Folio: EXP-2026/014 ñ   |   Operador: Perito Ruiz   |   Fecha/Hora: ${fechaHoraLocal(momento)}`,
      44, 80, `14px ${TEXTO}`, COLORES_HOJA.caso, 1832,
    ),
    texto("Observación: Crestas tenues en zona central", 44, 102, `13px ${TEXTO}`, COLORES_HOJA.observacion),
    texto("Muestra A — Captura / Dubitada (FS88) — muestra-a.png", 40, yP + 28, `bold 16px ${TEXTO}`, COLORES_HOJA.cabecera, 892),
    texto("Brillo:100% Contraste:100% Grises:0% Rot:90° Invertir:No Zoom:150%", 40, yP + 50, `12px ${MONO}`, COLORES_HOJA.observacion, 892),
    texto("Muestra B — Referencia / Cotejo — Sin imagen cargada", 988, yP + 28, `bold 16px ${TEXTO}`, COLORES_HOJA.cabecera, 892),
    texto("Brillo:100% Contraste:100% Grises:100% Rot:0° Invertir:No Zoom:100%", 988, yP + 50, `12px ${MONO}`, COLORES_HOJA.observacion, 892),
    texto("Marcadores A (1):", 42, yM + 26, `bold 14px ${TEXTO}`, COLORES_HOJA.titulo),
    texto("#1 (delta)", 42, yM + 50, `13px ${TEXTO}`, COLORES_HOJA.caso, 900),
    texto("Marcadores B (0):", 978, yM + 26, `bold 14px ${TEXTO}`, COLORES_HOJA.titulo),
    texto("Sin marcadores registrados.", 978, yM + 50, `13px ${TEXTO}`, COLORES_HOJA.caso, 900),
  ]);

  // Fills of the sheet, the boxes, a border, and the gap between the panel boxes.
  const caja = rgba(COLORES_HOJA.caja);
  for (const [x, y, color] of [
    [5, 5, COLORES_HOJA.fondo],
    [1890, 30, COLORES_HOJA.caja],
    [24, 60, COLORES_HOJA.borde],
    [30, yP + 730, COLORES_HOJA.caja],
    [960, yP + 400, COLORES_HOJA.fondo],
    [1890, yP + 730, COLORES_HOJA.caja],
    [1890, yM + 150, COLORES_HOJA.caja],
  ]) {
    colorCerca(imagen, x, y, rgba(color), 0);
  }

  // Panel B has no image: its scaled view is an empty dark rectangle, the rest of its area keeps the box fill.
  const vistaB = await vistaDe(pagina, "B");
  const areaB = areaImagen(972, 924, yP);
  const eB = encuadre(areaB, vistaB);
  colorCerca(imagen, eB.x + (vistaB.ancho * eB.escala) / 2, eB.y + (vistaB.alto * eB.escala) / 2, rgba(COLORES_HOJA.area), 0);
  if (eB.x - areaB.x >= 2) colorCerca(imagen, areaB.x + 1, areaB.y + areaB.alto / 2, caja, 0);
  else colorCerca(imagen, areaB.x + areaB.ancho / 2, areaB.y + 1, caja, 0);

  // Panel A: each quadrant where the turned, zoomed view has it; the marker's dot on the clicked point.
  const estado = crearEstado();
  Object.assign(estado.paneles.A, { grises: 0, rotacion: 90, zoom: 1.5 });
  estado.paneles.A.imagen = { identidad: { nombre: "muestra-a.png", sha256: null }, fuente: null, ancho: 200, alto: 120 };
  const [capa] = capasVisibles(estado, "A", vistaA);
  const eA = encuadre(areaImagen(24, 924, yP), vistaA);
  const enHoja = (p) => ({ x: eA.x + p.x * eA.escala, y: eA.y + p.y * eA.escala });
  for (const [nx, ny, color] of [[0.25, 0.25, ROJO], [0.75, 0.25, VERDE], [0.25, 0.75, AZUL], [0.75, 0.75, AMARILLO]]) {
    const p = enHoja(aPantalla(capa.t, capa.imagen, nx, ny));
    colorCerca(imagen, p.x, p.y, [...color, 255]);
  }
  const punto = enHoja(clic);
  colorCerca(imagen, punto.x, punto.y, rgba("#ef4444"));
  // Outside the image the view shows the area background only: no guide line, no badge.
  for (let x = 4; x < 40; x++) colorCerca(imagen, enHoja({ x, y: clic.y }).x, enHoja({ x, y: clic.y }).y, rgba(COLORES_HOJA.area), 0);
  const insignia = enHoja({ x: vistaA.ancho - 40, y: 25 });
  colorCerca(imagen, insignia.x, insignia.y, rgba(COLORES_HOJA.area), 0);

  assert.deepEqual(
    [hoja.textos.Software, hoja.textos.fileNameA, hoja.textos.sha256A, hoja.textos.fileNameB, hoja.textos.sha256B],
    ["VELDORANTIKA PRINT 0.1.0", "muestra-a.png", sha256(png), undefined, undefined],
  );
  assert.deepEqual(
    [hoja.textos.caseId, hoja.textos.operator, hoja.textos.observation],
    ["EXP-2026/014 ñ", "Perito Ruiz", "Crestas tenues en zona central"],
  );
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("overlay: one wide box with both layers blended, and both marker lists", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const roja = cuadrantes(160, 160, [ROJO, ROJO, ROJO, ROJO]);
  const azul = cuadrantes(160, 160, [AZUL, AZUL, AZUL, AZUL]);
  await cargarPng(pagina, "A", "roja.png", roja);
  await cargarPng(pagina, "B", "azul.png", azul);
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await deslizar(pagina, enPanel("B", "grises"), 0);
  await pagina.click("#ver-superpuesta");
  await deslizar(pagina, "#sup-rotacion", 12.5);

  await grabarTextos(pagina);
  const hoja = await exportar(pagina, "#exportar-png");
  const { imagen } = hoja;
  assert.match(hoja.nombre, /^VELDORANTIKA_PRINT_Sin_expediente_\d{13}\.png$/);
  assert.deepEqual([imagen.ancho, imagen.alto], [1920, 1080]);

  const yP = 128;
  const textos = await textosHoja(pagina);
  assert.deepEqual(
    textos.map((t) => [t.texto, t.x, t.y, t.maximo]),
    [
      ["Comparador de huellas VELDORANTIKA PRINT — Modo Superposición", 44, 54, null],
      [textos[1].texto, 44, 80, 1832],
      ["Observación: —", 44, 102, null],
      ["Superposición: Base A (roja.png) + Superior B (azul.png)", 40, yP + 28, 1840],
      ["Opacidad superior:50% · Rot sup:12.5° · Desplazamiento:(0, 0) px de la base · Escala sup:100%", 40, yP + 50, 1840],
      ["Marcadores A (0):", 42, 910, null],
      ["Sin marcadores registrados.", 42, 934, 900],
      ["Marcadores B (0):", 978, 910, null],
      ["Sin marcadores registrados.", 978, 934, 900],
    ],
  );
  assert.match(textos[1].texto, /^Caso \/ Folio: Sin expediente {3}\| {3}Operador: No especificado {3}\| {3}Fecha\/Hora: /);

  // The single box spans the gap that separates the two boxes side by side.
  colorCerca(imagen, 960, yP + 730, rgba(COLORES_HOJA.caja), 0);
  // In the middle of panel A's view both layers overlap: the top one at half opacity.
  const vista = await vistaDe(pagina, "A");
  const e = encuadre(areaImagen(24, 1872, yP), vista);
  const mezcla = ROJO.map((r, i) => (r + AZUL[i]) / 2);
  colorCerca(imagen, e.x + (vista.ancho * e.escala) / 2, e.y + (vista.alto * e.escala) / 2, [...mezcla, 255], 3);

  assert.deepEqual(
    [hoja.textos.fileNameA, hoja.textos.sha256A, hoja.textos.fileNameB, hoja.textos.sha256B],
    ["roja.png", sha256(roja), "azul.png", sha256(azul)],
  );
  assert.deepEqual([hoja.textos.caseId, hoja.textos.operator, hoja.textos.observation], ["Sin expediente", "No especificado", ""]);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a long observation makes the sheet taller, not wider", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarPng(pagina, "A", "a.png", cuadrantes(100, 100));
  await pagina.fill("#observacion", Array.from({ length: 60 }, (_, i) => `palabra${i}`).join(" ") + " " + "x".repeat(400));
  await grabarTextos(pagina);
  const { imagen } = await exportar(pagina, "#exportar-png");
  const observacion = (await textosHoja(pagina)).filter((t) => t.color === COLORES_HOJA.observacion && t.x === 44);
  assert.ok(observacion.length >= 3, `${observacion.length} líneas`);
  assert.deepEqual(observacion.map((t) => t.y), observacion.map((_, k) => 102 + 18 * k));
  // The word of 400 letters stands alone on the last line.
  assert.equal(observacion.at(-1).texto, "x".repeat(400));
  assert.deepEqual([imagen.ancho, imagen.alto], [1920, 1080 + 18 * (observacion.length - 1)]);
  await contexto.close();
});

test("a panel that only expects its image shows an empty area, and its markers are listed but not drawn", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await importarMarcadores(pagina, [
    { id: "B", fileName: "referencia.bmp", markers: [{ nx: 0.5, ny: 0.5, label: "núcleo" }, { nx: 0.2, ny: 0.2, label: "" }] },
  ]);
  await grabarTextos(pagina);
  const { imagen, textos } = await exportar(pagina, "#exportar-png");
  const dibujados = await textosHoja(pagina);
  assert.ok(dibujados.some((t) => t.texto === "Muestra B — Referencia / Cotejo — Sin imagen cargada"));
  assert.ok(dibujados.some((t) => t.texto === "Marcadores B (2):"));
  assert.ok(dibujados.some((t) => t.texto === "#1 (núcleo) · #2" && t.x === 978));
  // No disc numbers were drawn: the markers of a panel without an image have no place.
  assert.deepEqual(await pagina.evaluate(() => window.__TEXTOS__.filter((t) => t.alineacion === "center").length), 0);
  const vista = await vistaDe(pagina, "B");
  const e = encuadre(areaImagen(972, 924, 128), vista);
  for (const [fx, fy] of [[0.5, 0.5], [0.2, 0.2], [0.9, 0.1]]) {
    colorCerca(imagen, e.x + vista.ancho * e.escala * fx, e.y + vista.alto * e.escala * fy, rgba(COLORES_HOJA.area), 0);
  }
  assert.equal(textos.fileNameB, undefined);
  await contexto.close();
});
