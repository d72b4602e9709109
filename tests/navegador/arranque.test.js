import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";

prepararNavegador();

test("the page boots under its content-security policy without a violation", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const violaciones = await pagina.evaluate(() => window.__REGISTRO__.violaciones);
  assert.deepEqual(violaciones, []);
  assert.deepEqual(errores, []);
  assert.equal(await pagina.title(), "Comparador de huellas VELDORANTIKA PRINT");
  await contexto.close();
});

test("the served policy refuses inline script", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const ejecutado = await pagina.evaluate(async () => {
    const s = document.createElement("script");
    s.textContent = "window.__INLINE__ = true";
    document.body.append(s);
    await new Promise((r) => setTimeout(r, 50));
    return window.__INLINE__ === true;
  });
  assert.equal(ejecutado, false);
  await contexto.close();
});
