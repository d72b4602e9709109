// Measures the session file with 2 × 1000 markers carrying 300-character notes:
// writing it, and opening it (read, check, apply), beside the bare
// JSON.stringify and JSON.parse of the same document, in Node; then, in the
// built page, in Chromium and in WebKitGTK (the engine of the real window, its
// MiniBrowser under a virtual display), the whole opening from the file chosen
// to the first frame that shows the closing message (read, check, apply,
// synchronise every control and both marker lists, lay out and paint), one
// synchronisation, and one slider step with both lists full. Prints medians in
// ms. Needs the built page (node tools/construir-ui.mjs), and xvfb-run with
// WebKitGTK's MiniBrowser for the second engine.
//
//   node bench/sesion.mjs [repeticiones]
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { join } from "node:path";
import { crearEstado } from "../ui/model/estado.js";
import { CSP, DOCUMENTOS, abrirPagina, lanzarNavegador, servir } from "../tests/navegador/pagina.js";
import { leerArchivoTexto } from "../ui/files/lectura.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../ui/files/sesion.js";

const REPETICIONES = Number(process.argv[2] ?? 25);
const FOTOGRAMA = 1000 / 60;
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser";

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
 * ms (the first run of each series warms up). The file chooser gets the
 * session as a chosen file. Each opening is timed in three phases from the
 * file chosen: until the closing message is about to be shown (read, check,
 * apply, synchronise), the showing itself (a modal dialog makes the engine
 * bring style and layout up to date at once), and on to the first frame
 * rendered with the message. "Nuevas" opens into lists that show other markers
 * (the usual case: every chip is built), "mismas" into lists that already show
 * these.
 * @param {{ textos: { grande: string, otra: string }, repeticiones: number }} encargo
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

  const selector = /** @type {HTMLInputElement} */ (document.getElementById("archivo-sesion"));
  const elegir = (texto) => {
    const eleccion = new DataTransfer();
    eleccion.items.add(new File([texto], "sesion.json", { type: "application/json" }));
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
  };
  /** @type {Promise<{ ms: number, antes: number, modal: number, despues: number }> | null} */
  let vistas = null;
  let t0 = 0;
  const mostrar = HTMLDialogElement.prototype.showModal;
  HTMLDialogElement.prototype.showModal = function () {
    const t1 = performance.now();
    mostrar.call(this);
    const t2 = performance.now();
    vistas = fotograma().then(() => ({ ms: performance.now() - t0, antes: t1 - t0, modal: t2 - t1, despues: performance.now() - t2 }));
  };
  const abrirGrande = async () => {
    vistas = null;
    t0 = performance.now();
    elegir(textos.grande);
    await hasta(() => vistas);
    const fases = await vistas;
    /** @type {HTMLElement} */ (document.querySelector("dialog[open] .dialogo-pie button")).click();
    await hasta(() => !document.querySelector("dialog[open]"));
    // The frames that follow the closing are not the next opening's.
    await fotograma();
    await fotograma();
    return fases;
  };

  const nuevas = [];
  const mismas = [];
  for (let i = 0; i <= repeticiones; i++) {
    elegir(textos.otra);
    await hasta(() => document.querySelectorAll(".markers-empty").length === 2);
    await fotograma();
    await fotograma();
    nuevas.push(await abrirGrande());
    mismas.push(await abrirGrande());
  }
  HTMLDialogElement.prototype.showModal = mostrar;
  const fichas = document.querySelectorAll(".marker-chip").length;

  const lado = /** @type {HTMLElement} */ (document.getElementById("ver-lado"));
  const sincronizacion = [];
  for (let i = 0; i < repeticiones; i++) {
    const t0 = performance.now();
    lado.click();
    sincronizacion.push(performance.now() - t0);
  }

  const brillo = /** @type {HTMLInputElement} */ (document.querySelector('#panel-A [data-parte="brillo"]'));
  const paso = [];
  await fotograma();
  for (let i = 0; i <= repeticiones; i++) {
    const t0 = performance.now();
    brillo.value = String(100 + (i % 2 ? 1 : -1) * (1 + (i % 50)));
    brillo.dispatchEvent(new Event("input", { bubbles: true }));
    await fotograma();
    paso.push(performance.now() - t0);
  }

  const resumen = (corridas) => Object.fromEntries(Object.keys(corridas[0]).map((k) => [k, medio(corridas.slice(1).map((c) => c[k]))]));
  return { fichas, nuevas: resumen(nuevas), mismas: resumen(mismas), sincronizacion: medio(sincronizacion), paso: medio(paso.slice(1)) };
}

const textos = { grande: texto, otra: serializarSesion(crearEstado(), datos) };

