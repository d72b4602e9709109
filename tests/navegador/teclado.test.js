// The keyboard shortcuts: each does what its button or control does, on the
// panel last used, and none acts while a text is typed or a dialog is open.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, cajaLienzo, enPanel, esperarDialogo, fichas, pedirCierre, pedidos, sinDialogo, tituloDialogo, valor } from "./panel-apoyo.js";
import { dosHuellas, pulsado, sesionGuardada } from "./herramientas-apoyo.js";

prepararNavegador();

/** Places a marker at the centre of a panel with an empty note, through its buttons. */
async function marcarCentro(pagina, id) {
  await pagina.click(enPanel(id, "modo-marcar"));
  const caja = await cajaLienzo(pagina, id);
  await pagina.mouse.click(caja.cx, caja.cy);
  await esperarDialogo(pagina);
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
  await pagina.click(enPanel(id, "modo-mover"));
}

test("each shortcut acts once on the panel last used, as its control does", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  await marcarCentro(pagina, "B");
  await marcarCentro(pagina, "B");
  // A press on B's canvas makes B the panel last used.
  const caja = await cajaLienzo(pagina, "B");
  await pagina.mouse.click(caja.cx, caja.cy);
  await pagina.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());

  const panX = async () => (await sesionGuardada(pagina)).panels.map((p) => p.panX);
  const [, panInicial] = await panX();
  const casos = [
    { tecla: "+", ver: async () => [await valor(pagina, "A", "zoom"), await valor(pagina, "B", "zoom")], es: ["100%", "115%"] },
    { tecla: "-", ver: async () => [await valor(pagina, "A", "zoom"), await valor(pagina, "B", "zoom")], es: ["100%", "100%"] },
    { tecla: "r", ver: async () => [await valor(pagina, "A", "rotacion"), await valor(pagina, "B", "rotacion")], es: ["0°", "90°"] },
    { tecla: "Shift+R", ver: async () => valor(pagina, "B", "rotacion"), es: "0°" },
    { tecla: "i", ver: async () => [await pulsado(pagina, enPanel("A", "invertir")), await pulsado(pagina, enPanel("B", "invertir"))], es: [false, true] },
    { tecla: "e", ver: async () => [await pulsado(pagina, enPanel("A", "espejo")), await pulsado(pagina, enPanel("B", "espejo"))], es: [false, true] },
    { tecla: "m", ver: async () => [await pulsado(pagina, enPanel("B", "modo-marcar")), await pulsado(pagina, enPanel("A", "modo-marcar"))], es: [true, false] },
    { tecla: "m", ver: async () => pulsado(pagina, enPanel("B", "modo-mover")), es: true },
    { tecla: "Control+z", ver: async () => (await fichas(pagina, "B")).length, es: 1 },
    { tecla: "l", ver: async () => pagina.locator("#lupa-boton").textContent(), es: "🔍 Lupa: ON" },
    { tecla: "l", ver: async () => pagina.locator("#lupa-boton").textContent(), es: "🔍 Lupa: OFF" },
    { tecla: "v", ver: async () => pulsado(pagina, "#ver-superpuesta").catch(() => pagina.locator("#ver-superpuesta").evaluate((b) => b.classList.contains("active"))), es: true },
    { tecla: "v", ver: async () => pagina.locator("#ver-lado").evaluate((b) => b.classList.contains("active")), es: true },
  ];
  for (const { tecla, ver, es } of casos) {
    await pagina.keyboard.press(tecla);
    assert.deepEqual(await ver(), es, tecla);
  }

  // With the pointer over a panel's canvas, the arrows move the image 20
  // layout pixels: its pan by 20 ÷ its fit.
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.keyboard.press("ArrowRight");
  await pagina.keyboard.press("ArrowRight");
  await pagina.keyboard.press("ArrowUp");
  const s = await sesionGuardada(pagina);
  const porPixel = (s.panels[1].panX - panInicial) / 40;
  assert.ok(porPixel > 0, "B moved right");
  assert.ok(Math.abs(s.panels[1].panY - -20 * porPixel) < 1e-9, "and up by half as much");
  assert.equal(s.panels[0].panX, 0, "A did not move");

  const antes = (await pedidos(pagina, "guardar_archivo")).length;
  await pagina.keyboard.press("Control+s");
  await pagina.waitForFunction((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length > n, antes);
  assert.match(decodeURIComponent((await pedidos(pagina, "guardar_archivo"))[antes].cabeceras.nombre), /^VELDORANTIKA_Sesion_.*\.json$/);

  // Ctrl+O clicks the session's file chooser. The click is read in the page (and
  // the dialog kept shut): Playwright's file chooser event only comes once its
  // interception has reached the browser, which a press sent at once can overtake.
  await pagina.evaluate(() => {
    const leer = (e) => {
      if (!(e.target instanceof HTMLInputElement) || e.target.type !== "file") return;
      window.__SELECTOR__ = e.target.id;
      e.preventDefault();
      document.removeEventListener("click", leer, true);
    };
    document.addEventListener("click", leer, true);
  });
  await pagina.keyboard.press("Control+o");
  assert.equal(await (await pagina.waitForFunction(() => window.__SELECTOR__)).jsonValue(), "archivo-sesion");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("at start and in the overlay view the shortcuts act on panel A; a control of a panel makes it the one", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const giros = async () => [await valor(pagina, "A", "rotacion"), await valor(pagina, "B", "rotacion")];
  await pagina.keyboard.press("r");
  assert.deepEqual(await giros(), ["90°", "0°"]);
  await pagina.click(enPanel("B", "guia"));
  await pagina.keyboard.press("r");
  assert.deepEqual(await giros(), ["90°", "90°"]);
  // Loading a print through A's chooser makes A the one again.
  await cargarImagen(pagina, "A");
  await pagina.keyboard.press("r");
  assert.deepEqual(await giros(), ["180°", "90°"]);
  // The wheel rolled over B's canvas makes B the one, even with nothing to zoom there.
  const cajaB = await cajaLienzo(pagina, "B");
  await pagina.mouse.move(cajaB.cx, cajaB.cy);
  await pagina.mouse.wheel(0, 100);
  await pagina.keyboard.press("r");
  assert.deepEqual(await giros(), ["180°", "180°"]);
  await pagina.click("#ver-superpuesta");
  await pagina.keyboard.press("r");
  assert.deepEqual(await giros(), ["-90°", "180°"], "a quarter turn past 180° goes round");
  await contexto.close();
});

