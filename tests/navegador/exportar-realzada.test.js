// The enhanced image as the user gets it: "Guardar imagen realzada" on a panel,
// the PNG that reaches the faked host decoded in Node and compared with the
// image that was loaded.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel, sinDialogo, tituloDialogo } from "./panel-apoyo.js";
import {
  AMARILLO, AZUL, ROJO, VERDE, cargarPng, colorCerca, cuadrantes, deslizar, exportar, guardados, importarMarcadores, sha256,
} from "./exportar-apoyo.js";
import { codificar, pixel } from "../ui/export/png.js";

prepararNavegador();

const BOTON_A = enPanel("A", "guardar-realzada");
const opaco = (c) => [...c, 255];
/** Luminance of a colour as the grayscale filter computes it, in 0..255. */
const gris = ([r, g, b]) => {
  const l = Math.round(0.2126 * r + 0.7152 * g + 0.0722 * b);
  return [l, l, l, 255];
};

/** A page with a 500 × 400 four-colour print in panel A. */
async function conHuella() {
  const abierta = await abrirPagina(navegador, servidor.base);
  const png = cuadrantes(500, 400);
  await cargarPng(abierta.pagina, "A", "latente dedo índice.png", png);
  return { ...abierta, png };
}

test("default settings give the image at its own size, in grayscale, with its provenance", async () => {
  const { pagina, contexto, errores, png } = await conHuella();
  const antes = Date.now();
  const salida = await exportar(pagina, BOTON_A);
  assert.equal(salida.nombre, "latente_dedo__ndice_REALZADA_B100_C100_G100.png");
  assert.deepEqual([salida.imagen.ancho, salida.imagen.alto], [500, 400]);
  for (const [x, y, color] of [[125, 100, ROJO], [375, 100, VERDE], [125, 300, AZUL], [375, 300, AMARILLO], [0, 0, ROJO], [499, 399, AMARILLO]]) {
    colorCerca(salida.imagen, x, y, gris(color), 1);
  }
  const momento = Date.parse(salida.textos["Creation Time"]);
  assert.ok(momento >= antes && momento <= Date.now());
  assert.deepEqual(
    { ...salida.textos, "Creation Time": undefined },
    {
      Software: "VELDORANTIKA PRINT 0.1.0",
      "Creation Time": undefined,
      fileNameA: "latente dedo índice.png",
      sha256A: sha256(png),
    },
  );
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("rotation turns the image inside its bounding box, filters applied", async () => {
  const { pagina, contexto } = await conHuella();
  await deslizar(pagina, enPanel("A", "grises"), 0);
  const casos = [
    // rotation, name ending, size, the colours at the four quadrant centres of the output (TL, TR, BL, BR)
    { grados: 0, fin: "_G0.png", tamano: [500, 400], colores: [ROJO, VERDE, AZUL, AMARILLO] },
    { grados: 90, fin: "_G0_R90.png", tamano: [400, 500], colores: [AZUL, ROJO, AMARILLO, VERDE] },
    { grados: -90, fin: "_G0_R-90.png", tamano: [400, 500], colores: [VERDE, AMARILLO, ROJO, AZUL] },
    { grados: 180, fin: "_G0_R180.png", tamano: [500, 400], colores: [AMARILLO, AZUL, VERDE, ROJO] },
  ];
  for (const { grados, fin, tamano, colores } of casos) {
    await deslizar(pagina, enPanel("A", "rotacion"), grados);
    const { nombre, imagen } = await exportar(pagina, BOTON_A);
    assert.ok(nombre.endsWith(`_REALZADA_B100_C100${fin}`), nombre);
    assert.deepEqual([imagen.ancho, imagen.alto], tamano, `${grados}°`);
    const [w, h] = tamano;
    const centros = [[w / 4, h / 4], [(3 * w) / 4, h / 4], [w / 4, (3 * h) / 4], [(3 * w) / 4, (3 * h) / 4]];
    centros.forEach(([x, y], i) => colorCerca(imagen, x, y, opaco(colores[i]), 1));
    // A quarter or half turn covers the whole box: even the corner pixels are opaque.
    for (const [x, y] of [[0, 0], [w - 1, 0], [0, h - 1], [w - 1, h - 1]]) assert.equal(pixel(imagen, x, y)[3], 255, `${grados}° (${x}, ${y})`);
  }
  await contexto.close();
});

test("quarter and half turns move every pixel exactly, nothing resampled", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  // Every pixel differs from its neighbours, so that a blur or a shift by one pixel shows.
  const [W, H] = [37, 23];
  const rgba = new Uint8Array(W * H * 4);
  let semilla = 7;
  for (let i = 0; i < rgba.length; i++) {
    semilla = (Math.imul(semilla, 1103515245) + 12345) >>> 0;
    rgba[i] = i % 4 === 3 ? 255 : semilla >>> 24;
  }
  await cargarPng(pagina, "A", "ruido.png", codificar(W, H, rgba));
  // With grayscale off the default settings leave every level as it is.
  await deslizar(pagina, enPanel("A", "grises"), 0);
  const casos = [
    // rotation, output size, the input pixel that lands on output pixel (x, y)
    { grados: 0, tamano: [W, H], origen: (x, y) => [x, y] },
    { grados: 90, tamano: [H, W], origen: (x, y) => [y, H - 1 - x] },
    { grados: -90, tamano: [H, W], origen: (x, y) => [W - 1 - y, x] },
    { grados: 180, tamano: [W, H], origen: (x, y) => [W - 1 - x, H - 1 - y] },
  ];
  for (const { grados, tamano, origen } of casos) {
    await deslizar(pagina, enPanel("A", "rotacion"), grados);
    const { imagen } = await exportar(pagina, BOTON_A);
    assert.deepEqual([imagen.ancho, imagen.alto], tamano, `${grados}°`);
    const esperado = new Uint8Array(rgba.length);
    for (let y = 0; y < tamano[1]; y++) {
      for (let x = 0; x < tamano[0]; x++) {
        const [sx, sy] = origen(x, y);
        esperado.set(rgba.subarray((sy * W + sx) * 4, (sy * W + sx) * 4 + 4), (y * tamano[0] + x) * 4);
      }
    }
    assert.deepEqual(imagen.rgba, esperado, `${grados}°`);
  }
  await contexto.close();
});

test("45° gives a 707 × 707 image with transparent corners", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarPng(pagina, "A", "cuadrada.png", cuadrantes(500, 500));
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await deslizar(pagina, enPanel("A", "rotacion"), 45);
  const { imagen } = await exportar(pagina, BOTON_A);
  assert.deepEqual([imagen.ancho, imagen.alto], [707, 707]);
  for (const [x, y] of [[0, 0], [706, 0], [0, 706], [706, 706], [100, 100], [606, 606]]) {
    assert.deepEqual(pixel(imagen, x, y), [0, 0, 0, 0], `(${x}, ${y})`);
  }
  // Turned clockwise, the top-left quadrant now points up: its middle lies above the centre.
  colorCerca(imagen, 353, 353 - 176, opaco(ROJO), 1);
  colorCerca(imagen, 353 + 176, 353, opaco(VERDE), 1);
  colorCerca(imagen, 353 - 176, 353, opaco(AZUL), 1);
  colorCerca(imagen, 353, 353 + 176, opaco(AMARILLO), 1);
  await contexto.close();
});

