// The mirror of a panel as the examiner uses it: on screen, with markers, on
// the comparison sheet, in the enhanced image and in the session.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel, pedirCierre, esperarDialogo, sinDialogo } from "./panel-apoyo.js";
import { AMARILLO, AZUL, ROJO, VERDE, cargarPng, cuadrantes, deslizar, exportar } from "./exportar-apoyo.js";
import { codificar, decodificar, pixel } from "../ui/export/png.js";
import { abrirSesionDocumento, encuadre, guardadosTexto, parecido, pulsado, rgb, sesionGuardada, vistaPanel } from "./herramientas-apoyo.js";

prepararNavegador();

const ESPEJO = enPanel("A", "espejo");
const CIAN = [6, 182, 212];

/** A page with the four-quadrant print in panel A, in colour (grayscale 0). */
async function conCuadrantes() {
  const abierta = await abrirPagina(navegador, servidor.base);
  await cargarPng(abierta.pagina, "A", "cuadrantes.png", cuadrantes(200, 120));
  await deslizar(abierta.pagina, enPanel("A", "grises"), 0);
  return abierta;
}

/** The colour panel A shows at an offset from its canvas centre, in units of the fitted image. */
async function colorEn(pagina, dx, dy) {
  const { cx, cy, ajuste } = await encuadre(pagina, "A", 200, 120);
  return rgb(await vistaPanel(pagina, "A"), cx + dx * ajuste, cy + dy * ajuste);
}

/** Which quadrant colour a pixel is, by name. */
function cuadrante(color) {
  const nombres = [["rojo", ROJO], ["verde", VERDE], ["azul", AZUL], ["amarillo", AMARILLO]];
  return nombres.find(([, c]) => parecido(color, c, 12))?.[0] ?? `otro ${color}`;
}

test("the mirror flips the print on screen about its centre before the turn, and Restablecer turns it off", async () => {
  const { pagina, contexto, errores } = await conCuadrantes();
  assert.equal(await pulsado(pagina, ESPEJO), false);
  // What the screen's upper-left and upper-right show, 30 image pixels from the centre.
  const casos = [
    { rotacion: 0, espejo: false, izquierda: "rojo", derecha: "verde" },
    { rotacion: 0, espejo: true, izquierda: "verde", derecha: "rojo" },
    { rotacion: 90, espejo: false, izquierda: "azul", derecha: "rojo" },
    { rotacion: 90, espejo: true, izquierda: "amarillo", derecha: "verde" },
  ];
  for (const { rotacion, espejo, izquierda, derecha } of casos) {
    await deslizar(pagina, enPanel("A", "rotacion"), rotacion);
    if ((await pulsado(pagina, ESPEJO)) !== espejo) await pagina.click(ESPEJO);
    assert.equal(await pulsado(pagina, ESPEJO), espejo);
    const nombre = `${rotacion}°${espejo ? " en espejo" : ""}`;
    assert.equal(cuadrante(await colorEn(pagina, -30, -30)), izquierda, `${nombre}, arriba a la izquierda`);
    assert.equal(cuadrante(await colorEn(pagina, 30, -30)), derecha, `${nombre}, arriba a la derecha`);
  }
  await pagina.click(enPanel("A", "restablecer"));
  assert.equal(await pulsado(pagina, ESPEJO), false);
  await deslizar(pagina, enPanel("A", "grises"), 0);
  assert.equal(cuadrante(await colorEn(pagina, -30, -30)), "rojo");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the loupe shows the mirrored print under the pointer", async () => {
  const { pagina, contexto, errores } = await conCuadrantes();
  await pagina.click(ESPEJO);
  await pagina.click("#lupa-boton");
  const { caja, cx, cy, ajuste } = await encuadre(pagina, "A", 200, 120);
  const lupa = async () => {
    await pagina.waitForSelector("#lupa:not([hidden])");
    await pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo))));
    const imagen = decodificar(await pagina.locator("#lupa").screenshot());
    // Off the crosshair at the centre, still well inside the quadrant under the pointer.
    return cuadrante(rgb(imagen, imagen.ancho / 2 + 20, imagen.alto / 2 + 20));
  };
  await pagina.mouse.move(caja.x + cx - 50 * ajuste, caja.y + cy - 30 * ajuste);
  assert.equal(await lupa(), "verde");
  await pagina.mouse.move(caja.x + cx + 50 * ajuste, caja.y + cy + 30 * ajuste);
  assert.equal(await lupa(), "azul");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the mirror alone marks the work as changed", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  assert.equal(await pedirCierre(pagina), "cerrada");
  await pagina.click(ESPEJO);
  assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar");
  await contexto.close();
});

