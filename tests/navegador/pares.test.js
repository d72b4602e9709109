// Pairs as the examiner meets them: "↔ Pares" in the header, the lines between
// each pair's points over both panels, the highlighted pair, the rings and chip
// classes of markers without a partner, the "Pares:" line, the delete question,
// the comparison sheet's lines and its completeness question, and nothing of it
// while pairs are off.
import { test } from "node:test";
import assert from "node:assert/strict";
import { ajusteVista, aPantalla, capasVisibles, transformacion } from "../../ui/view/geometria.js";
import { crearEstado } from "../../ui/model/estado.js";
import { decodificar, pixel } from "../ui/export/png.js";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cajaLienzo, cargarImagen, enPanel, esperarDialogo, fichas, pedidos, sinDialogo, tituloDialogo } from "./panel-apoyo.js";
import { exportar, importarMarcadores } from "./exportar-apoyo.js";
import { cuadros, pulsado, sesionGuardada } from "./herramientas-apoyo.js";

prepararNavegador();

const CIAN = [6, 182, 212];
const TAMANOS = { A: { ancho: 200, alto: 120 }, B: { ancho: 400, alto: 240 } };
/** Three pairs far apart, and two more markers in B. */
const MARCAS = {
  A: [[0.15, 0.2], [0.5, 0.5], [0.8, 0.85]],
  B: [[0.2, 0.15], [0.55, 0.5], [0.85, 0.8], [0.9, 0.1], [0.1, 0.9]],
};

/** A page with both prints and MARCAS imported; pairs on unless asked otherwise. */
async function conPares({ encender = true, marcas = MARCAS, ...opciones } = {}) {
  const abierta = await abrirPagina(navegador, servidor.base, opciones);
  const { pagina } = abierta;
  await cargarImagen(pagina, "A", TAMANOS.A);
  await cargarImagen(pagina, "B", { nombre: "referencia.png", ...TAMANOS.B });
  await importarMarcadores(pagina, [
    { id: "A", fileName: "huella.png", markers: marcas.A.map(([nx, ny]) => ({ nx, ny, label: "" })) },
    { id: "B", fileName: "referencia.png", markers: marcas.B.map(([nx, ny]) => ({ nx, ny, label: "" })) },
  ]);
  if (encender) {
    await pagina.click("#pares");
    assert.equal(await pulsado(pagina, "#pares"), true);
  }
  await cuadros(pagina);
  return abierta;
}

/**
 * Where each marker's point lies in the window now, from the panels' settings
 * as the session records them and the canvases' boxes.
 */
async function puntosEnVentana(pagina) {
  const sesion = await sesionGuardada(pagina);
  const puntos = {};
  for (const [i, id] of ["A", "B"].entries()) {
    const entrada = sesion.panels[i];
    const caja = await cajaLienzo(pagina, id);
    const vista = { ancho: caja.width, alto: caja.height };
    const panel = {
      pan: { x: entrada.panX, y: entrada.panY },
      zoom: entrada.zoom,
      rotacion: entrada.rotation,
      espejo: entrada.mirror === true,
    };
    const t = transformacion(panel, vista, ajusteVista(vista, TAMANOS[id]));
    puntos[id] = entrada.markers.map((m) => {
      const p = aPantalla(t, TAMANOS[id], m.nx, m.ny);
      return { x: caja.x + p.x, y: caja.y + p.y };
    });
    puntos[`caja${id}`] = caja;
  }
  return puntos;
}

/**
 * The canvas of lines over the window after the next redraw: null while it is
 * hidden, else a reader of the strongest pixel within a pixel of window points.
 */
async function lineasVistas(pagina) {
  await cuadros(pagina);
  const visible = await pagina.evaluate(() => !document.getElementById("lienzo-pares").hidden);
  if (!visible) return null;
  /** @param {{ x: number, y: number }[]} lista @returns {Promise<number[][]>} */
  return (lista) =>
    pagina.evaluate((lista) => {
      const lienzo = /** @type {HTMLCanvasElement} */ (document.getElementById("lienzo-pares"));
      const razon = lienzo.width / lienzo.clientWidth;
      const s = lienzo.getContext("2d");
      return lista.map(({ x, y }) => {
        const px = Math.round(x * razon) - 1;
        const py = Math.round(y * razon) - 1;
        const { data } = s.getImageData(px, py, 3, 3);
        let mejor = [0, 0, 0, 0];
        for (let i = 0; i < data.length; i += 4) if (data[i + 3] > mejor[3]) mejor = Array.from(data.subarray(i, i + 4));
        return mejor;
      });
    }, lista);
}

