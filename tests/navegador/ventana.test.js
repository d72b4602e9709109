// The main window as a user meets it: the view switch and the overlay bar, the
// case fields, the close prompt answered every way, the loupe, the About dialog,
// drops outside the panels and resizing. Images go into the panels through the
// panel's own file chooser, drawn by code; the host is faked at the bridge.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";
import {
  cargarImagen,
  cajaLienzo,
  centroDibujado,
  enPanel,
  esperarDialogo,
  pausa,
  pedidos,
  pedirCierre,
  pngDePrueba,
  sinDialogo,
  tituloDialogo,
} from "./panel-apoyo.js";

prepararNavegador();

test("switching to the overlay view and back changes the layout, not the workspace", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base);
  const vista = () =>
    pagina.evaluate(() => ({
      barra: document.getElementById("barra-superposicion").classList.contains("visible"),
      rejilla: document.getElementById("paneles").classList.contains("overlay-layout"),
      panelB: document.getElementById("panel-B").hidden,
      lado: document.getElementById("ver-lado").classList.contains("active"),
      superpuesta: document.getElementById("ver-superpuesta").classList.contains("active"),
      tituloA: document.querySelector('#panel-A [data-parte="titulo"]').textContent,
      tituloB: document.querySelector('#panel-B [data-parte="titulo"]').textContent,
    }));
  const ladoALado = {
    barra: false,
    rejilla: false,
    panelB: false,
    lado: true,
    superpuesta: false,
    tituloA: "Muestra A — Captura / Dubitada (FS88)",
    tituloB: "Muestra B — Referencia / Cotejo",
  };
  assert.deepEqual(await vista(), ladoALado);
  assert.equal(await pagina.isVisible("#barra-superposicion"), false);

  await pagina.click("#ver-superpuesta");
  const superpuesta = { ...ladoALado, barra: true, rejilla: true, panelB: true, lado: false, superpuesta: true, tituloA: "Vista superpuesta — Muestra A y Muestra B" };
  assert.deepEqual(await vista(), superpuesta);
  assert.equal(await pagina.isVisible("#barra-superposicion"), true);
  assert.equal(await pagina.isVisible("#panel-B"), false);
  // Changing panel A's mode keeps the overlay title.
  await pagina.click(enPanel("A", "modo-marcar"));
  await pagina.click(enPanel("A", "modo-mover"));
  assert.deepEqual(await vista(), superpuesta);

  await pagina.click("#ver-lado");
  assert.deepEqual(await vista(), ladoALado);
  assert.equal(await pedirCierre(pagina), "cerrada");
  assert.deepEqual(errores, []);
  await contexto.close();
});

/** The overlay bar's labels, positions and top-layer choice. */
function barra(pagina) {
  return pagina.evaluate(() => {
    const fuera = { capa: /** @type {HTMLSelectElement} */ (document.getElementById("sup-capa")).value };
    for (const id of ["sup-opacidad", "sup-rotacion", "sup-x", "sup-y", "sup-escala"]) {
      const s = /** @type {HTMLInputElement} */ (document.getElementById(id));
      fuera[id] = [s.value, document.getElementById(`${id}-valor`).textContent];
    }
    return fuera;
  });
}

test("the overlay bar: opacity 37 reads 37%, the top layer holds, Centrar capa keeps opacity and layer", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  assert.deepEqual(await barra(pagina), {
    capa: "B",
    "sup-opacidad": ["50", "50%"],
    "sup-rotacion": ["0", "0°"],
    "sup-x": ["0", "0 px"],
    "sup-y": ["0", "0 px"],
    "sup-escala": ["100", "100%"],
  });
  await pagina.click("#ver-superpuesta");
  await pagina.selectOption("#sup-capa", "A");
  await pagina.focus("#sup-opacidad");
  for (let i = 0; i < 13; i++) await pagina.keyboard.press("ArrowLeft");
  await pagina.focus("#sup-rotacion");
  for (let i = 0; i < 3; i++) await pagina.keyboard.press("ArrowLeft");
  await pagina.locator("#sup-escala").fill("50");
  await pagina.locator("#sup-x").fill("-40.6");
  await pagina.locator("#sup-y").fill("12.5");
  assert.deepEqual(await barra(pagina), {
    capa: "A",
    "sup-opacidad": ["37", "37%"],
    "sup-rotacion": ["-1.5", "-1.5°"],
    "sup-x": ["-40.6", "-41 px"],
    "sup-y": ["12.5", "13 px"],
    "sup-escala": ["50", "50%"],
  });

  await pagina.click("#sup-centrar");
  assert.deepEqual(await barra(pagina), {
    capa: "A",
    "sup-opacidad": ["37", "37%"],
    "sup-rotacion": ["0", "0°"],
    "sup-x": ["0", "0 px"],
    "sup-y": ["0", "0 px"],
    "sup-escala": ["100", "100%"],
  });
  // Moving a slider changes the workspace.
  assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar");
  await contexto.close();
});

