// The marker lists below the canvases as sessions replace the markers: every
// chip reads and looks as the state says, also when a new list has as many
// markers as the one shown, and the chips' delete buttons act on the markers
// of the moment. Long lists keep their numbers readable.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel, fichas } from "./panel-apoyo.js";
import { crearEstado } from "../../ui/model/estado.js";
import { serializarSesion } from "../../ui/files/sesion.js";

prepararNavegador();

const CIAN = "#06b6d4";
const ROJO = "#ef4444";
const RGB = { [CIAN]: "rgb(6, 182, 212)", [ROJO]: "rgb(239, 68, 68)" };

/** @param {string} nota @param {string} [color] @param {number} [nx] */
const m = (nota, color = CIAN, nx = 0.5) => ({ nx, ny: 0.5, color, nota });

/**
 * Opens a session holding these markers per panel and waits until each list
 * reads them: the empty line, or chips that each read their own marker. No
 * image is expected, so no message follows.
 */
async function abrirCon(pagina, marcadores) {
  const estado = crearEstado();
  for (const [id, lista] of Object.entries(marcadores)) estado.paneles[id].marcadores = lista;
  const texto = serializarSesion(estado, { caso: "", operador: "", observacion: "" });
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from(texto, "utf8") });
  await pagina.waitForFunction(
    (textos) =>
      Object.entries(textos).every(([id, lista]) => {
        const caja = document.querySelector(`#panel-${id} [data-parte="marcadores"]`);
        const chips = [...caja.querySelectorAll(".marker-chip")];
        if (lista.length === 0) return chips.length === 0 && caja.querySelector(".markers-empty") !== null;
        return chips.length > 0 && chips.every((c) => c.children[1].textContent === lista[Number(c.children[0].textContent) - 1]);
      }),
    Object.fromEntries(Object.entries(marcadores).map(([id, lista]) => [id, esperadas(lista).map((e) => e.texto)])),
  );
}

/** What a panel's list should show for its markers. */
const esperadas = (lista) =>
  lista.map((x, i) => ({
    numero: String(i + 1),
    texto: x.nota === "" ? `#${i + 1}` : `#${i + 1} — ${x.nota}`,
    color: RGB[x.color],
    tooltip: `Eliminar el marcador ${i + 1}`,
  }));

test("each session's markers are listed as they are, also when as many markers as shown arrive", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const pasos = [
    { caso: "three markers in A", A: [m("uno"), m("dos"), m("tres", ROJO)], B: [] },
    { caso: "the second note changed", A: [m("uno"), m("otra"), m("tres", ROJO)], B: [] },
    { caso: "the first colour changed", A: [m("uno", ROJO), m("otra"), m("tres", ROJO)], B: [] },
    { caso: "an empty note in place of one", A: [m("uno", ROJO), m(""), m("tres", ROJO)], B: [] },
    { caso: "the same chips, markers moved on the image", A: [m("uno", ROJO, 0.1), m("", CIAN, 0.2), m("tres", ROJO, 0.3)], B: [] },
    { caso: "the markers pass from A to B", A: [], B: [m("uno", ROJO), m(""), m("tres", ROJO)] },
  ];
  for (const paso of pasos) {
    await abrirCon(pagina, { A: paso.A, B: paso.B });
    for (const id of ["A", "B"]) {
      assert.deepEqual(await fichas(pagina, id), esperadas(paso[id]), `${paso.caso}: panel ${id}`);
      const vacio = await pagina.locator(`${enPanel(id, "marcadores")} .markers-empty`).count();
      assert.equal(vacio, paso[id].length === 0 ? 1 : 0, `${paso.caso}: the empty line of panel ${id}`);
    }
  }
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a chip kept through a session with the same markers deletes the marker now at its place", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: [m("uno"), m("dos"), m("tres")] });
  await abrirCon(pagina, { A: [m("uno", CIAN, 0.9), m("dos", CIAN, 0.8), m("tres", CIAN, 0.7)] });
  await pagina.click(`${enPanel("A", "marcadores")} .marker-chip:nth-child(2) button`);
  assert.deepEqual(await fichas(pagina, "A"), esperadas([m("uno"), m("tres")]));
  await contexto.close();
});

/**
 * Scrolls a panel's list until the chip of this number is shown inside its
 * box, and gives the chip's disc text and how many lines it takes there. The
 * list builds the chips near its box on every scroll, so each look waits for
 * the frame in which the scroll has been handled.
 */
function verFicha(pagina, id, numero) {
  return pagina.locator(enPanel(id, "marcadores")).evaluate(async (lista, n) => {
    const fotograma = () => new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
    const buscar = () => [...lista.querySelectorAll(".marker-chip")].find((c) => c.children[0].textContent === String(n));
    let [bajo, alto] = [0, lista.scrollHeight];
    for (let vuelta = 0; !buscar() && vuelta < 40; vuelta++) {
      const numeros = [...lista.querySelectorAll(".marker-num")].map((d) => Number(d.textContent));
      if (n < Math.min(...numeros)) alto = lista.scrollTop;
      else bajo = lista.scrollTop;
      lista.scrollTop = (bajo + alto) / 2;
      await fotograma();
    }
    buscar()?.scrollIntoView({ block: "nearest" });
    await fotograma();
    const disco = buscar()?.children[0];
    if (!disco) return null;
    const rango = document.createRange();
    rango.selectNodeContents(disco);
    return { texto: disco.textContent, lineas: new Set([...rango.getClientRects()].map((r) => Math.round(r.top))).size };
  }, numero);
}

test("numbers of three and four digits stay whole on one line in their disc", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: Array.from({ length: 1000 }, () => m("")) });
  for (const numero of [9, 10, 100, 999, 1000]) {
    assert.deepEqual(await verFicha(pagina, "A", numero), { texto: String(numero), lineas: 1 }, `marker ${numero}`);
  }
  await contexto.close();
});