/** Whether a window point lies inside a box shrunk (or, negative, grown) by a margin. */
const dentro = (caja, p, margen = 3) =>
  p.x >= caja.x + margen && p.x <= caja.x + caja.width - margen && p.y >= caja.y + margen && p.y <= caja.y + caja.height - margen;

/** The gap between the two views, side by side. */
const hueco = (puntos) => ({
  x: puntos.cajaA.x + puntos.cajaA.width,
  y: Math.max(puntos.cajaA.y, puntos.cajaB.y),
  width: puntos.cajaB.x - puntos.cajaA.x - puntos.cajaA.width,
  height: Math.min(puntos.cajaA.y + puntos.cajaA.height, puntos.cajaB.y + puntos.cajaB.height) - Math.max(puntos.cajaA.y, puntos.cajaB.y),
});

/** Where lines may be drawn: inside the views or the gap (true), clearly outside (false), or within 3 pixels of an edge (null). */
function zona(puntos, p) {
  const cajas = [puntos.cajaA, puntos.cajaB, hueco(puntos)];
  if (cajas.some((c) => dentro(c, p))) return true;
  if (cajas.some((c) => dentro(c, p, -3))) return null;
  return false;
}

/**
 * Each pair's line runs from A's point to B's, in A's colour at 80 %; it stops
 * at both points, and is not drawn where it leaves the views.
 */
async function comprobarLineas(leer, puntos, paso) {
  const pares = Math.min(puntos.A.length, puntos.B.length);
  for (let k = 0; k < pares; k++) {
    const a = puntos.A[k];
    const b = puntos.B[k];
    const en = (t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });
    const largo = Math.hypot(b.x - a.x, b.y - a.y);
    const tramo = [];
    for (let t = 0.02; t <= 0.98; t += 0.04) tramo.push({ t, p: en(t), enZona: zona(puntos, en(t)) });
    const pasados = [-6 / largo, 1 + 6 / largo].map((t) => en(t));
    const vistos = await leer([...tramo.map((m) => m.p), ...pasados]);
    let dibujados = 0;
    tramo.forEach(({ t, enZona }, i) => {
      if (enZona === null) return;
      const [r, g, bl, alfa] = vistos[i];
      if (enZona) {
        assert.ok(alfa > 120 && alfa <= 215, `${paso}: pair ${k + 1} at t=${t.toFixed(2)}: alpha ${alfa}`);
        assert.ok(Math.abs(r - CIAN[0]) < 40 && Math.abs(g - CIAN[1]) < 40 && Math.abs(bl - CIAN[2]) < 40, `${paso}: pair ${k + 1}: colour ${[r, g, bl]}`);
        dibujados++;
      } else {
        assert.equal(alfa, 0, `${paso}: pair ${k + 1} drawn outside the views at t=${t.toFixed(2)}`);
      }
    });
    assert.ok(dibujados > 0, `${paso}: pair ${k + 1} not seen`);
    // Nothing past either point along the line.
    for (const visto of vistos.slice(tramo.length)) assert.equal(visto[3], 0, `${paso}: pair ${k + 1} goes past its point`);
  }
}

test("lines join each pair's points across the gap and follow zoom, pan, rotation, mirror and the window's size", async () => {
  const { pagina, contexto, errores } = await conPares();
  await comprobarLineas(await lineasVistas(pagina), await puntosEnVentana(pagina), "start");

  const pasos = [
    ["zoom", async () => {
      const a = await cajaLienzo(pagina, "A");
      await pagina.mouse.move(a.cx, a.cy);
      await pagina.mouse.wheel(0, -100);
    }],
    ["pan", async () => {
      // Drags B's print left far enough that its first point leaves the view.
      const b = await cajaLienzo(pagina, "B");
      await pagina.mouse.move(b.cx, b.cy);
      await pagina.mouse.down();
      await pagina.mouse.move(b.cx - 200, b.cy + 20, { steps: 5 });
      await pagina.mouse.up();
    }],
    ["rotation", () => pagina.locator(enPanel("A", "rotacion")).fill("35")],
    ["mirror", () => pagina.click(enPanel("B", "espejo"))],
    ["window", () => pagina.setViewportSize({ width: 1600, height: 1000 })],
  ];
  for (const [paso, hacer] of pasos) {
    await hacer();
    await comprobarLineas(await lineasVistas(pagina), await puntosEnVentana(pagina), paso);
    if (paso === "pan") {
      const puntos = await puntosEnVentana(pagina);
      assert.ok(!dentro(puntos.cajaB, puntos.B[0], 0), `the pan took B's first point out of its view: ${JSON.stringify([puntos.B[0], puntos.cajaB])}`);
    }
  }

  // The overlay view draws no lines.
  await pagina.click("#ver-superpuesta");
  assert.equal(await lineasVistas(pagina), null);
  assert.deepEqual(errores, []);
  await contexto.close();
});

