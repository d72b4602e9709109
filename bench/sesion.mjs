// Measures the session file with 2 × 1000 markers carrying 300-character notes:
// writing it, and opening it (read, check, apply), beside the bare
// JSON.stringify and JSON.parse of the same document, in Node; then the whole
// opening in the built page in Chromium, from the file chosen to the closing
// message shown (read, check, apply, synchronise every control and both marker
// lists). Prints medians in ms. Needs the built page (node tools/construir-ui.mjs).
//
//   node bench/sesion.mjs [repeticiones]
import { crearEstado } from "../ui/model/estado.js";
import { abrirPagina, lanzarNavegador, servir } from "../tests/navegador/pagina.js";
import { leerArchivoTexto } from "../ui/files/lectura.js";
import { aplicarSesion, leerSesion, serializarSesion } from "../ui/files/sesion.js";

const REPETICIONES = Number(process.argv[2] ?? 25);
const FOTOGRAMA = 1000 / 60;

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

/** Median ms, in the page, from choosing the file to the closing message, and of one full synchronisation. */
async function enNavegador() {
  const servidor = await servir();
  const navegador = await lanzarNavegador();
  try {
    const { pagina } = await abrirPagina(navegador, servidor.base);
    await pagina.evaluate(() => {
      const selector = document.getElementById("archivo-sesion");
      selector.addEventListener("change", () => (window.__T0__ = performance.now()), { capture: true });
      new MutationObserver((cambios) => {
        if (cambios.some((c) => [...c.addedNodes].some((n) => n.nodeName === "DIALOG"))) window.__TIEMPOS__.push(performance.now() - window.__T0__);
      }).observe(document.body, { childList: true });
      window.__TIEMPOS__ = [];
    });
    const buffer = Buffer.from(texto, "utf8");
    for (let i = 0; i <= REPETICIONES; i++) {
      await pagina.setInputFiles("#archivo-sesion", { name: "sesion.json", mimeType: "application/json", buffer });
      await pagina.waitForFunction((n) => window.__TIEMPOS__.length > n, i);
      await pagina.click("dialog[open] .dialogo-pie button");
      await pagina.waitForFunction(() => !document.querySelector("dialog[open]"));
    }
    const marcadores = await pagina.locator(".marker-chip").count();
    const apertura = await pagina.evaluate(() => window.__TIEMPOS__.slice(1));
    const sincronizacion = await pagina.evaluate((n) => {
      const boton = document.getElementById("ver-lado");
      const tiempos = [];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        boton.click();
        tiempos.push(performance.now() - t0);
      }
      return tiempos;
    }, REPETICIONES);
    const medio = (t) => t.sort((a, b) => a - b)[Math.floor(t.length / 2)];
    return { marcadores, apertura: medio(apertura), sincronizacion: medio(sincronizacion), version: navegador.version() };
  } finally {
    await navegador.close();
    await servidor.cerrar();
  }
}

const pagina = await enNavegador();
console.log(`Chromium ${pagina.version}, ${pagina.marcadores} marker chips listed`);
console.log(`${"page: choose file → closing message (whole open)".padEnd(48)} ${pagina.apertura.toFixed(2).padStart(8)} ms`);
console.log(`${"page: sincronizarVista alone".padEnd(48)} ${pagina.sincronizacion.toFixed(2).padStart(8)} ms`);
console.log(`one 60 Hz frame: ${FOTOGRAMA.toFixed(2)} ms`);
