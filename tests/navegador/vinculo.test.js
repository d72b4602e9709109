// Linked views as the examiner uses them: two prints aligned, then moved,
// zoomed and turned together, each kept inside its own ranges.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, enPanel, pedirCierre, valor } from "./panel-apoyo.js";
import { deslizar } from "./exportar-apoyo.js";
import { ajusteVista } from "../../ui/view/geometria.js";
import { abrirSesionDocumento, dosHuellas, pulsado, sesionGuardada } from "./herramientas-apoyo.js";

prepararNavegador();

const valores = async (pagina, parte) => [await valor(pagina, "A", parte), await valor(pagina, "B", parte)];

/** A press on a panel's canvas centre moved by (dx, dy) in steps, then released. */
async function arrastrar(pagina, id, dx, dy, pasos = 4) {
  const caja = await cajaLienzo(pagina, id);
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.mouse.down();
  for (let i = 1; i <= pasos; i++) await pagina.mouse.move(caja.cx + (dx * i) / pasos, caja.cy + (dy * i) / pasos);
  await pagina.mouse.up();
}

const cerca = (real, esperado, mensaje) => assert.ok(Math.abs(real - esperado) < 1e-6, `${mensaje}: ${real} ≠ ${esperado}`);

test("linked, a drag in either panel moves both prints by the same share of their own size; unlinked only its own", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  const boton = "#vincular";
  assert.equal(await pulsado(pagina, boton), false);
  await arrastrar(pagina, "A", 30, 10);
  let s = await sesionGuardada(pagina);
  assert.deepEqual([s.panels[1].panX, s.panels[1].panY], [0, 0], "unlinked, B stays");

  await pagina.click(boton);
  assert.equal(await pulsado(pagina, boton), true);
  const antes = await sesionGuardada(pagina);
  assert.deepEqual(antes.panels.map((p) => [p.panX, p.panY]), s.panels.map((p) => [p.panX, p.panY]), "turning it on moves nothing");
  assert.equal(antes.linked, true);

  await arrastrar(pagina, "A", -24, 36);
  s = await sesionGuardada(pagina);
  const cajaA = await cajaLienzo(pagina, "A");
  const fitA = ajusteVista({ ancho: cajaA.width, alto: cajaA.height }, { ancho: 200, alto: 120 });
  const [A, B] = s.panels;
  cerca(A.panX - antes.panels[0].panX, -24 / fitA, "A follows the pointer");
  cerca(B.panX - antes.panels[1].panX, (2 * -24) / fitA, "B moves twice as many of its own pixels");
  cerca(B.panY - antes.panels[1].panY, (2 * 36) / fitA, "B vertically");

  await arrastrar(pagina, "B", 40, 0);
  const t = await sesionGuardada(pagina);
  const cajaB = await cajaLienzo(pagina, "B");
  const fitB = ajusteVista({ ancho: cajaB.width, alto: cajaB.height }, { ancho: 400, alto: 240 });
  cerca(t.panels[0].panX - A.panX, 40 / fitB / 2, "a drag in B moves A by half as many of its pixels");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("linked zoom steps multiply the other zoom, which stops at its own limits", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  await deslizar(pagina, enPanel("B", "zoom"), 5);
  await pagina.click("#vincular");
  const caja = await cajaLienzo(pagina, "A");
  await pagina.mouse.move(caja.cx, caja.cy);
  const vistos = [];
  for (const delta of [-100, -100, -100, 100]) {
    await pagina.mouse.wheel(0, delta);
    await pagina.waitForFunction(([s, n]) => document.querySelector(s).textContent !== n, [enPanel("A", "zoom-valor"), vistos.at(-1)?.[0] ?? "100%"]);
    vistos.push(await valores(pagina, "zoom"));
  }
  // 5 × 1.15 = 5.75; × 1.3/1.15 would pass 6 and stops there; then × 1.3/1.45.
  assert.deepEqual(vistos, [["115%", "575%"], ["130%", "600%"], ["145%", "600%"], ["130%", "538%"]]);
  // A step of the zoom slider is a factor too.
  await deslizar(pagina, enPanel("A", "zoom"), 0.65);
  assert.deepEqual(await valores(pagina, "zoom"), ["65%", "269%"]);
  await deslizar(pagina, enPanel("B", "zoom"), 0.538 * 2);
  assert.deepEqual(await valores(pagina, "zoom"), ["40%", "108%"], "A stops at 40 %");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("linked rotation steps add the same degrees to the other, which stops at ±180", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  await deslizar(pagina, enPanel("B", "rotacion"), -170);
  await pagina.click("#vincular");
  const casos = [
    { id: "A", grados: 30, vistos: ["30°", "-140°"] },
    { id: "A", grados: 30.5, vistos: ["30.5°", "-139.5°"] },
    { id: "A", grados: -180, vistos: ["-180°", "-180°"] },
    { id: "B", grados: -100, vistos: ["-100°", "-100°"] },
  ];
  for (const { id, grados, vistos } of casos) {
    await deslizar(pagina, enPanel(id, "rotacion"), grados);
    assert.deepEqual(await valores(pagina, "rotacion"), vistos, `${id} → ${grados}`);
  }
  // Buttons that set the rotation outright are not steps: "0°" leaves the other panel.
  await pagina.click(enPanel("A", "cero"));
  assert.deepEqual(await valores(pagina, "rotacion"), ["0°", "-100°"]);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the link holds in the overlay view too, toggling it marks the work as changed, and a session restores it", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  assert.equal(await pedirCierre(pagina), "cerrada");
  await pagina.click("#vincular");
  assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar");
  await pagina.keyboard.press("Escape");

  await pagina.click("#ver-superpuesta");
  assert.equal(await pagina.locator("#vincular").isDisabled(), false);
  await deslizar(pagina, enPanel("A", "zoom"), 2);
  await pagina.click("#ver-lado");
  assert.deepEqual(await valores(pagina, "zoom"), ["200%", "200%"], "the overlay view zooms both prints as one picture");

  const guardada = await sesionGuardada(pagina);
  assert.equal(guardada.linked, true);
  await pagina.click("#vincular");
  const { linked: _quitada, ...sin } = await sesionGuardada(pagina);
  assert.equal("linked" in sin, false);
  await abrirSesionDocumento(pagina, guardada, false);
  await pagina.waitForFunction(() => document.getElementById("vincular").getAttribute("aria-pressed") === "true");
  await abrirSesionDocumento(pagina, sin, false);
  await pagina.waitForFunction(() => document.getElementById("vincular").getAttribute("aria-pressed") === "false");
  assert.deepEqual(errores, []);
  await contexto.close();
});
