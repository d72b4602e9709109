// A view stays put while the examiner works: the print on screen keeps its
// proportions whatever changes the panel's layout, nothing done in one panel
// moves or resizes the other panel's print, and placing markers never moves or
// resizes the print being marked. The print is read from screenshots of the
// canvases, so what is checked is what the screen shows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, cargarImagen, enPanel, esperarDialogo, sinDialogo } from "./panel-apoyo.js";
import { crearEstado } from "../../ui/model/estado.js";
import { serializarMarcadores } from "../../ui/files/marcadores.js";

prepararNavegador();

/** The window sizes: the program's own, where the viewports are at their least height, and a tall one where they grow. */
const VENTANAS = [
  { ancho: 1400, alto: 900 },
  { ancho: 1920, alto: 1080 },
];

/**
 * Where a panel's print lies on the page, in layout pixels: the box of the
 * grey pixels of the screenshot of its canvas (the test picture is grey; the
 * checkerboard, markers and guide are not), placed by the canvas's position in
 * the document. Taken after two display frames, so any redraw asked for has happened.
 */
async function cajaImpresa(pagina, id) {
  const lienzo = pagina.locator(enPanel(id, "lienzo"));
  await pagina.evaluate(() => new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo))));
  const imagen = await lienzo.screenshot();
  return lienzo.evaluate(async (canvas, base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const mapa = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const superficie = new OffscreenCanvas(mapa.width, mapa.height).getContext("2d");
    superficie.drawImage(mapa, 0, 0);
    const { data, width, height } = superficie.getImageData(0, 0, mapa.width, mapa.height);
    let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const [r, g, b] = data.subarray((y * width + x) * 4, (y * width + x) * 4 + 3);
        if (r < 50 || Math.abs(r - g) > 2 || Math.abs(g - b) > 2) continue;
        [x0, y0, x1, y1] = [Math.min(x0, x), Math.min(y0, y), Math.max(x1, x + 1), Math.max(y1, y + 1)];
      }
    }
    const caja = canvas.getBoundingClientRect();
    const izquierda = caja.left + window.scrollX;
    const arriba = caja.top + window.scrollY;
    return { x: izquierda + x0, y: arriba + y0, ancho: x1 - x0, alto: y1 - y0 };
  }, imagen.toString("base64"));
}

/** A click at an offset from the canvas's centre in mark mode, answered with a note; waits for the chip. */
async function marcarEn(pagina, id, dx, dy) {
  const chips = `${enPanel(id, "marcadores")} .marker-chip`;
  const antes = await pagina.locator(chips).count();
  const caja = await cajaLienzo(pagina, id);
  await pagina.mouse.click(caja.cx + dx, caja.cy + dy);
  await esperarDialogo(pagina);
  await pagina.keyboard.type(`nota ${antes + 1}`);
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
  await pagina.waitForFunction(([s, n]) => document.querySelectorAll(s).length === n, [chips, antes + 1]);
}

/** Imports a marker file that gives panel A this many markers, answering the questions on the way. */
async function importarEnA(pagina, cuantos) {
  const estado = crearEstado();
  estado.paneles.A.marcadores = Array.from({ length: cuantos }, (_, i) => ({ nx: 0.3 + (i % 7) * 0.05, ny: 0.5, color: "#06b6d4", nota: `importado ${i + 1}` }));
  const texto = serializarMarcadores(estado, { caso: "", operador: "", observacion: "" });
  await pagina.setInputFiles("#archivo-marcadores", { name: "marcadores.json", mimeType: "application/json", buffer: Buffer.from(texto, "utf8") });
  await esperarDialogo(pagina);
  if ((await pagina.textContent("dialog[open] h2")) === "Hay cambios sin guardar") {
    await pagina.click("dialog[open] button:text-is('Reemplazar')");
    await pagina.waitForFunction(() => document.querySelector("dialog[open] h2")?.textContent === "Marcadores importados");
  }
  await pagina.click("dialog[open] button:text-is('Entendido')");
  await sinDialogo(pagina);
}

const guia = (pagina, id) => pagina.click(enPanel(id, "guia"));
const modoMarcar = (pagina, id) => pagina.click(enPanel(id, "modo-marcar"));

/** Two square prints loaded, both panels in mark mode. */
async function preparar(ventana) {
  const abierta = await abrirPagina(navegador, servidor.base, ventana);
  for (const id of ["A", "B"]) {
    await cargarImagen(abierta.pagina, id, { nombre: `cuadrada_${id}.png`, ancho: 200, alto: 200 });
    await modoMarcar(abierta.pagina, id);
  }
  return abierta;
}

test("a square print stays square on screen whatever changes its panel's layout", async () => {
  const pasos = [
    ["three markers placed", async (p) => { for (const dx of [-30, 0, 30]) await marcarEn(p, "A", dx, 10); }],
    ["the guide turned on", (p) => guia(p, "A")],
    ["a marker file imported", (p) => importarEnA(p, 40)],
    ["the guide box hidden behind the state's back", (p) => p.locator(`#panel-A .guide-box`).evaluate((e) => e.classList.remove("visible"))],
    ["the guide box shown again the same way", (p) => p.locator(`#panel-A .guide-box`).evaluate((e) => e.classList.add("visible"))],
  ];
  for (const ventana of VENTANAS) {
    const { pagina, contexto, errores } = await preparar(ventana);
    for (const [paso, hacer] of pasos) {
      await hacer(pagina);
      const caja = await cajaImpresa(pagina, "A");
      const caso = `${ventana.ancho}×${ventana.alto}, ${paso}: ${caja.ancho}×${caja.alto}`;
      assert.ok(caja.ancho > 100, caso);
      assert.ok(Math.abs(caja.ancho / caja.alto - 1) <= 0.01, caso);
    }
    assert.deepEqual(errores, []);
    await contexto.close();
  }
});

test("nothing done in panel A moves or resizes panel B's print", async () => {
  const pasos = [
    ["the guide turned on in A", (p) => guia(p, "A")],
    ["markers placed in A", async (p) => { for (const dx of [-40, -20, 0, 20, 40]) await marcarEn(p, "A", dx, 0); }],
    ["A's list grown by an import", (p) => importarEnA(p, 300)],
    ["the guide turned off in A", (p) => guia(p, "A")],
  ];
  for (const ventana of VENTANAS) {
    const { pagina, contexto } = await preparar(ventana);
    const antes = await cajaImpresa(pagina, "B");
    for (const [paso, hacer] of pasos) {
      await hacer(pagina);
      assert.deepEqual(await cajaImpresa(pagina, "B"), antes, `${ventana.ancho}×${ventana.alto}, ${paso}`);
    }
    await contexto.close();
  }
});

test("placing markers never moves or resizes the print being marked", async () => {
  for (const ventana of VENTANAS) {
    const { pagina, contexto } = await preparar(ventana);
    for (const id of ["B", "A"]) {
      const antes = await cajaImpresa(pagina, id);
      // From the empty list's line to several lines of chips.
      for (let i = 0; i < 12; i++) {
        await marcarEn(pagina, id, -55 + 10 * i, (i % 3) * 15 - 15);
        assert.deepEqual(await cajaImpresa(pagina, id), antes, `${ventana.ancho}×${ventana.alto}, panel ${id}, marker ${i + 1}`);
      }
    }
    await contexto.close();
  }
});
