// Shared steps of the panel, marker and window tests: images drawn by code,
// loading them as a user does, and reading what the canvas shows.
import { readFile } from "node:fs/promises";
import { codificar } from "../ui/export/png.js";

/**
 * A PNG of the given size: an opaque two-tone picture (a light frame around a
 * darker inside), so that its outline on the canvas can be measured.
 * @param {number} ancho @param {number} alto
 */
export function pngDePrueba(ancho, alto) {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let y = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++) {
      const borde = x < 4 || y < 4 || x >= ancho - 4 || y >= alto - 4;
      const v = borde ? 230 : 60 + ((x * 7 + y * 3) % 90);
      rgba.set([v, v, v, 255], (y * ancho + x) * 4);
    }
  }
  return codificar(ancho, alto, rgba);
}

/** @param {"A" | "B"} id @param {string} parte */
export const enPanel = (id, parte) => `#panel-${id} [data-parte="${parte}"]`;

/**
 * The value a panel shows beside one of its controls.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id @param {string} parte
 */
export const valor = (pagina, id, parte) => pagina.locator(enPanel(id, `${parte}-valor`)).textContent();

const LECTURA = await readFile(new URL("./lectura-lienzo.js", import.meta.url), "utf8");

/**
 * Makes the pictures readable as the screen shows them, through
 * `window.__LECTURA__` (see lectura-lienzo.js); installing twice does nothing.
 * @param {import("playwright-core").Page} pagina
 */
export function instalarLectura(pagina) {
  return pagina.evaluate(LECTURA);
}

/**
 * Loads a drawn image into a panel through its own file chooser, as the user
 * does, and waits until the panel names it. Pictures drawn from then on can be read.
 * @param {import("playwright-core").Page} pagina
 * @param {"A" | "B"} id
 */
export async function cargarImagen(pagina, id, { nombre = "huella.png", ancho = 200, alto = 120 } = {}) {
  await instalarLectura(pagina);
  await pagina.setInputFiles(enPanel(id, "archivo"), { name: nombre, mimeType: "image/png", buffer: pngDePrueba(ancho, alto) });
  await pagina.waitForFunction(
    ([selector, texto]) => document.querySelector(selector)?.textContent === texto,
    [enPanel(id, "archivo-nombre"), `${nombre} (${ancho}×${alto} px)`],
  );
}

/**
 * The panel canvas's box in the window, in layout pixels.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id
 */
export async function cajaLienzo(pagina, id) {
  const caja = await pagina.locator(enPanel(id, "lienzo")).boundingBox();
  if (!caja) throw new Error(`el lienzo ${id} no se ve`);
  return { ...caja, cx: caja.x + caja.width / 2, cy: caja.y + caja.height / 2 };
}

/**
 * Where the picture on a canvas lies after the next redraw: the centroid of its
 * painted pixels (alpha-weighted) in layout pixels, or null when nothing is drawn.
 * A canvas follows a change of its laid-out size only at the frame after the
 * engine reports it: the read waits until its backing store has that size.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id
 */
export async function centroDibujado(pagina, id) {
  return pagina.evaluate(async (selector) => {
    const lienzo = /** @type {HTMLCanvasElement} */ (document.querySelector(selector));
    const medido = () =>
      lienzo.clientWidth === 0 || lienzo.clientHeight === 0 ||
      (lienzo.width === Math.round(lienzo.clientWidth * devicePixelRatio) && lienzo.height === Math.round(lienzo.clientHeight * devicePixelRatio));
    do await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
    while (!medido());
    const { data, width, height } = window.__LECTURA__.datos(lienzo);
    let suma = 0;
    let sx = 0;
    let sy = 0;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const a = data[(y * width + x) * 4 + 3];
        suma += a;
        sx += a * x;
        sy += a * y;
      }
    }
    if (suma === 0) return null;
    const escala = lienzo.width / lienzo.clientWidth;
    return { x: (sx / suma + 0.5) / escala, y: (sy / suma + 0.5) / escala };
  }, enPanel(id, "lienzo"));
}

/** The title of the open dialog, or null when none is open. @param {import("playwright-core").Page} pagina */
export function tituloDialogo(pagina) {
  return pagina.evaluate(() => document.querySelector("dialog[open] h2")?.textContent ?? null);
}

/** The texts of a panel's marker chips, in list order. */
export function fichas(pagina, id) {
  return pagina.locator(`${enPanel(id, "marcadores")} .marker-chip`).evaluateAll((chips) =>
    chips.map((c) => ({
      texto: c.children[1].textContent,
      numero: c.children[0].textContent,
      color: getComputedStyle(c.children[0]).backgroundColor,
      tooltip: /** @type {HTMLElement} */ (c.children[2]).title,
    })),
  );
}

export const esperarDialogo = (pagina) => pagina.waitForSelector("dialog[open]");
/**
 * Waits until every dialog has closed and its request has completed: a dialog
 * loses its open attribute as it closes but stays in the document until its
 * close event, which removes it and hands its answer on, so a dialog merely
 * not open may not have done what its answer asks yet.
 */
export const sinDialogo = (pagina) => pagina.waitForSelector("dialog", { state: "detached" });
export const pausa = (pagina, ms = 100) => pagina.evaluate((t) => new Promise((listo) => setTimeout(listo, t)), ms);

/** The host requests the page has made for one operation. */
export const pedidos = (pagina, operacion) =>
  pagina.evaluate((op) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === op), operacion);

/**
 * Asks the window to close, as the host does, and tells what followed: the
 * title of the question asked, or "cerrada" when the page asked the host to
 * destroy the window. The question, if any, is left open.
 */
export async function pedirCierre(pagina) {
  const antes = (await pedidos(pagina, "destruir_ventana")).length;
  await pagina.evaluate(() => window.__EMITIR__("cierre-solicitado"));
  await pagina.waitForFunction(
    (n) => document.querySelector("dialog[open]") || window.__REGISTRO__.pedidos.filter((p) => p.operacion === "destruir_ventana").length > n,
    antes,
  );
  return (await tituloDialogo(pagina)) ?? "cerrada";
}
