// The marker lists below the canvases as sessions replace the markers: every
// chip reads and looks as the state says, also when a new list has as many
// markers as the one shown, and the chips' delete buttons act on the markers
// of the moment. Long lists keep their numbers readable.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { servir, lanzarNavegador, abrirPagina } from "./pagina.js";
import { enPanel, fichas } from "./panel-apoyo.js";
import { crearEstado } from "../../ui/model/estado.js";
import { serializarSesion } from "../../ui/files/sesion.js";

let servidor, navegador;
before(async () => {
  servidor = await servir();
  navegador = await lanzarNavegador();
});
after(async () => {
  await navegador?.close();
  await servidor?.cerrar();
});

const CIAN = "#06b6d4";
const ROJO = "#ef4444";
const RGB = { [CIAN]: "rgb(6, 182, 212)", [ROJO]: "rgb(239, 68, 68)" };

/** @param {string} nota @param {string} [color] @param {number} [nx] */
const m = (nota, color = CIAN, nx = 0.5) => ({ nx, ny: 0.5, color, nota });

/** Opens a session holding these markers per panel; no image is expected, so no message follows. */
async function abrirCon(pagina, marcadores) {
  const estado = crearEstado();
  for (const [id, lista] of Object.entries(marcadores)) estado.paneles[id].marcadores = lista;
  const texto = serializarSesion(estado, { caso: "", operador: "", observacion: "" });
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from(texto, "utf8") });
  await pagina.waitForFunction(
    (cuenta) => Object.entries(cuenta).every(([id, n]) => document.querySelectorAll(`#panel-${id} .marker-chip`).length === n),
    Object.fromEntries(Object.entries(marcadores).map(([id, lista]) => [id, lista.length])),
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

test("numbers of three and four digits stay whole on one line in their disc", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: Array.from({ length: 1000 }, () => m("")) });
  for (const numero of [9, 10, 100, 999, 1000]) {
    const visto = await pagina.locator(`${enPanel("A", "marcadores")} .marker-chip:nth-child(${numero}) .marker-num`).evaluate((disco) => {
      disco.scrollIntoView({ block: "nearest" });
      const rango = document.createRange();
      rango.selectNodeContents(disco);
      return { texto: disco.textContent, lineas: new Set([...rango.getClientRects()].map((r) => Math.round(r.top))).size };
    });
    assert.deepEqual(visto, { texto: String(numero), lineas: 1 }, `marker ${numero}`);
  }
  await contexto.close();
});
