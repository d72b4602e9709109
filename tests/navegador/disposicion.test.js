// The page's static structure and the layout rules that carry behaviour,
// checked in Chromium on the built page under its content-security policy.
import { test } from "node:test";
import assert from "node:assert/strict";
import { abrirPagina, navegador, prepararNavegador, servidor } from "./pagina.js";

prepararNavegador();

/** The page as written, before any script runs. */
async function conPaginaEstatica(usar) {
  const contexto = await navegador.newContext({ javaScriptEnabled: false, viewport: { width: 1400, height: 900 } });
  try {
    const pagina = await contexto.newPage();
    await pagina.goto(`${servidor.base}/index.html`);
    await usar(pagina);
  } finally {
    await contexto.close();
  }
}

/**
 * The running page with two panels in the grid: the panel controllers' own when the
 * bundle builds them, otherwise two copies of the template stamped here.
 */
async function conPaneles(usar, opciones = {}) {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, opciones);
  try {
    await pagina.evaluate(() => {
      const paneles = document.getElementById("paneles");
      if (paneles.querySelector(".panel")) return;
      const plantilla = /** @type {HTMLTemplateElement} */ (document.getElementById("plantilla-panel"));
      paneles.append(plantilla.content.cloneNode(true), plantilla.content.cloneNode(true));
    });
    await usar(pagina);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
}

const PANEL_A = "#paneles > .panel:nth-child(1)";
const PANEL_B = "#paneles > .panel:nth-child(2)";
const caja = (pagina, selector) => pagina.locator(selector).evaluate((e) => e.getBoundingClientRect().toJSON());
const estilo = (pagina, selector, propiedad) =>
  pagina.locator(selector).evaluate((e, p) => getComputedStyle(e).getPropertyValue(p), propiedad);

// ---------------------------------------------------------------- structure

test("the document is Spanish UTF-8, titled, scaled to the device width", async () => {
  await conPaginaEstatica(async (pagina) => {
    const cabecera = await pagina.evaluate(() => ({
      titulo: document.title,
      idioma: document.documentElement.lang,
      codificacion: document.characterSet,
      escala: document.querySelector('meta[name="viewport"]').getAttribute("content"),
      hojas: [...document.querySelectorAll('link[rel="stylesheet"]')].map((l) => l.getAttribute("href")),
      guiones: [...document.scripts].map((s) => [s.type, s.getAttribute("src"), s.textContent]),
      estilosEnLinea: document.querySelectorAll("style, [style]").length,
    }));
    assert.deepEqual(cabecera, {
      titulo: "Comparador de huellas VELDORANTIKA PRINT",
      idioma: "es",
      codificacion: "UTF-8",
      escala: "width=device-width, initial-scale=1",
      hojas: ["/assets/estilo.css"],
      guiones: [["module", "/assets/index.js", ""]],
      estilosEnLinea: 0,
    });
  });
});

test("before start-up the application is hidden, the grid empty and the loupe hidden outside it", async () => {
  await conPaginaEstatica(async (pagina) => {
    const visto = await pagina.evaluate(() => {
      const app = document.getElementById("aplicacion");
      const lupa = document.getElementById("lupa");
      return {
        appOculta: app.hidden,
        appVisible: app.checkVisibility(),
        hijos: [...app.children].map((e) => `${e.tagName} ${e.id} ${e.className}`.replace(/\s+/g, " ").trim()),
        paneles: document.getElementById("paneles").children.length,
        lupa: [lupa.tagName, lupa.className, lupa.hidden, app.contains(lupa)],
        plantilla: document.getElementById("plantilla-panel").tagName,
        secciones: [...document.getElementById("plantilla-panel").content.children].map((e) => `${e.tagName} ${e.className}`),
      };
    });
    assert.deepEqual(visto, {
      appOculta: true,
      appVisible: false,
      hijos: ["HEADER app-header", "SECTION case-bar", "SECTION barra-superposicion overlay-bar", "MAIN paneles main-grid", "CANVAS lienzo-pares pares-lienzo"],
      paneles: 0,
      lupa: ["CANVAS", "loupe", true, false],
      plantilla: "TEMPLATE",
      secciones: ["SECTION panel"],
    });
  });
});

