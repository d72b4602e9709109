// Measures the session file with 2 × 1000 markers carrying 300-character notes:
// writing it, and opening it (read, check, apply), beside the bare
// JSON.stringify and JSON.parse of the same document, in Node; then, in the
// built page, in Chromium and in WebKitGTK (the engine of the real window, its
// MiniBrowser under a virtual display), the whole opening of the session and
// the import of the same markers from a marker file, each from the file chosen
// to the first frame that shows the closing message (read, check, apply,
// synchronise every control and both marker lists, lay out and paint), one
// synchronisation, and one slider step with both lists full; each engine's
// figures beside the frame of a trivial page in the same engine and run, and
// with a check that the list scrolls over the height of all its chips laid
// out. Prints medians in ms. Needs the built page (node tools/construir-ui.mjs),
// and xvfb-run with WebKitGTK's MiniBrowser for the second engine.
//
//   node bench/sesion.mjs [repeticiones]
import { crearEstado } from "../ui/model/estado.js";
import { leerArchivoTexto } from "../ui/files/lectura.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../ui/files/sesion.js";
import { serializarMarcadores } from "../ui/files/marcadores.js";
import { motoresDePagina } from "./motores.js";

const REPETICIONES = Number(process.argv[2] ?? 25);

function estadoGrande() {
  const estado = crearEstado();
  for (const id of ["A", "B"]) {
    const panel = estado.paneles[id];
    panel.esperada = { nombre: `huella_${id}.png`, sha256: "ab".repeat(32) };
    panel.marcadores = Array.from({ length: 1000 }, (_, i) => ({
      nx: Math.random(),
      ny: Math.random(),
      color: "#06b6d4",
      nota: `Minucia ${i + 1}: bifurcación «ñ» `.padEnd(300, "x"),
    }));
  }
  return estado;
}

/** Median time in ms of `repeticiones` runs of `tarea`, after one warm-up run. */
async function mediana(tarea) {
  await tarea();
  const tiempos = [];
  for (let i = 0; i < REPETICIONES; i++) {
    const t0 = performance.now();
    await tarea();
    tiempos.push(performance.now() - t0);
  }
  tiempos.sort((a, b) => a - b);
  return tiempos[Math.floor(tiempos.length / 2)];
}

const estado = estadoGrande();
const datos = { caso: "EXP-2026/014", operador: "Perito", observacion: "Observación general." };
const texto = serializarSesion(estado, datos);
const documento = JSON.parse(texto);
const archivo = new Blob([new TextEncoder().encode(texto)]);
const leida = leerSesion(texto);

const filas = [
  ["serializarSesion", await mediana(() => serializarSesion(estado, datos))],
  ["JSON.stringify (same document)", await mediana(() => JSON.stringify(documento, null, 2))],
  ["leerSesion (parse + check)", await mediana(() => leerSesion(texto))],
  ["JSON.parse (same text)", await mediana(() => JSON.parse(texto))],
  ["leerArchivoTexto (read + decode)", await mediana(() => leerArchivoTexto(archivo))],
  ["aplicarSesion (apply)", await mediana(() => aplicarSesion(crearEstado(), leida))],
  ["open: read + check + apply", await mediana(async () => aplicarSesion(crearEstado(), leerSesion(await leerArchivoTexto(archivo))))],
];

console.log(`session text: ${(texto.length / 1024).toFixed(0)} KiB, ${REPETICIONES} runs, Node ${process.version}`);
for (const [nombre, ms] of filas) console.log(`${nombre.padEnd(48)} ${ms.toFixed(2).padStart(8)} ms`);

/**
 * Runs in the page, in either engine: every figure of the page, as medians in
 * ms (the first run of each series warms up). The file choosers get the
 * session and the marker file as chosen files. Each opening and import is
 * timed in three phases from the file chosen: until the closing message is
 * about to be shown (read, check, apply, synchronise), the showing itself (a
 * modal dialog makes the engine bring style and layout up to date at once),
 * and on to the first frame rendered with the message. Both start from empty
 * lists. Then, with both lists full: one synchronisation, one slider step to
 * the next frame, and a check of panel A's list against the same chips all
 * laid out in a list box of its size (scroll height at the top and halfway down);
 * then the synchronisation and the slider step again with both lists empty.
 * @param {{ textos: { grande: string, otra: string, marcadores: string, notasA: string[] }, repeticiones: number }} encargo
 */
