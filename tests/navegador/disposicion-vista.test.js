// A view stays put while the examiner works: the print on screen keeps its
// proportions whatever changes the panel's layout, nothing done in one panel
// moves or resizes the other panel's print, and placing markers never moves or
// resizes the print being marked. The print is read from screenshots of the
// canvases, so what is checked is what the screen shows.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, cargarImagen, enPanel, esperarDialogo, sinDialogo } from "./panel-apoyo.js";
import { cuadros } from "./herramientas-apoyo.js";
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
  await cuadros(pagina);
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

test("after the first marker, placing more never moves or resizes the print being marked", async () => {
  for (const ventana of VENTANAS) {
    const { pagina, contexto } = await preparar(ventana);
    for (const id of ["B", "A"]) {
      // The first marker gives the list its steady height; from then on, from
      // one line of chips to several, the print stays where it is.
      await marcarEn(pagina, id, -55, -15);
      const antes = await cajaImpresa(pagina, id);
      for (let i = 1; i < 12; i++) {
        await marcarEn(pagina, id, -55 + 10 * i, (i % 3) * 15 - 15);
        assert.deepEqual(await cajaImpresa(pagina, id), antes, `${ventana.ancho}×${ventana.alto}, panel ${id}, marker ${i + 1}`);
      }
    }
    await contexto.close();
  }
});

/** A panel canvas's box on the page (not the window), in layout pixels. */
const cajaVista = (pagina, id) =>
  pagina.locator(enPanel(id, "lienzo")).evaluate((c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left + scrollX, y: r.top + scrollY, ancho: r.width, alto: r.height };
  });

// The views' sizes with no marker, as the page gave them before the mirror, the
// link and the steady marker list came (two 500 × 400 prints): the whole view
// on screen at the program's starting size.
const SIN_MARCADORES = [
  { ancho: 1920, alto: 1080, vista: { ancho: 933, alto: 730, abajo: 1024 } },
  { ancho: 1400, alto: 900, vista: { ancho: 673, alto: 430, abajo: 879 } },
];

test("with no marker each view is as large as before the additions and wholly on screen, in the overlay view too, and as large again back from it", async () => {
  for (const { ancho, alto, vista } of SIN_MARCADORES) {
    const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { ancho, alto });
    for (const id of ["A", "B"]) await cargarImagen(pagina, id, { ancho: 500, alto: 400 });
    for (const momento of ["at first", "after the overlay view and back"]) {
      if (momento !== "at first") {
        // The overlay bar shows and goes: the row the panels fill is measured anew each time.
        await pagina.click("#ver-superpuesta");
        await pagina.waitForSelector("#barra-superposicion.visible");
        await cuadros(pagina);
        const superpuesta = await cajaVista(pagina, "A");
        assert.ok(superpuesta.y + superpuesta.alto <= alto, `${ancho}×${alto}, overlay view: ${JSON.stringify(superpuesta)}`);
        await pagina.click("#ver-lado");
        await pagina.locator("#barra-superposicion").waitFor({ state: "hidden" });
        await cuadros(pagina);
      }
      for (const id of ["A", "B"]) {
        const caja = await cajaVista(pagina, id);
        const caso = `${ancho}×${alto}, ${momento}, panel ${id}: ${JSON.stringify(caja)}`;
        assert.ok(Math.abs(caja.ancho - vista.ancho) <= 2, caso);
        assert.ok(Math.abs(caja.alto - vista.alto) <= 2, caso);
        assert.ok(Math.abs(caja.y + caja.alto - vista.abajo) <= 2, caso);
        assert.ok(caja.y + caja.alto <= alto, caso);
      }
    }
    await contexto.close();
  }
});