test("the alignment sliders span 0.6 of the base image's larger side, or 250 without one", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const rango = () => pagina.evaluate(() => ["sup-x", "sup-y"].map((id) => [document.getElementById(id).min, document.getElementById(id).max]));
  assert.deepEqual(await rango(), [["-250", "250"], ["-250", "250"]]);
  // With B on top, A is the base.
  await cargarImagen(pagina, "B", { ancho: 400, alto: 100 });
  assert.deepEqual(await rango(), [["-250", "250"], ["-250", "250"]]);
  await cargarImagen(pagina, "A", { ancho: 200, alto: 300 });
  assert.deepEqual(await rango(), [["-180", "180"], ["-180", "180"]]);
  await pagina.click("#ver-superpuesta");
  await pagina.selectOption("#sup-capa", "A");
  assert.deepEqual(await rango(), [["-240", "240"], ["-240", "240"]]);
  await contexto.close();
});

test("one character in a case field marks the workspace as changed", async () => {
  for (const id of ["caso", "operador", "observacion"]) {
    const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
    await pagina.click(`#${id}`);
    await pagina.keyboard.type("x");
    assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar", id);
    await contexto.close();
  }
});

test("the close prompt: each answer closes the window or keeps it open", async () => {
  const casos = [
    { respuesta: "Escape", guardado: true, cierra: false, guarda: false },
    { respuesta: "Cancelar", guardado: true, cierra: false, guarda: false },
    { respuesta: "Salir sin guardar", guardado: true, cierra: true, guarda: false },
    { respuesta: "Guardar sesión", guardado: true, cierra: true, guarda: true },
    // The save dialog closed without saving: the window stays, the changes stay unsaved.
    { respuesta: "Guardar sesión", guardado: false, cierra: false, guarda: true },
  ];
  for (const { respuesta, guardado, cierra, guarda } of casos) {
    const nombre = `${respuesta}${guarda ? (guardado ? " (guardada)" : " (no guardada)") : ""}`;
    const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { respuestas: { guardar_archivo: guardado } });
    await pagina.locator(enPanel("A", "brillo")).fill("150");
    assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar", nombre);
    assert.equal(await pagina.textContent("dialog[open] p"), "Si cierra ahora, perderá lo que no ha guardado en una sesión.");
    assert.deepEqual(
      await pagina.locator("dialog[open] .dialogo-pie button").evaluateAll((bs) => bs.map((b) => [b.textContent, b.className])),
      [["Cancelar", ""], ["Salir sin guardar", "danger"], ["Guardar sesión", "primary"]],
    );
    if (respuesta === "Escape") await pagina.keyboard.press("Escape");
    else await pagina.click(`dialog[open] button:text-is('${respuesta}')`);
    await sinDialogo(pagina);
    await pausa(pagina);
    const destruir = await pedidos(pagina, "destruir_ventana");
    assert.equal(destruir.length, cierra ? 1 : 0, nombre);
    if (cierra) assert.deepEqual(destruir[0].cuerpo, { ventana: "main" });
    assert.equal((await pedidos(pagina, "guardar_archivo")).length, guarda ? 1 : 0, nombre);
    if (!cierra) assert.equal(await pedirCierre(pagina), "Hay cambios sin guardar", `${nombre}, second request`);
    await contexto.close();
  }
});

test("the loupe follows the pointer over a panel with an image, 18 px off and held inside the window", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { ancho: 1920, alto: 1080 });
  await cargarImagen(pagina, "B");
  const lupa = () =>
    pagina.evaluate(() => {
      const l = document.getElementById("lupa");
      const caja = l.getBoundingClientRect();
      return { oculta: l.hidden, left: caja.left, top: caja.top };
    });
  const boton = () => pagina.evaluate(() => [document.getElementById("lupa-boton").textContent, document.getElementById("lupa-boton").classList.contains("active")]);
  assert.deepEqual(await boton(), ["🔍 Lupa: OFF", false]);
  const cajaB = await cajaLienzo(pagina, "B");
  assert.ok(cajaB.x + cajaB.width > 1900 && cajaB.y < 500 && cajaB.y + cajaB.height > 500, JSON.stringify(cajaB));

  // While off, moving over the image shows nothing.
  await pagina.mouse.move(1900, 500);
  await pausa(pagina);
  assert.equal((await lupa()).oculta, true);

  await pagina.click("#lupa-boton");
  assert.deepEqual(await boton(), ["🔍 Lupa: ON", true]);
  assert.equal((await lupa()).oculta, true, "no pointer over a canvas yet");
  await pagina.mouse.move(1890, 500);
  await pagina.mouse.move(1900, 500);
  await pagina.waitForFunction(() => !document.getElementById("lupa").hidden);
  assert.deepEqual(await lupa(), { oculta: false, left: 1742, top: 518 });
  await pagina.mouse.move(cajaB.cx, cajaB.cy);
  await pagina.waitForFunction((x) => document.getElementById("lupa").getBoundingClientRect().left === x, cajaB.cx + 18);

  // Over the empty panel A it hides; leaving the canvases hides it too.
  const cajaA = await cajaLienzo(pagina, "A");
  await pagina.mouse.move(cajaA.cx, cajaA.cy);
  await pagina.waitForFunction(() => document.getElementById("lupa").hidden);
  await pagina.mouse.move(cajaB.cx, cajaB.cy);
  await pagina.waitForFunction(() => !document.getElementById("lupa").hidden);
  await pagina.mouse.move(cajaB.cx, 10);
  await pagina.waitForFunction(() => document.getElementById("lupa").hidden);

  await pagina.click("#lupa-boton");
  assert.deepEqual(await boton(), ["🔍 Lupa: OFF", false]);
  await pagina.mouse.move(cajaB.cx, cajaB.cy);
  await pausa(pagina);
  assert.equal((await lupa()).oculta, true);
  // The loupe and its button never mark the workspace as changed.
  assert.equal(await pedirCierre(pagina), "cerrada");
  assert.deepEqual(errores, []);
  await contexto.close();
});