test("the header shows the brand and its buttons in order, then the two hidden pickers", async () => {
  const BOTONES = [
    ["guardar-sesion", "💼 Guardar sesión", "Guardar ajustes, superposición, guías y marcadores", ""],
    ["cargar-sesion", "📂 Cargar sesión", "Abrir una sesión guardada", ""],
    ["ver-lado", "▥ Lado a lado", "Mostrar la Muestra A y la Muestra B lado a lado", ""],
    ["ver-superpuesta", "⧉ Superposición", "Superponer la Muestra A y la Muestra B con transparencia", ""],
    ["exportar-json", "📄 Exportar JSON", "Exportar solo marcadores y notas en JSON", ""],
    ["exportar-txt", "📝 Exportar TXT", "Exportar marcadores y notas en TXT", ""],
    ["importar-marcadores", "📥 Cargar JSON/TXT", "Cargar marcadores y notas desde un JSON o TXT", ""],
    ["lupa-boton", "🔍 Lupa: OFF", "Activar o desactivar la lupa", ""],
    ["exportar-png", "💾 Exportar vista PNG", "Exportar la vista actual con ajustes y marcadores", "primary"],
    ["acerca", "ℹ Acerca de", null, ""],
  ];
  const SELECTORES = [
    ["archivo-sesion", ".json,application/json"],
    ["archivo-marcadores", ".json,.txt,application/json,text/plain"],
  ];
  await conPaginaEstatica(async (pagina) => {
    const visto = await pagina.evaluate(() => {
      const acciones = document.querySelector(".app-header > .header-actions");
      return {
        marca: [...document.querySelectorAll(".app-header > .brand .brand-badge, .app-header > .brand h1, .app-header > .brand p")].map((e) => e.textContent),
        hijos: [...acciones.children].map((e) =>
          e.tagName === "BUTTON"
            ? [e.id, e.textContent, e.title || null, e.className, e.type]
            : [e.id, e.tagName, e.type, e.accept, e.multiple, e.hidden],
        ),
      };
    });
    assert.deepEqual(visto.marca, ["VELDORANTIKA", "Comparador de huellas VELDORANTIKA PRINT", "Comparación manual de huellas, en este equipo y sin internet"]);
    const acerca = visto.hijos[BOTONES.findIndex(([id]) => id === "acerca")];
    assert.ok(acerca[2], "the About button has a tooltip");
    acerca[2] = null;
    assert.deepEqual(visto.hijos, [
      ...BOTONES.map(([id, texto, tooltip, clase]) => [id, texto, tooltip, clase, "button"]),
      ...SELECTORES.map(([id, tipos]) => [id, "INPUT", "file", tipos, false, true]),
    ]);
  });
});

test("the case bar holds three labelled one-line fields, then the window-wide additions", async () => {
  const CAMPOS = [
    ["caso", "Expediente / Caso / Folio", 200, "Ej. EXP-2026-014 / Captura FS88"],
    ["operador", "Operador / Perito / Responsable", 200, "Nombre o código de operador"],
    ["observacion", "Observación general", 1000, "Ej. Crestas tenues en zona central"],
  ];
  await conPaginaEstatica(async (pagina) => {
    const visto = await pagina.evaluate(() => {
      const barra = document.querySelector(".case-bar");
      return {
        etiqueta: barra.getAttribute("aria-label"),
        despues: [...barra.children].slice(3).map((e) => e.className),
        adiciones: ["vincular", "escala"].map((id) =>
          ((b) => [b.parentElement.parentElement === barra, b.parentElement.className, b.textContent, b.title, b.type])(document.getElementById(id)),
        ),
        ordenAdiciones: [...barra.querySelector(".herramientas").children].map((e) => e.id),
        grupos: [...barra.children].slice(0, 3).map((g) => {
          const [etiqueta, campo] = g.children;
          return [g.className, etiqueta.tagName, campo.id, etiqueta.textContent, campo.maxLength, campo.placeholder, campo.tagName, campo.type, campo.labels[0] === etiqueta];
        }),
      };
    });
    assert.deepEqual(visto, {
      etiqueta: "Datos del registro o captura",
      despues: ["herramientas"],
      adiciones: [
        [true, "herramientas", "🔗 Vincular", "Mover, ampliar y girar las dos muestras a la vez", "button"],
        [true, "herramientas", "📏 Escala", "Resolución, calibración y escala de las muestras", "button"],
      ],
      ordenAdiciones: ["vincular", "pares", "carta", "escala"],
      grupos: CAMPOS.map(([id, etiqueta, largo, ejemplo]) => ["field-group", "LABEL", id, etiqueta, largo, ejemplo, "INPUT", "text", true]),
    });
  });
});