/** The pixels of a panel's 2D canvas (rings, guide, badges), after the next redraw. */
async function lienzoPanel(pagina, id) {
  await cuadros(pagina);
  return pagina.evaluate((selector) => {
    const lienzo = /** @type {HTMLCanvasElement} */ (document.querySelector(selector));
    const { data, width, height } = lienzo.getContext("2d").getImageData(0, 0, lienzo.width, lienzo.height);
    return { ancho: width, alto: height, rgba: Array.from(data) };
  }, enPanel(id, "lienzo")).then((i) => ({ ...i, rgba: Uint8Array.from(i.rgba) }));
}

/** Around a marker's disc: how many of 48 places on a 15-pixel circle are white, and how many are empty. */
function anillo(imagen, punto, caja) {
  const cx = punto.x - caja.x + 15;
  const cy = punto.y - caja.y - 15;
  let blancos = 0;
  let vacios = 0;
  for (let k = 0; k < 48; k++) {
    const a = (k / 48) * 2 * Math.PI;
    const x = Math.round(cx + 15 * Math.cos(a));
    const y = Math.round(cy + 15 * Math.sin(a));
    const p = pixel({ ancho: imagen.ancho, rgba: imagen.rgba }, x, y);
    if (p[3] > 150 && p[0] > 200 && p[1] > 200 && p[2] > 200) blancos++;
    if (p[3] === 0) vacios++;
  }
  return { blancos, vacios };
}

const clases = (pagina, id) =>
  pagina.locator(`${enPanel(id, "marcadores")} .marker-chip`).evaluateAll((chips) => chips.map((c) => [...c.classList].filter((n) => n !== "marker-chip").join(" ")));

test("markers without a partner: dashed rings, chips marked sin-par, and the Pares line of each list", async () => {
  const { pagina, contexto } = await conPares();
  assert.deepEqual(await clases(pagina, "A"), ["", "", ""]);
  assert.deepEqual(await clases(pagina, "B"), ["", "", "", "sin-par", "sin-par"]);
  assert.equal(await pagina.textContent(enPanel("A", "pares")), "Pares: 3 · sin par: ninguno");
  assert.equal(await pagina.textContent(enPanel("B", "pares")), "Pares: 3 · sin par: 4, 5");

  const puntos = await puntosEnVentana(pagina);
  const b = await lienzoPanel(pagina, "B");
  for (const k of [3, 4]) {
    const { blancos, vacios } = anillo(b, puntos.B[k], puntos.cajaB);
    assert.ok(blancos >= 12 && vacios >= 6, `marker ${k + 1}: a dashed white ring (${blancos} white, ${vacios} empty)`);
  }
  for (const k of [0, 1, 2]) assert.equal(anillo(b, puntos.B[k], puntos.cajaB).blancos, 0, `paired marker ${k + 1} has no ring`);

  // One more marker in A pairs B's fourth.
  await pagina.click(enPanel("A", "modo-marcar"));
  const a = await cajaLienzo(pagina, "A");
  await pagina.mouse.click(a.cx + 10, a.cy + 5);
  await esperarDialogo(pagina);
  await pagina.keyboard.press("Enter");
  await sinDialogo(pagina);
  assert.deepEqual(await clases(pagina, "B"), ["", "", "", "", "sin-par"]);
  assert.equal(await pagina.textContent(enPanel("A", "pares")), "Pares: 4 · sin par: ninguno");
  assert.equal(await pagina.textContent(enPanel("B", "pares")), "Pares: 4 · sin par: 5");

  // Off, every trace goes.
  await pagina.click("#pares");
  assert.equal(await pulsado(pagina, "#pares"), false);
  assert.deepEqual(await clases(pagina, "B"), ["", "", "", "", ""]);
  assert.equal(await pagina.isHidden(enPanel("B", "pares")), true);
  const apagado = await lienzoPanel(pagina, "B");
  assert.ok(apagado.rgba.every((v, i) => i % 4 !== 3 || v === 0), "nothing drawn on B's 2D canvas");
  await contexto.close();
});

