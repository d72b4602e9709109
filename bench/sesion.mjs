// Measures the session file with 2 × 1000 markers carrying 300-character notes:
// writing it, and opening it (read, check, apply), beside the bare
// JSON.stringify and JSON.parse of the same document. Prints medians in ms.
//
//   node bench/sesion.mjs [repeticiones]
import { crearEstado } from "../ui/model/estado.js";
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
console.log(`one 60 Hz frame: ${FOTOGRAMA.toFixed(2)} ms`);
