// Node side of the drawing and loupe tests: serves a bare page under the
// window's policy that loads the in-page helpers (dibujo-apoyo.js) bundled on
// their own, and opens it in Chromium.
import { before, after } from "node:test";
import assert from "node:assert/strict";
import { servir, lanzarNavegador, empaquetar } from "./pagina.js";

const PAGINA = `<!DOCTYPE html>
<html lang="es">
<head><meta charset="utf-8"><title>Prueba de dibujo</title>
<script type="module" src="/prueba/dibujo.js"></script></head>
<body><button type="button" id="lupa-boton">🔍 Lupa: OFF</button><canvas id="lupa" hidden></canvas></body>
</html>`;

/** Starts the server and the browser; returns what `abrir` needs and a closer. */
async function prepararPruebas() {
  const codigo = await empaquetar(`import "./tests/navegador/dibujo-apoyo.js";`);
  const servidor = await servir({ "/prueba/dibujo.html": PAGINA, "/prueba/dibujo.js": codigo });
  const navegador = await lanzarNavegador();
  return {
    /**
     * Runs `usar` with a fresh bare page; fails on any page error.
     * @param {(pagina: import("playwright-core").Page) => Promise<void>} usar
     * @param {{ ancho?: number, alto?: number, escala?: number }} [opciones]
     */
    async conPagina(usar, opciones = {}) {
      const contexto = await navegador.newContext({
        viewport: { width: opciones.ancho ?? 1400, height: opciones.alto ?? 900 },
        deviceScaleFactor: opciones.escala ?? 1,
      });
      const pagina = await contexto.newPage();
      const errores = [];
      pagina.on("pageerror", (e) => errores.push(String(e)));
      pagina.on("console", (m) => {
        if (m.type() === "error" && !m.location().url.endsWith("/favicon.ico")) errores.push(m.text());
      });
      try {
        await pagina.goto(`${servidor.base}/prueba/dibujo.html`);
        await pagina.waitForFunction(() => "__DIBUJO__" in window);
        await usar(pagina);
        assert.deepEqual(errores, []);
      } finally {
        await contexto.close();
      }
    },
    async cerrar() {
      await navegador.close();
      await servidor.cerrar();
    },
  };
}

/**
 * Starts the server and the browser before the file's tests and closes them
 * after; returns `conPagina`, which runs a test step with a fresh bare page.
 * @returns {(usar: (pagina: import("playwright-core").Page) => Promise<void>, opciones?: { ancho?: number, alto?: number, escala?: number }) => Promise<void>}
 */
export function pruebasDeDibujo() {
  let pruebas;
  before(async () => {
    pruebas = await prepararPruebas();
  });
  after(async () => {
    await pruebas?.cerrar();
  });
  return (usar, opciones) => pruebas.conPagina(usar, opciones);
}

/** Each channel of `real` lies within `tolerancia` of `esperado`. */
export function colorCerca(real, esperado, tolerancia, mensaje = "") {
  const ok = esperado.every((v, i) => Math.abs(real[i] - v) <= tolerancia);
  assert.ok(ok, `${mensaje} [${real}] ≠ [${esperado.map((v) => Math.round(v))}] ±${tolerancia}`);
}