test("shortcuts set the unsaved flag exactly where their controls do", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  for (const tecla of ["m", "m", "l", "l", "v", "v"]) await pagina.keyboard.press(tecla);
  assert.equal(await pedirCierre(pagina), "cerrada");
  await pagina.keyboard.press("e");
  assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar");
  await contexto.close();
});

test("no shortcut acts while typing in a field, in a list, or with a dialog open; a focused slider keeps its arrows", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  const estado = async () => [
    await valor(pagina, "A", "rotacion"),
    await valor(pagina, "A", "zoom"),
    await pulsado(pagina, enPanel("A", "invertir")),
    await pulsado(pagina, enPanel("A", "espejo")),
    await pulsado(pagina, "#ver-lado").catch(() => pagina.locator("#ver-lado").evaluate((b) => b.classList.contains("active"))),
    await pagina.locator("#lupa-boton").textContent(),
  ];
  const inicial = await estado();

  await pagina.click("#caso");
  await pagina.keyboard.type("r+ie vlm");
  assert.equal(await pagina.inputValue("#caso"), "r+ie vlm");
  // In the field these are the field's own: Ctrl+Z undoes the typing there.
  await pagina.keyboard.press("Control+s");
  await pagina.keyboard.press("Control+z");
  assert.deepEqual(await estado(), inicial, "typing in caso");

  await pagina.focus(enPanel("A", "guia-tipo"));
  await pagina.keyboard.press("e");
  assert.deepEqual(await estado(), inicial, "a list with the focus");

  await pagina.click("#acerca");
  await esperarDialogo(pagina);
  const lineas = await pagina.locator("dialog[open] p").allTextContents();
  assert.ok(lineas.some((l) => l.startsWith("Atajos de teclado")), "the About dialog lists the shortcuts");
  for (const tecla of ["r", "i", "e", "v", "l", "+", "ArrowLeft"]) await pagina.keyboard.press(tecla);
  assert.equal(await tituloDialogo(pagina), "VELDORANTIKA PRINT");
  await pagina.keyboard.press("Escape");
  await sinDialogo(pagina);
  assert.deepEqual(await estado(), inicial, "an open dialog");
  assert.equal((await pedidos(pagina, "guardar_archivo")).length, 0);

  // A focused slider moves by its own step with the arrows; the other shortcuts still act.
  await pagina.focus(enPanel("A", "rotacion"));
  await pagina.keyboard.press("ArrowRight");
  assert.equal(await valor(pagina, "A", "rotacion"), "0.5°");
  const s = await sesionGuardada(pagina);
  assert.equal(s.panels[0].panX, 0, "the arrow did not move the image");
  await pagina.focus(enPanel("A", "rotacion"));
  await pagina.keyboard.press("i");
  assert.equal(await pulsado(pagina, enPanel("A", "invertir")), true);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the arrows pan only with the pointer over a panel's canvas or the focus in a panel; elsewhere they scroll the page", async () => {
  const encima = (selector) => async (pagina) => {
    const caja = await pagina.locator(selector).boundingBox();
    await pagina.mouse.move(caja.x + 5, caja.y + 5);
  };
  const sobreLienzoB = async (pagina) => {
    const caja = await cajaLienzo(pagina, "B");
    await pagina.mouse.click(caja.cx, caja.cy);
    await pagina.evaluate(() => document.activeElement instanceof HTMLElement && document.activeElement.blur());
  };
  const casos = [
    { caso: "focus on ▥ Lado a lado, pointer over the header", preparar: [(p) => p.focus("#ver-lado"), encima(".brand")], panel: null },
    { caso: "nothing focused, pointer over the case bar", preparar: [encima("label[for=caso]")], panel: null },
    { caso: "pointer over B's canvas", preparar: [sobreLienzoB], panel: 1 },
    { caso: "focus on B's invert button, pointer over the header", preparar: [sobreLienzoB, (p) => p.focus(enPanel("B", "invertir")), encima(".brand")], panel: 1 },
  ];
  for (const { caso, preparar, panel } of casos) {
    const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { ancho: 1400, alto: 760 });
    for (const id of ["A", "B"]) await cargarImagen(pagina, id, { ancho: 300, alto: 200 });
    for (const paso of preparar) await paso(pagina);
    await pagina.keyboard.press("ArrowDown");
    await pagina.keyboard.press("ArrowDown");
    if (panel === null) {
      await pagina.waitForFunction(() => window.scrollY > 0);
      assert.equal(await pedirCierre(pagina), "cerrada", `${caso}: nothing changed`);
    } else {
      await pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo))));
      assert.equal(await pagina.evaluate(() => window.scrollY), 0, `${caso}: the page did not scroll`);
      const s = await sesionGuardada(pagina);
      assert.ok(s.panels[panel].panY > 0 && s.panels[1 - panel].panY === 0, `${caso}: ${s.panels.map((p) => p.panY)}`);
    }
    assert.deepEqual(errores, []);
    await contexto.close();
  }
});