// Installs in the page a reader of one slider built as a slider item: its name,
// range and value display.
function instalarLectorDeslizador() {
  window.leerDeslizador = (control, valor) => {
    const item = control.closest(".slider-item");
    const cabeza = item.querySelector(":scope > .slider-head");
    return {
      nombre: cabeza.children[0].textContent,
      rango: [control.getAttribute("min"), control.getAttribute("max"), control.getAttribute("step")],
      valorEnCabeza: cabeza.children[1] === valor,
      valorVacio: valor?.textContent === "",
      deslizadorBajoCabeza: cabeza.nextElementSibling === control,
    };
  };
}

test("the overlay bar holds the top-layer list, the five sliders, the centre button and then the colour view's", async () => {
  const DESLIZADORES = [
    ["sup-opacidad", "Opacidad", ["0", "100", "1"]],
    ["sup-rotacion", "Rotación capa sup.", ["-180", "180", "0.5"]],
    ["sup-x", "Alineación X (capa sup.)", [null, null, "any"]],
    ["sup-y", "Alineación Y (capa sup.)", [null, null, "any"]],
    ["sup-escala", "Escala capa sup.", ["50", "150", "1"]],
  ];
  await conPaginaEstatica(async (pagina) => {
    await pagina.evaluate(instalarLectorDeslizador);
    const visto = await pagina.evaluate(
      (ids) => {
        const barra = document.getElementById("barra-superposicion");
        const capa = document.getElementById("sup-capa");
        const centrar = document.getElementById("sup-centrar");
        const colores = document.getElementById("sup-colores");
        return {
          barra: [barra.className, barra.getAttribute("aria-label")],
          orden: [...barra.children].map((e) => e.className || e.id),
          capa: [capa.tagName, capa.labels[0]?.textContent, capa.closest(".field-group") !== null, [...capa.options].map((o) => [o.value, o.textContent])],
          deslizadores: ids.map((id) => {
            const control = document.getElementById(id);
            return [id, control.type, control.closest(".overlay-controls-grid") !== null, window.leerDeslizador(control, document.getElementById(`${id}-valor`))];
          }),
          centrar: [centrar.textContent, centrar.title, centrar.type],
          colores: [colores.textContent, colores.title, colores.type, colores.getAttribute("aria-pressed")],
        };
      },
      DESLIZADORES.map(([id]) => id),
    );
    assert.deepEqual(visto, {
      barra: ["overlay-bar", "Controles de superposición"],
      orden: ["field-group", "overlay-controls-grid", "sup-centrar", "sup-colores"],
      capa: ["SELECT", "Capa superior", true, [["B", "Muestra B sobre Muestra A"], ["A", "Muestra A sobre Muestra B"]]],
      deslizadores: DESLIZADORES.map(([id, nombre, rango]) => [
        id,
        "range",
        true,
        { nombre, rango, valorEnCabeza: true, valorVacio: true, deslizadorBajoCabeza: true },
      ]),
      centrar: ["↺ Centrar capa", "Restablecer rotación, posición y escala de la superposición", "button"],
      colores: ["🎨 Colores", "Mostrar la base en rojo y la capa superior en cian: lo que coincide se ve gris", "button", "false"],
    });
  });
});

