// The synchronisation writes into the document only what differs from what it
// shows: a step of one control leaves every other element untouched (seen by a
// mutation observer), and after any change every control still shows the
// state, as a synchronisation that writes everything anew would show it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { enPanel, fichas } from "./panel-apoyo.js";
import { crearEstado } from "../../ui/model/estado.js";
import { serializarSesion } from "../../ui/files/sesion.js";

prepararNavegador();

/** Opens a session with these notes in each panel and waits for both lists to show them. */
async function abrirCon(pagina, notas, conCambios = false) {
  const estado = crearEstado();
  for (const [id, lista] of Object.entries(notas)) {
    estado.paneles[id].marcadores = lista.map((nota, i) => ({ nx: (i % 10) / 10 + 0.05, ny: 0.5, color: "#06b6d4", nota }));
  }
  const texto = serializarSesion(estado, { caso: "C-1", operador: "", observacion: "" });
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from(texto, "utf8") });
  // After changes the session asks before it replaces them.
  if (conCambios) await pagina.locator("dialog[open] button", { hasText: "Reemplazar" }).click();
  const primeras = Object.fromEntries(Object.entries(notas).map(([id, lista]) => [id, `#1 — ${lista[0]}`]));
  await pagina.waitForFunction(
    (textos) => Object.entries(textos).every(([id, t]) => document.querySelector(`#panel-${id} .marker-chip span:nth-child(2)`)?.textContent === t),
    primeras,
  );
}

const NOTAS = Array.from({ length: 300 }, (_, i) => `nota ${i + 1}${"x".repeat(i % 40)}`);

/** Starts recording every change of the document below the body, in `window.__CAMBIOS__`. */
const observar = (pagina) =>
  pagina.evaluate(() => {
    const cambios = [];
    window.__CAMBIOS__ = cambios;
    new MutationObserver((registros) => cambios.push(...registros)).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      characterData: true,
    });
  });

/**
 * Waits until the document has stayed unchanged for three frames running: a
 * switch of view or a toggle settles over a number of frames (layout, canvas
 * sizes, the lists' bands) that a loaded machine stretches.
 */
const esperarQuietud = (pagina) =>
  pagina.evaluate(async () => {
    let cambios = 0;
    const vigia = new MutationObserver((registros) => {
      cambios += registros.length;
    });
    vigia.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    for (let quietos = 0; quietos < 3; ) {
      await new Promise((listo) => requestAnimationFrame(listo));
      quietos = cambios === 0 ? quietos + 1 : 0;
      cambios = 0;
    }
    vigia.disconnect();
  });

/**
 * The elements changed since `observar`, each named by where it is: its
 * panel or bar and its part or id. Waits two frames first, so that anything a
 * frame writes is among them.
 */
const cambiados = (pagina) =>
  pagina.evaluate(async () => {
    for (let i = 0; i < 2; i++) await new Promise((listo) => requestAnimationFrame(listo));
    await new Promise((listo) => setTimeout(listo, 0));
    const nombre = (nodo) => {
      const elemento = nodo.nodeType === Node.ELEMENT_NODE ? nodo : nodo.parentElement;
      const zona = elemento.closest("[id]");
      const parte = elemento.closest("[data-parte]");
      return `${zona ? zona.id : "?"}${parte ? `/${parte.dataset.parte}` : ""}`;
    };
    return [...new Set(window.__CAMBIOS__.map((r) => `${nombre(r.target)}${r.type === "attributes" ? ` @${r.attributeName}` : ""}`))].sort();
  });

test("a brightness step writes panel A's brightness label alone: no chip, nothing of panel B, the header or the overlay bar", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: NOTAS, B: NOTAS });
  await pagina.click("#pares");
  await pagina.waitForFunction(() => document.querySelector("#pares").classList.contains("active"));
  await esperarQuietud(pagina);
  await observar(pagina);
  await pagina.locator(enPanel("A", "brillo")).fill("137");
  assert.deepEqual(await cambiados(pagina), ["panel-A/brillo-valor"]);
  assert.equal(await pagina.locator(enPanel("A", "brillo-valor")).textContent(), "137%");

  // In the overlay view, a step of the opacity writes its own label alone.
  await pagina.click("#ver-superpuesta");
  await esperarQuietud(pagina);
  await observar(pagina);
  await pagina.locator("#sup-opacidad").fill("30");
  assert.deepEqual(await cambiados(pagina), ["sup-opacidad-valor"]);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a slider step rebuilds no chip; a note changed rebuilds the chip of that marker alone", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: NOTAS, B: NOTAS });
  const marcar = () =>
    pagina.evaluate(() => {
      for (const chip of document.querySelectorAll(".marker-chip")) chip.dataset.antes = "";
    });
  const nuevas = () => pagina.evaluate(() => [...document.querySelectorAll(".marker-chip:not([data-antes])")].map((c) => c.children[1].textContent));
  await marcar();
  await pagina.locator(enPanel("B", "contraste")).fill("150");
  await pagina.locator(enPanel("A", "rotacion")).fill("12.5");
  assert.deepEqual(await nuevas(), []);
  const texto = (i, notas) => `#${i + 1} — ${notas[i]}`;
  for (const id of ["A", "B"]) {
    for (const f of await fichas(pagina, id)) assert.equal(f.texto, texto(Number(f.numero) - 1, NOTAS));
  }

  const otras = NOTAS.map((n, i) => (i === 1 ? "otra nota" : n));
  await marcar();
  await abrirCon(pagina, { A: otras, B: NOTAS }, true);
  await pagina.waitForFunction(() => [...document.querySelectorAll("#panel-A .marker-chip")].some((c) => c.children[1].textContent === "#2 — otra nota"));
  assert.deepEqual(await nuevas(), ["#2 — otra nota"]);
  await contexto.close();
});

