// The exports as WebKitGTK draws them, the engine of the real window, whose 2D
// canvas does not average a large reduction: the sheet of 4000² prints of
// detail far finer than its pixel, side by side and in the overlay, and the
// enhanced image, whose pixels must be the program's own filter exactly; and
// the screen's 2D painter where WebGL2 cannot be had.
import { test } from "node:test";
import assert from "node:assert/strict";
import { codificar, decodificar } from "../ui/export/png.js";
import { areaImagen, geometriaHoja } from "../../ui/export/hoja.js";
import { filtrarPixeles } from "../../ui/view/filtro.js";
import { girarCuarto } from "../../ui/export/giro.js";
import { MUESTRAS, estadisticas } from "./promedio-apoyo.js";
import { enWebKit, sinWebKit } from "./webkit.js";

const saltar = sinWebKit();
const { yP } = geometriaHoja(1, 1);
const parcheCentral = (area) => ({ x: Math.round(area.x + area.ancho / 2 - 100), y: Math.round(area.y + area.alto / 2 - 100), lado: 200 });
const [CUADROS, CRESTAS] = MUESTRAS;
const archivos = () => ({
  "/cuadros.png": codificar(4000, 4000, CUADROS.pixeles(4000, 4000)),
  "/crestas.png": codificar(4000, 4000, CRESTAS.pixeles(4000, 4000)),
});

test("WebKitGTK: 4000² prints of one-pixel checks and of fine ridges are their mean grey on the sheet, side by side and superposed", { skip: saltar }, async () => {
  const { guardados } = await enWebKit(async () => {
    const p = window.__PASOS__;
    await p.cargar("A", "/cuadros.png", "cuadros.png");
    await p.cargar("B", "/crestas.png", "crestas.png");
    p.deslizar('#panel-A [data-parte="grises"]', 0);
    p.deslizar('#panel-B [data-parte="grises"]', 0);
    document.getElementById("exportar-png").click();
    await p.esperar(() => p.guardados === 1);
    document.getElementById("ver-superpuesta").click();
    document.getElementById("exportar-png").click();
    await p.esperar(() => p.guardados === 2);
  }, archivos());
  const [lado, superpuesta] = guardados.map((g) => decodificar(g.bytes));
  const casos = [
    { nombre: "A, checks", imagen: lado, area: areaImagen(24, 924, yP), media: CUADROS.media },
    { nombre: "B, ridges", imagen: lado, area: areaImagen(972, 924, yP), media: CRESTAS.media },
    { nombre: "overlay at 50%", imagen: superpuesta, area: areaImagen(24, 1872, yP), media: (CUADROS.media + CRESTAS.media) / 2 },
  ];
  for (const { nombre, imagen, area, media: esperada } of casos) {
    const { media, desviacion } = estadisticas(imagen, parcheCentral(area));
    assert.ok(Math.abs(media - esperada) <= 8, `${nombre}: mean ${media.toFixed(1)}, expected ${esperada}`);
    assert.ok(desviacion < 12, `${nombre}: standard deviation ${desviacion.toFixed(1)}`);
  }
});

test("WebKitGTK: the enhanced image is the program's filter of every pixel, unturned and turned a quarter", { skip: saltar }, async () => {
  const ancho = 301;
  const alto = 203;
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let i = 0; i < rgba.length; i += 4) rgba.set([(i * 7) & 255, (i * 13) & 255, (i * 3) & 255, 255], i);
  const ajustes = { brillo: 130, contraste: 80, grises: 40, invertir: true };
  const { guardados } = await enWebKit(async () => {
    const p = window.__PASOS__;
    await p.cargar("A", "/muestra.png", "muestra.png");
    p.deslizar('#panel-A [data-parte="brillo"]', 130);
    p.deslizar('#panel-A [data-parte="contraste"]', 80);
    p.deslizar('#panel-A [data-parte="grises"]', 40);
    document.querySelector('#panel-A [data-parte="invertir"]').click();
    const boton = document.querySelector('#panel-A [data-parte="guardar-realzada"]');
    boton.click();
    await p.esperar(() => p.guardados === 1 && !boton.disabled);
    p.deslizar('#panel-A [data-parte="rotacion"]', 90);
    boton.click();
    await p.esperar(() => p.guardados === 2);
  }, { "/muestra.png": codificar(ancho, alto, rgba) });
  const filtrados = new Uint8ClampedArray(rgba);
  filtrarPixeles(filtrados, ajustes);
  const girados = new Uint8Array(girarCuarto(new Uint32Array(filtrados.buffer), ancho, alto, true).buffer);
  const [recta, girada] = guardados.map((g) => decodificar(g.bytes));
  assert.deepEqual([recta.ancho, recta.alto, girada.ancho, girada.alto], [ancho, alto, alto, ancho]);
  assert.ok(Buffer.from(recta.rgba).equals(Buffer.from(filtrados)), "unturned pixels differ from the filter's");
  assert.ok(Buffer.from(girada.rgba).equals(Buffer.from(girados)), "turned pixels differ from the filter's");
});

