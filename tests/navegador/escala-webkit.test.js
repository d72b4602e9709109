// The scale bar as WebKitGTK draws it in the exports, the engine of the real
// window: on the sheet, replayed with the view, and on the enhanced image at
// the print's own pixels, each as long as its label says.
import { test } from "node:test";
import assert from "node:assert/strict";
import { decodificar } from "../ui/export/png.js";
import { textos } from "../ui/export/png.js";
import { ajusteVista } from "../../ui/view/geometria.js";
import { areaImagen, encuadre, geometriaHoja } from "../../ui/export/hoja.js";
import { enWebKit, sinWebKit } from "./webkit.js";
import { pngRegla, tramoBlanco } from "./escala-apoyo.js";

const saltar = sinWebKit();
// 40 pixels a millimetre.
const REGLA = { ancho: 400, alto: 160, paso: 40, ppi: 1016 };

test("WebKitGTK: the scale bar on the sheet and on the enhanced image is as long as its label", { skip: saltar }, async () => {
  const { resultado, guardados } = await enWebKit(async () => {
    const p = window.__PASOS__;
    await p.cargar("A", "/regla.png", "regla.png");
    document.getElementById("escala").click();
    await p.esperar(() => document.querySelector("dialog[open] .escala-muestra"));
    const seccion = document.querySelector('dialog[open] .escala-muestra[data-muestra="A"]');
    seccion.querySelector('input[type="number"]').value = "1016";
    [...seccion.querySelectorAll("button")].find((b) => b.textContent === "Aplicar").click();
    [...document.querySelectorAll("dialog[open] button")].find((b) => b.textContent === "Cerrar").click();
    await p.esperar(() => !document.querySelector("dialog"));
    const lienzo = document.querySelector('#panel-A [data-parte="lienzo"]');
    const vista = { ancho: lienzo.clientWidth, alto: lienzo.clientHeight };
    document.getElementById("exportar-png").click();
    await p.esperar(() => p.guardados === 1);
    document.querySelector('#panel-A [data-parte="guardar-realzada"]').click();
    await p.esperar(() => p.guardados === 2);
    return vista;
  }, { "/regla.png": pngRegla(REGLA.ancho, REGLA.alto, REGLA.paso) });

  const [hoja, realzada] = guardados.map((g) => decodificar(g.bytes));
  for (const g of guardados) assert.ok(textos(g.bytes).some(([k, v]) => k === "resolutionA" && v === "1016 ppp (escrita)"));
  const vista = /** @type {{ ancho: number, alto: number }} */ (resultado);
  const pxPorMm = REGLA.paso * ajusteVista(vista, REGLA);
  const mm = [1, 2, 5, 10, 20].filter((l) => l * pxPorMm < vista.ancho / 4).at(-1);
  const e = encuadre(areaImagen(24, 924, geometriaHoja(1, 1).yP), vista);
  const enHoja = tramoBlanco(hoja, e.y + (vista.alto - 19) * e.escala, e.x + 8 * e.escala);
  // The outline on its edges and the smoothing take about a pixel at each end, at the bar's scale.
  const esperadoHoja = mm * pxPorMm * e.escala - 2 * e.escala;
  assert.ok(Math.abs(enHoja.largo - esperadoHoja) <= 1.5, `sheet: ${enHoja.largo} white columns for ${mm} mm (${esperadoHoja})`);
  const enRealzada = tramoBlanco(realzada, REGLA.alto - 19, 8);
  assert.ok(Math.abs(enRealzada.largo - (2 * REGLA.paso - 2)) <= 1, `enhanced: ${enRealzada.largo} white columns for 2 mm`);
});
