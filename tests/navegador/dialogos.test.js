// The modal dialogs as the user meets them: built in the real page under its
// content-security policy, answered with the mouse and the keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { servir, lanzarNavegador, abrirPagina, empaquetar } from "./pagina.js";

const BUNDLE = "/prueba/dialogos.js";
let servidor, navegador;
before(async () => {
  const codigo = await empaquetar(`import * as d from "./ui/dialogos.js"; window.__DIALOGOS__ = d;`);
  servidor = await servir({ [BUNDLE]: codigo });
  navegador = await lanzarNavegador();
});
after(async () => {
  await navegador?.close();
  await servidor?.cerrar();
});

/** Opens the page with the dialog service loaded; `usar` gets the page. */
async function conDialogos(usar, opciones = {}) {
  const { pagina, contexto, errores } = await abrirPagina(navegador, servidor.base, opciones);
  try {
    await pagina.addScriptTag({ url: BUNDLE, type: "module" });
    await pagina.waitForFunction(() => "__DIALOGOS__" in window);
    await usar(pagina);
    assert.deepEqual(await pagina.evaluate(() => window.__REGISTRO__.violaciones), []);
    assert.deepEqual(errores, []);
  } finally {
    await contexto.close();
  }
}

/**
 * Starts a dialog in the page and keeps its pending result in window.__RESULTADO__,
 * wrapped so that a completion with no value can be told from none yet.
 */
function iniciar(pagina, forma, ...argumentos) {
  return pagina.evaluate(
    ([f, args]) => {
      window.__RESULTADO__ = window.__DIALOGOS__[f](...args).then((valor) => ({ valor }));
    },
    [forma, argumentos],
  );
}

const resultado = (pagina) => pagina.evaluate(() => window.__RESULTADO__);
const hayDialogo = (pagina) => pagina.evaluate(() => document.querySelectorAll("dialog").length);

function contenido(pagina) {
  return pagina.evaluate(() => {
    const d = document.querySelector("dialog[open]");
    return {
      titulo: d.querySelector("form > h2").textContent,
      parrafos: [...d.querySelectorAll("form > p")].map((p) => p.textContent),
      botones: [...d.querySelectorAll(".dialogo-pie > button")].map((b) => ({ texto: b.textContent, clase: b.className, tipo: b.type })),
      foco: document.activeElement?.textContent || document.activeElement?.tagName,
      elementos: [...d.querySelectorAll("form *")].map((e) => e.tagName),
    };
  });
}

test("the text becomes one paragraph per non-empty line, untrimmed", async () => {
  const casos = [
    { texto: "Primera línea\n\nSegunda línea", parrafos: ["Primera línea", "Segunda línea"] },
    { texto: "", parrafos: [] },
    { texto: "\nSolo una\n", parrafos: ["Solo una"] },
    { texto: "a\n\n\nb\nc", parrafos: ["a", "b", "c"] },
    { texto: "   \n  sangría  ", parrafos: ["   ", "  sangría  "] },
  ];
  await conDialogos(async (pagina) => {
    for (const { texto, parrafos } of casos) {
      await iniciar(pagina, "avisar", "Aviso", texto);
      const visto = await contenido(pagina);
      assert.deepEqual(visto.parrafos, parrafos, JSON.stringify(texto));
      assert.equal(visto.titulo, "Aviso");
      await pagina.keyboard.press("Escape");
      await resultado(pagina);
    }
  });
});

test("titles, paragraphs and labels show markup characters literally", async () => {
  const titulo = '<b>negrita</b> & "comillas"';
  const texto = 'huella_<img src=x onerror="window.__X__=1">.png\n<script>window.__X__=2</script>';
  await conDialogos(async (pagina) => {
    await iniciar(pagina, "preguntar", titulo, texto, [{ valor: "si", texto: "<i>Sí</i>", tipo: "primary" }]);
    const visto = await contenido(pagina);
    assert.equal(visto.titulo, titulo);
    assert.deepEqual(visto.parrafos, texto.split("\n"));
    assert.equal(visto.botones[1].texto, "<i>Sí</i>");
    assert.deepEqual(visto.elementos, ["H2", "P", "P", "DIV", "BUTTON", "BUTTON"]);
    assert.equal(await pagina.evaluate(() => window.__X__), undefined);
    await pagina.keyboard.press("Escape");
  });
});

