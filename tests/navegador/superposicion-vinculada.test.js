// The overlay as one picture: two prints of the same finger, aligned with the
// overlay's own controls, then zoomed and panned with the link on, by wheel,
// slider, drag and keys. What the screen shows is read back: every pair of
// known features stays together within half a pixel, the values stay within
// range and a step stops for both prints at a limit. Unlinked, A zooms alone.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, enPanel, instalarLectura, pedirCierre, valor } from "./panel-apoyo.js";
import { cargarPng, deslizar } from "./exportar-apoyo.js";
import { sesionGuardada } from "./herramientas-apoyo.js";
import { ajusteVista } from "../../ui/view/geometria.js";
import { textoNumero } from "../../ui/model/numeros.js";
import { BASE, GIRO_ALINEADO, PUNTOS, SUPERIOR, desplazamientoAlineado, parejas, pngBase, pngSuperior } from "./superposicion-apoyo.js";

prepararNavegador();

/** Both prints loaded in colour, B at zoom 1.25, laid over each other and aligned. */
async function alineadas() {
  const abierta = await abrirPagina(navegador, servidor.base);
  const { pagina } = abierta;
  await instalarLectura(pagina);
  await cargarPng(pagina, "A", "base.png", pngBase());
  await cargarPng(pagina, "B", "superior.png", pngSuperior());
  for (const id of ["A", "B"]) await deslizar(pagina, enPanel(id, "grises"), 0);
  await deslizar(pagina, enPanel("B", "zoom"), 1.25);
  await pagina.click("#ver-superpuesta");
  await alinear(pagina);
  return abierta;
}

/** The overlay's own controls set to lay the top print on the base, at both panels' zoom as they are at start. */
async function alinear(pagina) {
  const d = desplazamientoAlineado(1.25, 0.8);
  await deslizar(pagina, "#sup-rotacion", GIRO_ALINEADO);
  await deslizar(pagina, "#sup-escala", 80);
  await deslizar(pagina, "#sup-x", d.x);
  await deslizar(pagina, "#sup-y", d.y);
}

/**
 * The dots seen now, each base dot with its top dot: at least `minimo` pairs,
 * every one together within half a pixel. Returns the pairs.
 */
async function juntas(pagina, paso, minimo = 1) {
  const lista = await parejas(pagina);
  assert.ok(lista.length >= minimo, `${paso}: ${lista.length} dots seen`);
  for (const p of lista) assert.ok(p.distancia < 0.5, `${paso}: dot at ${p.base.x.toFixed(1)}, ${p.base.y.toFixed(1)} is ${p.distancia.toFixed(2)} px from its pair`);
  return lista;
}

const zooms = async (pagina) => [await valor(pagina, "A", "zoom"), await valor(pagina, "B", "zoom")];

/** Waits until panel A's zoom label no longer reads `antes`. */
const otroZoom = (pagina, antes) =>
  pagina.waitForFunction(([s, t]) => document.querySelector(s).textContent !== t, [enPanel("A", "zoom-valor"), antes]);

