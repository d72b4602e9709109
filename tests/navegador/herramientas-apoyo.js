// Shared steps of the mirror, linked-view and keyboard tests: what a panel's
// viewport shows (read from a screenshot, whatever draws the canvas), where a
// point of an image lands on it, and the session the page hands to the host.
import { decodificar, pixel } from "../ui/export/png.js";
import { ajusteVista } from "../../ui/view/geometria.js";
import { abrirPagina } from "./pagina.js";
import { cajaLienzo, cargarImagen, enPanel } from "./panel-apoyo.js";

/** Waits until the page has drawn two more frames. @param {import("playwright-core").Page} pagina */
export const cuadros = (pagina) => pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(() => listo(undefined)))));

/**
 * What a panel's viewport shows now, as decoded pixels in layout pixels of the canvas.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id
 */
export async function vistaPanel(pagina, id) {
  await cuadros(pagina);
  return decodificar(await pagina.locator(enPanel(id, "marco")).screenshot());
}

/** The RGB of a point of a decoded picture. */
export const rgb = (imagen, x, y) => pixel(imagen, Math.round(x), Math.round(y)).slice(0, 3);

/** Each channel within a tolerance. */
export const parecido = (real, esperado, tolerancia = 6) => esperado.every((v, i) => Math.abs(real[i] - v) <= tolerancia);

/**
 * The centre and fit of an image of the given size in a panel's canvas, without pan or zoom.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id @param {number} ancho @param {number} alto
 */
export async function encuadre(pagina, id, ancho, alto) {
  const caja = await cajaLienzo(pagina, id);
  return { caja, cx: caja.width / 2, cy: caja.height / 2, ajuste: ajusteVista({ ancho: caja.width, alto: caja.height }, { ancho, alto }) };
}

/** The bodies of the files the page asked the host to save, in order. */
export async function guardadosTexto(pagina) {
  const lista = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo"));
  return lista.map((p) => ({ nombre: decodeURIComponent(p.cabeceras.nombre), texto: Buffer.from(p.cuerpo).toString("utf8") }));
}

/**
 * Saves the session with its header button and returns the document written.
 * @param {import("playwright-core").Page} pagina
 */
export async function sesionGuardada(pagina) {
  const antes = (await guardadosTexto(pagina)).length;
  await pagina.click("#guardar-sesion");
  await pagina.waitForFunction((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length > n, antes);
  return JSON.parse((await guardadosTexto(pagina))[antes].texto);
}

/**
 * Opens a session document through the header's chooser; with unsaved work
 * the replacement question comes first and is answered "Reemplazar".
 * @param {import("playwright-core").Page} pagina @param {object} documento @param {boolean} hayCambios
 */
export async function abrirSesionDocumento(pagina, documento, hayCambios) {
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(documento)) });
  if (!hayCambios) return;
  await pagina.waitForFunction(() => document.querySelector("dialog[open] h2")?.textContent === "Hay cambios sin guardar");
  await pagina.click("dialog[open] button:has-text('Reemplazar')");
}

/** Whether a panel button is shown pressed: its class and its accessible state agree. */
export async function pulsado(pagina, selector) {
  return pagina.locator(selector).evaluate((b) => {
    const activo = b.classList.contains("active");
    if (activo !== (b.getAttribute("aria-pressed") === "true")) throw new Error(`${b.textContent}: clase y aria-pressed no coinciden`);
    return activo;
  });
}

/**
 * A page with a 200 × 120 print in panel A and a 400 × 240 one in panel B:
 * B's larger side is twice A's. B is loaded last.
 * @param {import("playwright-core").Browser} navegador @param {string} base
 */
export async function dosHuellas(navegador, base) {
  const abierta = await abrirPagina(navegador, base);
  await cargarImagen(abierta.pagina, "A", { ancho: 200, alto: 120 });
  await cargarImagen(abierta.pagina, "B", { nombre: "referencia.png", ancho: 400, alto: 240 });
  return abierta;
}
