// Large prints reduced on the comparison sheet: one-pixel detail far below the
// sheet's pixel must average to its mean grey, not alias into noise, side by
// side and in the overlay; a reduction of 2× or less stays as the canvas draws it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel } from "./panel-apoyo.js";
import { cargarPng, deslizar, exportar } from "./exportar-apoyo.js";
import { codificar } from "../ui/export/png.js";
import { crearEstado } from "../../ui/model/estado.js";
import { capasVisibles } from "../../ui/view/geometria.js";
import { areaImagen, encuadre, geometriaHoja } from "../../ui/export/hoja.js";
import { MUESTRAS, estadisticas } from "./promedio-apoyo.js";

prepararNavegador();

const { yP } = geometriaHoja(1, 1);

/** The panel's canvas size as its controller reports it. */
const vistaDe = (pagina, id) =>
  pagina.locator(enPanel(id, "lienzo")).evaluate((c) => ({ ancho: c.clientWidth, alto: c.clientHeight }));

/** A 200 × 200 patch at the centre of an image area, where the print lies at zoom 1. */
const parcheCentral = (area) => ({ x: Math.round(area.x + area.ancho / 2 - 100), y: Math.round(area.y + area.alto / 2 - 100), lado: 200 });

for (const muestra of MUESTRAS) {
  test(`side by side, a 4000² print of ${muestra.nombre} is its mean grey on the sheet`, async () => {
    const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
    await cargarPng(pagina, "A", "fina.png", codificar(4000, 4000, muestra.pixeles(4000, 4000)));
    await deslizar(pagina, enPanel("A", "grises"), 0);
    const { imagen } = await exportar(pagina, "#exportar-png");
    const { media, desviacion } = estadisticas(imagen, parcheCentral(areaImagen(24, 924, yP)));
    assert.ok(Math.abs(media - muestra.media) <= 8, `mean ${media.toFixed(1)}, expected ${muestra.media}`);
    assert.ok(desviacion < 12, `standard deviation ${desviacion.toFixed(1)}`);
    assert.deepEqual(errores, []);
    await contexto.close();
  });
}

test("in the overlay both 4000² layers are averaged before they are blended", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const [cuadros, crestas] = MUESTRAS;
  await cargarPng(pagina, "A", "cuadros.png", codificar(4000, 4000, cuadros.pixeles(4000, 4000)));
  await cargarPng(pagina, "B", "crestas.png", codificar(4000, 4000, crestas.pixeles(4000, 4000)));
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await deslizar(pagina, enPanel("B", "grises"), 0);
  await pagina.click("#ver-superpuesta");
  const { imagen } = await exportar(pagina, "#exportar-png");
  const { media, desviacion } = estadisticas(imagen, parcheCentral(areaImagen(24, 1872, yP)));
  const opacidad = 0.5;
  const esperada = cuadros.media * (1 - opacidad) + crestas.media * opacidad;
  assert.ok(Math.abs(media - esperada) <= 8, `mean ${media.toFixed(1)}, expected ${esperada}`);
  assert.ok(desviacion < 12, `standard deviation ${desviacion.toFixed(1)}`);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a reduction of 2× or less is drawn by the canvas as before, pixel for pixel", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const lado = 1000;
  const [cuadros] = MUESTRAS;
  const pixeles = cuadros.pixeles(lado, lado);
  await cargarPng(pagina, "A", "media.png", codificar(lado, lado, pixeles));
  // Without grayscale the filter leaves every level as it is.
  await deslizar(pagina, enPanel("A", "grises"), 0);
  const vista = await vistaDe(pagina, "A");
  const { imagen } = await exportar(pagina, "#exportar-png");

  const estado = crearEstado();
  Object.assign(estado.paneles.A, { grises: 0 });
  estado.paneles.A.imagen = { identidad: { nombre: "media.png", sha256: null }, fuente: null, ancho: lado, alto: lado };
  const [capa] = capasVisibles(estado, "A", vista);
  const area = areaImagen(24, 924, yP);
  const e = encuadre(area, vista);
  const densidad = e.escala * capa.t.escala;
  assert.ok(densidad >= 0.5 && densidad < 1, `the sheet reduces this print ${(1 / densidad).toFixed(2)}×`);

  // The canvas's own drawing: the print reduced to the drawn size with its
  // smoothing, then placed in the sheet's box as the view has it.
  const esperado = Buffer.from(await pagina.evaluate(
    async ({ base64, lado, e, t, densidad, area }) => {
      const pixeles = Uint8ClampedArray.from(atob(base64), (c) => c.charCodeAt(0));
      const fuente = await createImageBitmap(new ImageData(pixeles, lado, lado));
      const w = Math.ceil(lado * densidad);
      const reducida = new OffscreenCanvas(w, w).getContext("2d", { willReadFrequently: true });
      reducida.imageSmoothingEnabled = true;
      reducida.imageSmoothingQuality = "high";
      reducida.drawImage(fuente, 0, 0, lado, lado, 0, 0, w, w);
      const copia = new OffscreenCanvas(w, w);
      copia.getContext("2d", { willReadFrequently: true }).putImageData(reducida.getImageData(0, 0, w, w), 0, 0);
      const hoja = new OffscreenCanvas(1920, 1080).getContext("2d");
      hoja.translate(e.x, e.y);
      hoja.scale(e.escala, e.escala);
      hoja.imageSmoothingEnabled = true;
      hoja.imageSmoothingQuality = "high";
      hoja.translate(t.centro.x, t.centro.y);
      hoja.scale(t.escala, t.escala);
      hoja.drawImage(copia.transferToImageBitmap(), -lado / 2, -lado / 2, lado, lado);
      const leidos = hoja.getImageData(area.x, area.y, area.ancho, area.alto).data;
      let texto = "";
      for (let i = 0; i < leidos.length; i += 0x8000) texto += String.fromCharCode(...leidos.subarray(i, i + 0x8000));
      return btoa(texto);
    },
    { base64: Buffer.from(pixeles).toString("base64"), lado, e, t: capa.t, densidad, area },
  ), "base64");
  // Compare where the print lies, a pixel in from its edges, whose blend with the area background differs.
  const borde = (lado * densidad) / 2 - 2;
  const cx = e.x + vista.ancho * e.escala / 2 - area.x;
  const cy = e.y + vista.alto * e.escala / 2 - area.y;
  let distintos = 0;
  for (let y = Math.ceil(cy - borde); y < cy + borde; y++) {
    for (let x = Math.ceil(cx - borde); x < cx + borde; x++) {
      const i = ((area.y + y) * imagen.ancho + area.x + x) * 4;
      const j = (y * area.ancho + x) * 4;
      for (let c = 0; c < 4; c++) if (imagen.rgba[i + c] !== esperado[j + c]) distintos++;
    }
  }
  assert.equal(distintos, 0);
  assert.deepEqual(errores, []);
  await contexto.close();
});
