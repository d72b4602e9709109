// A print's physical scale as the examiner works it: the file's resolution
// offered and used, typed, calibrated with a ruler; both prints brought to the
// same scale side by side and superposed; distances measured; scale bars on
// screen, on the sheet and on the enhanced image; and, with no resolution set,
// everything as it was, even for a file that declares one.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, enPanel, esperarDialogo, instalarLectura, sinDialogo, tituloDialogo, valor } from "./panel-apoyo.js";
import { cargarPng, deslizar, exportar, sha256 } from "./exportar-apoyo.js";
import { abrirSesionDocumento, cuadros, sesionGuardada, vistaPanel } from "./herramientas-apoyo.js";
import { crearImagenes } from "./intake-imagenes.js";
import { decodificar, pixel } from "../ui/export/png.js";
import { ajusteVista } from "../../ui/view/geometria.js";
import { areaImagen, encuadre, geometriaHoja } from "../../ui/export/hoja.js";
import { marcoCarta } from "../../ui/export/disposicion-carta.js";
import {
  abrirEscala,
  centrosMarcas,
  enMuestra,
  escribirPpp,
  lineasMuestra,
  marcaRegla,
  marco,
  pasoMedio,
  tramoGris,
  pngRegla,
  puntoEnLienzo,
  pulsarEnDialogo,
  registrarTextos,
  textosPanel,
  tramoBlanco,
} from "./escala-apoyo.js";

prepararNavegador();

// Ruler A: 40 pixels a millimetre (1016 ppi); ruler B: 36 (914.4 ppi), larger.
const A = { ancho: 400, alto: 160, paso: 40, ppi: 1016 };
const B = { ancho: 450, alto: 180, paso: 36, ppi: 914.4 };

/** A page with the canvases' texts recorded from its start. */
async function pagina() {
  const abierta = await abrirPagina(navegador, servidor.base);
  await registrarTextos(abierta.contexto);
  await abierta.pagina.reload();
  await abierta.pagina.waitForSelector("#aplicacion:not([hidden])", { state: "attached" });
  await instalarLectura(abierta.pagina);
  return abierta;
}

/** Loads ruler A into panel A and, if asked, ruler B into panel B. */
async function reglas(p, { conB = true } = {}) {
  await cargarPng(p, "A", "regla-a.png", pngRegla(A.ancho, A.alto, A.paso));
  if (conB) await cargarPng(p, "B", "regla-b.png", pngRegla(B.ancho, B.alto, B.paso));
}

/** Sets both rulers' resolutions by typing them in the dialog, and leaves it open. */
async function escribirAmbas(p) {
  await abrirEscala(p);
  await escribirPpp(p, "A", String(A.ppi));
  await escribirPpp(p, "B", String(B.ppi));
}

/** The fit of a ruler on a panel's canvas, and the canvas box. */
async function ajuste(p, id, regla) {
  const caja = await cajaLienzo(p, id);
  return { caja, ajuste: ajusteVista({ ancho: caja.width, alto: caja.height }, regla) };
}

/**
 * The ticks' mean spacing on a panel's viewport, along its middle row, within
 * the ruler's grey (so that the background's checks are not taken for ticks),
 * leaving out the first and last tick, which the view's edge may cut.
 */
async function pasoEnPantalla(p, id) {
  const imagen = await vistaPanel(p, id);
  const y = imagen.alto / 2;
  const [desde, hasta] = tramoGris(imagen, y);
  return pasoMedio(centrosMarcas(imagen, y, desde, hasta).slice(1, -1));
}

/**
 * The white columns a bar of this length shows: its dark outline, drawn on its
 * edge, and the smoothing beside it take about a pixel at each end, at the
 * scale the bar is drawn.
 */
const blancoDeBarra = (largo, escala) => largo - 2 * escala;

const cercaRelativo = (real, esperado, tolerancia, mensaje) =>
  assert.ok(Math.abs(real - esperado) <= tolerancia * Math.abs(esperado), `${mensaje}: ${real} frente a ${esperado}`);