async function medirPagina({ textos, repeticiones }) {
  const medio = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
  const fotograma = () =>
    new Promise((listo) =>
      requestAnimationFrame(() => {
        const canal = new MessageChannel();
        canal.port1.onmessage = () => listo(undefined);
        canal.port2.postMessage(0);
      }),
    );
  const hasta = async (condicion) => {
    while (!condicion()) await new Promise((listo) => setTimeout(listo, 2));
  };

  const elegir = (id, texto) => {
    const selector = /** @type {HTMLInputElement} */ (document.getElementById(id));
    const eleccion = new DataTransfer();
    eleccion.items.add(new File([texto], id === "archivo-sesion" ? "sesion.json" : "marcadores.json", { type: "application/json" }));
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
  };
  const boton = (texto) => [...document.querySelectorAll("dialog[open] button")].find((b) => b.textContent === texto);
  /** @type {Promise<{ ms: number, antes: number, modal: number, despues: number }> | null} */
  let vistas = null;
  /** @type {number | null} */
  let t0 = null;
  const mostrar = HTMLDialogElement.prototype.showModal;
  HTMLDialogElement.prototype.showModal = function () {
    const t1 = performance.now();
    mostrar.call(this);
    const t2 = performance.now();
    // Only the closing message ends a run: the questions on the way do not.
    if (t0 === null || !/Se cargaron|Sesión abierta/.test(this.textContent ?? "")) return;
    const desde = t0;
    vistas = fotograma().then(() => ({ ms: performance.now() - desde, antes: t1 - desde, modal: t2 - t1, despues: performance.now() - t2 }));
  };
  /** Both lists empty again, through the empty session (answering the replace question after an import). */
  const vaciar = async () => {
    if (document.querySelectorAll(".markers-empty").length === 2) return;
    elegir("archivo-sesion", textos.otra);
    await hasta(() => document.querySelectorAll(".markers-empty").length === 2 || boton("Reemplazar"));
    boton("Reemplazar")?.click();
    await hasta(() => document.querySelectorAll(".markers-empty").length === 2);
    await fotograma();
    await fotograma();
  };
  /** Chooses a file and times it to the first frame with its closing message, then closes the message. */
  const cronometrar = async (id, texto) => {
    vistas = null;
    t0 = performance.now();
    elegir(id, texto);
    await hasta(() => vistas);
    const fases = await vistas;
    t0 = null;
    /** @type {HTMLElement} */ (document.querySelector("dialog[open] .dialogo-pie button")).click();
    await hasta(() => !document.querySelector("dialog[open]"));
    // The frames that follow the closing are not the next run's.
    await fotograma();
    await fotograma();
    return fases;
  };

  const lado = /** @type {HTMLElement} */ (document.getElementById("ver-lado"));
  const brillo = /** @type {HTMLInputElement} */ (document.querySelector('#panel-A [data-parte="brillo"]'));
  /** One synchronisation alone, and one slider step to the next frame rendered. */
  const pasos = async () => {
    const sincronizacion = [];
    for (let i = 0; i < repeticiones; i++) {
      const t0 = performance.now();
      lado.click();
      sincronizacion.push(performance.now() - t0);
    }
    const paso = [];
    await fotograma();
    for (let i = 0; i <= repeticiones; i++) {
      const t0 = performance.now();
      brillo.value = String(100 + (i % 2 ? 1 : -1) * (1 + (i % 50)));
      brillo.dispatchEvent(new Event("input", { bubbles: true }));
      await fotograma();
      paso.push(performance.now() - t0);
    }
    return { sincronizacion: medio(sincronizacion), paso: medio(paso.slice(1)) };
  };

  const abrir = [];
  const importar = [];
  for (let i = 0; i <= repeticiones; i++) {
    await vaciar();
    abrir.push(await cronometrar("archivo-sesion", textos.grande));
    await vaciar();
    importar.push(await cronometrar("archivo-marcadores", textos.marcadores));
  }

  const fichas = document.querySelectorAll(".marker-chip").length;
  const llenas = await pasos();

  const lista = /** @type {HTMLElement} */ (document.querySelector('#panel-A [data-parte="marcadores"]'));
  const muestra = /** @type {HTMLElement} */ (lista.querySelector(".marker-chip"));
  const completa = document.createElement("div");
  completa.className = lista.className;
  textos.notasA.forEach((nota, i) => {
    const chip = /** @type {HTMLElement} */ (muestra.cloneNode(true));
    chip.children[0].textContent = String(i + 1);
    chip.children[1].textContent = nota === "" ? `#${i + 1}` : `#${i + 1} — ${nota}`;
    completa.append(chip);
  });
  lista.after(completa);
  lista.scrollTop = 0;
  await fotograma();
  const alto = lista.scrollHeight;
  lista.scrollTop = (lista.scrollHeight - lista.clientHeight) / 2;
  await fotograma();
  const comprobacion = { alto, altoEnMedio: lista.scrollHeight, altoCompleta: completa.scrollHeight };
  completa.remove();
  await vaciar();
  const vacias = await pasos();

  // The same import with a 2000² print loaded in each panel: timed from the answer to the last question
  // (the unsaved changes, the markers of another picture) to the first frame with the closing message.
  /** A print-like picture, concentric ridges, as a PNG file. */
  const huella = async (lado, fase, nombre) => {
    const datos = new ImageData(lado, lado);
    const palabras = new Uint32Array(datos.data.buffer);
    const c = lado / 2;
    for (let y = 0; y < lado; y++) {
      for (let x = 0; x < lado; x++) {
        const v = (128 + 110 * Math.sin(Math.hypot(x - c + fase * 40, y - c) / 1.4 + fase)) | 0;
        palabras[y * lado + x] = 0xff000000 | (v << 16) | (v << 8) | v;
      }
    }
    const lienzo = new OffscreenCanvas(lado, lado);
    /** @type {OffscreenCanvasRenderingContext2D} */ (lienzo.getContext("2d")).putImageData(datos, 0, 0);
    return new File([await lienzo.convertToBlob({ type: "image/png" })], nombre, { type: "image/png" });
  };
  await vaciar();
  for (const [id, fase] of [["A", 0], ["B", 2]]) {
    const archivo = await huella(2000, fase, `h-${id}.png`);
    const selector = /** @type {HTMLInputElement} */ (document.querySelector(`#panel-${id} [data-parte="archivo"]`));
    const eleccion = new DataTransfer();
    eleccion.items.add(archivo);
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
    await hasta(() => document.querySelector(`#panel-${id} [data-parte="archivo-nombre"]`)?.textContent?.startsWith(archivo.name));
  }
  const conHuellas = [];
  for (let i = 0; i <= repeticiones; i++) {
    vistas = null;
    t0 = null;
    elegir("archivo-marcadores", textos.marcadores);
    for (;;) {
      await hasta(() => vistas || boton("Reemplazar") || boton("Importar de todas formas"));
      if (vistas) break;
      const respuesta = /** @type {HTMLElement} */ (boton("Reemplazar") ?? boton("Importar de todas formas"));
      t0 = performance.now();
      respuesta.click();
      await hasta(() => vistas || !respuesta.isConnected);
    }
    conHuellas.push(await vistas);
    t0 = null;
    /** @type {HTMLElement} */ (document.querySelector("dialog[open] .dialogo-pie button")).click();
    await hasta(() => !document.querySelector("dialog[open]"));
    await fotograma();
    await fotograma();
  }
  HTMLDialogElement.prototype.showModal = mostrar;

  const resumen = (corridas) => Object.fromEntries(Object.keys(corridas[0]).map((k) => [k, medio(corridas.slice(1).map((c) => c[k]))]));
  return { fichas, abrir: resumen(abrir), importar: resumen(importar), conHuellas: resumen(conHuellas), vacias, llenas, comprobacion };
}