// Every named part of the panel template: where it sits, what it is and shows.
// kind: texto, boton, deslizador, archivo, lista, caja, lienzo.
const PARTES = [
  { parte: "titulo", en: "panel-title", tipo: "texto" },
  { parte: "archivo-nombre", en: "panel-title", tipo: "texto", clase: "pill" },
  { parte: "archivo", en: "panel-top-actions", tipo: "archivo", tipos: ".png,.jpg,.jpeg,.bmp" },
  { parte: "cargar", en: "panel-top-actions", tipo: "boton", texto: "📂 Cargar huella", clase: "primary" },
  { parte: "guardar-realzada", en: "panel-top-actions", tipo: "boton", texto: "✨ Guardar imagen realzada", tooltip: "Guardar en PNG con el realce aplicado. El archivo original no cambia" },
  // The mirror, an addition, after the heading row's fixed actions, where there is room.
  { parte: "espejo", en: "panel-top-actions", tipo: "boton", texto: "⇋ Espejo", tooltip: "Voltear la imagen horizontalmente (imagen especular)" },
  { parte: "brillo", en: "controls-box", tipo: "deslizador", texto: "Brillo", rango: ["20", "220", "1"] },
  { parte: "contraste", en: "controls-box", tipo: "deslizador", texto: "Contraste", rango: ["30", "300", "1"] },
  { parte: "grises", en: "controls-box", tipo: "deslizador", texto: "Escala grises", rango: ["0", "100", "1"] },
  { parte: "rotacion", en: "controls-box", tipo: "deslizador", texto: "Rotación", rango: ["-180", "180", "0.5"] },
  { parte: "zoom", en: "controls-box", tipo: "deslizador", texto: "Zoom", rango: ["0.4", "6", "any"] },
  // The measure mode, an addition, in the slider grid's free cell: the toolbar is full at 1920.
  { parte: "modo-medir", en: "controls-box", tipo: "boton", texto: "📐 Medir", tooltip: "Dos clics sobre la huella miden la distancia entre ellos" },
  { parte: "guia-caja", en: "panel", tipo: "caja", clase: "guide-box" },
  {
    parte: "guia-tipo",
    en: "guide-box",
    tipo: "lista",
    tooltip: "Tipo de línea guía",
    etiqueta: "Tipo de línea guía",
    opciones: [["h", "Horizontal (0°)"], ["v", "Vertical (90°)"], ["angle", "Ángulo personalizado"]],
  },
  { parte: "guia-angulo", en: "guide-box", tipo: "deslizador", texto: "Ángulo guía", rango: ["-180", "180", "0.5"] },
  { parte: "guia-desplazamiento", en: "guide-box", tipo: "deslizador", texto: "Desplaz. guía", rango: [null, null, "any"] },
  { parte: "guia-aplicar", en: "guide-box", tipo: "boton", texto: "↪ Aplicar a rotación", tooltip: "Copiar el ángulo de la guía a la rotación de la huella" },
  { parte: "modo-mover", en: "toolbar-row", tipo: "boton", texto: "✋ Mover", tooltip: "Arrastrar la imagen" },
  { parte: "modo-marcar", en: "toolbar-row", tipo: "boton", texto: "📍 Marcador", tooltip: "Clic sobre la huella para colocar un marcador numerado" },
  { parte: "guia", en: "toolbar-row", tipo: "boton", texto: "📐 Guía", tooltip: "Mostrar u ocultar la línea guía" },
  { parte: "cero", en: "toolbar-row", tipo: "boton", texto: "🧭 0°", tooltip: "Volver la rotación a 0°" },
  { parte: "colores", en: "toolbar-row", tipo: "caja", clase: "colores" },
  { parte: "invertir", en: "toolbar-row", tipo: "boton", texto: "🌓 Invertir", tooltip: "Invertir claros y oscuros" },
  { parte: "restablecer", en: "toolbar-row", tipo: "boton", texto: "↺ Restablecer", tooltip: "Restablecer brillo, contraste, rotación, zoom y posición" },
  { parte: "deshacer", en: "toolbar-row", tipo: "boton", texto: "↩ Deshacer", tooltip: "Eliminar el último marcador" },
  { parte: "limpiar", en: "toolbar-row", tipo: "boton", texto: "🗑 Limpiar", tooltip: "Borrar todos los marcadores de este panel", clase: "danger" },
  { parte: "marco", en: "panel", tipo: "caja", clase: "viewport-wrap" },
  { parte: "lienzo-imagen", en: "viewport-wrap", tipo: "lienzo", clase: "image-canvas" },
  { parte: "lienzo", en: "viewport-wrap", tipo: "lienzo", clase: "main-canvas" },
  { parte: "marcadores", en: "panel", tipo: "caja", clase: "markers-list" },
  { parte: "pares", en: "panel", tipo: "caja", clase: "pares-linea" },
];

