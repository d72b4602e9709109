// The panel controls as a user meets them: wheel, pointer presses in both
// modes, sliders and the guide. Images go into the panels through the panel's
// own file chooser, drawn by code.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import { cargarImagen, cajaLienzo, centroDibujado, enPanel, pausa, pedirCierre, pngDePrueba, tituloDialogo } from "./panel-apoyo.js";

prepararNavegador();

/** The zoom as the panel shows it: slider position and label. */
async function zoomMostrado(pagina, id = "A") {
  return {
    valor: await pagina.locator(enPanel(id, "zoom")).inputValue(),
    texto: await pagina.locator(enPanel(id, "zoom-valor")).textContent(),
  };
}

/**
 * Rolls the wheel once per expected label and waits for that label; a label
 * equal to the previous one (a clamped step) is checked after the event has
 * had time to arrive.
 */
async function ruedas(pagina, dx, dy, esperados) {
  const selector = enPanel("A", "zoom-valor");
  for (const esperado of esperados) {
    const antes = await pagina.textContent(selector);
    await pagina.mouse.wheel(dx, dy);
    if (esperado === antes) await pausa(pagina);
    else await pagina.waitForFunction(([s, t]) => document.querySelector(s).textContent === t, [selector, esperado], { timeout: 2000 }).catch(() => {});
    assert.equal(await pagina.textContent(selector), esperado);
  }
}

test("each wheel event is one zoom step, clamped to 0.4 and 6", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  const caja = await cajaLienzo(pagina, "A");
  await pagina.mouse.move(caja.cx, caja.cy);

  await ruedas(pagina, 0, 100, ["85%", "70%", "55%", "40%", "40%"]);
  assert.equal((await zoomMostrado(pagina)).valor, "0.4");

  // Rolled away from the user, however far, it climbs in steps of 15 and stops at 600.
  const subida = [];
  for (let z = 55; z <= 600; z += 15) subida.push(`${z}%`);
  await ruedas(pagina, 0, -400, [...subida, "600%", "600%"]);
  assert.equal((await zoomMostrado(pagina)).valor, "6");

  // A horizontal-only wheel zooms out.
  await ruedas(pagina, 120, 0, ["585%"]);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("the wheel never scrolls the window over a canvas, with or without an image", async () => {
  // A short window, so that the page itself can scroll.
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { alto: 500 });
  await cargarImagen(pagina, "A");
  assert.ok(await pagina.evaluate(() => document.documentElement.scrollHeight > innerHeight));
  for (const id of ["B", "A"]) {
    const caja = await cajaLienzo(pagina, id);
    // Over the part of the canvas that lies in the short window.
    await pagina.mouse.move(caja.cx, Math.min(caja.cy, (caja.y + 500) / 2));
    await pagina.mouse.wheel(0, 300);
    await pagina.mouse.wheel(0, 300);
    await pausa(pagina);
    assert.equal(await pagina.evaluate(() => scrollY), 0, `panel ${id}`);
  }
  // The empty panel kept its zoom; the loaded one changed.
  assert.equal((await zoomMostrado(pagina, "B")).texto, "100%");
  assert.equal((await zoomMostrado(pagina, "A")).texto, "70%");
  await contexto.close();
});

/**
 * A press on the canvas's centre with the primary (or given) button, moved
 * along the steps given (each one pointer event), then released.
 */
async function pulsar(pagina, id, pasos, boton = "left") {
  const caja = await cajaLienzo(pagina, id);
  let x = caja.cx;
  let y = caja.cy;
  await pagina.mouse.move(x, y);
  await pagina.mouse.down({ button: boton });
  for (const [dx, dy] of pasos) {
    x += dx;
    y += dy;
    await pagina.mouse.move(x, y);
  }
  await pagina.mouse.up({ button: boton });
}

const cerca = (a, b) => Math.abs(a - b) < 0.05;