test("inversion and brightness are applied; the overlay's settings are not", async () => {
  const { pagina, contexto } = await conHuella();
  await cargarPng(pagina, "B", "ref.png", cuadrantes(80, 80));
  await deslizar(pagina, enPanel("A", "grises"), 0);
  await pagina.click(enPanel("A", "invertir"));
  await pagina.click("#ver-superpuesta");
  await deslizar(pagina, "#sup-opacidad", 20);
  await deslizar(pagina, "#sup-rotacion", 30);
  await deslizar(pagina, "#sup-escala", 150);
  await pagina.selectOption("#sup-capa", "A");

  const { nombre, imagen, textos } = await exportar(pagina, BOTON_A);
  assert.equal(nombre, "latente_dedo__ndice_REALZADA_B100_C100_G0_INV.png");
  assert.deepEqual([imagen.ancho, imagen.alto], [500, 400]);
  const invertido = (c) => [...c.map((v) => 255 - v), 255];
  colorCerca(imagen, 125, 100, invertido(ROJO), 1);
  colorCerca(imagen, 375, 300, invertido(AMARILLO), 1);
  // Only panel A's image is named: the overlay does not enter the enhanced image.
  assert.deepEqual([textos.fileNameA, textos.fileNameB], ["latente dedo índice.png", undefined]);

  await pagina.click(enPanel("A", "invertir"));
  await deslizar(pagina, enPanel("A", "brillo"), 50);
  const oscura = await exportar(pagina, BOTON_A);
  assert.equal(oscura.nombre, "latente_dedo__ndice_REALZADA_B50_C100_G0.png");
  colorCerca(oscura.imagen, 375, 100, [10, 100, 30, 255], 1);
  await contexto.close();
});

