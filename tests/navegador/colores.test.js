// The overlay's colour view, "🎨 Colores": the button and its state, the
// session key written only while it is on, and the overlay bar that keeps
// its one row at the window's usual widths.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { pedirCierre } from "./panel-apoyo.js";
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
