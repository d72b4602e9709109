// A print that the GPU cannot hold: its texture allocation runs out of memory
// (made so here by an engine that answers OUT_OF_MEMORY for large textures),
// the panel then draws it with the 2D painter; when the 2D context has no room
// either, the examiner is told once and the panel keeps its state.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, enPanel, sinDialogo } from "./panel-apoyo.js";

prepararNavegador();

/** In the page, before its script: allocations that fail as a full memory fails them, while switched on. */
function sinMemoria() {
  const fallos = { gpu: true, superficies: false };
  Object.defineProperty(window, "__FALLOS__", { value: fallos });
  const G = WebGL2RenderingContext.prototype;
  const reservar = G.texStorage2D;
  const error = G.getError;
  let agotada = false;
  G.texStorage2D = function (objetivo, niveles, formato, ancho, alto) {
    if (fallos.gpu && ancho * alto > 10000) agotada = true;
    return reservar.call(this, objetivo, niveles, formato, ancho, alto);
  };
  G.getError = function () {
    if (!agotada) return error.call(this);
    agotada = false;
    return this.OUT_OF_MEMORY;
  };
  const contexto = OffscreenCanvas.prototype.getContext;
  OffscreenCanvas.prototype.getContext = function (tipo, ...resto) {
    // The print's own copies only (up to its 400 × 300 pixels), not the larger
    // copies of whole panel canvases that the tests' reading takes.
    const area = this.width * this.height;
    if (fallos.superficies && area > 10000 && area <= 400 * 300) return null;
    return contexto.call(this, tipo, ...resto);
  };
}

const cuadro = (pagina) => pagina.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** The alpha of the panel's own 2D canvas at its centre: the print is there only when the 2D painter drew it. */
const alfaEn2d = (pagina, id) =>
  pagina.evaluate((selector) => {
    const l = /** @type {HTMLCanvasElement} */ (document.querySelector(selector));
    return l.getContext("2d").getImageData(Math.floor(l.width / 2), Math.floor(l.height / 2), 1, 1).data[3];
  }, enPanel(id, "lienzo"));

test("a print the GPU cannot hold is drawn with the 2D painter; with no room there either, one message and the state kept", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  try {
    await pagina.addInitScript(sinMemoria);
    await pagina.reload();
    await pagina.waitForSelector("#aplicacion:not([hidden])", { state: "attached" });
    // A print small enough for the GPU, in B, is drawn there; the large one, in A, by the 2D painter.
    await cargarImagen(pagina, "B", { nombre: "chica.png", ancho: 90, alto: 60 });
    await cargarImagen(pagina, "A", { nombre: "grande.png", ancho: 400, alto: 300 });
    await cuadro(pagina);
    assert.equal(await alfaEn2d(pagina, "A"), 255);
    assert.equal(await alfaEn2d(pagina, "B"), 0);
    assert.equal(await pagina.locator("dialog[open]").count(), 0);

    // Now the 2D surfaces fail too: the next redraw of A cannot be made.
    await pagina.evaluate(() => {
      window.__FALLOS__.superficies = true;
    });
    await pagina.focus(enPanel("A", "brillo"));
    await pagina.keyboard.press("ArrowRight");
    await pagina.waitForSelector("dialog[open]");
    const aviso = await pagina.evaluate(() => [...document.querySelectorAll("dialog[open] p")].map((p) => p.textContent));
    assert.deepEqual(aviso, ["No hay memoria suficiente para mostrar la imagen."]);
    await pagina.locator("dialog[open] button", { hasText: "Entendido" }).click();
    await sinDialogo(pagina);
    // Once only; the panel keeps its print and its settings.
    await pagina.focus(enPanel("A", "brillo"));
    await pagina.keyboard.press("ArrowRight");
    await cuadro(pagina);
    assert.equal(await pagina.locator("dialog[open]").count(), 0);
    assert.equal(await pagina.inputValue(enPanel("A", "brillo")), "102");
    assert.equal(await pagina.textContent(enPanel("A", "archivo-nombre")), "grande.png (400×300 px)");
    // With memory back, the print shows again at the next change.
    await pagina.evaluate(() => {
      window.__FALLOS__.superficies = false;
    });
    await pagina.keyboard.press("ArrowLeft");
    await cuadro(pagina);
    assert.equal(await alfaEn2d(pagina, "A"), 255);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
});
