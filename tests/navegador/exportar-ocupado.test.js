// Exports while they are being built. The exports' worker script is held back
// at the network, so an export stays in the middle of its work for as long as
// the test needs: its button is busy, a second press and the shortcuts change
// nothing, other exports wait their turn and reach the host in the order of
// the requests, and long work shows its progress in the header.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel, valor } from "./panel-apoyo.js";
import { cargarPng, cuadrantes, deslizar, guardados } from "./exportar-apoyo.js";

prepararNavegador();

const BOTON_A = enPanel("A", "guardar-realzada");

/**
 * Holds back the worker's script until `soltar` is called.
 * @param {import("playwright-core").Page} pagina
 */
async function retenerTrabajo(pagina) {
  /** @type {() => void} */
  let soltar = () => {};
  /** @type {() => void} */
  let pedir = () => {};
  const suelto = new Promise((listo) => (soltar = () => listo(undefined)));
  const pedido = new Promise((listo) => (pedir = () => listo(undefined)));
  await pagina.route("**/assets/revelado.js", async (ruta) => {
    pedir();
    await suelto;
    await ruta.continue();
  });
  return {
    soltar,
    /** Settles once the page has asked for the worker: the export is in the middle of its work. */
    pedido: () => pedido,
  };
}

/** The names of the saves requested so far, in order. */
const nombres = (pagina) =>
  pagina.evaluate(() =>
    window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").map((p) => decodeURIComponent(p.cabeceras.nombre)),
  );

/** Waits until no export is being built or waiting. */
const sinExportaciones = (pagina) => pagina.waitForSelector("#aplicacion:not(.ocupada)", { state: "attached" });

async function conHuella() {
  const abierta = await abrirPagina(navegador, servidor.base);
  await cargarPng(abierta.pagina, "A", "muestra.png", cuadrantes(200, 120));
  return abierta;
}