test("hovering a chip or a marker's disc or dot highlights both markers and both chips of its pair", async () => {
  const { pagina, contexto } = await conPares();
  const puntos = await puntosEnVentana(pagina);
  const resaltados = async () => [await clases(pagina, "A"), await clases(pagina, "B")];

  await pagina.hover(`${enPanel("A", "marcadores")} .marker-chip >> nth=1`);
  assert.deepEqual(await resaltados(), [["", "par-activo", ""], ["", "par-activo", "", "sin-par", "sin-par"]]);
  for (const id of ["A", "B"]) {
    const imagen = await lienzoPanel(pagina, id);
    const { blancos, vacios } = anillo(imagen, puntos[id][1], puntos[`caja${id}`]);
    assert.ok(blancos >= 40 && vacios === 0, `${id}: a whole white ring round marker 2 (${blancos})`);
    assert.equal(anillo(imagen, puntos[id][0], puntos[`caja${id}`]).blancos, 0);
  }

  // On the canvas: B's third disc, then A's first dot (the hover may have scrolled the page).
  const ahora = await puntosEnVentana(pagina);
  await pagina.mouse.move(ahora.B[2].x + 15, ahora.B[2].y - 15);
  await cuadros(pagina);
  assert.deepEqual(await resaltados(), [["", "", "par-activo"], ["", "", "par-activo", "sin-par", "sin-par"]]);
  await pagina.mouse.move(ahora.A[0].x, ahora.A[0].y);
  await cuadros(pagina);
  assert.deepEqual((await resaltados())[1], ["par-activo", "", "", "sin-par", "sin-par"]);
  // Away from every marker, nothing is highlighted.
  await pagina.mouse.move(ahora.cajaA.x + 3, ahora.cajaA.y + 3);
  await cuadros(pagina);
  assert.deepEqual(await resaltados(), [["", "", ""], ["", "", "", "sin-par", "sin-par"]]);
  await contexto.close();
});

test("in the overlay view the rings and the highlight stay on the one canvas, over both layers", async () => {
  const { pagina, contexto } = await conPares();
  await pagina.click("#ver-superpuesta");
  await cuadros(pagina);
  // Both layers of panel A's canvas, from the settings the session records.
  const sesion = await sesionGuardada(pagina);
  const caja = await cajaLienzo(pagina, "A");
  const vista = { ancho: caja.width, alto: caja.height };
  const estado = crearEstado();
  Object.assign(estado.superposicion, { activa: true, superior: sesion.overlay.topLayer, opacidad: sesion.overlay.alpha });
  for (const [i, id] of ["A", "B"].entries()) {
    const entrada = sesion.panels[i];
    Object.assign(estado.paneles[id], {
      imagen: { ...TAMANOS[id], identidad: { nombre: "", sha256: null }, fuente: null },
      zoom: entrada.zoom,
      pan: { x: entrada.panX, y: entrada.panY },
      marcadores: entrada.markers.map((m) => ({ nx: m.nx, ny: m.ny, color: m.color, nota: "" })),
    });
  }
  const capaB = capasVisibles(estado, "A", vista).find((c) => c.panel.id === "B");
  const enB = (k) => {
    const p = aPantalla(capaB.t, TAMANOS.B, ...MARCAS.B[k]);
    return { x: caja.x + p.x, y: caja.y + p.y };
  };
  const imagen = await lienzoPanel(pagina, "A");
  const { blancos, vacios } = anillo(imagen, enB(3), caja);
  assert.ok(blancos >= 12 && vacios >= 6, `B's marker 4 has its dashed ring over the overlay (${blancos}, ${vacios})`);
  // B's list is hidden in the overlay view; A's chip highlights pair 1 in both layers.
  await pagina.hover(`${enPanel("A", "marcadores")} .marker-chip >> nth=0`);
  const resaltada = await lienzoPanel(pagina, "A");
  assert.ok(anillo(resaltada, enB(0), caja).blancos >= 40, "B's marker 1 ringed");
  assert.deepEqual(await clases(pagina, "A"), ["par-activo", "", ""]);
  await contexto.close();
});