async function enChromium() {
  const servidor = await servir();
  const navegador = await lanzarNavegador();
  try {
    const { pagina } = await abrirPagina(navegador, servidor.base);
    return { motor: `Chromium ${navegador.version()}`, ...(await pagina.evaluate(medirPagina, { textos, repeticiones: REPETICIONES })) };
  } finally {
    await navegador.close();
    await servidor.cerrar();
  }
}

/**
 * The same figures in WebKitGTK's MiniBrowser under xvfb-run: the built page
 * is served with the window's policy, which lets the page post its figures
 * back, and with a script ahead of the page's own that stands in for the host
 * and runs the measurement once the window is ready.
 */
async function enWebKit() {
  const arranque = `window.__PUENTE__ = {
    invocar: async (operacion) => (operacion === "version" ? "0.1.0" : true),
    escuchar: async () => 1,
    dejarDeEscuchar: async () => {},
  };
  window.addEventListener("load", async () => {
    let cifras;
    try {
      while (document.getElementById("aplicacion").hidden) await new Promise((listo) => setTimeout(listo, 10));
      const [grande, otra] = await Promise.all(["/grande.json", "/otra.json"].map((u) => fetch(u).then((r) => r.text())));
      cifras = { motor: "WebKitGTK " + navigator.userAgent.split(" ").find((parte) => parte.startsWith("AppleWebKit/")), ...(await (${medirPagina})({ textos: { grande, otra }, repeticiones: ${REPETICIONES} })) };
    } catch (error) {
      cifras = { fallo: String(error) };
    }
    await fetch("/cifras", { method: "POST", body: JSON.stringify(cifras) });
  });`;
  const pagina = (await readFile(join(DOCUMENTOS, "index.html"), "utf8")).replace('<script type="module"', '<script src="/arranque.js"></script>\n<script type="module"');
  const documentos = { "/index.html": pagina, "/arranque.js": arranque, "/grande.json": textos.grande, "/otra.json": textos.otra };
  const politica = CSP.replace("connect-src", "connect-src 'self'");
  let ventana;
  const cifras = new Promise((listo, falla) => {
    const servidor = createServer(async (pedido, respuesta) => {
      if (pedido.method === "POST") {
        let cuerpo = "";
        pedido.on("data", (trozo) => (cuerpo += trozo));
        pedido.on("end", () => {
          respuesta.end();
          servidor.close();
          const recibidas = JSON.parse(cuerpo);
          if (recibidas.fallo) falla(new Error(`WebKitGTK: ${recibidas.fallo}`));
          else listo(recibidas);
        });
        return;
      }
      const ruta = pedido.url === "/" ? "/index.html" : (pedido.url ?? "");
      const tipo = { ".js": "text/javascript", ".css": "text/css", ".json": "application/json" }[ruta.slice(ruta.lastIndexOf("."))] ?? "text/html";
      try {
        const cuerpo = documentos[ruta] ?? (await readFile(join(DOCUMENTOS, ruta)));
        respuesta.writeHead(200, { "Content-Type": `${tipo}; charset=utf-8`, "Content-Security-Policy": politica });
        respuesta.end(cuerpo);
      } catch {
        respuesta.writeHead(404);
        respuesta.end();
      }
    });
    servidor.listen(0, "127.0.0.1", () => {
      const { port } = /** @type {import("node:net").AddressInfo} */ (servidor.address());
      ventana = spawn("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", MINIBROWSER, `http://127.0.0.1:${port}/`], { stdio: "ignore", detached: true });
      ventana.on("error", falla);
    });
  });
  try {
    return await cifras;
  } finally {
    // xvfb-run leads its own process group: the display, the browser and its web processes.
    process.kill(-ventana.pid);
  }
}

const fila = (nombre, ms) => console.log(`${nombre.padEnd(48)} ${ms.toFixed(2).padStart(8)} ms`);
const fases = (a) => console.log(`    read/check/apply/synchronise ${a.antes.toFixed(1)}, showing the message ${a.modal.toFixed(1)}, on to the frame ${a.despues.toFixed(1)}`);
const motores = [enChromium];
if (existsSync(MINIBROWSER)) motores.push(enWebKit);
else console.log(`(no ${MINIBROWSER}: WebKitGTK figures left out)`);
for (const motor of motores) {
  const cifras = await motor();
  console.log(`${cifras.motor}, ${cifras.fichas} marker chips listed; opening figures run to the first frame rendered`);
  fila("page: open, lists showing other markers", cifras.nuevas.ms);
  fases(cifras.nuevas);
  fila("page: open, lists already showing these", cifras.mismas.ms);
  fases(cifras.mismas);
  fila("page: sincronizarVista alone (lists unchanged)", cifras.sincronizacion);
  fila("page: slider step → next frame rendered", cifras.paso);
}
console.log(`one 60 Hz frame: ${FOTOGRAMA.toFixed(2)} ms (the figures to a frame include the wait for it)`);
