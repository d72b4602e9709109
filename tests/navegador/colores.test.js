// The overlay's colour view, "🎨 Colores": the button and its state, the
// session key written only while it is on, and the overlay bar that keeps
// its one row at the window's usual widths.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, enPanel, instalarLectura, pedirCierre } from "./panel-apoyo.js";
import { cargarPng, deslizar, exportar } from "./exportar-apoyo.js";
import { codificar, pixel } from "../ui/export/png.js";
import { areaImagen, geometriaHoja } from "../../ui/export/hoja.js";
import { abrirSesionDocumento, dosHuellas, pulsado, sesionGuardada } from "./herramientas-apoyo.js";

prepararNavegador();

const BOTON = "#sup-colores";

test("Colores toggles as a reported change, and the session keeps it as overlay.colors only while it is on", async () => {
  const { pagina, contexto, errores } = await dosHuellas(navegador, servidor.base);
  await pagina.click("#ver-superpuesta");
  const sin = await sesionGuardada(pagina);
  assert.equal("colors" in sin.overlay, false);
  assert.equal(await pulsado(pagina, BOTON), false);

  await pagina.click(BOTON);
  assert.equal(await pulsado(pagina, BOTON), true);
  assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar", "turning it on is a change");
  await pagina.keyboard.press("Escape");
  const con = await sesionGuardada(pagina);
  assert.equal(con.overlay.colors, true);
  const { colors: _quitada, ...resto } = con.overlay;
  assert.deepEqual({ ...con, overlay: resto, metadata: null }, { ...sin, metadata: null }, "nothing else in the file changes");

  await pagina.click(BOTON);
  assert.equal(await pulsado(pagina, BOTON), false);
  assert.equal("colors" in (await sesionGuardada(pagina)).overlay, false);

  // Opened back: on with the key, off without it.
  await abrirSesionDocumento(pagina, con, false);
  await pagina.waitForFunction((s) => document.querySelector(s).getAttribute("aria-pressed") === "true", BOTON);
  await abrirSesionDocumento(pagina, sin, false);
  await pagina.waitForFunction((s) => document.querySelector(s).getAttribute("aria-pressed") === "false", BOTON);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the colour button sits in the overlay bar's one row at 1400 and 1920 px: the bar is as tall as without it", async () => {
  for (const ancho of [1400, 1920]) {
    const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { ancho, alto: 900 });
    await pagina.click("#ver-superpuesta");
    const medidas = await pagina.evaluate(() => {
      const barra = document.getElementById("barra-superposicion");
      const boton = document.getElementById("sup-colores");
      const centrar = document.getElementById("sup-centrar");
      const con = barra.getBoundingClientRect().height;
      const fila = [boton, centrar].map((e) => e.getBoundingClientRect()).map((c) => c.top + c.height / 2);
      boton.style.display = "none";
      const sin = barra.getBoundingClientRect().height;
      boton.style.display = "";
      return { con, sin, fila };
    });
    assert.equal(medidas.con, medidas.sin, `${ancho} px: ${JSON.stringify(medidas)}`);
    assert.ok(Math.abs(medidas.fila[0] - medidas.fila[1]) < 1, `${ancho} px: beside Centrar capa`);
    assert.deepEqual(errores, []);
    await contexto.close();
  }
});

/** A print of one flat grey. */
const plana = (ancho, alto, gris) => {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let i = 0; i < rgba.length; i += 4) rgba.set([gris, gris, gris, 255], i);
  return codificar(ancho, alto, rgba);
};

/**
 * The pixel at the middle of panel A's canvas as the screen shows it, and a
 * digest of the whole. A canvas follows a change of its laid-out size (the
 * overlay bar appearing) only at the frame after the engine reports it, which
 * can come after two frames of the test's: the read waits until the canvas's
 * backing store has its laid-out size.
 */
