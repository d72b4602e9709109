// Marker editing as a user does it: clicks in mark mode answered in the note
// dialog, the chips below the canvas, "Deshacer" and "Limpiar". Images go into
// the panels through the panel's own file chooser, drawn by code.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, cajaLienzo, enPanel, esperarDialogo, fichas, pausa, pedirCierre, sinDialogo, tituloDialogo } from "./panel-apoyo.js";

prepararNavegador();

/**
 * A click at an offset from the canvas's centre, answered with a note; waits
 * until the panel lists one chip more. The dialog loses its open state before
 * its answer reaches the page, so its closing alone says nothing of the marker.
 */
async function marcarEn(pagina, id, dx, dy, nota) {
  const chips = `${enPanel(id, "marcadores")} .marker-chip`;
  const antes = await pagina.locator(chips).count();
  const caja = await cajaLienzo(pagina, id);
  await pagina.mouse.click(caja.cx + dx, caja.cy + dy);
  await esperarDialogo(pagina);
  await pagina.keyboard.type(nota);
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
  await pagina.waitForFunction(([s, n]) => document.querySelectorAll(s).length === n, [chips, antes + 1]);
}

/** Whether closing the window would ask first, i.e. the workspace has unsaved changes. */
async function hayCambios(pagina) {
  if ((await pedirCierre(pagina)) === "cerrada") return false;
  await pagina.keyboard.press("Escape");
  await sinDialogo(pagina);
  return true;
}

async function preparar(opciones) {
  const abierta = await abrirPagina(navegador, servidor.base, opciones);
  await cargarImagen(abierta.pagina, "A");
  await abierta.pagina.click(enPanel("A", "modo-marcar"));
  return abierta;
}

test("a fresh panel's list says how to place markers", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  for (const id of ["A", "B"]) {
    assert.equal(
      await pagina.textContent(`${enPanel(id, "marcadores")} .markers-empty`),
      `Sin marcadores en ${id}. Active «Marcador» y haga clic sobre la huella.`,
    );
  }
  await contexto.close();
});

test("the note question is titled with the next number; an empty note gives a chip without a dash", async () => {
  const { pagina, contexto, errores } = await preparar();
  await marcarEn(pagina, "A", 0, 0, "bifurcación");
  await marcarEn(pagina, "A", 40, 20, "   ");
  const caja = await cajaLienzo(pagina, "A");
  await pagina.mouse.click(caja.cx - 40, caja.cy);
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "Marcador #3");
  assert.deepEqual(
    await pagina.evaluate(() => [...document.querySelectorAll("dialog[open] p")].map((p) => p.textContent)),
    ["Nota o detalle (opcional)."],
  );
  assert.equal(await pagina.getAttribute("dialog[open] input", "placeholder"), "Ej. bifurcación, terminación");
  // Cancelling adds nothing.
  await pagina.keyboard.press("Escape");
  await sinDialogo(pagina);
  assert.deepEqual(
    (await fichas(pagina, "A")).map((f) => [f.numero, f.texto, f.tooltip]),
    [
      ["1", "#1 — bifurcación", "Eliminar el marcador 1"],
      ["2", "#2", "Eliminar el marcador 2"],
    ],
  );
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a click off the image, or on a panel without one, asks nothing", async () => {
  const { pagina, contexto } = await preparar();
  const caja = await cajaLienzo(pagina, "A");
  // The 200 × 120 image is drawn 300 × 180 about the centre; 5 px above its top edge:
  await pagina.mouse.click(caja.cx, caja.cy - 95);
  await pagina.click(enPanel("B", "modo-marcar"));
  const cajaB = await cajaLienzo(pagina, "B");
  await pagina.mouse.click(cajaB.cx, cajaB.cy);
  await pausa(pagina);
  assert.equal(await tituloDialogo(pagina), null);
  assert.equal(await hayCambios(pagina), false);
  await contexto.close();
});

test("in the overlay view a click over panel B's image asks nothing while panel A has none", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "B");
  await pagina.click("#ver-superpuesta");
  await pagina.click(enPanel("A", "modo-marcar"));
  const caja = await cajaLienzo(pagina, "A");
  await pagina.mouse.click(caja.cx, caja.cy);
  await pausa(pagina);
  assert.equal(await tituloDialogo(pagina), null);
  // Once panel A has its image, the same click asks for panel A's marker.
  await pagina.click("#ver-lado");
  await cargarImagen(pagina, "A");
  await pagina.click("#ver-superpuesta");
  await marcarEn(pagina, "A", 0, 0, "en A");
  assert.deepEqual((await fichas(pagina, "A")).map((f) => f.texto), ["#1 — en A"]);
  assert.equal(await pagina.locator(`${enPanel("B", "marcadores")} .marker-chip`).count(), 0);
  await contexto.close();
});