/** Clicks a chip's ✕. */
const borrar = (pagina, id, posicion) => pagina.click(`${enPanel(id, "marcadores")} .marker-chip >> nth=${posicion} >> button`);
const cuantas = async (pagina) => [(await fichas(pagina, "A")).length, (await fichas(pagina, "B")).length];

/** The chips' counts once the answer has been acted on and the lists shown (two frames at least, or until they match). */
async function cuantasTras(pagina, esperado) {
  await cuadros(pagina);
  await pagina
    .waitForFunction(
      ([a, b]) => document.querySelectorAll("#panel-A .marker-chip").length === a && document.querySelectorAll("#panel-B .marker-chip").length === b,
      esperado,
      { timeout: 5000 },
    )
    .catch(() => {});
  return cuantas(pagina);
}

test("deleting a paired marker asks whether to delete both; each answer does what it says", async () => {
  const casos = [
    ["Cancelar", [3, 5]],
    ["Solo este", [2, 5]],
    ["Los dos", [2, 4]],
  ];
  for (const [respuesta, esperado] of casos) {
    const { pagina, contexto } = await conPares();
    await borrar(pagina, "A", 1);
    await esperarDialogo(pagina);
    assert.equal(await tituloDialogo(pagina), "Eliminar el par 2");
    const dialogo = await pagina.evaluate(() => ({
      texto: document.querySelector("dialog[open] p")?.textContent,
      botones: [...document.querySelectorAll("dialog[open] button")].map((b) => b.textContent),
    }));
    assert.equal(dialogo.texto, "El marcador 2 también está en la Muestra B. ¿Eliminar los dos, para que los pares siguientes conserven su número?");
    assert.deepEqual(dialogo.botones, ["Cancelar", "Solo este", "Los dos"]);
    await pagina.click(`dialog[open] button:has-text("${respuesta}")`);
    await sinDialogo(pagina);
    assert.deepEqual(await cuantasTras(pagina, esperado), esperado, respuesta);
    if (respuesta === "Los dos") {
      // B's third marker is now its second, still facing A's second.
      const sesion = await sesionGuardada(pagina);
      assert.deepEqual([sesion.panels[1].markers[1].nx, sesion.panels[1].markers[1].ny], MARCAS.B[2]);
      assert.deepEqual([sesion.panels[0].markers[1].nx, sesion.panels[0].markers[1].ny], MARCAS.A[2]);
      assert.equal(await pagina.textContent(enPanel("B", "pares")), "Pares: 2 · sin par: 3, 4");
    }
    await contexto.close();
  }
});

test("a marker without a partner, or any marker with pairs off, is deleted without a question; undo removes the last", async () => {
  for (const encender of [true, false]) {
    const { pagina, contexto } = await conPares({ encender });
    await borrar(pagina, "B", encender ? 4 : 0);
    await cuadros(pagina);
    assert.equal(await tituloDialogo(pagina), null);
    assert.deepEqual(await cuantasTras(pagina, [3, 4]), [3, 4]);
    await pagina.click(enPanel("A", "deshacer"));
    assert.equal(await tituloDialogo(pagina), null);
    assert.deepEqual(await cuantasTras(pagina, [2, 4]), [2, 4]);
    await contexto.close();
  }
});