test("the panel template names every part, each in its place with its text, tooltip, range and class", async () => {
  await conPaginaEstatica(async (pagina) => {
    await pagina.evaluate(instalarLectorDeslizador);
    const visto = await pagina.evaluate(
      (nombres) => {
        const seccion = /** @type {HTMLTemplateElement} */ (document.getElementById("plantilla-panel")).content.firstElementChild;
        const BLOQUES = ["panel-title", "panel-top-actions", "controls-box", "guide-box", "toolbar-row", "viewport-wrap", "panel"];
        const tipoDe = (e) =>
          ({ BUTTON: "boton", SELECT: "lista", CANVAS: "lienzo", SPAN: e.children.length ? "caja" : "texto", INPUT: e.type === "range" ? "deslizador" : e.type === "file" ? "archivo" : e.type })[e.tagName] ?? "caja";
        return {
          nombres: [...seccion.querySelectorAll("[data-parte]")].map((e) => e.dataset.parte).filter((n) => !n.endsWith("-valor")),
          partes: nombres.map((parte) => {
            const e = seccion.querySelector(`[data-parte="${parte}"]`);
            const tipo = tipoDe(e);
            const fila = { parte, en: BLOQUES.find((b) => e.parentElement.closest(`.${b}`)), tipo };
            if (e.className) fila.clase = e.className;
            if (e.title) fila.tooltip = e.title;
            if (tipo === "boton") fila.texto = e.textContent;
            if (tipo === "boton" && e.type !== "button") fila.envia = e.type;
            if (tipo === "archivo") [fila.tipos, fila.oculto, fila.multiple] = [e.accept, e.hidden, e.multiple];
            if (tipo === "lista") [fila.etiqueta, fila.opciones] = [e.getAttribute("aria-label"), [...e.options].map((o) => [o.value, o.textContent])];
            if (tipo === "deslizador") {
              const d = window.leerDeslizador(e, seccion.querySelector(`[data-parte="${parte}-valor"]`));
              [fila.texto, fila.rango] = [d.nombre, d.rango];
              if (!d.valorEnCabeza || !d.valorVacio || !d.deslizadorBajoCabeza) fila.malConstruido = d;
            }
            return fila;
          }),
        };
      },
      PARTES.map((p) => p.parte),
    );
    assert.deepEqual(new Set(visto.nombres), new Set(PARTES.map((p) => p.parte)));
    const esperado = PARTES.map((p) => (p.tipo === "archivo" ? { ...p, oculto: true, multiple: false } : p));
    for (const [i, fila] of esperado.entries()) assert.deepEqual(visto.partes[i], fila, fila.parte);
  });
});

test("the panel's blocks, toolbar and guide box come in their order; value displays are exactly the seven", async () => {
  await conPaginaEstatica(async (pagina) => {
    const visto = await pagina.evaluate(() => {
      const seccion = /** @type {HTMLTemplateElement} */ (document.getElementById("plantilla-panel")).content.firstElementChild;
      const nombre = (e) => e.dataset.parte ?? (e.classList.contains("slider-item") ? e.querySelector("input").dataset.parte : `${e.className}:${e.textContent}`);
      return {
        bloques: [...seccion.children].map((e) => e.className),
        barra: [...seccion.querySelector(".toolbar-row").children].map(nombre),
        guia: [...seccion.querySelector(".guide-box").children].map(nombre),
        guiaNegrita: getComputedStyle(seccion.querySelector(".guide-box > .status-note")).fontWeight,
        valores: [...seccion.querySelectorAll("[data-parte$='-valor']")].map((e) => e.dataset.parte),
      };
    });
    assert.deepEqual(visto.bloques, ["panel-top", "controls-box", "guide-box", "toolbar-row", "viewport-wrap", "markers-list", "pares-linea"]);
    assert.deepEqual(visto.barra, ["modo-mover", "modo-marcar", "guia", "cero", "status-note:Color:", "colores", "invertir", "restablecer", "deshacer", "limpiar"]);
    assert.deepEqual(visto.guia, ["status-note:Guía:", "guia-tipo", "guia-angulo", "guia-desplazamiento", "guia-aplicar"]);
    assert.deepEqual(visto.valores, ["brillo-valor", "contraste-valor", "grises-valor", "rotacion-valor", "zoom-valor", "guia-angulo-valor", "guia-desplazamiento-valor"]);
  });
  await conPaneles(async (pagina) => {
    assert.equal(await estilo(pagina, `${PANEL_A} .guide-box > .status-note`, "font-weight"), "700");
  });
});

// ---------------------------------------------------------------- layout rules

test("the grid has two columns above 1020 layout pixels, one at 1020 and below or in the overlay view", async () => {
  const casos = [
    { ancho: 1400, superpuesta: false, columnas: 2 },
    { ancho: 1021, superpuesta: false, columnas: 2 },
    { ancho: 1020, superpuesta: false, columnas: 1 },
    { ancho: 900, superpuesta: false, columnas: 1 },
    { ancho: 1400, superpuesta: true, columnas: 1 },
  ];
  for (const { ancho, superpuesta, columnas } of casos) {
    await conPaneles(
      async (pagina) => {
        if (superpuesta) await pagina.locator("#paneles").evaluate((e) => e.classList.add("overlay-layout"));
        const [a, b, grid] = [await caja(pagina, PANEL_A), await caja(pagina, PANEL_B), await caja(pagina, "#paneles")];
        const caso = JSON.stringify({ ancho, superpuesta });
        if (columnas === 2) {
          assert.equal(a.top, b.top, caso);
          assert.equal(a.width, b.width, caso);
          assert.equal(b.left - a.right, 14, caso);
        } else {
          assert.equal(a.left, b.left, caso);
          assert.equal(b.top - a.bottom, 14, caso);
          assert.equal(a.width, grid.width - 36, caso);
        }
      },
      { ancho },
    );
  }
});