test("avisar shows one focused primary button and completes however it is closed", async () => {
  for (const cerrar of [(p) => p.click("dialog >> text=Entendido"), (p) => p.keyboard.press("Escape"), (p) => p.keyboard.press("Enter")]) {
    await conDialogos(async (pagina) => {
      await iniciar(pagina, "avisar", "Listo", "Se guardó el archivo.");
      const visto = await contenido(pagina);
      assert.deepEqual(visto.botones, [{ texto: "Entendido", clase: "primary", tipo: "button" }]);
      assert.equal(visto.foco, "Entendido");
      await cerrar(pagina);
      assert.deepEqual(await resultado(pagina), { valor: undefined });
      assert.equal(await hayDialogo(pagina), 0);
    });
  }
});

test("preguntar offers Cancelar first, then the caller's buttons, and answers with the chosen value", async () => {
  const botones = [
    { valor: "borrar", texto: "Borrarlos", tipo: "danger" },
    { valor: "conservar", texto: "Conservarlos", tipo: "primary" },
    { valor: "otro", texto: "Otra cosa" },
  ];
  const formas = [
    { como: "Cancelar", hacer: (p) => p.click("dialog >> text=Cancelar"), valor: "cancelar" },
    { como: "Escape", hacer: (p) => p.keyboard.press("Escape"), valor: "cancelar" },
    { como: "Enter on the focused Cancelar", hacer: (p) => p.keyboard.press("Enter"), valor: "cancelar" },
    { como: "Borrarlos", hacer: (p) => p.click("dialog >> text=Borrarlos"), valor: "borrar" },
    { como: "Conservarlos", hacer: (p) => p.click("dialog >> text=Conservarlos"), valor: "conservar" },
    { como: "Otra cosa", hacer: (p) => p.click("dialog >> text=Otra cosa"), valor: "otro" },
  ];
  await conDialogos(async (pagina) => {
    for (const { como, hacer, valor } of formas) {
      await iniciar(pagina, "preguntar", "Marcadores", "¿Qué hacer con ellos?", botones);
      const visto = await contenido(pagina);
      assert.deepEqual(visto.botones, [
        { texto: "Cancelar", clase: "", tipo: "button" },
        { texto: "Borrarlos", clase: "danger", tipo: "button" },
        { texto: "Conservarlos", clase: "primary", tipo: "button" },
        { texto: "Otra cosa", clase: "", tipo: "button" },
      ]);
      assert.equal(visto.foco, "Cancelar");
      await hacer(pagina);
      assert.deepEqual(await resultado(pagina), { valor }, como);
      assert.equal(await hayDialogo(pagina), 0, como);
    }
  });
});

test("pedirTexto answers with the trimmed text, or null when cancelled", async () => {
  const formas = [
    { escrito: "  Delta  ", hacer: (p) => p.keyboard.press("Enter"), valor: "Delta" },
    { escrito: "  Delta  ", hacer: (p) => p.click("dialog >> text=Aceptar"), valor: "Delta" },
    { escrito: "   ", hacer: (p) => p.keyboard.press("Enter"), valor: "" },
    { escrito: "   ", hacer: (p) => p.click("dialog >> text=Aceptar"), valor: "" },
    { escrito: "", hacer: (p) => p.click("dialog >> text=Aceptar"), valor: "" },
    { escrito: "Delta", hacer: (p) => p.keyboard.press("Escape"), valor: null },
    { escrito: "Delta", hacer: (p) => p.click("dialog >> text=Cancelar"), valor: null },
  ];
  await conDialogos(async (pagina) => {
    for (const { escrito, hacer, valor } of formas) {
      await iniciar(pagina, "pedirTexto", "Nota del marcador 3", "Escriba una nota corta.", "Ej. bifurcación");
      const campo = await pagina.evaluate(() => {
        const c = document.activeElement;
        return { tag: c.tagName, tipo: c.type, placeholder: c.placeholder, etiqueta: c.getAttribute("aria-label") };
      });
      assert.deepEqual(campo, { tag: "INPUT", tipo: "text", placeholder: "Ej. bifurcación", etiqueta: "Nota del marcador 3" });
      const visto = await contenido(pagina);
      assert.deepEqual(visto.botones, [
        { texto: "Cancelar", clase: "", tipo: "button" },
        { texto: "Aceptar", clase: "primary", tipo: "button" },
      ]);
      assert.deepEqual(visto.elementos, ["H2", "P", "INPUT", "DIV", "BUTTON", "BUTTON"]);
      await pagina.keyboard.type(escrito);
      await hacer(pagina);
      assert.deepEqual(await resultado(pagina), { valor }, `${JSON.stringify(escrito)}`);
      assert.equal(await hayDialogo(pagina), 0);
    }
  });
});