const pantalla = (pagina) =>
  pagina.evaluate(async () => {
    const lienzo = /** @type {HTMLCanvasElement} */ (document.querySelector('#panel-A [data-parte="lienzo"]'));
    const medido = () =>
      lienzo.clientWidth === 0 || lienzo.clientHeight === 0 ||
      (lienzo.width === Math.round(lienzo.clientWidth * devicePixelRatio) && lienzo.height === Math.round(lienzo.clientHeight * devicePixelRatio));
    do await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
    while (!medido());
    const { data, width, height } = window.__LECTURA__.datos(lienzo);
    const i = (Math.floor(height / 2) * width + Math.floor(width / 2)) * 4;
    const resumen = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
    return { centro: [...data.slice(i, i + 3)], resumen: [...resumen].join(",") };
  });

/** The overlay's image area on a sheet: its middle pixel and all its pixels. */
async function hoja(pagina) {
  const { imagen } = await exportar(pagina, "#exportar-png");
  const { yP } = geometriaHoja(1, 1);
  const area = areaImagen(24, 1872, yP);
  const filas = [];
  for (let y = area.y; y < area.y + area.alto; y++) filas.push(Buffer.from(imagen.rgba.subarray((y * imagen.ancho + area.x) * 4, (y * imagen.ancho + area.x + area.ancho) * 4)));
  return { centro: [...pixel(imagen, area.x + area.ancho / 2, area.y + area.alto / 2).slice(0, 3)], area: Buffer.concat(filas) };
}

const cerca = (real, esperado, donde) => assert.ok(real.every((v, i) => Math.abs(v - esperado[i]) <= 2), `${donde}: ${real} instead of ${esperado}`);

for (const sinWebGL2 of [false, true]) {
test(`two flat prints in colour give (base grey, top grey, top grey) on screen, in the loupe and on the sheet; off, all as before${sinWebGL2 ? " (page without WebGL2)" : ""}`, async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  if (sinWebGL2) {
    await contexto.addInitScript(() => {
      const pedir = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (tipo, ...resto) {
        return tipo === "webgl2" ? null : pedir.call(this, tipo, ...resto);
      };
    });
    await pagina.reload();
    await pagina.waitForSelector("#aplicacion:not([hidden])", { state: "attached" });
    assert.equal(await pagina.evaluate(() => document.createElement("canvas").getContext("webgl2")), null);
  }
  await instalarLectura(pagina);
  await cargarPng(pagina, "A", "base.png", plana(200, 120, 70));
  await cargarPng(pagina, "B", "arriba.png", plana(300, 180, 190));
  // The base brightened by 20 %: its filtered grey is 84.
  await deslizar(pagina, enPanel("A", "brillo"), 120);
  await pagina.click("#ver-superpuesta");
  await deslizar(pagina, "#sup-opacidad", 30);
  const antes = { pantalla: await pantalla(pagina), hoja: await hoja(pagina) };
  cerca(antes.pantalla.centro, [0.7 * 84 + 0.3 * 190, 0.7 * 84 + 0.3 * 190, 0.7 * 84 + 0.3 * 190].map(Math.round), "off, the top at 30 %");

  await pagina.click(BOTON);
  const ESPERADO = [84, 190, 190];
  cerca((await pantalla(pagina)).centro, ESPERADO, "screen");
  const enHoja = await hoja(pagina);
  cerca(enHoja.centro, ESPERADO, "sheet");
  assert.equal(await pagina.locator("#sup-opacidad-valor").textContent(), "30%", "the opacity slider stays as it is");

  await pagina.click("#lupa-boton");
  const caja = await cajaLienzo(pagina, "A");
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.waitForFunction(() => !document.getElementById("lupa").hidden);
  const enLupa = await pagina.evaluate(async () => {
    await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
    const lupa = document.getElementById("lupa");
    const r = lupa.width / lupa.clientWidth;
    return [...lupa.getContext("2d").getImageData(Math.round(110 * r), Math.round(105 * r), 1, 1).data.slice(0, 3)];
  });
  cerca(enLupa, ESPERADO, "loupe");
  await pagina.click("#lupa-boton");

  await pagina.click(BOTON);
  const despues = { pantalla: await pantalla(pagina), hoja: await hoja(pagina) };
  assert.equal(despues.pantalla.resumen, antes.pantalla.resumen, "off again, the screen is as before");
  assert.ok(despues.hoja.area.equals(antes.hoja.area), "off again, the sheet's picture is as before");
  assert.deepEqual(errores.filter((e) => !sinWebGL2 || !/WebGL/.test(e)), []);
  await contexto.close();
});
}