test("a file's resolution is offered for each format, never applied by itself, and used on request", async () => {
  const imagenes = crearImagenes([
    { archivo: "png.png", formato: "PNG", ancho: 64, alto: 48, opciones: { dpi: [1000, 1000] } },
    { archivo: "jfif.jpg", formato: "JPEG", ancho: 64, alto: 48, opciones: { dpi: [500, 500] } },
    { archivo: "exif.jpg", formato: "JPEG", ancho: 64, alto: 48 },
    { archivo: "bmp.bmp", formato: "BMP", ancho: 64, alto: 48, opciones: { dpi: [1000, 1000] } },
    { archivo: "nada.png", formato: "PNG", ancho: 64, alto: 48 },
  ]);
  // An EXIF block in centimetres after the aspect-only JFIF header: XResolution 200/1, ResolutionUnit 3.
  const tiff = Buffer.from("4d4d002a000000080002011a0005000000010000002601280003000000010003000000000000000000c800000001", "hex");
  const app1 = Buffer.concat([Buffer.from([0xff, 0xe1, 0, 0]), Buffer.from("Exif\0\0", "latin1"), tiff]);
  app1.writeUInt16BE(app1.length - 2, 2);
  const jpeg = imagenes["exif.jpg"];
  const finApp0 = 4 + jpeg.readUInt16BE(4);
  imagenes["exif.jpg"] = Buffer.concat([jpeg.subarray(0, finApp0), app1, jpeg.subarray(finApp0)]);

  const { pagina: p, contexto, errores } = await pagina();
  const CASOS = [
    ["png.png", "image/png", "El archivo indica 1000 ppp."],
    ["jfif.jpg", "image/jpeg", "El archivo indica 500 ppp."],
    ["exif.jpg", "image/jpeg", "El archivo indica 508 ppp."],
    ["bmp.bmp", "image/bmp", "El archivo indica 1000 ppp."],
    ["nada.png", "image/png", null],
  ];
  for (const [nombre, mimeType, oferta] of CASOS) {
    await p.setInputFiles(enPanel("A", "archivo"), { name: nombre, mimeType, buffer: imagenes[nombre] });
    await p.waitForFunction(([s, n]) => document.querySelector(s)?.textContent?.startsWith(n), [enPanel("A", "archivo-nombre"), `${nombre} (`]);
    await abrirEscala(p);
    assert.deepEqual(await lineasMuestra(p, "A"), { titulo: "Muestra A — Captura / Dubitada (FS88)", resolucion: "sin escala", archivo: oferta, error: "" }, nombre);
    await pulsarEnDialogo(p, "Cerrar");
    await sinDialogo(p);
    assert.equal("resolution" in (await sesionGuardada(p)).panels[0], false, `${nombre}: offered only`);
  }
  // The screen shows no bar for a declared resolution that is not used.
  await cargarPng(p, "A", "regla.png", pngRegla(A.ancho, A.alto, A.paso, { ppm: 39370 }));
  const sinBarra = await textosPanel(p, "A", {});
  assert.ok(!sinBarra.some((t) => t.endsWith(" mm")), sinBarra.join(" | "));

  await abrirEscala(p);
  assert.equal((await lineasMuestra(p, "A")).archivo, "El archivo indica 1000 ppp.");
  await p.click(enMuestra("A", 'button:text-is("Usar")'));
  assert.deepEqual(await lineasMuestra(p, "A"), { titulo: "Muestra A — Captura / Dubitada (FS88)", resolucion: "1000 ppp (del archivo)", archivo: null, error: "" });
  await pulsarEnDialogo(p, "Cerrar");
  const sesion = await sesionGuardada(p);
  assert.deepEqual(sesion.panels[0].resolution, { ppi: 1000, source: "file" });
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("typing a resolution: refused when not above zero; kept in the session and read back clamped; another print clears it", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p, { conB: false });
  await abrirEscala(p);
  assert.equal(await p.locator(enMuestra("B", 'button:text-is("Calibrar con regla")')).isDisabled(), true, "no print, no ruler");
  for (const texto of ["0", "-5", ""]) {
    await escribirPpp(p, "A", texto);
    assert.deepEqual(
      { ...(await lineasMuestra(p, "A")), titulo: undefined },
      { titulo: undefined, resolucion: "sin escala", archivo: null, error: "Escriba una resolución mayor que cero." },
      `"${texto}"`,
    );
  }
  await escribirPpp(p, "A", "508.25");
  assert.deepEqual({ ...(await lineasMuestra(p, "A")), titulo: undefined }, { titulo: undefined, resolucion: "508.3 ppp (escrita)", archivo: null, error: "" });
  assert.equal(await tituloDialogo(p), "Escala de las muestras");
  await pulsarEnDialogo(p, "Cerrar");
  await sinDialogo(p);

  const sesion = await sesionGuardada(p);
  assert.deepEqual(sesion.panels[0].resolution, { ppi: 508.25, source: "typed" });
  assert.equal("resolution" in sesion.panels[1], false);

  // Back in: clamped, the unknown source typed; the rest of the session as it was.
  sesion.panels[0].resolution = { ppi: 250000, source: "ruler" };
  sesion.panels[1].resolution = { ppi: 300, source: "scanner" };
  for (const panel of sesion.panels) delete panel.fileName;
  await abrirSesionDocumento(p, sesion, false);
  await abrirEscala(p);
  assert.equal((await lineasMuestra(p, "A")).resolucion, "100000 ppp (calibrada con regla)");
  assert.equal((await lineasMuestra(p, "B")).resolucion, "300 ppp (escrita)");
  await pulsarEnDialogo(p, "Cerrar");
  await cargarPng(p, "A", "otra.png", pngRegla(A.ancho, A.alto, A.paso));
  await abrirEscala(p);
  assert.equal((await lineasMuestra(p, "A")).resolucion, "sin escala", "loading another print clears it");
  assert.equal((await lineasMuestra(p, "B")).resolucion, "300 ppp (escrita)");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("calibrating with a ruler of known spacing gives its resolution within 0.1 %; the refusals change nothing", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p, { conB: false });
  const { caja, ajuste: f } = await ajuste(p, "A", A);
  const sobreMarca = (k) => puntoEnLienzo(caja, f, A, marcaRegla(A.paso, k), A.alto / 2);
  const calibrar = async () => {
    await abrirEscala(p);
    await pulsarEnDialogo(p, "Calibrar con regla");
    await sinDialogo(p);
    await p.waitForSelector(`${marco("A")}.modo-regla`);
    await textosPanel(p, "A", { con: ["Haga clic en dos puntos de la regla"] });
  };
  const clic = (punto) => p.mouse.click(punto.x, punto.y);
  const resolucionA = async () => (await sesionGuardada(p)).panels[0].resolution ?? null;

  // Ticks 0 and 8 are 8 mm apart.
  await calibrar();
  await clic(sobreMarca(0));
  assert.equal(await tituloDialogo(p), null, "one point asks nothing");
  await clic(sobreMarca(8));
  await esperarDialogo(p);
  assert.equal(await tituloDialogo(p), "Distancia entre los dos puntos");
  assert.equal(await p.locator("dialog[open] p").first().textContent(), "Milímetros entre los dos puntos marcados en la regla:");
  for (const texto of ["0", "-2", ""]) {
    await p.fill('dialog[open] input[type="number"]', texto);
    await pulsarEnDialogo(p, "Aceptar");
    assert.equal(await p.locator('dialog[open] [data-parte="error"]').textContent(), "Escriba una distancia mayor que cero.", `"${texto}"`);
  }
  await p.fill('dialog[open] input[type="number"]', "8");
  await pulsarEnDialogo(p, "Aceptar");
  await sinDialogo(p);
  await p.waitForSelector(`${marco("A")}:not(.modo-regla)`);
  const calibrada = await resolucionA();
  assert.equal(calibrada.source, "ruler");
  cercaRelativo(calibrada.ppi, A.ppi, 0.001, "ruler's resolution");

  // Two clicks on one point are no distance, whatever the millimetres; Cancelar then changes nothing.
  await calibrar();
  await clic(sobreMarca(3));
  await clic(sobreMarca(3));
  await esperarDialogo(p);
  await p.fill('dialog[open] input[type="number"]', "5");
  await pulsarEnDialogo(p, "Aceptar");
  assert.equal(await p.locator('dialog[open] [data-parte="error"]').textContent(), "Escriba una distancia mayor que cero.");
  await pulsarEnDialogo(p, "Cancelar");
  await sinDialogo(p);
  assert.deepEqual(await resolucionA(), calibrada);

  // A click beside the print, or Escape, ends the calibration without asking.
  await calibrar();
  await p.mouse.click(caja.x + 5, caja.y + 5);
  await p.waitForSelector(`${marco("A")}:not(.modo-regla)`);
  await textosPanel(p, "A", { sin: ["Haga clic en dos puntos de la regla"] });
  await calibrar();
  await clic(sobreMarca(1));
  await p.keyboard.press("Escape");
  await p.waitForSelector(`${marco("A")}:not(.modo-regla)`);
  await clic(sobreMarca(5));
  await cuadros(p);
  assert.equal(await tituloDialogo(p), null);
  assert.deepEqual(await resolucionA(), calibrada);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("'Igualar escala' side by side makes a millimetre as long in both panels, linked zoom steps keep it, and a value out of range is clamped and told", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  await abrirEscala(p);
  assert.equal(await p.locator('dialog[open] button:text-is("Igualar escala")').isDisabled(), true);
  await escribirPpp(p, "A", String(A.ppi));
  assert.equal(await p.locator('dialog[open] button:text-is("Igualar escala")').isDisabled(), true, "only A has one");
  await escribirPpp(p, "B", String(B.ppi));
  await pulsarEnDialogo(p, "Igualar escala");
  assert.equal(await p.locator('dialog[open] [data-parte="aviso"]').textContent(), "");
  await pulsarEnDialogo(p, "Cerrar");

  const { ajuste: fA } = await ajuste(p, "A", A);
  const enA = await pasoEnPantalla(p, "A");
  cercaRelativo(enA, A.paso * fA, 0.005, "A's millimetre");
  cercaRelativo(await pasoEnPantalla(p, "B"), enA, 0.005, "B's millimetre against A's");

  await p.click("#vincular");
  const caja = await cajaLienzo(p, "A");
  await p.mouse.move(caja.cx, caja.cy);
  for (const delta of [-100, -100]) {
    const antes = await valor(p, "A", "zoom");
    await p.mouse.wheel(0, delta);
    await p.waitForFunction(([s, v]) => document.querySelector(s).textContent !== v, [enPanel("A", "zoom-valor"), antes]);
  }
  const enAZoom = await pasoEnPantalla(p, "A");
  cercaRelativo(enAZoom, A.paso * fA * 1.3, 0.005, "A after two steps");
  cercaRelativo(await pasoEnPantalla(p, "B"), enAZoom, 0.005, "linked steps keep the scales equal");

  await abrirEscala(p);
  await escribirPpp(p, "B", "50");
  await pulsarEnDialogo(p, "Igualar escala");
  const aviso = await p.locator('dialog[open] [data-parte="aviso"]').textContent();
  const partes = /^La escala necesaria \((\d+(?:\.\d)?) %\) está fuera del rango; se ajustó al límite\.$/.exec(aviso);
  assert.ok(partes && Number(partes[1]) > 600, aviso);
  await pulsarEnDialogo(p, "Cerrar");
  assert.equal(await valor(p, "B", "zoom"), "600%");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("'Igualar escala' in the overlay view draws the top print at the base print's physical scale, and linked zoom steps keep it", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  await p.click("#ver-superpuesta");
  await escribirAmbas(p);
  await pulsarEnDialogo(p, "Igualar escala");
  assert.equal(await p.locator('dialog[open] [data-parte="aviso"]').textContent(), "");
  await pulsarEnDialogo(p, "Cerrar");
  // B's larger side is drawn to A's (× 400/450), and then 40 / (36 × 400/450) = 1.25 times more.
  assert.equal(await valor(p, "A", "zoom"), "100%");
  assert.equal(await p.locator("#sup-escala-valor").textContent(), "125%");
  /** The base's and the top print's millimetre on screen, each seen alone. */
  const milimetros = async () => {
    await deslizar(p, "#sup-opacidad", 0);
    const base = await pasoEnPantalla(p, "A");
    await deslizar(p, "#sup-opacidad", 100);
    return [base, await pasoEnPantalla(p, "A")];
  };
  const [base, arriba] = await milimetros();
  cercaRelativo(arriba, base, 0.005, "top print's millimetre against the base's");

  // Linked, the overlay's zoom steps keep the two scales equal.
  await p.click("#vincular");
  const caja = await cajaLienzo(p, "A");
  await p.mouse.move(caja.cx, caja.cy);
  await p.mouse.wheel(0, -100);
  await p.waitForFunction(([s]) => document.querySelector(s).textContent !== "100%", [enPanel("A", "zoom-valor")]);
  const [baseZoom, arribaZoom] = await milimetros();
  cercaRelativo(baseZoom, base * 1.15, 0.005, "the base after a linked step");
  cercaRelativo(arribaZoom, baseZoom, 0.005, "the top print after a linked step");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("measuring: two clicks give the length in millimetres and pixels, or pixels alone; the next click or Escape takes it away; nothing is saved", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  await abrirEscala(p);
  await escribirPpp(p, "A", String(A.ppi));
  await pulsarEnDialogo(p, "Cerrar");
  const antes = await sesionGuardada(p);
  const boton = enPanel("A", "modo-medir");
  await p.click(boton);
  assert.equal(await p.locator(boton).getAttribute("aria-pressed"), "true");
  assert.equal(await p.locator(enPanel("A", "modo-mover")).getAttribute("aria-pressed"), "false");
  await p.waitForSelector(`${marco("A")}.mode-mark`);

  const { caja, ajuste: f } = await ajuste(p, "A", A);
  const sobreMarca = (k) => puntoEnLienzo(caja, f, A, marcaRegla(A.paso, k), A.alto / 3);
  for (const k of [0, 5]) await p.mouse.click(sobreMarca(k).x, sobreMarca(k).y);
  await textosPanel(p, "A", { con: ["5.00 mm (200 px)"] });
  await p.mouse.click(sobreMarca(1).x, sobreMarca(1).y);
  await textosPanel(p, "A", { sin: ["5.00 mm (200 px)"] });
  await p.mouse.click(sobreMarca(8).x, sobreMarca(8).y);
  await textosPanel(p, "A", { con: ["7.00 mm (280 px)"] });
  await p.keyboard.press("Escape");
  await textosPanel(p, "A", { sin: ["7.00 mm (280 px)"] });

  // B has no resolution: pixels alone.
  const { caja: cajaB, ajuste: fB } = await ajuste(p, "B", B);
  await p.click(enPanel("B", "modo-medir"));
  for (const k of [2, 4]) {
    const q = puntoEnLienzo(cajaB, fB, B, marcaRegla(B.paso, k), B.alto / 2);
    await p.mouse.click(q.x, q.y);
  }
  await textosPanel(p, "B", { con: ["72 px"] });

  const despues = await sesionGuardada(p);
  despues.metadata.exportedAt = antes.metadata.exportedAt;
  assert.deepEqual(despues, antes, "measurements are not stored");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("while pairs are on, a marker's chip tells in its tooltip the distance to the marker before it; off, nothing", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  const { caja, ajuste: f } = await ajuste(p, "A", A);
  await p.click(enPanel("A", "modo-marcar"));
  for (const k of [0, 5, 7]) {
    const q = puntoEnLienzo(caja, f, A, marcaRegla(A.paso, k), A.alto / 2);
    await p.mouse.click(q.x, q.y);
    await esperarDialogo(p);
    await pulsarEnDialogo(p, "Aceptar");
    await sinDialogo(p);
  }
  // The list builds its chips as its box settles: wait for the titles asked, then compare.
  const titulos = async (esperados) => {
    const selector = `${enPanel("A", "marcadores")} .marker-chip`;
    await p
      .waitForFunction(
        ([s, e]) => JSON.stringify([...document.querySelectorAll(s)].map((c) => c.title)) === e,
        [selector, JSON.stringify(esperados)],
        { timeout: 5000 },
      )
      .catch(() => {});
    return p.locator(selector).evaluateAll((chips) => chips.map((c) => c.title));
  };
  assert.deepEqual(await titulos(["", "", ""]), ["", "", ""], "pairs off: no tooltip");
  await p.click("#pares");
  assert.deepEqual(await titulos(["", "200 px", "80 px"]), ["", "200 px", "80 px"]);
  await abrirEscala(p);
  await escribirPpp(p, "A", String(A.ppi));
  await pulsarEnDialogo(p, "Cerrar");
  assert.deepEqual(await titulos(["", "5.00 mm (200 px)", "2.00 mm (80 px)"]), ["", "5.00 mm (200 px)", "2.00 mm (80 px)"]);
  await p.click("#pares");
  assert.deepEqual(await titulos(["", "", ""]), ["", "", ""], "pairs off again");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the scale bar: its length matches its label on screen at any zoom, on the sheet and on the enhanced image; no resolution, no bar", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  await abrirEscala(p);
  await escribirPpp(p, "A", String(A.ppi));
  await pulsarEnDialogo(p, "Cerrar");
  const { caja, ajuste: f } = await ajuste(p, "A", A);
  const filaBarra = caja.height - 16 - 3;

  /** The bar on screen for a zoom: the label drawn and the white run's length against mm × pixels per mm. */
  const barraEnPantalla = async (zoom) => {
    const pxPorMm = A.paso * f * zoom;
    const mm = [1, 2, 5, 10, 20].filter((l) => l * pxPorMm < caja.width / 4).at(-1);
    await textosPanel(p, "A", { con: [`${mm} mm`] });
    const tramo = tramoBlanco(await vistaPanel(p, "A"), filaBarra, 10);
    assert.ok(Math.abs(tramo.largo - blancoDeBarra(mm * pxPorMm, 1)) <= 1, `zoom ${zoom}: ${tramo.largo} px for ${mm} mm at ${pxPorMm} px/mm`);
    assert.ok(Math.abs(tramo.desde - 17) <= 1, `starts at ${tramo.desde}`);
    return mm;
  };
  const mm1 = await barraEnPantalla(1);
  await deslizar(p, enPanel("A", "zoom"), 0.5);
  const mm2 = await barraEnPantalla(0.5);
  assert.notEqual(mm1, mm2, "the bar follows the zoom");
  const textosB = await textosPanel(p, "B", {});
  assert.ok(!textosB.some((t) => t.endsWith(" mm")), `B has no resolution: ${textosB.join(" | ")}`);

  // The sheet replays the view: the bar keeps its length against the print.
  const hoja = await exportar(p, "#exportar-png");
  assert.equal(hoja.textos.resolutionA, "1016 ppp (escrita)");
  assert.equal("resolutionB" in hoja.textos, false);
  const g = geometriaHoja(1, 1);
  const e = encuadre(areaImagen(24, 924, g.yP), { ancho: caja.width, alto: caja.height });
  const enHoja = tramoBlanco(hoja.imagen, e.y + filaBarra * e.escala, e.x + 8 * e.escala);
  const largoHoja = mm2 * A.paso * f * 0.5 * e.escala;
  assert.ok(Math.abs(enHoja.largo - blancoDeBarra(largoHoja, e.escala)) <= 1, `sheet: ${enHoja.largo} px for ${largoHoja}`);
  const enHojaB = tramoBlanco(hoja.imagen, e.y + filaBarra * e.escala, 24 + 948 + 14);
  assert.ok(enHojaB.desde > 24 + 948 + 14 + 40, "no bar in B's box");

  // The enhanced image at the print's own pixels: 40 a millimetre, under a quarter of 400 → 2 mm.
  const realzada = await exportar(p, enPanel("A", "guardar-realzada"));
  assert.equal(realzada.textos.resolutionA, "1016 ppp (escrita)");
  const enRealzada = tramoBlanco(realzada.imagen, A.alto - 16 - 3, 8);
  assert.ok(Math.abs(enRealzada.largo - blancoDeBarra(2 * A.paso, 1)) <= 1, `enhanced: ${enRealzada.largo} px for 2 mm`);
  const sinResolucion = await exportar(p, enPanel("B", "guardar-realzada"));
  assert.equal("resolutionB" in sinResolucion.textos, false);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the court chart draws both rulers at one physical scale and carries each one's bar, as long as its label", async () => {
  const { pagina: p, contexto, errores } = await pagina();
  await reglas(p);
  await escribirAmbas(p);
  await pulsarEnDialogo(p, "Cerrar");
  await p.click("#pares");
  const carta = await exportar(p, "#carta");
  assert.equal(carta.textos.resolutionA, "1016 ppp (escrita)");
  assert.equal(carta.textos.resolutionB, "914.4 ppp (escrita)");

  // B is the larger print in millimetres (12.5 × 5 against 10 × 4): it fills its room's width.
  const marco = marcoCarta();
  const anchoRegion = marco.A.ancho - 2 * 120;
  const pxPorMm = anchoRegion / ((B.ancho * 25.4) / B.ppi);
  const fila = marco.A.y + 56 + 120 + (marco.A.alto - 56 - 240) / 2;
  for (const id of ["A", "B"]) {
    const mitad = marco[id];
    const [desde, hasta] = tramoGris(carta.imagen, fila);
    const centros = centrosMarcas(carta.imagen, fila, Math.max(desde, mitad.x), Math.min(hasta, mitad.x + mitad.ancho)).slice(1, -1);
    cercaRelativo(pasoMedio(centros), pxPorMm, 0.005, `${id}'s millimetre on the chart`);
  }

  // Each bar in its print's column of the title block: its dark ends as far apart as its length.
  const b = marco.bloque;
  const columna = (b.ancho - 60 - 40) / 2;
  const mm = [1, 2, 5, 10, 20].filter((l) => l * pxPorMm < marco.A.ancho / 4).at(-1);
  for (const [i, id] of ["A", "B"].entries()) {
    const x = b.x + 30 + i * (columna + 40);
    const y = b.y + b.alto - 8 - 6;
    const oscuras = [];
    for (let c = Math.floor(x - 10); c < x + mm * pxPorMm + 10; c++) if (pixel(carta.imagen, c, y)[0] < 128) oscuras.push(c);
    assert.ok(oscuras.length >= 2, `${id}: no bar at (${x}, ${y})`);
    const largo = oscuras.at(-1) - oscuras[0];
    assert.ok(Math.abs(largo - mm * pxPorMm) <= 3, `${id}: bar ${largo} px for ${mm} mm (${mm * pxPorMm})`);
  }
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("with no resolution set, a file that declares one gives the same screen, sheet, enhanced image and session as one that does not", async () => {
  const vistas = [];
  for (const ppm of [undefined, 39370]) {
    const { pagina: p, contexto, errores } = await pagina();
    await cargarPng(p, "A", "regla.png", pngRegla(A.ancho, A.alto, A.paso, { ppm }));
    await cargarPng(p, "B", "regla-b.png", pngRegla(B.ancho, B.alto, B.paso, { ppm }));
    const pantalla = [await vistaPanel(p, "A"), await vistaPanel(p, "B")];
    const hoja = await exportar(p, "#exportar-png");
    const realzada = await exportar(p, enPanel("A", "guardar-realzada"));
    const sesion = await sesionGuardada(p);
    for (const panel of sesion.panels) delete panel.sha256;
    delete sesion.metadata.exportedAt;
    const sinHuellas = (textos) => Object.fromEntries(Object.entries(textos).filter(([k]) => !/^sha256|^Creation Time$/.test(k)));
    // The sheet below its title box, which carries the moment of the export.
    const inicioPaneles = geometriaHoja(1, 1).yP * hoja.imagen.ancho * 4;
    vistas.push({
      pantalla: pantalla.map((v) => sha256(v.rgba)),
      hoja: sha256(hoja.imagen.rgba.subarray(inicioPaneles)),
      textosHoja: sinHuellas(hoja.textos),
      realzada: sha256(realzada.imagen.rgba),
      textosRealzada: sinHuellas(realzada.textos),
      sesion,
    });
    assert.deepEqual(errores, []);
    await contexto.close();
  }
  const [sin, con] = vistas;
  for (const clave of Object.keys(sin)) assert.deepEqual(con[clave], sin[clave], clave);
});