test("in the overlay view with panel B hidden, panel A takes the full width", async () => {
  await conPaneles(async (pagina) => {
    await pagina.evaluate((b) => {
      document.getElementById("paneles").classList.add("overlay-layout");
      document.querySelector(b).hidden = true;
      document.getElementById("barra-superposicion").classList.add("visible");
    }, PANEL_B);
    const [a, grid] = [await caja(pagina, PANEL_A), await caja(pagina, "#paneles")];
    assert.equal(a.width, grid.width - 36);
    assert.equal((await caja(pagina, PANEL_B)).height, 0);
  });
});

test("the viewport is never under 430 high; it takes the free height and the page scrolls when short", async () => {
  const casos = [
    { ancho: 1400, alto: 1400, guia: false, desplaza: false },
    { ancho: 1400, alto: 1200, guia: true, desplaza: false },
    { ancho: 1400, alto: 900, guia: true, desplaza: true },
    { ancho: 1400, alto: 500, guia: true, desplaza: true },
    { ancho: 1020, alto: 640, guia: false, desplaza: true },
  ];
  for (const { ancho, alto, guia, desplaza } of casos) {
    await conPaneles(
      async (pagina) => {
        if (guia) await pagina.locator(`${PANEL_A} .guide-box`).evaluate((e) => e.classList.add("visible"));
        const caso = JSON.stringify({ ancho, alto, guia });
        const marco = await caja(pagina, `${PANEL_A} .viewport-wrap`);
        const lienzo = await caja(pagina, `${PANEL_A} .main-canvas`);
        assert.ok(marco.height >= 430, `${caso}: ${marco.height}`);
        assert.deepEqual(lienzo, marco, `${caso}: the canvas covers the viewport`);
        assert.deepEqual(await caja(pagina, `${PANEL_A} .image-canvas`), marco, `${caso}: the image canvas lies exactly under it`);
        const pagina_alto = await pagina.evaluate(() => document.documentElement.scrollHeight);
        assert.equal(pagina_alto > alto, desplaza, caso);
        if (!desplaza) {
          const [panel, grid] = [await caja(pagina, PANEL_A), await caja(pagina, "#paneles")];
          assert.equal(grid.bottom, alto, `${caso}: the grid reaches the window's bottom`);
          assert.equal(panel.bottom, alto - 20, `${caso}: the panel fills the grid`);
        }
      },
      { ancho, alto },
    );
  }
});

test("the guide box and the overlay bar take no space without the class visible", async () => {
  const cajas = [
    { selector: `${PANEL_A} .guide-box`, nombre: "guide box" },
    { selector: "#barra-superposicion", nombre: "overlay bar" },
  ];
  await conPaneles(async (pagina) => {
    for (const { selector, nombre } of cajas) {
      const antes = await caja(pagina, PANEL_A);
      assert.equal((await caja(pagina, selector)).height, 0, nombre);
      assert.equal(await estilo(pagina, selector, "display"), "none", nombre);
      await pagina.locator(selector).evaluate((e) => e.classList.add("visible"));
      const visible = await caja(pagina, selector);
      assert.ok(visible.height > 20, nombre);
      assert.equal(await estilo(pagina, selector, "display"), "flex", nombre);
      await pagina.locator(selector).evaluate((e) => e.classList.remove("visible"));
      assert.deepEqual(await caja(pagina, PANEL_A), antes, `${nombre}: removing it gives the space back`);
    }
  });
});

test("an element marked hidden never shows, whatever other rule applies", async () => {
  const casos = [
    { selector: "#barra-superposicion", clase: "visible" },
    { selector: `${PANEL_A} .guide-box`, clase: "visible" },
    { selector: "#lupa", clase: null },
    { selector: PANEL_B, clase: null },
    { selector: "#acerca", clase: "primary" },
    { selector: `${PANEL_A} .viewport-wrap`, clase: "mode-mark" },
  ];
  await conPaneles(async (pagina) => {
    for (const { selector, clase } of casos) {
      const visto = await pagina.locator(selector).evaluate((e, c) => {
        if (c) e.classList.add(c);
        e.hidden = true;
        const oculto = [getComputedStyle(e).display, e.getBoundingClientRect().height];
        e.hidden = false;
        return { oculto, visible: getComputedStyle(e).display !== "none" };
      }, clase);
      assert.deepEqual(visto, { oculto: ["none", 0], visible: true }, selector);
    }
  });
});

