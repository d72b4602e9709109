// Shared steps of the export tests: images drawn by code, loading them through
// a panel's file chooser, and catching the PNG that the page hands to the faked
// host, decoded in Node.
import { createHash } from "node:crypto";
import { codificar, decodificar, pixel, textos } from "../ui/export/png.js";
import { enPanel, sinDialogo } from "./panel-apoyo.js";

export const ROJO = [220, 30, 40];
export const VERDE = [20, 200, 60];
export const AZUL = [30, 60, 230];
export const AMARILLO = [240, 220, 20];

/**
 * An opaque picture in four flat quadrants, top left, top right, bottom left,
 * bottom right, so that a turn or a flip shows in where each colour lands.
 * @param {number} ancho @param {number} alto @param {number[][]} [colores]
 */
export function cuadrantes(ancho, alto, colores = [ROJO, VERDE, AZUL, AMARILLO]) {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let y = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++) {
      const c = colores[(x >= ancho / 2 ? 1 : 0) + (y >= alto / 2 ? 2 : 0)];
      rgba.set([...c, 255], (y * ancho + x) * 4);
    }
  }
  return codificar(ancho, alto, rgba);
}

/** SHA-256 of bytes, in lower-case hex. @param {Uint8Array} bytes */
export const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/**
 * Loads PNG bytes into a panel through its file chooser and waits until the panel names the file.
 * @param {import("playwright-core").Page} pagina @param {"A" | "B"} id @param {string} nombre @param {Buffer} png
 */
export async function cargarPng(pagina, id, nombre, png) {
  await pagina.setInputFiles(enPanel(id, "archivo"), { name: nombre, mimeType: "image/png", buffer: png });
  await pagina.waitForFunction(
    ([selector, texto]) => document.querySelector(selector)?.textContent?.startsWith(texto),
    [enPanel(id, "archivo-nombre"), `${nombre} (`],
  );
}

/** Sets a slider of a panel (or of the page, given a selector) as the user drags it. */
export async function deslizar(pagina, selector, valor) {
  await pagina.locator(selector).fill(String(valor));
}

/** The saves requested so far. @param {import("playwright-core").Page} pagina */
export function guardados(pagina) {
  return pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length);
}

/**
 * Clicks a button and waits for the save it requests: the suggested name, the
 * body's bytes, the decoded picture and the text chunks.
 * @param {import("playwright-core").Page} pagina @param {string} selector
 */
export async function exportar(pagina, selector) {
  const antes = await guardados(pagina);
  await pagina.click(selector);
  await pagina.waitForFunction(
    (n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length > n,
    antes,
  );
  const pedido = await pagina.evaluate((n) => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo")[n], antes);
  const bytes = new Uint8Array(pedido.cuerpo);
  return {
    nombre: decodeURIComponent(pedido.cabeceras.nombre),
    bytes,
    imagen: decodificar(bytes),
    textos: Object.fromEntries(textos(bytes)),
  };
}

/** "#rrggbb" as [r, g, b, 255]. @param {string} hex */
export const rgba = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).concat(255);

/**
 * Asserts that a pixel is within a tolerance of a colour.
 * @param {{ ancho: number, rgba: Uint8Array }} imagen @param {number} x @param {number} y
 * @param {number[]} esperado RGBA @param {number} [tolerancia]
 */
export function colorCerca(imagen, x, y, esperado, tolerancia = 2) {
  const real = pixel(imagen, Math.round(x), Math.round(y));
  const cerca = real.every((v, i) => Math.abs(v - esperado[i]) <= tolerancia);
  if (!cerca) throw new Error(`píxel (${Math.round(x)}, ${Math.round(y)}): ${real} en lugar de ${esperado}`);
}

/**
 * Imports a markers document through "Importar marcadores" on a workspace without
 * unsaved changes, and closes the report that follows. Markers for a panel
 * without an image make that panel expect the named image; a panel's
 * `rotation`, when given, is written into its entry.
 * @param {import("playwright-core").Page} pagina
 * @param {Array<{ id: "A" | "B", fileName: string, rotation?: number, markers: Array<{ nx: number, ny: number, label: string }> }>} paneles
 */
export async function importarMarcadores(pagina, paneles) {
  const documento = {
    application: "Comparador de huellas VELDORANTIKA PRINT",
    type: "markers_only",
    version: 2,
    metadata: { caseId: "", operator: "", observation: "", exportedAt: "2026-01-01T00:00:00.000Z" },
    panels: paneles.map((p) => ({
      id: p.id,
      fileName: p.fileName,
      sha256: null,
      ...("rotation" in p ? { rotation: p.rotation } : {}),
      markers: p.markers.map((m, i) => ({ num: i + 1, color: "#06b6d4", ...m })),
    })),
  };
  await pagina.setInputFiles("#archivo-marcadores", {
    name: "marcadores.json",
    mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify(documento)),
  });
  await pagina.waitForFunction(() => document.querySelector("dialog[open] h2")?.textContent === "Marcadores importados");
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
}