test("presses: what moves the image and what asks for a marker", async () => {
  const casos = [
    { nombre: "mark mode, 4 px of travel", modo: "modo-marcar", pasos: [[1, 0], [1, 0], [1, 0], [1, 0]], marcador: true, movido: [0, 0] },
    { nombre: "mark mode, path out and back within 4 px", modo: "modo-marcar", pasos: [[2, 0], [-2, 0]], marcador: true, movido: [0, 0] },
    { nombre: "mark mode, 5 px of travel in single steps", modo: "modo-marcar", pasos: [[1, 0], [1, 0], [1, 0], [1, 0], [1, 0]], marcador: false, movido: [1, 0] },
    { nombre: "mark mode, long drag", modo: "modo-marcar", pasos: [[3, 0], [3, 0], [0, 10]], marcador: false, movido: [3, 10] },
    { nombre: "move mode, click without movement", modo: "modo-mover", pasos: [], marcador: false, movido: [0, 0] },
    { nombre: "move mode, short drag", modo: "modo-mover", pasos: [[2, 1], [1, 1]], marcador: false, movido: [3, 2] },
    { nombre: "move mode, long drag", modo: "modo-mover", pasos: [[20, -5], [10, -5]], marcador: false, movido: [30, -10] },
  ];
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  for (const { nombre, modo, pasos, marcador, movido } of casos) {
    await pagina.click(enPanel("A", modo));
    const antes = await centroDibujado(pagina, "A");
    await pulsar(pagina, "A", pasos);
    await pausa(pagina, 50);
    assert.equal(await tituloDialogo(pagina), marcador ? "Marcador #1" : null, nombre);
    if (marcador) await pagina.keyboard.press("Escape");
    const despues = await centroDibujado(pagina, "A");
    assert.ok(cerca(despues.x - antes.x, movido[0]) && cerca(despues.y - antes.y, movido[1]), `${nombre}: ${JSON.stringify({ antes, despues })}`);
  }
  assert.equal(await pagina.locator(`${enPanel("A", "marcadores")} .marker-chip`).count(), 0);
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("a secondary-button press neither drags nor marks, in either mode", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  for (const modo of ["modo-mover", "modo-marcar"]) {
    await pagina.click(enPanel("A", modo));
    const antes = await centroDibujado(pagina, "A");
    await pulsar(pagina, "A", [[15, 5], [15, 5]], "right");
    await pulsar(pagina, "A", [], "right");
    await pausa(pagina, 50);
    assert.equal(await tituloDialogo(pagina), null, modo);
    assert.deepEqual(await centroDibujado(pagina, "A"), antes, modo);
  }
  await contexto.close();
});

test("a drag keeps following the pointer outside the canvas until the release", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  const caja = await cajaLienzo(pagina, "A");
  const antes = await centroDibujado(pagina, "A");
  await pagina.mouse.move(caja.cx, caja.cy);
  await pagina.mouse.down();
  // Out over the header, then back: the steps outside still move the image.
  await pagina.mouse.move(caja.cx, caja.y - 40);
  await pagina.mouse.move(caja.cx + 20, caja.cy);
  await pagina.mouse.up();
  const despues = await centroDibujado(pagina, "A");
  assert.ok(cerca(despues.x - antes.x, 20) && cerca(despues.y - antes.y, 0), JSON.stringify({ antes, despues }));
  await contexto.close();
});

test("dragging an empty panel moves nothing and leaves the workspace unchanged", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await pulsar(pagina, "B", [[30, 30], [30, 30]]);
  assert.equal(await pedirCierre(pagina), "cerrada");
  await contexto.close();
});

/** Value labels of the panel's sliders, by part name. */
function etiquetas(pagina, id = "A") {
  return pagina.evaluate((panel) => {
    const raiz = document.getElementById(`panel-${panel}`);
    const fuera = {};
    for (const e of raiz.querySelectorAll('[data-parte$="-valor"]')) fuera[e.dataset.parte] = e.textContent;
    return fuera;
  }, id);
}

