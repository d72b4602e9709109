// The court chart, "🗺️ Carta": shown only while pairs are on; a landscape A4
// page at 300 dpi with both prints, their pairs ringed and numbered outside the
// prints by crossing-free leaders, a title block, and the labels' places as
// JSON in an iTXt chunk, checked here against the picture itself.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pixel, trozos } from "../ui/export/png.js";
import { navegador, prepararNavegador, servidor, abrirPagina } from "./pagina.js";
import { esperarDialogo, sinDialogo, tituloDialogo } from "./panel-apoyo.js";
import { cargarPng, cuadrantes, exportar, importarMarcadores } from "./exportar-apoyo.js";

prepararNavegador();

const GRIS = [128, 128, 128];
const TAMANOS = { A: [300, 200], B: [240, 300] };

/** A page with two flat grey prints, these markers, pairs on and the case fields filled. */
async function conCarta(marcas, { cargarB = true } = {}) {
  const abierta = await abrirPagina(navegador, servidor.base);
  const { pagina } = abierta;
  await cargarPng(pagina, "A", "latente.png", cuadrantes(...TAMANOS.A, [GRIS, GRIS, GRIS, GRIS]));
  if (cargarB) await cargarPng(pagina, "B", "cotejo.png", cuadrantes(...TAMANOS.B, [GRIS, GRIS, GRIS, GRIS]));
  await importarMarcadores(pagina, [
    { id: "A", fileName: "latente.png", markers: marcas.A.map(([nx, ny]) => ({ nx, ny, label: "" })) },
    ...(cargarB ? [{ id: "B", fileName: "cotejo.png", markers: marcas.B.map(([nx, ny]) => ({ nx, ny, label: "" })) }] : []),
  ]);
  await pagina.fill("#caso", "EXP-7");
  await pagina.fill("#operador", "Perito Uno");
  await pagina.click("#pares");
  // The texts drawn on the chart's page, in order.
  await pagina.evaluate(() => {
    const escribir = CanvasRenderingContext2D.prototype.fillText;
    window.__TEXTOS_CARTA__ = [];
    CanvasRenderingContext2D.prototype.fillText = function (texto, ...resto) {
      if (this.canvas.width === 3508) window.__TEXTOS_CARTA__.push(texto);
      return escribir.call(this, texto, ...resto);
    };
  });
  return abierta;
}

function azar(semilla) {
  let s = semilla;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}
const r = azar(5);
const esparcidos = (n) => Array.from({ length: n }, () => [0.05 + 0.9 * r(), 0.05 + 0.9 * r()]);
const rincon = (n) => Array.from({ length: n }, () => [0.02 + 0.15 * r(), 0.02 + 0.15 * r()]);
const borde = (n) => Array.from({ length: n }, (_, i) => [[i / n, 0], [1, i / n], [1 - i / n, 1], [0, 1 - i / n]][i % 4]);

function seCruzan(a, b, c, d) {
  const lado = (p, q, s) => Math.sign((q[0] - p[0]) * (s[1] - p[1]) - (q[1] - p[1]) * (s[0] - p[0]));
  return lado(c, d, a) * lado(c, d, b) < 0 && lado(a, b, c) * lado(a, b, d) < 0;
}

/** The chart's mark colour, or a soft edge of it on white or grey. */
const rojo = ([r, g, b]) => r > 150 && g < 110 && b < 120 && r - g > 80;
const cerca = (p, c, tolerancia) => p.slice(0, 3).every((v, i) => Math.abs(v - c[i]) <= tolerancia);

/**
 * The box of a half's flat grey print, found in the picture: the box of the
 * grey pixels whose four neighbours 4 pixels on are grey too (no digit's soft
 * edge is), then widened to the print's edges along a few rows and columns.
 */
