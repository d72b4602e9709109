// The page keeps the display's frames coming for a while after each input
// event, and an idle page asks for none.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";

prepararNavegador();

test("input keeps the frames coming for about 2 s, then the page asks for none", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  // Every frame the page asks for, by when it was asked.
  await pagina.evaluate(() => {
    const pedir = window.requestAnimationFrame.bind(window);
    window.__PEDIDOS__ = [];
    window.requestAnimationFrame = (f) => (window.__PEDIDOS__.push(performance.now()), pedir(f));
  });
  const quieta = () => pagina.waitForFunction(() => performance.now() - (window.__PEDIDOS__.at(-1) ?? 0) > 500, null, { timeout: 10000 });
  await quieta();

  for (const [nombre, entrada] of [
    ["a key", () => pagina.keyboard.press("Shift")],
    ["a pointer move", () => pagina.mouse.move(700, 450)],
    ["a wheel notch", () => pagina.mouse.wheel(0, 100)],
  ]) {
    await pagina.evaluate(() => (window.__PEDIDOS__ = []));
    const antes = await pagina.evaluate(() => performance.now());
    await entrada();
    await quieta();
    const pedidos = await pagina.evaluate(() => window.__PEDIDOS__);
    // A single redraw would ask for one or two frames; these keep coming
    // for more than a second after the input, and then stop.
    assert.ok(pedidos.length > 10, `${nombre}: ${pedidos.length} frames asked for`);
    assert.ok(pedidos.at(-1) - antes > 1000, `${nombre}: the last frame asked for ${Math.round(pedidos.at(-1) - antes)} ms after it`);
  }
  assert.deepEqual(errores, []);
  await contexto.close();
});