test("WebKitGTK: the overlay's colour view on the sheet is the base's grey in red and the top's in green and blue", { skip: saltar }, async () => {
  const plana = (gris) => {
    const rgba = new Uint8Array(300 * 180 * 4);
    for (let i = 0; i < rgba.length; i += 4) rgba.set([gris, gris, gris, 255], i);
    return codificar(300, 180, rgba);
  };
  const { guardados } = await enWebKit(async () => {
    const p = window.__PASOS__;
    await p.cargar("A", "/base.png", "base.png");
    await p.cargar("B", "/arriba.png", "arriba.png");
    document.getElementById("ver-superpuesta").click();
    document.getElementById("sup-colores").click();
    document.getElementById("exportar-png").click();
    await p.esperar(() => p.guardados === 1);
  }, { "/base.png": plana(70), "/arriba.png": plana(190) });
  const hoja = decodificar(guardados[0].bytes);
  const area = areaImagen(24, 1872, yP);
  const { x, y, lado } = parcheCentral(area);
  for (const [dx, dy] of [[0, 0], [lado, 0], [0, lado], [lado / 2, lado / 2]]) {
    const i = ((y + dy) * hoja.ancho + x + dx) * 4;
    const visto = [...hoja.rgba.subarray(i, i + 3)];
    assert.ok(visto.every((v, c) => Math.abs(v - [70, 190, 190][c]) <= 2), `(${x + dx}, ${y + dy}): ${visto}`);
  }
});

test("WebKitGTK: without WebGL2 the 2D painter shows a 4000² print of one-pixel checks as its mean grey", { skip: saltar }, async () => {
  const { resultado } = await enWebKit(
    async () => {
      const p = window.__PASOS__;
      await p.cargar("A", "/cuadros.png", "cuadros.png");
      p.deslizar('#panel-A [data-parte="grises"]', 0);
      // Two frames: the one that draws, and one after it.
      for (let i = 0; i < 2; i++) await new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
      const lienzo = document.querySelector('#panel-A [data-parte="lienzo"]');
      const x = Math.round(lienzo.width / 2 - 50);
      const y = Math.round(lienzo.height / 2 - 50);
      const { data } = lienzo.getContext("2d").getImageData(x, y, 100, 100);
      let suma = 0;
      let cuadrados = 0;
      for (let i = 0; i < data.length; i += 4) {
        suma += data[i];
        cuadrados += data[i] * data[i];
      }
      const media = suma / 10000;
      return { media, desviacion: Math.sqrt(cuadrados / 10000 - media * media), lado: lienzo.width };
    },
    { "/cuadros.png": codificar(4000, 4000, CUADROS.pixeles(4000, 4000)) },
    () => {
      const pedir = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (tipo, ...resto) {
        return tipo === "webgl2" ? null : pedir.call(this, tipo, ...resto);
      };
    },
  );
  assert.ok(resultado.lado > 200, `canvas ${resultado.lado} wide`);
  assert.ok(Math.abs(resultado.media - CUADROS.media) <= 8, `mean ${resultado.media.toFixed(1)}`);
  assert.ok(resultado.desviacion < 12, `standard deviation ${resultado.desviacion.toFixed(1)}`);
});