test("a rotation too small for JavaScript's plain form is shown and named in plain decimals", async () => {
  const { pagina, contexto, errores } = await conHuella();
  await importarMarcadores(pagina, [{ id: "A", fileName: "latente dedo índice.png", rotation: 1e-7, markers: [] }]);
  assert.equal(await pagina.textContent(enPanel("A", "rotacion-valor")), "0.0000001°");
  const { nombre } = await exportar(pagina, BOTON_A);
  assert.equal(nombre, "latente_dedo__ndice_REALZADA_B100_C100_G100_R0.0000001.png");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a panel without an image says so and saves nothing, also when it only expects one", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await importarMarcadores(pagina, [{ id: "B", fileName: "referencia.bmp", markers: [{ nx: 0.5, ny: 0.5, label: "núcleo" }] }]);
  for (const id of ["A", "B"]) {
    await pagina.click(enPanel(id, "guardar-realzada"));
    await pagina.waitForSelector("dialog[open]");
    assert.equal(await tituloDialogo(pagina), "Falta la huella");
    assert.equal(await pagina.textContent("dialog[open] p"), `Primero cargue una huella en la Muestra ${id}.`);
    await pagina.keyboard.press("Enter");
    await sinDialogo(pagina);
  }
  assert.equal(await guardados(pagina), 0);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("exports leave the workspace unchanged: closing afterwards asks nothing", async () => {
  const { pagina, contexto } = await conHuella();
  await exportar(pagina, BOTON_A);
  await exportar(pagina, "#exportar-png");
  await pagina.evaluate(() => window.__EMITIR__("cierre-solicitado"));
  await pagina.waitForFunction(() => window.__REGISTRO__.pedidos.some((p) => p.operacion === "destruir_ventana"));
  assert.equal(await tituloDialogo(pagina), null);
  await contexto.close();
});

test("a turned image whose surface the engine cannot read is refused with a message and saves nothing", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await cargarPng(pagina, "A", "tira.png", cuadrantes(3000, 10));
  // A picture that loads is at most 16384 px a side and 100 million pixels, so
  // its turned copy stays within this browser's surface limits: the engine is
  // made to refuse reading the surface, as an engine with smaller limits does.
  await pagina.evaluate(() => {
    CanvasRenderingContext2D.prototype.getImageData = () => {
      throw new DOMException("superficie", "IndexSizeError");
    };
  });
  await deslizar(pagina, enPanel("A", "rotacion"), 45);
  await pagina.click(BOTON_A);
  await pagina.waitForSelector("dialog[open]", { timeout: 60000 });
  assert.equal(await tituloDialogo(pagina), "No se pudo exportar");
  assert.equal(await pagina.textContent("dialog[open] p"), "La imagen es demasiado grande para exportarla.");
  assert.equal(await guardados(pagina), 0);
  assert.deepEqual(errores, []);
  await contexto.close();
});