test("About shows the host's version and what the program is", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { respuestas: { version: "9.8.7" } });
  await pagina.click("#acerca");
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "VELDORANTIKA PRINT");
  const lineas = await pagina.locator("dialog[open] p").allTextContents();
  assert.deepEqual(lineas.slice(0, 3), [
    "Versión 9.8.7 (beta)",
    "Es una herramienta de apoyo para comparar huellas a simple vista. No detecta minucias ni calcula coincidencias: la conclusión es del perito.",
    "El programa funciona sin internet y no envía las imágenes ni los datos del caso.",
  ]);
  // Further lines name the components the program is built on, with their licences.
  assert.match(lineas[3], /GTK 4.*LGPL.*WebKitGTK/);
  assert.match(lineas[4], /Roboto.*Apache 2\.0/);
  await contexto.close();
});

test("About is not shown when the host does not answer the version", async () => {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, { respuestas: { version: { falla: "sin puente" } } });
  await pagina.click("#acerca");
  await pausa(pagina, 200);
  assert.equal(await tituloDialogo(pagina), null);
  assert.equal(errores.length, 1);
  await contexto.close();
});

test("a file dropped outside the panels is neither opened by the window nor loaded", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  const bytes = Array.from(pngDePrueba(20, 20));
  for (const selector of ["header", ".case-bar", enPanel("A", "titulo")]) {
    const suprimido = await pagina.evaluate(
      ([s, datos]) => {
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(datos)], "suelta.png", { type: "image/png" }));
        const destino = document.querySelector(s);
        return ["dragover", "drop"].map((tipo) => {
          const e = new DragEvent(tipo, { dataTransfer: dt, bubbles: true, cancelable: true });
          destino.dispatchEvent(e);
          return e.defaultPrevented;
        });
      },
      [selector, bytes],
    );
    assert.deepEqual(suprimido, [true, true], selector);
  }
  await pausa(pagina, 200);
  assert.deepEqual(await pagina.locator('[data-parte="archivo-nombre"]').allTextContents(), ["Sin archivo", "Sin archivo"]);
  assert.equal(await pagina.evaluate(() => location.pathname), "/index.html");
  await contexto.close();
});

test("resizing the window redraws the panels at their new size", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { ancho: 1400, alto: 900 });
  await cargarImagen(pagina, "A");
  const antes = await cajaLienzo(pagina, "A");
  await pagina.setViewportSize({ width: 1000, height: 900 });
  await pagina.waitForFunction(
    (s) => {
      const l = document.querySelector(s);
      return l.width === l.clientWidth && l.height === l.clientHeight;
    },
    enPanel("A", "lienzo"),
  );
  const despues = await cajaLienzo(pagina, "A");
  assert.ok(despues.width > antes.width + 100, JSON.stringify({ antes, despues }));
  const centro = await centroDibujado(pagina, "A");
  assert.ok(Math.abs(centro.x - despues.width / 2) < 0.5 && Math.abs(centro.y - despues.height / 2) < 0.5, JSON.stringify(centro));
  assert.equal(await pedirCierre(pagina), "cerrada");
  await contexto.close();
});

test("the file choosers are emptied once a file is chosen", async () => {
  const { pagina, contexto } = await abrirPagina(navegador, servidor.base);
  await cargarImagen(pagina, "A");
  assert.equal(await pagina.locator(enPanel("A", "archivo")).inputValue(), "");
  await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer: Buffer.from("no es json") });
  await esperarDialogo(pagina);
  assert.equal(await tituloDialogo(pagina), "No se pudo abrir la sesión");
  assert.equal(await pagina.locator("#archivo-sesion").inputValue(), "");
  await contexto.close();
});