test("the sheet asks about markers without a partner, then draws the lines side by side across the gap", async () => {
  const { pagina, contexto } = await conPares();
  const antes = (await pedidos(pagina, "guardar_archivo")).length;
  await pagina.click("#exportar-png");
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "Hay marcadores sin par");
  assert.equal(await pagina.textContent("dialog[open] p"), "A: ninguno. B: 4, 5. ¿Exportar de todos modos?");
  assert.deepEqual(await pagina.locator("dialog[open] button").allTextContents(), ["Cancelar", "Exportar"]);
  await pagina.click('dialog[open] button:has-text("Cancelar")');
  await sinDialogo(pagina);
  assert.equal((await pedidos(pagina, "guardar_archivo")).length, antes, "nothing saved");

  const guardar = exportar(pagina, "#exportar-png");
  await esperarDialogo(pagina);
  await pagina.click('dialog[open] button:has-text("Exportar")');
  const { imagen } = await guardar;

  // Each pair's line crosses the gap between the image areas where its points' line says.
  const yP = 20 + 74 + 18 + 16;
  const vistas = { A: await cajaLienzo(pagina, "A"), B: await cajaLienzo(pagina, "B") };
  const puntos = await puntosEnVentana(pagina);
  const enHoja = (id, p) => {
    const v = vistas[id];
    const area = { x: id === "A" ? 38 : 986, y: yP + 64, ancho: 896, alto: 660 };
    const u = Math.min(area.ancho / v.width, area.alto / v.height);
    const e = { x: area.x + (area.ancho - v.width * u) / 2, y: area.y + (area.alto - v.height * u) / 2 };
    return { x: e.x + (p.x - v.x) * u, y: e.y + (p.y - v.y) * u };
  };
  for (let k = 0; k < 3; k++) {
    const a = enHoja("A", puntos.A[k]);
    const b = enHoja("B", puntos.B[k]);
    const x = 960;
    const y = Math.round(a.y + ((b.y - a.y) * (x - a.x)) / (b.x - a.x));
    const visto = [-1, 0, 1].map((d) => pixel(imagen, x, y + d)).sort((p, q) => q[2] - p[2])[0];
    assert.ok(visto[1] > 100 && visto[2] > 120 && visto[0] < 80, `pair ${k + 1} in the gap at (${x}, ${y}): ${visto}`);
    // Above the image areas (the panel header) no line is drawn.
    const encima = pixel(imagen, 960, yP + 40);
    assert.ok(encima[2] < 60, `no line above the areas: ${encima}`);
  }
  await contexto.close();
});

test("with pairs turned on and off again the screen, the session and the sheet's panels are as if never on", async () => {
  const { pagina, contexto } = await conPares({ encender: false });
  const marco = () => pagina.locator("#paneles").screenshot();
  await cuadros(pagina);
  const pantalla = await marco();
  const sesion = await sesionGuardada(pagina);
  const hoja = await exportar(pagina, "#exportar-png");
  assert.equal(await pagina.isHidden("#carta"), true);
  await pagina.click("#pares");
  assert.equal(await pagina.isVisible("#carta"), true);
  await pagina.click("#pares");
  await pagina.mouse.move(0, 0);
  await cuadros(pagina);
  assert.equal(await pagina.isHidden("#carta"), true);
  // The same picture, but for the engine's own antialiasing noise of a level or two.
  const [antes, despues] = [decodificar(pantalla), decodificar(await marco())];
  assert.deepEqual([despues.ancho, despues.alto], [antes.ancho, antes.alto]);
  const diferencia = antes.rgba.reduce((mayor, v, i) => Math.max(mayor, Math.abs(v - despues.rgba[i])), 0);
  assert.ok(diferencia <= 4, `the panels look the same (differ by ${diferencia})`);
  const otra = await sesionGuardada(pagina);
  otra.metadata.exportedAt = sesion.metadata.exportedAt;
  assert.deepEqual(otra, sesion);
  assert.equal("pairs" in otra, false);
  const otraHoja = await exportar(pagina, "#exportar-png");
  // Below the title box, whose case line tells the time, the sheets are the same.
  const desde = (20 + 74 + 18 + 16) * 4 * 1920;
  assert.ok(Buffer.from(otraHoja.imagen.rgba.subarray(desde)).equals(Buffer.from(hoja.imagen.rgba.subarray(desde))));
  await contexto.close();
});

test("the pairs key goes into the session while on and turns pairs on when opened", async () => {
  const { pagina, contexto } = await conPares();
  const sesion = await sesionGuardada(pagina);
  assert.equal(sesion.pairs, true);
  await pagina.click("#pares");
  assert.equal(await pulsado(pagina, "#pares"), false);
  await pagina.setInputFiles("#archivo-sesion", { name: "s.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(sesion)) });
  await pagina.waitForFunction(() => document.querySelector("dialog[open] h2")?.textContent === "Hay cambios sin guardar");
  await pagina.click("dialog[open] button:has-text('Reemplazar')");
  await pagina.waitForFunction(() => document.getElementById("pares")?.getAttribute("aria-pressed") === "true");
  assert.equal(await pagina.isVisible("#carta"), true);
  await contexto.close();
});