test("a marker placed on the mirrored print stays on the same point of the print when the mirror is turned off", async () => {
  const { pagina, contexto, errores } = await conCuadrantes();
  await pagina.click(ESPEJO);
  await pagina.click(enPanel("A", "modo-marcar"));
  await pagina.click(`${enPanel("A", "colores")} [data-color="#06b6d4"]`);
  const { caja, cx, cy, ajuste } = await encuadre(pagina, "A", 200, 120);
  // 40 image pixels left of the centre on screen is 40 right of it on the print.
  await pagina.mouse.click(caja.x + cx - 40 * ajuste, caja.y + cy - 30 * ajuste);
  await esperarDialogo(pagina);
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
  const marcado = await vistaPanel(pagina, "A");
  assert.ok(parecido(rgb(marcado, cx - 40 * ajuste, cy - 30 * ajuste), CIAN, 20), "the dot under the click");

  await pagina.click(ESPEJO);
  const vista = await vistaPanel(pagina, "A");
  assert.ok(parecido(rgb(vista, cx + 40 * ajuste, cy - 30 * ajuste), CIAN, 20), "the dot follows its point of the print");
  assert.equal(cuadrante(rgb(vista, cx - 40 * ajuste, cy - 30 * ajuste)), "rojo", "nothing left where the click was");

  // The stored position is the print's own: 40 right of and 30 above its centre.
  await pagina.click("#exportar-json");
  await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "guardar_archivo"));
  const [{ texto }] = await guardadosTexto(pagina);
  const [m] = JSON.parse(texto).panels[0].markers;
  assert.ok(Math.abs(m.nx - 0.7) < 0.01 && Math.abs(m.ny - 0.25) < 0.01, `${m.nx}, ${m.ny}`);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the comparison sheet shows the mirrored print and its markers as the screen does", async () => {
  const { pagina, contexto, errores } = await conCuadrantes();
  await pagina.click(ESPEJO);
  const { caja, cx, cy } = await encuadre(pagina, "A", 200, 120);
  const hoja = (await exportar(pagina, "#exportar-png")).imagen;
  // The side-by-side image area of panel A: 896 × 660 at (38, 192), the view scaled to fit and centred.
  const u = Math.min(896 / caja.width, 660 / caja.height);
  const en = (x, y) => rgb(hoja, 38 + (896 - caja.width * u) / 2 + x * u, 192 + (660 - caja.height * u) / 2 + y * u);
  const pantalla = await vistaPanel(pagina, "A");
  for (const [dx, dy] of [[-30, -20], [30, -20], [-30, 20], [30, 20]]) {
    const { ajuste } = await encuadre(pagina, "A", 200, 120);
    const enHoja = cuadrante(en(cx + dx * ajuste, cy + dy * ajuste));
    assert.equal(enHoja, cuadrante(rgb(pantalla, cx + dx * ajuste, cy + dy * ajuste)), `${dx}, ${dy}`);
  }
  assert.equal(cuadrante(en(cx - 30, cy - 20)), "verde");
  assert.deepEqual(errores, []);
  await contexto.close();
});

/** A 64 × 40 print in which every pixel is different: red is 3x, green 5y. */
function unicos() {
  const [ancho, alto] = [64, 40];
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let y = 0; y < alto; y++) for (let x = 0; x < ancho; x++) rgba.set([3 * x, 5 * y, 90, 255], (y * ancho + x) * 4);
  return { ancho, alto, png: codificar(ancho, alto, rgba) };
}