const textos = {
  grande: texto,
  otra: serializarSesion(crearEstado(), datos),
  marcadores: serializarMarcadores(estado, datos),
  notasA: estado.paneles.A.marcadores.map((m) => m.nota),
};

const fila = (nombre, ms, fotograma) =>
  console.log(`${nombre.padEnd(52)} ${ms.toFixed(2).padStart(8)} ms  = ${(ms / fotograma).toFixed(2).padStart(5)} trivial frames`);
const fases = (a) => console.log(`    read/check/apply/synchronise ${a.antes.toFixed(1)}, showing the message ${a.modal.toFixed(1)}, on to the frame ${a.despues.toFixed(1)}`);
for (const motor of motoresDePagina()) {
  const { motor: nombre, fotograma, cifras: [cifras] } = await motor(medirPagina, [{ textos, repeticiones: REPETICIONES }], { repeticiones: REPETICIONES });
  const { comprobacion: c } = cifras;
  console.log(`${nombre}, ${cifras.fichas} marker chips in the document at the end; figures to a frame run to the first frame rendered`);
  console.log(`${"trivial page: text change → next frame rendered".padEnd(52)} ${fotograma.toFixed(2).padStart(8)} ms`);
  fila("page: open a session of 2 × 1000 into empty lists", cifras.abrir.ms, fotograma);
  fases(cifras.abrir);
  fila("page: import 2 × 1000 markers into empty lists", cifras.importar.ms, fotograma);
  fases(cifras.importar);
  fila("page: import 2 × 1000, both 2000² prints loaded", cifras.conHuellas.ms, fotograma);
  console.log("    (from the answer to the last question to the first frame with the closing message)");
  fases(cifras.conHuellas);
  for (const [listas, { sincronizacion, paso }] of [["empty", cifras.vacias], ["full", cifras.llenas]]) {
    fila(`page: sincronizarVista alone, both lists ${listas}`, sincronizacion, fotograma);
    fila(`page: slider step → next frame, both lists ${listas}`, paso, fotograma);
  }
  const igual = c.alto === c.altoCompleta && c.altoEnMedio === c.altoCompleta ? "equal" : "DIFFERENT";
  console.log(`    list A scroll height ${c.alto} px at the top, ${c.altoEnMedio} px halfway; all chips laid out ${c.altoCompleta} px: ${igual}`);
}