test("slider labels show the state as each slider is moved from the keyboard", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  assert.deepEqual(await etiquetas(pagina, "B"), {
    "brillo-valor": "100%",
    "contraste-valor": "100%",
    "grises-valor": "100%",
    "rotacion-valor": "0°",
    "zoom-valor": "100%",
    "guia-angulo-valor": "0°",
    "guia-desplazamiento-valor": "0 px",
  });
  const pasos = [
    ["brillo", "ArrowRight", 3, "brillo-valor", "103%"],
    ["grises", "ArrowLeft", 2, "grises-valor", "98%"],
    ["rotacion", "ArrowLeft", 3, "rotacion-valor", "-1.5°"],
  ];
  for (const [parte, tecla, veces, etiqueta, texto] of pasos) {
    await pagina.focus(enPanel("B", parte));
    for (let i = 0; i < veces; i++) await pagina.keyboard.press(tecla);
    assert.equal((await etiquetas(pagina, "B"))[etiqueta], texto, parte);
  }
  // "0°" brings the rotation back without touching the rest.
  await pagina.click(enPanel("B", "cero"));
  const tras = await etiquetas(pagina, "B");
  assert.equal(tras["rotacion-valor"], "0°");
  assert.equal(tras["brillo-valor"], "103%");
  await contexto.close();
});

test("the guide: its box follows the button, the angle slider makes it custom, the types fix the angle", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const caja = pagina.locator(enPanel("A", "guia-caja"));
  const tipo = pagina.locator(enPanel("A", "guia-tipo"));
  assert.equal(await caja.isVisible(), false);
  await pagina.click(enPanel("A", "guia"));
  assert.equal(await caja.isVisible(), true);
  assert.equal(await pagina.getAttribute(enPanel("A", "guia"), "aria-pressed"), "true");
  assert.equal(await tipo.inputValue(), "h");

  await pagina.focus(enPanel("A", "guia-angulo"));
  await pagina.keyboard.press("ArrowRight");
  assert.equal(await tipo.inputValue(), "angle");
  assert.equal((await etiquetas(pagina))["guia-angulo-valor"], "0.5°");

  await tipo.selectOption("v");
  assert.equal((await etiquetas(pagina))["guia-angulo-valor"], "90°");
  await tipo.selectOption("angle");
  assert.equal((await etiquetas(pagina))["guia-angulo-valor"], "90°");
  await tipo.selectOption("h");
  assert.equal((await etiquetas(pagina))["guia-angulo-valor"], "0°");

  await pagina.click(enPanel("A", "guia"));
  assert.equal(await caja.isVisible(), false);
  await contexto.close();
});

test("Aplicar a rotación copies a custom angle of -37.5 to the rotation", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await pagina.click(enPanel("A", "guia"));
  await pagina.locator(enPanel("A", "guia-angulo")).fill("-37.5");
  await pagina.click(enPanel("A", "guia-aplicar"));
  assert.equal(await pagina.locator(enPanel("A", "rotacion")).inputValue(), "-37.5");
  assert.equal((await etiquetas(pagina))["rotacion-valor"], "-37.5°");
  await pagina.locator(enPanel("A", "guia-tipo")).selectOption("v");
  await pagina.click(enPanel("A", "guia-aplicar"));
  assert.equal((await etiquetas(pagina))["rotacion-valor"], "90°");
  await contexto.close();
});

test("Restablecer resets the view and keeps the guide on with its type and angle, at offset 0", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  const centrado = await centroDibujado(pagina, "A");
  await pagina.click(enPanel("A", "guia"));
  await pagina.locator(enPanel("A", "guia-angulo")).fill("-37.5");
  await pagina.locator(enPanel("A", "guia-desplazamiento")).fill("30");
  await pagina.locator(enPanel("A", "brillo")).fill("150");
  await pagina.click(enPanel("A", "invertir"));
  await pagina.click(`${enPanel("A", "colores")} [data-color="#84cc16"]`);
  await pulsar(pagina, "A", [[25, 0]]);

  await pagina.click(enPanel("A", "restablecer"));
  const tras = await etiquetas(pagina);
  assert.equal(tras["brillo-valor"], "100%");
  assert.equal(tras["guia-angulo-valor"], "-37.5°");
  assert.equal(tras["guia-desplazamiento-valor"], "0 px");
  assert.equal(await pagina.locator(enPanel("A", "guia-tipo")).inputValue(), "angle");
  assert.equal(await pagina.locator(enPanel("A", "guia-caja")).isVisible(), true);
  assert.equal(await pagina.getAttribute(enPanel("A", "invertir"), "aria-pressed"), "false");
  assert.equal(await pagina.locator(`${enPanel("A", "colores")} .selected`).getAttribute("data-color"), "#84cc16");
  // The pan went back too: with the guide off, the picture is centred again.
  await pagina.click(enPanel("A", "guia"));
  const despues = await centroDibujado(pagina, "A");
  assert.ok(cerca(despues.x, centrado.x) && cerca(despues.y, centrado.y), JSON.stringify({ centrado, despues }));
  await contexto.close();
});