test("the enhanced image of a mirrored print is flipped pixel for pixel before the turn, and says so in its name", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const { ancho: W, alto: H, png } = unicos();
  await cargarPng(pagina, "A", "unicos.png", png);
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await pagina.click(ESPEJO);
  // Where source pixel (x, y) lands, for each whole turn of a mirrored print.
  const casos = [
    { grados: 0, tamano: [W, H], lugar: (x, y) => [W - 1 - x, y], sufijo: "_ESP" },
    { grados: 90, tamano: [H, W], lugar: (x, y) => [H - 1 - y, W - 1 - x], sufijo: "_R90_ESP" },
    { grados: 180, tamano: [W, H], lugar: (x, y) => [x, H - 1 - y], sufijo: "_R180_ESP" },
    { grados: -90, tamano: [H, W], lugar: (x, y) => [y, x], sufijo: "_R-90_ESP" },
  ];
  for (const { grados, tamano, lugar, sufijo } of casos) {
    await deslizar(pagina, enPanel("A", "rotacion"), grados);
    const { nombre, imagen } = await exportar(pagina, enPanel("A", "guardar-realzada"));
    assert.equal(nombre, `unicos_REALZADA_B100_C100_G0${sufijo}.png`);
    assert.deepEqual([imagen.ancho, imagen.alto], tamano, `${grados}°`);
    const malos = [];
    for (let y = 0; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const [u, v] = lugar(x, y);
        const real = pixel(imagen, u, v);
        if (real[0] !== 3 * x || real[1] !== 5 * y || real[2] !== 90 || real[3] !== 255) malos.push(`${x},${y}→${u},${v}: ${real}`);
      }
    }
    assert.deepEqual(malos.slice(0, 5), [], `${grados}°`);
  }
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("at a free angle the mirrored enhanced image is the unmirrored one at the opposite angle, flipped", async () => {
  const { pagina, contexto } = await conCuadrantes();
  await deslizar(pagina, enPanel("A", "rotacion"), -30);
  const recto = (await exportar(pagina, enPanel("A", "guardar-realzada"))).imagen;
  await deslizar(pagina, enPanel("A", "rotacion"), 30);
  await pagina.click(ESPEJO);
  const { nombre, imagen } = await exportar(pagina, enPanel("A", "guardar-realzada"));
  assert.equal(nombre, "cuadrantes_REALZADA_B100_C100_G0_R30_ESP.png");
  assert.deepEqual([imagen.ancho, imagen.alto], [recto.ancho, recto.alto]);
  let distintos = 0;
  for (let y = 0; y < imagen.alto; y += 3) {
    for (let x = 0; x < imagen.ancho; x += 3) {
      if (!parecido(pixel(imagen, x, y), pixel(recto, imagen.ancho - 1 - x, y), 8)) distintos++;
    }
  }
  // Only resampled edge pixels may differ.
  assert.ok(distintos < (imagen.ancho * imagen.alto) / 9 / 50, `${distintos} pixels differ`);
  await contexto.close();
});

test("the session keeps the mirror under its own key, written only when on; a session without it shows the print unmirrored", async () => {
  const { pagina, contexto, errores } = await conCuadrantes();
  const sin = await sesionGuardada(pagina);
  assert.equal(sin.panels.some((p) => "mirror" in p), false);
  await pagina.click(ESPEJO);
  const con = await sesionGuardada(pagina);
  assert.equal(con.panels[0].mirror, true);
  assert.equal("mirror" in con.panels[1], false);

  // The same session without the key, opened over the mirrored panel (the saved session cleared the flag).
  const { mirror: _quitado, ...panelA } = con.panels[0];
  await abrirSesionDocumento(pagina, { ...con, panels: [panelA, con.panels[1]] }, false);
  await pagina.waitForFunction((s) => document.querySelector(s).getAttribute("aria-pressed") === "false", ESPEJO);
  assert.equal(cuadrante(await colorEn(pagina, -30, -30)), "rojo");
  await abrirSesionDocumento(pagina, con, false);
  await pagina.waitForFunction((s) => document.querySelector(s).getAttribute("aria-pressed") === "true", ESPEJO);
  assert.equal(cuadrante(await colorEn(pagina, -30, -30)), "verde");
  assert.deepEqual(errores, []);
  await contexto.close();
});