test("many markers scroll inside the 130-pixel list; a long chip never widens it", async () => {
  await conPaneles(async (pagina) => {
    const antes = await caja(pagina, PANEL_A);
    const visto = await pagina.locator(`${PANEL_A} .markers-list`).evaluate((lista) => {
      for (let n = 1; n <= 40; n++) {
        const ficha = document.createElement("span");
        ficha.className = "marker-chip";
        const disco = document.createElement("span");
        disco.className = "marker-num";
        disco.textContent = String(n);
        const borrar = document.createElement("button");
        borrar.type = "button";
        borrar.textContent = "✕";
        ficha.append(disco, n === 1 ? `#1 — ${"x".repeat(600)}` : `#${n} — nota`, borrar);
        lista.append(ficha);
      }
      lista.scrollTop = 50;
      const larga = /** @type {HTMLElement} */ (lista.querySelector(".marker-chip"));
      return {
        alto: lista.getBoundingClientRect().height,
        desborda: lista.scrollHeight > lista.clientHeight,
        desplazado: lista.scrollTop,
        anchoFicha: larga.getBoundingClientRect().width,
        anchoContenido: lista.clientWidth - 28,
        sinDesbordeLateral: lista.scrollWidth === lista.clientWidth,
        disco: [larga.firstElementChild.getBoundingClientRect().width, larga.firstElementChild.getBoundingClientRect().height],
      };
    });
    assert.equal(visto.alto, 130);
    assert.equal(visto.desborda, true);
    assert.equal(visto.desplazado, 50);
    assert.ok(visto.anchoFicha <= visto.anchoContenido, `${visto.anchoFicha} > ${visto.anchoContenido}`);
    assert.equal(visto.sinDesbordeLateral, true);
    assert.deepEqual(visto.disco, [18, 18], "the number disc never shrinks");
    assert.equal((await caja(pagina, PANEL_A)).width, antes.width, "the panel keeps its width");
  });
});

test("a long file name wraps inside the pill instead of widening the panel", async () => {
  for (const ancho of [1400, 1021, 900]) {
    await conPaneles(
      async (pagina) => {
        const antes = await caja(pagina, PANEL_A);
        const linea = await pagina.locator(`${PANEL_A} .pill`).evaluate((p) => {
          p.textContent = "x";
          return p.getBoundingClientRect().height;
        });
        await pagina.locator(`${PANEL_A} .pill`).evaluate((p) => {
          p.textContent = `captura_${"0123456789".repeat(30)}.png`;
        });
        const [pill, superior, despues] = [await caja(pagina, `${PANEL_A} .pill`), await caja(pagina, `${PANEL_A} .panel-top`), await caja(pagina, PANEL_A)];
        assert.equal(despues.width, antes.width, `${ancho}: the panel keeps its width`);
        assert.ok(pill.right <= superior.right - 14, `${ancho}: the pill stays inside the top bar`);
        assert.ok(pill.height > 2 * linea, `${ancho}: the name wraps`);
      },
      { ancho },
    );
  }
});

test("the viewport shows an open hand, a crosshair in marker mode, and a closed hand while pressed", async () => {
  const casos = [
    { marcar: false, pulsado: false, cursor: "grab" },
    { marcar: true, pulsado: false, cursor: "crosshair" },
    { marcar: false, pulsado: true, cursor: "grabbing" },
    { marcar: true, pulsado: true, cursor: "grabbing" },
  ];
  await conPaneles(async (pagina) => {
    const lienzo = `${PANEL_A} .main-canvas`;
    const c = await caja(pagina, lienzo);
    for (const { marcar, pulsado, cursor } of casos) {
      await pagina.locator(`${PANEL_A} .viewport-wrap`).evaluate((e, m) => e.classList.toggle("mode-mark", m), marcar);
      await pagina.mouse.move(c.x + c.width / 2, c.y + c.height / 2);
      if (pulsado) await pagina.mouse.down();
      assert.equal(await estilo(pagina, lienzo, "cursor"), cursor, JSON.stringify({ marcar, pulsado }));
      if (pulsado) await pagina.mouse.up();
    }
    assert.equal(await estilo(pagina, lienzo, "touch-action"), "none");
  });
});

// ---------------------------------------------------------------- theme