/**
 * Every element the synchronisation derives from the state, as shown: text,
 * value and range, classes, hidden and pressed state; the marker chips' texts and classes.
 */
const mostrado = (pagina) =>
  pagina.evaluate(() =>
    [...document.querySelectorAll("#aplicacion *")]
      .filter((e) => !e.closest(".markers-regla"))
      .map((e) => {
        const control = /** @type {HTMLInputElement} */ (e);
        const hoja = e.children.length === 0 ? e.textContent : "";
        return [e.id || e.getAttribute("data-parte") || e.className, hoja, control.value ?? "", control.min ?? "", control.max ?? "", e.className, e.hidden, e.getAttribute("aria-pressed")].join("|");
      }),
  );

/**
 * Spoils what the synchronisation shows in every control it derives (labels,
 * values, ranges, pressed and selected states, boxes shown or hidden), then
 * has it synchronise once with nothing changed in the state: a click on the
 * view already chosen.
 */
const estropearYSincronizar = (pagina) =>
  pagina.evaluate(() => {
    for (const e of document.querySelectorAll('[data-parte$="-valor"], [id$="-valor"], [data-parte="titulo"], [data-parte="archivo-nombre"], [data-parte="pares"]')) e.textContent = "¿?";
    for (const e of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('input[type="range"]'))) e.value = e.min;
    for (const e of /** @type {NodeListOf<HTMLInputElement>} */ (document.querySelectorAll('[data-parte="guia-desplazamiento"], #sup-x, #sup-y'))) {
      e.min = "-1";
      e.max = "1";
    }
    for (const e of /** @type {NodeListOf<HTMLSelectElement>} */ (document.querySelectorAll("#aplicacion select"))) e.selectedIndex = (e.selectedIndex + 1) % e.options.length;
    const pulsables = '[data-parte="modo-mover"], [data-parte="modo-marcar"], [data-parte="guia"], [data-parte="invertir"], [data-parte="espejo"], #vincular, #pares';
    for (const e of document.querySelectorAll(`${pulsables}, #ver-lado, #ver-superpuesta`)) e.classList.toggle("active");
    for (const e of document.querySelectorAll(pulsables)) e.setAttribute("aria-pressed", "¿?");
    for (const e of document.querySelectorAll(".color-dot")) e.classList.toggle("selected");
    for (const e of document.querySelectorAll('[data-parte="guia-caja"], #barra-superposicion')) e.classList.toggle("visible");
    for (const e of document.querySelectorAll('[data-parte="marco"]')) e.classList.toggle("mode-mark");
    document.getElementById("paneles").classList.toggle("overlay-layout");
    for (const e of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll('#panel-B, #carta, #lienzo-pares, [data-parte="pares"]'))) e.hidden = !e.hidden;
    const superpuesta = document.getElementById("ver-superpuesta");
    // Spoilt above: the view chosen is the one whose button has lost its mark.
    (superpuesta.classList.contains("active") ? document.getElementById("ver-lado") : superpuesta).click();
  });

test("after every kind of change each control shows the state as a full rewrite of every control does", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await abrirCon(pagina, { A: NOTAS.slice(0, 40), B: NOTAS.slice(0, 3) });
  const cambios = [
    ["brightness of A", () => pagina.locator(enPanel("A", "brillo")).fill("150")],
    ["grayscale of B", () => pagina.locator(enPanel("B", "grises")).fill("20")],
    ["rotation to 0° of A after a turn", async () => {
      await pagina.locator(enPanel("A", "rotacion")).fill("45");
      await pagina.click(enPanel("A", "cero"));
    }],
    ["invert and mirror of B", async () => {
      await pagina.click(enPanel("B", "invertir"));
      await pagina.click(enPanel("B", "espejo"));
    }],
    ["mark mode and guide of A, a custom angle", async () => {
      await pagina.click(enPanel("A", "modo-marcar"));
      await pagina.click(enPanel("A", "guia"));
      await pagina.locator(enPanel("A", "guia-angulo")).fill("-30");
    }],
    ["a colour of B", () => pagina.click(`#panel-B .color-dot >> nth=2`)],
    ["pairs on", () => pagina.click("#pares")],
    ["linked views", () => pagina.click("#vincular")],
    ["the overlay view and its sliders", async () => {
      await pagina.click("#ver-superpuesta");
      await pagina.locator("#sup-opacidad").fill("25");
      await pagina.locator("#sup-escala").fill("120");
      await pagina.selectOption("#sup-capa", "A");
    }],
    ["Centrar capa", () => pagina.click("#sup-centrar")],
    ["back side by side, Restablecer of A", async () => {
      await pagina.click("#ver-lado");
      await pagina.click(enPanel("A", "restablecer"));
    }],
    ["a session with other markers", () => abrirCon(pagina, { A: NOTAS.slice(5, 9), B: NOTAS.slice(0, 200) }, true)],
  ];
  for (const [caso, cambiar] of cambios) {
    await cambiar();
    const antes = await mostrado(pagina);
    await estropearYSincronizar(pagina);
    assert.deepEqual(await mostrado(pagina), antes, caso);
  }
  assert.deepEqual(errores, []);
  await contexto.close();
});