test("deleting marker 2 of 3 renumbers the third; Deshacer then removes the one now last", async () => {
  const { pagina, contexto } = await preparar();
  await marcarEn(pagina, "A", -60, 0, "uno");
  await marcarEn(pagina, "A", 0, 0, "dos");
  await marcarEn(pagina, "A", 60, 0, "tres");
  await pagina.click(`${enPanel("A", "marcadores")} .marker-chip:nth-child(2) button`);
  assert.deepEqual(
    (await fichas(pagina, "A")).map((f) => [f.numero, f.texto, f.tooltip]),
    [
      ["1", "#1 — uno", "Eliminar el marcador 1"],
      ["2", "#2 — tres", "Eliminar el marcador 2"],
    ],
  );
  await pagina.click(enPanel("A", "deshacer"));
  assert.deepEqual((await fichas(pagina, "A")).map((f) => f.texto), ["#1 — uno"]);
  await pagina.click(enPanel("A", "deshacer"));
  assert.equal(await pagina.locator(`${enPanel("A", "marcadores")} .markers-empty`).count(), 1);
  await contexto.close();
});

test("Deshacer on an empty list leaves the workspace unchanged", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await pagina.click(enPanel("A", "deshacer"));
  assert.equal(await hayCambios(pagina), false);
  await pagina.click(enPanel("A", "modo-marcar"));
  await pagina.click(enPanel("A", "modo-mover"));
  assert.equal(await hayCambios(pagina), false);
  await contexto.close();
});

test("Limpiar asks with the count and keeps every marker on Cancelar or Escape", async () => {
  const { pagina, contexto } = await preparar();
  // Without markers there is nothing to ask.
  await pagina.click(enPanel("A", "limpiar"));
  await pausa(pagina);
  assert.equal(await tituloDialogo(pagina), null);

  await marcarEn(pagina, "A", 0, 0, "núcleo");
  for (const cerrar of ["Escape", "Cancelar"]) {
    await pagina.click(enPanel("A", "limpiar"));
    await esperarDialogo(pagina);
    assert.equal(await tituloDialogo(pagina), "Borrar todos los marcadores");
    assert.equal(await pagina.textContent("dialog[open] p"), "Se borrarán los 1 marcadores de la Muestra A.");
    assert.deepEqual(await pagina.locator("dialog[open] .dialogo-pie button").allTextContents(), ["Cancelar", "Borrar"]);
    if (cerrar === "Escape") await pagina.keyboard.press("Escape");
    else await pagina.click("dialog[open] button:text-is('Cancelar')");
    await sinDialogo(pagina);
    assert.equal((await fichas(pagina, "A")).length, 1, cerrar);
  }
  await pagina.click(enPanel("A", "limpiar"));
  await pagina.click("dialog[open] button:text-is('Borrar')");
  await sinDialogo(pagina);
  assert.equal(
    await pagina.textContent(`${enPanel("A", "marcadores")} .markers-empty`),
    "Sin marcadores en A. Active «Marcador» y haga clic sobre la huella.",
  );
  await contexto.close();
});

test("a marker keeps its colour when the panel's colour is changed afterwards", async () => {
  const { pagina, contexto } = await preparar();
  await marcarEn(pagina, "A", 0, 0, "");
  await pagina.click(`${enPanel("A", "colores")} [data-color="#06b6d4"]`);
  await marcarEn(pagina, "A", 50, 0, "");
  assert.deepEqual(
    (await fichas(pagina, "A")).map((f) => f.color),
    ["rgb(239, 68, 68)", "rgb(6, 182, 212)"],
  );
  await contexto.close();
});

test("a placed marker is drawn where it was clicked, and stays on the image as the view changes", async () => {
  const { pagina, contexto } = await preparar();
  const caja = await cajaLienzo(pagina, "A");
  await marcarEn(pagina, "A", 60, 30, "");
  /** The colour shown at a canvas point, read after the next redraw. */
  const color = (x, y) =>
    pagina.evaluate(
      async ([s, x, y]) => {
        await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
        const lienzo = document.querySelector(s);
        const escala = lienzo.width / lienzo.clientWidth;
        return window.__LECTURA__.pixel(lienzo, Math.round(x * escala), Math.round(y * escala));
      },
      [enPanel("A", "lienzo"), x, y],
    );
  const rojo = (c) => c.every((v, i) => Math.abs(v - [239, 68, 68, 255][i]) <= 3);
  // The marker's dot, in the panel's first colour, on the clicked point.
  const enClic = await color(caja.width / 2 + 60, caja.height / 2 + 30);
  assert.ok(rojo(enClic), String(enClic));
  // Turned by 180° about the image's centre, the marked point lies opposite.
  await pagina.locator(enPanel("A", "rotacion")).fill("180");
  const opuesto = await color(caja.width / 2 - 60, caja.height / 2 - 30);
  assert.ok(rojo(opuesto), String(opuesto));
  assert.ok(!rojo(await color(caja.width / 2 + 60, caja.height / 2 + 30)));
  await contexto.close();
});
