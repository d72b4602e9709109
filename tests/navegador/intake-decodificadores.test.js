// The web view's own decoders on files written by independent encoders, loaded
// through the panel's file chooser: each must come out upright, unflipped, at
// its size, with its grey levels, whatever its extension says.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { servir, lanzarNavegador, abrirPagina } from "./pagina.js";
import { enPanel } from "./panel-apoyo.js";
import { crearImagenes, NIVELES } from "./intake-imagenes.js";
import { decodificar, pixel } from "../ui/export/png.js";

const ANCHO = 240;
const ALTO = 160;
const AJEDREZ = [0, 255, 255, 0];

/** Recipes, and what the panel must show: the quadrant levels and the decoder's tolerance. */
const CASOS = [
  { archivo: "gris8.png", formato: "PNG", modo: "L", tolerancia: 1 },
  { archivo: "16bits.png", formato: "PNG", modo: "I;16", tolerancia: 1 },
  { archivo: "paleta.png", formato: "PNG", modo: "P", tolerancia: 1 },
  // ImageMagick tags the file with a gamma, which the decoder honours.
  { archivo: "entrelazada.png", formato: "PNG", modo: "RGB", entrelazado: true, tolerancia: 3 },
  { archivo: "alfa.png", formato: "PNG", modo: "RGBA", esquinaTransparente: true, tolerancia: 1 },
  { archivo: "base.jpg", formato: "JPEG", modo: "RGB", opciones: { quality: 95 }, tolerancia: 8 },
  { archivo: "progresiva.jpg", formato: "JPEG", modo: "RGB", opciones: { quality: 95, progressive: true }, tolerancia: 8 },
  { archivo: "gris.jpg", formato: "JPEG", modo: "L", opciones: { quality: 95 }, tolerancia: 8 },
  // Stored turned a quarter to the left and tagged to be shown turned back: it
  // loads upright, and its size is the size as shown.
  { archivo: "orientada.jpg", formato: "JPEG", modo: "RGB", orientacion: 6, opciones: { quality: 95 }, tolerancia: 8 },
  { archivo: "1bit.bmp", formato: "BMP", modo: "1", niveles: AJEDREZ, tolerancia: 1 },
  { archivo: "8bits-paleta.bmp", formato: "BMP", modo: "L", tolerancia: 1 },
  { archivo: "8bits-arriba-abajo.bmp", formato: "BMP", modo: "L", arribaAbajo: true, tolerancia: 1 },
  { archivo: "24bits.bmp", formato: "BMP", modo: "RGB", tolerancia: 1 },
  { archivo: "24bits-arriba-abajo.bmp", formato: "BMP", modo: "RGB", arribaAbajo: true, tolerancia: 1 },
  { archivo: "32bits.bmp", formato: "BMP", modo: "RGBA", tolerancia: 1 },
  // The name says nothing: the content decides.
  { archivo: "jpeg-con-nombre.png", formato: "JPEG", modo: "RGB", opciones: { quality: 95 }, tolerancia: 8 },
  { archivo: "bmp-con-nombre.jpg", formato: "BMP", modo: "RGB", tolerancia: 1 },
  { archivo: "png-sin-extension", formato: "PNG", modo: "L", tolerancia: 1 },
];

let servidor, navegador, imagenes;
before(async () => {
  imagenes = crearImagenes(CASOS.map(({ tolerancia, ...receta }) => ({ ...receta, ancho: ANCHO, alto: ALTO })));
  servidor = await servir();
  navegador = await lanzarNavegador();
});
after(async () => {
  await navegador?.close();
  await servidor?.cerrar();
});

/**
 * What panel A shows on screen, after the next redraw, at the centre of each
 * quadrant of a fitted, centred image of the given size, and just above the
 * image (the canvas's own background there). The screen is read as the page
 * composites it, whatever draws the print.
 */
async function muestrasDelLienzo(pagina, ancho, alto) {
  const caja = await pagina.evaluate(async (selector) => {
    await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
    const { x, y, width, height } = document.querySelector(selector).getBoundingClientRect();
    return { x, y, width, height };
  }, enPanel("A", "lienzo"));
  const captura = decodificar(await pagina.screenshot({ clip: caja, scale: "css" }));
  const vw = caja.width;
  const vh = caja.height;
  const ajuste = Math.min((vw - 24) / ancho, (vh - 24) / alto, 1.5);
  const punto = (x, y) => pixel(captura, Math.floor(x), Math.floor(y));
  const en = (u, v) => punto(vw / 2 + (u - 0.5) * ancho * ajuste, vh / 2 + (v - 0.5) * alto * ajuste);
  return {
    cuadrantes: [en(0.25, 0.25), en(0.75, 0.25), en(0.25, 0.75), en(0.75, 0.75)],
    fuera: punto(vw / 2, vh / 2 - (alto * ajuste) / 2 - 6),
  };
}

test("PNG, JPEG and BMP of every common kind decode upright, at their size, whatever their name", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  for (const { archivo, niveles = NIVELES, esquinaTransparente, tolerancia } of CASOS) {
    await pagina.setInputFiles(enPanel("A", "archivo"), { name: archivo, mimeType: "application/octet-stream", buffer: imagenes[archivo] });
    await pagina.waitForFunction(
      ([selector, texto]) => document.querySelector(selector)?.textContent === texto,
      [enPanel("A", "archivo-nombre"), `${archivo} (${ANCHO}×${ALTO} px)`],
      { timeout: 5000 },
    ).catch(async () => {
      assert.fail(`${archivo}: the panel reads «${await pagina.textContent(enPanel("A", "archivo-nombre"))}»`);
    });
    const { cuadrantes, fuera } = await muestrasDelLienzo(pagina, ANCHO, ALTO);
    cuadrantes.forEach((muestra, i) => {
      const esperado = esquinaTransparente && i === 0 ? fuera : [niveles[i], niveles[i], niveles[i], 255];
      for (let c = 0; c < 4; c++) {
        assert.ok(Math.abs(muestra[c] - esperado[c]) <= tolerancia, `${archivo}, quadrant ${i}: ${muestra} instead of ${esperado}`);
      }
    });
  }
  assert.equal(await pagina.locator("dialog[open]").count(), 0);
  assert.deepEqual(errores, []);
  await contexto.close();
});