test("while the enhanced image is built its button is busy, a second press and shortcuts change nothing, then it is saved as requested", async () => {
  const { pagina, contexto, errores } = await conHuella();
  const trabajo = await retenerTrabajo(pagina);
  await pagina.click(BOTON_A);
  await trabajo.pedido();

  assert.equal(await pagina.locator(BOTON_A).isDisabled(), true);
  assert.equal(await pagina.getAttribute(BOTON_A, "aria-busy"), "true");
  const cursores = await pagina.evaluate(() =>
    [document.querySelector('#panel-A [data-parte="guardar-realzada"]'), document.querySelector('#panel-A [data-parte="lienzo"]'), document.querySelector('#panel-B [data-parte="brillo"]')]
      .map((e) => getComputedStyle(e).cursor),
  );
  assert.deepEqual(cursores, ["progress", "progress", "progress"]);

  // A second press, with the focus on the button as the user left it, and the shortcuts of the panel.
  await pagina.locator(BOTON_A).focus();
  await pagina.keyboard.press("Enter");
  await pagina.click(BOTON_A, { force: true });
  await pagina.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
  for (const tecla of ["r", "e", "-", "m", "i", "v", "ArrowLeft", "Control+z"]) await pagina.keyboard.press(tecla);
  // The panel's own controls: a slider dragged, a button, the canvas's wheel and a drag.
  await deslizar(pagina, enPanel("A", "brillo"), 150);
  await pagina.click(enPanel("A", "invertir"), { force: true });
  const lienzo = await pagina.locator(enPanel("A", "lienzo")).boundingBox();
  await pagina.mouse.move(lienzo.x + lienzo.width / 2, lienzo.y + lienzo.height / 2);
  await pagina.mouse.wheel(0, -200);
  await pagina.mouse.down();
  await pagina.mouse.move(lienzo.x + lienzo.width / 2 + 80, lienzo.y + lienzo.height / 2 + 40, { steps: 4 });
  await pagina.mouse.up();

  const ajustes = async () => ({
    rotacion: await valor(pagina, "A", "rotacion"),
    zoom: await valor(pagina, "A", "zoom"),
    brillo: await valor(pagina, "A", "brillo"),
    invertir: await pagina.getAttribute(enPanel("A", "invertir"), "aria-pressed"),
    espejo: await pagina.getAttribute(enPanel("A", "espejo"), "aria-pressed"),
    marcar: await pagina.getAttribute(enPanel("A", "modo-marcar"), "aria-pressed"),
    superpuesta: await pagina.locator("#barra-superposicion").evaluate((b) => b.classList.contains("visible")),
  });
  const quieto = { rotacion: "0°", zoom: "100%", brillo: "100%", invertir: "false", espejo: "false", marcar: "false", superpuesta: false };
  assert.deepEqual(await ajustes(), quieto);
  assert.equal(await guardados(pagina), 0);

  trabajo.soltar();
  await sinExportaciones(pagina);
  assert.deepEqual(await nombres(pagina), ["muestra_REALZADA_B100_C100_G100.png"]);
  assert.deepEqual(await ajustes(), quieto);
  assert.equal(await pagina.locator(BOTON_A).isDisabled(), false);
  assert.equal(await pagina.getAttribute(BOTON_A, "aria-busy"), null);
  assert.notEqual(await pagina.locator(enPanel("A", "lienzo")).evaluate((e) => getComputedStyle(e).cursor), "progress");

  // Afterwards the shortcuts act again.
  await pagina.keyboard.press("r");
  assert.equal(await valor(pagina, "A", "rotacion"), "90°");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("exports requested while one is built wait their turn: the saves come in the order of the requests", async () => {
  const { pagina, contexto, errores } = await conHuella();
  await pagina.fill("#caso", "EXP-9");
  const trabajo = await retenerTrabajo(pagina);
  await pagina.click(BOTON_A);
  await trabajo.pedido();
  await pagina.click("#exportar-png");
  await pagina.click("#exportar-json");
  await pagina.click("#guardar-sesion");
  // Each waiting export is busy too, and a second request of it is ignored.
  for (const boton of ["#exportar-png", "#exportar-json", "#guardar-sesion"]) {
    assert.equal(await pagina.locator(boton).isDisabled(), true, boton);
  }
  await pagina.click("#exportar-png", { force: true });
  // The case field takes no typing while the exports that write it are built.
  await pagina.locator("#caso").press("End");
  await pagina.keyboard.type("X");
  assert.equal(await pagina.inputValue("#caso"), "EXP-9");
  assert.equal(await guardados(pagina), 0);

  trabajo.soltar();
  await sinExportaciones(pagina);
  const lista = await nombres(pagina);
  assert.equal(lista.length, 4, lista.join(", "));
  assert.equal(lista[0], "muestra_REALZADA_B100_C100_G100.png");
  assert.match(lista[1], /^VELDORANTIKA_PRINT_EXP-9_\d{13}\.png$/);
  assert.match(lista[2], /^VELDORANTIKA_Marcadores_EXP-9_\d{13}\.json$/);
  assert.match(lista[3], /^VELDORANTIKA_Sesion_EXP-9_\d{13}\.json$/);
  // Typing works again.
  await pagina.locator("#caso").press("End");
  await pagina.keyboard.type("X");
  assert.equal(await pagina.inputValue("#caso"), "EXP-9X");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("work that lasts shows its progress in the subtitle's place, rising, gone when the dialog opens; quick work shows none", async () => {
  const { pagina, contexto, errores } = await conHuella();
  // The page's clock stands still unless the test moves it, so "lasting" is the test's to say.
  await pagina.clock.install();
  await pagina.clock.pauseAt(Date.now() + 1000);
  await pagina.evaluate(() => {
    window.__LINEAS__ = [];
    const linea = document.getElementById("progreso-exportacion");
    new MutationObserver(() => window.__LINEAS__.push(linea.hidden ? null : linea.textContent)).observe(linea, {
      attributes: true, childList: true, characterData: true, subtree: true,
    });
  });
  const visible = () => pagina.evaluate(() => [document.getElementById("lema").hidden, document.getElementById("progreso-exportacion").hidden]);

  // Quick: the export ends before its half second has passed, and nothing shows, then or later.
  await pagina.click(BOTON_A);
  await sinExportaciones(pagina);
  await pagina.clock.fastForward(2000);
  assert.deepEqual(await visible(), [false, true]);
  assert.deepEqual(await pagina.evaluate(() => window.__LINEAS__.filter((l) => l !== null)), []);

  // Lasting: held in the middle of its work past half a second.
  const trabajo = await retenerTrabajo(pagina);
  await pagina.click(BOTON_A);
  await trabajo.pedido();
  await pagina.clock.fastForward(600);
  await pagina.waitForFunction(() => !document.getElementById("progreso-exportacion").hidden);
  assert.deepEqual(await visible(), [true, false]);
  assert.equal(await pagina.textContent("#progreso-exportacion"), "Preparando la imagen realzada… 0 %");
  trabajo.soltar();
  await sinExportaciones(pagina);
  assert.deepEqual(await visible(), [false, true]);
  const lineas = await pagina.evaluate(() => window.__LINEAS__);
  assert.equal(lineas.at(-1), null, "the line is gone at the end");
  const porcentajes = lineas.filter((l) => l !== null).map((l) => {
    const m = /^Preparando la imagen realzada… (\d+) %$/.exec(l);
    assert.ok(m, l);
    return Number(m[1]);
  });
  assert.ok(porcentajes.length >= 2, porcentajes.join(", "));
  for (let i = 1; i < porcentajes.length; i++) assert.ok(porcentajes[i] >= porcentajes[i - 1], porcentajes.join(", "));
  assert.ok(porcentajes.at(-1) <= 100);
  assert.equal(await guardados(pagina), 2);
  assert.deepEqual(errores, []);
  await contexto.close();
});