test("pedirTexto keeps at most 300 characters, typed or pasted", async () => {
  const largo = "abcdefghij".repeat(32);
  const entradas = [
    { como: "typed", meter: (p) => p.keyboard.type(largo) },
    { como: "inserted as a paste", meter: (p) => p.keyboard.insertText(largo) },
    {
      como: "pasted from the clipboard",
      meter: async (p) => {
        await p.evaluate((t) => navigator.clipboard.writeText(t), largo);
        await p.keyboard.press("Control+V");
      },
    },
  ];
  for (const { como, meter } of entradas) {
    await conDialogos(async (pagina) => {
      await pagina.context().grantPermissions(["clipboard-read", "clipboard-write"]);
      await iniciar(pagina, "pedirTexto", "Nota", "", "");
      await meter(pagina);
      await pagina.click("dialog >> text=Aceptar");
      assert.deepEqual(await resultado(pagina), { valor: largo.slice(0, 300) }, como);
    });
  }
});

test("an open dialog takes all input from the rest of the window", async () => {
  await conDialogos(async (pagina) => {
    await pagina.evaluate(() => {
      window.__CLICS__ = 0;
      document.getElementById("acerca").addEventListener("click", () => window.__CLICS__++);
    });
    const centro = async (selector) => {
      const caja = await pagina.locator(selector).boundingBox();
      return [caja.x + caja.width / 2, caja.y + caja.height / 2];
    };
    const boton = await centro("#acerca");
    const campo = await centro("#caso");
    await iniciar(pagina, "preguntar", "Salir", "", [{ valor: "salir", texto: "Salir", tipo: "danger" }]);
    await pagina.mouse.click(...boton);
    await pagina.mouse.click(...campo);
    await pagina.keyboard.type("x");
    assert.equal(await pagina.evaluate(() => window.__CLICS__), 0);
    assert.equal(await pagina.inputValue("#caso"), "");
    assert.equal(await hayDialogo(pagina), 1);
    await pagina.keyboard.press("Escape");
    assert.deepEqual(await resultado(pagina), { valor: "cancelar" });
  });
});

test("a dialog asked for while another is open shows above it, and each completes with its own result", async () => {
  await conDialogos(async (pagina) => {
    await pagina.evaluate(() => {
      const d = window.__DIALOGOS__;
      window.__PRIMERO__ = d.pedirTexto("Nota", "", "");
      window.__SEGUNDO__ = d.preguntar("¿Salir?", "Hay cambios sin guardar.", [{ valor: "salir", texto: "Salir sin guardar", tipo: "danger" }]);
    });
    const abiertos = await pagina.evaluate(() => [...document.querySelectorAll("dialog[open] h2")].map((h) => h.textContent));
    assert.deepEqual(abiertos, ["Nota", "¿Salir?"]);
    await pagina.click("dialog >> text=Salir sin guardar");
    assert.equal(await pagina.evaluate(() => window.__SEGUNDO__), "salir");
    assert.equal(await hayDialogo(pagina), 1);
    await pagina.locator("dialog input").fill("  vuelta ");
    await pagina.keyboard.press("Enter");
    assert.equal(await pagina.evaluate(() => window.__PRIMERO__), "vuelta");
    assert.equal(await hayDialogo(pagina), 0);
  });
});

test("a dialog is 500 wide, or the window width less 32 when that is smaller", async () => {
  for (const { ancho, esperado } of [
    { ancho: 1400, esperado: 500 },
    { ancho: 420, esperado: 388 },
  ]) {
    await conDialogos(
      async (pagina) => {
        await iniciar(pagina, "avisar", "Aviso", "Texto");
        const medido = await pagina.evaluate(() => document.querySelector("dialog").getBoundingClientRect().width);
        assert.equal(medido, esperado);
        await pagina.keyboard.press("Escape");
      },
      { ancho },
    );
  }
});