test("blocks take the theme's colours", async () => {
  const COLORES = [
    ["body", "background-color", "rgb(13, 17, 23)"],
    [".app-header", "background-color", "rgb(22, 27, 34)"],
    [".case-bar", "background-color", "rgb(18, 23, 31)"],
    ["#barra-superposicion", "background-color", "rgb(20, 28, 39)"],
    [PANEL_A, "background-color", "rgb(22, 27, 34)"],
    [`${PANEL_A} .panel-top`, "background-color", "rgb(28, 34, 43)"],
    [`${PANEL_A} .pill`, "background-color", "rgb(15, 20, 27)"],
    [`${PANEL_A} .controls-box`, "background-color", "rgb(19, 24, 32)"],
    [`${PANEL_A} .guide-box`, "background-color", "rgb(17, 25, 36)"],
    [`${PANEL_A} .toolbar-row`, "background-color", "rgb(21, 27, 36)"],
    [`${PANEL_A} .markers-list`, "background-color", "rgb(18, 23, 31)"],
    ["#caso", "background-color", "rgb(15, 20, 27)"],
    ["#lupa", "background-color", "rgb(11, 14, 19)"],
    ["body", "color", "rgb(230, 237, 243)"],
    [".field-group label", "color", "rgb(154, 167, 184)"],
  ];
  await conPaneles(async (pagina) => {
    for (const [selector, propiedad, valor] of COLORES) {
      const visto = await pagina.locator(selector).first().evaluate((e, p) => getComputedStyle(e).getPropertyValue(p), propiedad);
      assert.equal(visto, valor, `${selector} ${propiedad}`);
    }
  });
});

test("buttons show their state classes, under the pointer too", async () => {
  const CASOS = [
    { clase: "", encima: false, fondo: "rgb(28, 34, 43)", borde: "rgb(62, 75, 94)", texto: "rgb(230, 237, 243)" },
    { clase: "", encima: true, fondo: "rgb(37, 46, 59)", borde: "rgb(56, 189, 248)", texto: "rgb(230, 237, 243)" },
    { clase: "active", encima: false, fondo: "rgba(56, 189, 248, 0.14)", borde: "rgb(56, 189, 248)", texto: "rgb(125, 211, 252)" },
    { clase: "active", encima: true, fondo: "rgba(56, 189, 248, 0.14)", borde: "rgb(56, 189, 248)", texto: "rgb(125, 211, 252)" },
    { clase: "primary", encima: false, fondo: "rgb(2, 132, 199)", borde: "rgb(14, 165, 233)", texto: "rgb(255, 255, 255)" },
    { clase: "primary", encima: true, fondo: "rgb(3, 105, 161)", borde: "rgb(14, 165, 233)", texto: "rgb(255, 255, 255)" },
    { clase: "danger", encima: false, fondo: "rgb(28, 34, 43)", borde: "rgb(62, 75, 94)", texto: "rgb(230, 237, 243)" },
    { clase: "danger", encima: true, fondo: "rgb(37, 46, 59)", borde: "rgb(239, 68, 68)", texto: "rgb(252, 165, 165)" },
  ];
  await conPaneles(async (pagina) => {
    const boton = `${PANEL_A} [data-parte="invertir"]`;
    for (const { clase, encima, ...esperado } of CASOS) {
      await pagina.mouse.move(0, 0);
      await pagina.locator(boton).evaluate((b, c) => (b.className = c), clase);
      if (encima) await pagina.hover(boton);
      await pagina.locator(boton).evaluate((b) => Promise.all(b.getAnimations().map((t) => t.finished)));
      const visto = await pagina.locator(boton).evaluate((b) => {
        const s = getComputedStyle(b);
        return { fondo: s.backgroundColor, borde: s.borderTopColor, texto: s.color };
      });
      assert.deepEqual(visto, esperado, JSON.stringify({ clase, encima }));
    }
    await pagina.locator(boton).evaluate((b) => (b.disabled = true));
    assert.deepEqual([await estilo(pagina, boton, "opacity"), await estilo(pagina, boton, "cursor")], ["0.45", "not-allowed"]);
  });
});

test("keyboard focus draws an accent outline outside controls, and an accent border on case fields", async () => {
  await conPaneles(async (pagina) => {
    await pagina.focus("#guardar-sesion");
    await pagina.keyboard.press("Tab");
    const enfocado = await pagina.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return [document.activeElement.id, s.outlineStyle, s.outlineWidth, s.outlineColor, s.outlineOffset];
    });
    assert.deepEqual(enfocado, ["cargar-sesion", "solid", "2px", "rgb(56, 189, 248)", "2px"]);
    await pagina.focus("#acerca");
    await pagina.keyboard.press("Tab");
    await pagina.keyboard.press("Tab");
    const campo = await pagina.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return [document.activeElement.id, s.outlineStyle, s.borderTopColor];
    });
    assert.deepEqual(campo, ["operador", "none", "rgb(56, 189, 248)"]);
  });
});