function cajaGris(imagen, desde, hasta) {
  const gris = (x, y) => cerca(pixel(imagen, x, y), GRIS, 3);
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  // Between the halves' titles and the title block.
  for (let y = 130; y < 2070; y += 2) {
    for (let x = desde; x < hasta; x += 2) {
      if (!gris(x, y) || ![[4, 0], [-4, 0], [0, 4], [0, -4]].every(([dx, dy]) => gris(x + dx, y + dy))) continue;
      x0 = Math.min(x0, x);
      y0 = Math.min(y0, y);
      x1 = Math.max(x1, x);
      y1 = Math.max(y1, y);
    }
  }
  const fracciones = [0.2, 0.35, 0.5, 0.65, 0.8];
  const filas = fracciones.map((f) => Math.round(y0 + f * (y1 - y0)));
  const columnas = fracciones.map((f) => Math.round(x0 + f * (x1 - x0)));
  const izquierda = Math.min(...filas.map((y) => { let x = x0; while (gris(x - 1, y)) x--; return x; }));
  const derecha = Math.max(...filas.map((y) => { let x = x1; while (gris(x + 1, y)) x++; return x; }));
  const arriba = Math.min(...columnas.map((x) => { let y = y0; while (gris(x, y - 1)) y--; return y; }));
  const abajo = Math.max(...columnas.map((x) => { let y = y1; while (gris(x, y + 1)) y++; return y; }));
  return { x: izquierda, y: arriba, ancho: derecha + 1 - izquierda, alto: abajo + 1 - arriba };
}

/** A drawn label's radius: from its centre to the outside of its red outline. */
function radioEtiqueta(imagen, [x, y]) {
  let d = 0;
  while (d < 80 && !rojo(pixel(imagen, Math.round(x + d), Math.round(y)))) d++;
  while (d < 80 && rojo(pixel(imagen, Math.round(x + d), Math.round(y)))) d++;
  return d;
}

async function exportarCarta(pagina, conPregunta) {
  const guardar = exportar(pagina, "#carta");
  if (conPregunta) {
    await esperarDialogo(pagina);
    assert.equal(await tituloDialogo(pagina), "Hay marcadores sin par");
    await pagina.click('dialog[open] button:has-text("Exportar")');
  }
  return guardar;
}