test("linked, wheel, slider, drag and keys move both prints as one picture, stopping for both at a limit", async () => {
  const { pagina, contexto, errores } = await alineadas();
  const caja = await cajaLienzo(pagina, "A");
  let vistas = await juntas(pagina, "aligned", PUNTOS.length);

  await pagina.click("#vincular");
  await pagina.mouse.move(caja.cx, caja.cy);
  /** A step, then the pairs together and the picture moved. */
  const paso = async (nombre, hacer) => {
    const antes = vistas;
    await hacer();
    vistas = await juntas(pagina, nombre);
    // Some dot is now where no dot was before, or dots came or went.
    const cambio = Math.max(...vistas.map((p) => Math.min(...antes.map((q) => Math.hypot(p.base.x - q.base.x, p.base.y - q.base.y)))));
    assert.ok(cambio > 1 || vistas.length !== antes.length, `${nombre}: the picture moved`);
  };

  for (const delta of [-100, -100, -100, 100]) {
    await paso(`wheel ${delta}`, async () => {
      const antes = await valor(pagina, "A", "zoom");
      await pagina.mouse.wheel(0, delta);
      await otroZoom(pagina, antes);
    });
  }
  assert.deepEqual(await zooms(pagina), ["130%", "163%"], "both zooms by the same factor");

  await paso("zoom slider", () => deslizar(pagina, enPanel("A", "zoom"), 0.7));
  assert.deepEqual(await zooms(pagina), ["70%", "88%"]);

  await paso("drag", async () => {
    await pagina.mouse.move(caja.cx, caja.cy);
    await pagina.mouse.down();
    for (let i = 1; i <= 4; i++) await pagina.mouse.move(caja.cx + 10 * i, caja.cy - 6 * i);
    await pagina.mouse.up();
  });
  await paso("arrow key", async () => {
    const s = (await sesionGuardada(pagina)).panels[0].panX;
    // The arrows are the panel's with the pointer over its canvas.
    await pagina.mouse.move(caja.cx, caja.cy);
    await pagina.keyboard.press("ArrowLeft");
    const t = (await sesionGuardada(pagina)).panels[0].panX;
    assert.ok(t < s, "the left arrow panned");
  });
  await paso("+ key", async () => {
    await pagina.keyboard.press("+");
    await otroZoom(pagina, "70%");
  });
  assert.deepEqual(await zooms(pagina), ["85%", "106%"]);

  // B reaches 6 first: the step stops there for both, and a wheel step in does nothing more.
  await paso("up to the top limit", () => deslizar(pagina, enPanel("A", "zoom"), 5.5));
  assert.deepEqual(await zooms(pagina), ["480%", "600%"]);
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.mouse.wheel(0, -100);
  await juntas(pagina, "wheel at the limit");
  assert.deepEqual(await zooms(pagina), ["480%", "600%"]);

  // A reaches 0.4 first.
  await paso("down to the bottom limit", () => deslizar(pagina, enPanel("A", "zoom"), 0.1));
  assert.deepEqual(await zooms(pagina), ["40%", "50%"]);
  const s = await sesionGuardada(pagina);
  for (const p of s.panels) assert.ok(p.zoom >= 0.4 && p.zoom <= 6 && Math.abs(p.panX) <= 100000 && Math.abs(p.panY) <= 100000, JSON.stringify(p));
  assert.ok(Math.abs(s.overlay.offsetX) <= 100000 && Math.abs(s.overlay.offsetY) <= 100000);
  assert.equal(s.linked, true);

  // Side by side again, the panels keep what the linked steps gave them.
  await pagina.click("#ver-lado");
  assert.deepEqual(await zooms(pagina), ["40%", "50%"]);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("unlinked, the overlay zooms panel A alone as before and the alignment comes apart", async () => {
  const { pagina, contexto, errores } = await alineadas();
  const caja = await cajaLienzo(pagina, "A");
  await juntas(pagina, "aligned", PUNTOS.length);
  const antes = await sesionGuardada(pagina);
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.mouse.wheel(0, -100);
  await otroZoom(pagina, "100%");
  assert.deepEqual(await zooms(pagina), ["115%", "125%"]);
  const despues = await sesionGuardada(pagina);
  assert.deepEqual(despues.overlay, antes.overlay, "the overlay's offset stays");
  // Only the dot at the base's centre, about which A zoomed, keeps its pair.
  const juntos = (await parejas(pagina)).filter((p) => p.distancia < 0.5);
  assert.ok(juntos.length <= 1, `the prints no longer lie together: ${juntos.length} pairs`);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("Shift-drag moves the top layer with the pointer, Shift+arrows by one base pixel, Alt+arrows turn it by 0.1°, linked or not", async () => {
  const { pagina, contexto, errores } = await alineadas();
  const caja = await cajaLienzo(pagina, "A");
  const encaje = ajusteVista({ ancho: caja.width, alto: caja.height }, { ancho: BASE.ancho, alto: (SUPERIOR.alto * BASE.ancho) / SUPERIOR.ancho });
  const cerca = (real, esperado, mensaje) => assert.ok(Math.abs(real - esperado) < 1e-9, `${mensaje}: ${real} ≠ ${esperado}`);

  for (const vinculadas of [false, true]) {
    if (vinculadas) {
      // Aligned again, then zoomed in together to 200 %.
      await alinear(pagina);
      await pagina.click("#vincular");
      await deslizar(pagina, enPanel("A", "zoom"), 2);
      await juntas(pagina, "linked at 200 %", 2);
    }
    // The focus leaves the overlay bar's sliders, which keep their own arrow keys.
    await pagina.mouse.click(caja.cx, caja.cy);
    const antes = await sesionGuardada(pagina);
    assert.equal(await pedirCierre(pagina), "cerrada");

    await pagina.keyboard.down("Shift");
    await pagina.mouse.move(caja.cx, caja.cy);
    await pagina.mouse.down();
    for (let i = 1; i <= 3; i++) await pagina.mouse.move(caja.cx + 10 * i, caja.cy - 4 * i);
    await pagina.mouse.up();
    await pagina.keyboard.up("Shift");
    const arrastrada = await sesionGuardada(pagina);
    cerca(arrastrada.overlay.offsetX - antes.overlay.offsetX, 30 / encaje, `linked ${vinculadas}: Shift-drag x`);
    cerca(arrastrada.overlay.offsetY - antes.overlay.offsetY, -12 / encaje, `linked ${vinculadas}: Shift-drag y`);
    assert.deepEqual(arrastrada.panels.map((p) => [p.panX, p.panY]), antes.panels.map((p) => [p.panX, p.panY]), "no panel pans");
    // On screen the top print's dots have moved by the pointer's movement off their pairs.
    const corridas = await parejas(pagina, { x: 30, y: -12 });
    assert.ok(corridas.length >= 2, `linked ${vinculadas}: ${corridas.length} dots seen`);
    for (const p of corridas) assert.ok(p.distancia < 0.5, `linked ${vinculadas}: ${JSON.stringify(p)}`);

    const pixel = (await valor(pagina, "A", "zoom")) === "100%" ? 1 : 2;
    await pagina.mouse.move(caja.cx, caja.cy);
    for (const tecla of ["Shift+ArrowRight", "Shift+ArrowUp", "Shift+ArrowUp", "Alt+ArrowRight", "Alt+ArrowRight", "Alt+ArrowUp", "Alt+ArrowLeft"]) {
      await pagina.keyboard.press(tecla);
    }
    const empujada = await sesionGuardada(pagina);
    cerca(empujada.overlay.offsetX - arrastrada.overlay.offsetX, pixel, `zoom ${pixel}: one base pixel right`);
    cerca(empujada.overlay.offsetY - arrastrada.overlay.offsetY, -2 * pixel, `zoom ${pixel}: two up`);
    assert.equal(empujada.overlay.rotation, antes.overlay.rotation + 0.2, "two tenths of a degree");
    assert.equal(await pagina.locator("#sup-rotacion-valor").textContent(), `${textoNumero(antes.overlay.rotation + 0.2)}°`, "the slider's label follows");
    assert.deepEqual(empujada.panels.map((p) => [p.panX, p.panY, p.zoom]), antes.panels.map((p) => [p.panX, p.panY, p.zoom]));
    await pagina.mouse.move(caja.cx, caja.cy);
    await pagina.keyboard.press("Shift+ArrowLeft");
    assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar", "a nudge is a reported change");
    await pagina.keyboard.press("Escape");
  }

  // Without Shift or Alt the keys and the drag pan the print as before.
  await pagina.mouse.click(caja.cx, caja.cy);
  const antes = await sesionGuardada(pagina);
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.keyboard.press("ArrowRight");
  const despues = await sesionGuardada(pagina);
  assert.deepEqual(despues.overlay, antes.overlay);
  assert.ok(despues.panels[0].panX > antes.panels[0].panX);
  assert.deepEqual(errores, []);
  await contexto.close();
});