test("mode buttons and colour dots show their pressed and selected states", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const estados = () =>
    pagina.evaluate(() => {
      const raiz = document.getElementById("panel-A");
      const parte = (n) => raiz.querySelector(`[data-parte="${n}"]`);
      return {
        mover: [parte("modo-mover").classList.contains("active"), parte("modo-mover").getAttribute("aria-pressed")],
        marcar: [parte("modo-marcar").classList.contains("active"), parte("modo-marcar").getAttribute("aria-pressed")],
        cruz: parte("marco").classList.contains("mode-mark"),
        puntos: [...raiz.querySelectorAll(".color-dot")].map((b) => [b.dataset.color, b.title, b.getAttribute("aria-label"), b.classList.contains("selected")]),
      };
    });
  assert.deepEqual(await estados(), {
    mover: [true, "true"],
    marcar: [false, "false"],
    cruz: false,
    puntos: [
      ["#ef4444", "Color Rojo", "Color Rojo", true],
      ["#f59e0b", "Color Ámbar", "Color Ámbar", false],
      ["#06b6d4", "Color Cian", "Color Cian", false],
      ["#84cc16", "Color Lima", "Color Lima", false],
    ],
  });
  await pagina.click(enPanel("A", "modo-marcar"));
  await pagina.click(`${enPanel("A", "colores")} [data-color="#f59e0b"]`);
  const tras = await estados();
  assert.deepEqual([tras.mover, tras.marcar, tras.cruz], [[false, "false"], [true, "true"], true]);
  assert.deepEqual(tras.puntos.map((p) => p[3]), [false, true, false, false]);
  // Panel B keeps its own mode.
  assert.equal(await pagina.getAttribute(enPanel("B", "modo-mover"), "aria-pressed"), "true");
  await contexto.close();
});

test("a drop on a panel loads its first file only; the outline goes away", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const datos = await pagina.evaluateHandle(
    ([a, b]) => {
      const dt = new DataTransfer();
      dt.items.add(new File([new Uint8Array(a)], "primera.png", { type: "image/png" }));
      dt.items.add(new File([new Uint8Array(b)], "segunda.png", { type: "image/png" }));
      return dt;
    },
    [Array.from(pngDePrueba(30, 20)), Array.from(pngDePrueba(40, 10))],
  );
  const marco = enPanel("B", "marco");
  await pagina.dispatchEvent(marco, "dragover", { dataTransfer: datos });
  assert.equal(await pagina.locator(marco).evaluate((m) => m.classList.contains("soltar")), true);
  await pagina.dispatchEvent(marco, "drop", { dataTransfer: datos });
  assert.equal(await pagina.locator(marco).evaluate((m) => m.classList.contains("soltar")), false);
  await pagina.waitForFunction((s) => document.querySelector(s).textContent === "primera.png (30×20 px)", enPanel("B", "archivo-nombre"));

  // A drop that carries only text loads nothing.
  const texto = await pagina.evaluateHandle(() => {
    const dt = new DataTransfer();
    dt.setData("text/plain", "hola");
    return dt;
  });
  await pagina.dispatchEvent(marco, "dragover", { dataTransfer: texto });
  await pagina.dispatchEvent(marco, "drop", { dataTransfer: texto });
  assert.equal(await pagina.locator(marco).evaluate((m) => m.classList.contains("soltar")), false);
  assert.equal(await pagina.textContent(enPanel("B", "archivo-nombre")), "primera.png (30×20 px)");
  await contexto.close();
});