test("the chart's layout, read from its iTXt chunk, matches the picture for a table of marker layouts", async () => {
  const casos = [
    ["five spread pairs", { A: esparcidos(5), B: esparcidos(5) }, 5],
    ["60 pairs clustered in one corner", { A: rincon(60), B: rincon(60) }, 60],
    ["points on the prints' edges", { A: borde(16), B: borde(16) }, 16],
    ["unpaired markers are left out", { A: esparcidos(7), B: esparcidos(4) }, 4],
  ];
  for (const [nombre, marcas, pares] of casos) {
    const { pagina, contexto, errores } = await conCarta(marcas);
    const salida = await exportarCarta(pagina, marcas.A.length !== marcas.B.length);
    const { imagen } = salida;
    assert.match(salida.nombre, /^VELDORANTIKA_Carta_EXP-7_\d+\.png$/, nombre);
    assert.deepEqual([imagen.ancho, imagen.alto], [3508, 2480], nombre);
    assert.equal(salida.textos.caseId, "EXP-7");
    assert.match(salida.textos.Software, /^VELDORANTIKA PRINT/);
    const carta = trozos(salida.bytes).find((t) => t.tipo === "iTXt" && t.datos.toString("latin1").startsWith("VELDORANTIKA-carta\0"));
    assert.ok(carta, `${nombre}: the labels travel in an iTXt chunk`);
    const etiquetas = JSON.parse(salida.textos["VELDORANTIKA-carta"]);

    // Each pair once on each half, numbered alike.
    for (const id of ["A", "B"]) {
      assert.deepEqual(etiquetas.filter((e) => e.panel === id).map((e) => e.numero), Array.from({ length: pares }, (_, i) => i + 1), nombre);
    }
    assert.ok(etiquetas.every((e) => Object.keys(e).join() === "panel,numero,punto,etiqueta"));

    // Every point is its marker's spot on the print as drawn, ringed, and its leader is drawn.
    const cajas = { A: cajaGris(imagen, 0, 1754), B: cajaGris(imagen, 1754, 3508) };
    assert.ok(Math.abs(cajas.A.ancho / cajas.A.alto - 1.5) < 0.02 && Math.abs(cajas.A.ancho / cajas.B.ancho - 300 / 240) < 0.02, `${nombre}: both prints at one scale`);
    for (const e of etiquetas) {
      const caja = cajas[e.panel];
      const [nx, ny] = marcas[e.panel][e.numero - 1];
      const esperado = [caja.x + nx * caja.ancho, caja.y + ny * caja.alto];
      assert.ok(Math.hypot(e.punto[0] - esperado[0], e.punto[1] - esperado[1]) < 2.5, `${nombre}: ${e.panel}${e.numero} at ${e.punto}, not ${esperado}`);
      if (pares <= 16) {
        const anillo = [[9, 0], [-9, 0], [0, 9], [0, -9]].filter(([dx, dy]) => rojo(pixel(imagen, Math.round(e.punto[0] + dx), Math.round(e.punto[1] + dy))));
        assert.ok(anillo.length >= 3, `${nombre}: ${e.panel}${e.numero} ringed`);
        const medio = [(e.punto[0] + e.etiqueta[0]) / 2, (e.punto[1] + e.etiqueta[1]) / 2].map(Math.round);
        assert.ok(rojo(pixel(imagen, medio[0], medio[1])), `${nombre}: ${e.panel}${e.numero}'s leader`);
      }
    }

    // Labels outside their print, apart from each other; no two leaders cross.
    const radio = Math.max(...etiquetas.slice(0, 3).map((e) => radioEtiqueta(imagen, e.etiqueta)));
    assert.ok(radio > 8 && radio < 40, `${nombre}: label radius ${radio}`);
    for (const [i, a] of etiquetas.entries()) {
      const c = cajas[a.panel];
      const fuera = Math.max(c.x - a.etiqueta[0], a.etiqueta[0] - c.x - c.ancho, c.y - a.etiqueta[1], a.etiqueta[1] - c.y - c.alto);
      assert.ok(fuera >= radio - 2, `${nombre}: label ${a.panel}${a.numero} on its print`);
      for (const b of etiquetas.slice(i + 1)) {
        assert.ok(Math.hypot(a.etiqueta[0] - b.etiqueta[0], a.etiqueta[1] - b.etiqueta[1]) >= 2 * radio - 2, `${nombre}: labels ${a.panel}${a.numero} and ${b.panel}${b.numero} overlap`);
        assert.ok(!seCruzan(a.punto, a.etiqueta, b.punto, b.etiqueta), `${nombre}: leaders ${a.panel}${a.numero} and ${b.panel}${b.numero} cross`);
      }
    }

    const textos = await pagina.evaluate(() => window.__TEXTOS_CARTA__);
    for (const esperado of [
      "Carta de cotejo — VELDORANTIKA PRINT",
      "Muestra A — Captura / Dubitada (FS88)",
      "Muestra B — Referencia / Cotejo",
      "Archivo: latente.png",
      "Archivo: cotejo.png",
    ]) {
      assert.ok(textos.includes(esperado), `${nombre}: "${esperado}" on the chart`);
    }
    assert.ok(textos.some((t) => /^Caso \/ Folio: EXP-7 {3}\| {3}Operador: Perito Uno {3}\| {3}Fecha\/Hora: .+ {3}\| {3}Pares: \d+$/.test(t) && t.endsWith(`Pares: ${pares}`)), nombre);
    assert.equal(textos.filter((t) => /^SHA-256: [0-9a-f]{64}$/.test(t)).length, 2, `${nombre}: both digests`);
    assert.deepEqual(errores, []);
    await contexto.close();
  }
});

test("the chart's button is shown only with pairs on; without both prints it asks for the missing one; Cancelar saves nothing", async () => {
  const { pagina, contexto } = await conCarta({ A: esparcidos(3), B: [] }, { cargarB: false });
  assert.equal(await pagina.isVisible("#carta"), true);
  await pagina.click("#carta");
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "Falta la huella");
  assert.equal(await pagina.textContent("dialog[open] p"), "Primero cargue una huella en la Muestra B.");
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);

  await cargarPng(pagina, "B", "cotejo.png", cuadrantes(...TAMANOS.B, [GRIS, GRIS, GRIS, GRIS]));
  await pagina.click("#carta");
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "Hay marcadores sin par");
  assert.equal(await pagina.textContent("dialog[open] p"), "A: 1, 2, 3. B: ninguno. ¿Exportar de todos modos?");
  await pagina.keyboard.press("Escape");
  await sinDialogo(pagina);
  const guardados = await pagina.evaluate(() => window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length);
  assert.equal(guardados, 0);

  await pagina.click("#pares");
  assert.equal(await pagina.isHidden("#carta"), true);
  await contexto.close();
});