/** A thousand markers whose chips take one line each or several, with notes short, long, wrapping and empty. */
const MIL = Array.from({ length: 1000 }, (_, i) => {
  const notas = ["", "delta", "bifurcación", `terminación de cresta ${i} `.repeat(1 + (i % 4)).trim(), "x".repeat(40 + (i % 260)), "núcleo 🔍 islote", `${i}`];
  return m(notas[(i * 7 + (i >> 3)) % notas.length], i % 5 === 0 ? ROJO : CIAN);
});

/**
 * Lays the same chips out in full in a list box of the panel's own size, below
 * the panel's list, and compares: the scroll height, and where each chip now
 * shown stands in the content of its list. Also tells whether the shown chips
 * cover the box.
 */
function compararConCompleta(pagina, id, textos) {
  return pagina.locator(enPanel(id, "marcadores")).evaluate((lista, textos) => {
    const completa = document.createElement("div");
    completa.className = lista.className;
    for (const [i, texto] of textos.entries()) {
      const chip = document.createElement("div");
      chip.className = "marker-chip";
      const disco = document.createElement("span");
      disco.className = "marker-num";
      disco.textContent = String(i + 1);
      const nota = document.createElement("span");
      nota.textContent = texto;
      const borrar = document.createElement("button");
      borrar.type = "button";
      borrar.textContent = "✕";
      chip.append(disco, nota, borrar);
      completa.append(chip);
    }
    lista.after(completa);
    const dentro = (caja, e) => {
      const r = e.getBoundingClientRect();
      const c = caja.getBoundingClientRect();
      return [r.left - c.left, r.top - c.top + caja.scrollTop];
    };
    const chips = [...lista.querySelectorAll(".marker-chip")];
    const lugares = chips.map((c) => ({ n: c.children[0].textContent, en: dentro(lista, c) }));
    const referencia = chips.map((c) => ({ n: c.children[0].textContent, en: dentro(completa, completa.children[Number(c.children[0].textContent) - 1]) }));
    // The chips begin 13 px below the list's top (its top border, its padding and a chip's margin) and end 12 px above its content's end.
    const arriba = lista.getBoundingClientRect().top - lista.scrollTop;
    const primera = chips[0].getBoundingClientRect().top - arriba;
    const ultima = chips.at(-1).getBoundingClientRect().bottom - arriba;
    const resultado = {
      alto: lista.scrollHeight,
      altoCompleta: completa.scrollHeight,
      lugares,
      referencia,
      cubre: primera <= Math.max(lista.scrollTop, 13) && ultima >= Math.min(lista.scrollTop + lista.clientHeight, lista.scrollHeight - 12),
    };
    completa.remove();
    return resultado;
  }, textos);
}

/** Scrolls a list to a fraction of its range and waits for the frame that handled it. */
const desplazarA = (pagina, id, fraccion) =>
  pagina.locator(enPanel(id, "marcadores")).evaluate(async (lista, f) => {
    lista.scrollTop = f * (lista.scrollHeight - lista.clientHeight);
    await new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
    return lista.scrollTop;
  }, fraccion);

test("a list of a thousand chips scrolls over their full laid-out height, steady, each shown chip in its place", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: MIL, B: MIL.slice(0, 400) });
  const textos = esperadas(MIL).map((e) => e.texto);
  let alto = null;
  for (const fraccion of [0, 0.37, 1, 0.5, 0.001, 0]) {
    const arriba = await desplazarA(pagina, "A", fraccion);
    const visto = await compararConCompleta(pagina, "A", textos);
    const caso = `scrolled to ${fraccion} (${arriba} px)`;
    assert.equal(visto.alto, visto.altoCompleta, `${caso}: the scroll height is that of all chips laid out`);
    alto ??= visto.alto;
    assert.equal(visto.alto, alto, `${caso}: the scroll height stays`);
    assert.deepEqual(visto.lugares, visto.referencia, `${caso}: chips stand where the full list has them`);
    assert.ok(visto.cubre, `${caso}: the chips shown fill the box`);
    assert.ok(visto.lugares.length < 200, `${caso}: ${visto.lugares.length} chips built`);
  }
  // Panel B's list, with other markers and a scroll bar of its own, is worked out alike.
  const vistoB = await compararConCompleta(pagina, "B", textos.slice(0, 400));
  assert.equal(vistoB.alto, vistoB.altoCompleta);
  assert.deepEqual(vistoB.lugares, vistoB.referencia);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("deleting from a chip far down the list deletes that marker", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const notas = Array.from({ length: 1000 }, (_, i) => m(`nota ${i + 1}`));
  await abrirCon(pagina, { A: notas });
  assert.deepEqual(await verFicha(pagina, "A", 873), { texto: "873", lineas: 1 });
  const chips = pagina.locator(`${enPanel("A", "marcadores")} .marker-chip`);
  await chips.filter({ has: pagina.locator(".marker-num", { hasText: /^873$/ }) }).locator("button").click();
  const quedan = notas.filter((_, i) => i !== 872);
  await pagina.waitForFunction(() => [...document.querySelectorAll("#panel-A .marker-chip")].some((c) => c.children[1].textContent === "#873 — nota 874"));
  for (const numero of [872, 873, 999]) {
    await verFicha(pagina, "A", numero);
    const [chip] = (await fichas(pagina, "A")).filter((f) => f.numero === String(numero));
    assert.deepEqual(chip, esperadas(quedan)[numero - 1], `marker ${numero}`);
  }
  assert.equal(await verFicha(pagina, "A", 1000), null, "one marker fewer");
  await contexto.close();
});