test("the view changes size once, at the first marker, then stays to the 25th; the other panel's never", async () => {
  for (const ventana of VENTANAS) {
    const { pagina, contexto } = await preparar(ventana);
    const caso = (texto) => `${ventana.ancho}×${ventana.alto}, ${texto}`;
    const vacia = await cajaVista(pagina, "A");
    const otra = await cajaVista(pagina, "B");
    const altoLista = () => pagina.locator(enPanel("A", "marcadores")).evaluate((e) => e.getBoundingClientRect().height);
    const vacio = await altoLista();
    assert.ok(vacio < 130, caso("the empty list is lower than the full one"));
    let primera = null;
    for (let i = 0; i < 25; i++) {
      await marcarEn(pagina, "A", -60 + 5 * i, (i % 5) * 10 - 20);
      const caja = await cajaVista(pagina, "A");
      primera ??= caja;
      assert.deepEqual(caja, primera, caso(`A, marker ${i + 1}`));
      assert.equal(await altoLista(), 130, caso(`A's list, marker ${i + 1}`));
      assert.deepEqual(await cajaVista(pagina, "B"), otra, caso(`B while A has ${i + 1} markers`));
    }
    // Only the viewport's height gives way to the list, and only where it is above its least.
    assert.equal(primera.y, vacia.y, caso("the view's top"));
    assert.equal(primera.ancho, vacia.ancho, caso("the view's width"));
    assert.equal(primera.alto, Math.max(430, vacia.alto - (130 - vacio)), caso("the view's height"));
    await contexto.close();
  }
});

// The controls each bar holds in the fixed layout, by identifier or part name;
// anything else in a bar is an addition.
const FIJOS = {
  ".app-header": ["guardar-sesion", "cargar-sesion", "ver-lado", "ver-superpuesta", "exportar-json", "exportar-txt", "importar-marcadores", "lupa-boton", "exportar-png", "acerca", "archivo-sesion", "archivo-marcadores"],
  ".case-bar": ["caso", "operador", "observacion"],
  ".overlay-bar": ["sup-capa", "sup-opacidad", "sup-rotacion", "sup-x", "sup-y", "sup-escala", "sup-centrar"],
  ".panel-top": ["archivo", "cargar", "guardar-realzada"],
  ".controls-box": ["brillo", "contraste", "grises", "rotacion", "zoom"],
  ".guide-box": ["guia-tipo", "guia-angulo", "guia-desplazamiento", "guia-aplicar"],
  ".toolbar-row": ["modo-mover", "modo-marcar", "guia", "cero", "colores", "invertir", "restablecer", "deshacer", "limpiar"],
};

/**
 * The height of every shown bar as the page has it, and again with every
 * addition taken out (hidden), as the fixed layout has it; and the additions found.
 */
function alturasConYSinAgregados(fijos) {
  const barras = Object.keys(fijos).flatMap((selector) => [...document.querySelectorAll(selector)].map((barra) => ({ selector, barra })));
  const agregados = [];
  for (const { selector, barra } of barras) {
    for (const control of barra.querySelectorAll("button, input, select, textarea")) {
      const fijo = (e) => fijos[selector].includes(e.id || e.dataset.parte || "");
      let e = control;
      while (e !== barra && !fijo(e)) e = e.parentElement;
      if (e !== barra) continue;
      const bloque = control.closest(".slider-item, .field-group") ?? control;
      if (!agregados.includes(bloque)) agregados.push(bloque);
    }
  }
  const medir = () => barras.map(({ selector, barra }) => [`${selector} ${barra.closest(".panel")?.id ?? ""}`.trim(), barra.getBoundingClientRect().height]);
  const con = medir();
  for (const e of agregados) e.hidden = true;
  const sin = medir();
  for (const e of agregados) e.hidden = false;
  return { con, sin, agregados: agregados.map((e) => e.id || e.dataset.parte || e.textContent) };
}

test("the additions beyond the fixed controls give no bar a row more, side by side or superposed, at 1400 and 1920", async () => {
  for (const ventana of VENTANAS) {
    const { pagina, contexto } = await abrirPagina(navegador, servidor.base, ventana);
    for (const id of ["A", "B"]) await cargarImagen(pagina, id, { nombre: `huella_${id}.png`, ancho: 500, alto: 400 });
    for (const id of ["A", "B"]) await guia(pagina, id);
    for (const vista of ["ver-lado", "ver-superpuesta"]) {
      await pagina.click(`#${vista}`);
      const { con, sin, agregados } = await pagina.evaluate(alturasConYSinAgregados, FIJOS);
      const esperados = ["vincular", "espejo", "escala", "modo-medir", ...(vista === "ver-superpuesta" ? ["sup-colores"] : [])];
      for (const nombre of esperados) assert.ok(agregados.includes(nombre), `${nombre} is among ${agregados}`);
      assert.deepEqual(con, sin, `${ventana.ancho}×${ventana.alto}, ${vista}`);
    }
    await contexto.close();
  }
});
