// Measures the marker files in Node: writing the text record and the markers
// document for 2 × 1000 markers with 300-character notes, reading them back,
// and reading a hand-written text of the largest size read (5 MiB), whose long
// lines are tried against every line rule without matching. Prints medians in ms.
//
//   node bench/marcadores.mjs [repeticiones]
import { crearEstado } from "../ui/model/estado.js";
import { leerRegistroMarcadores, registroTxt, serializarMarcadores } from "../ui/files/marcadores.js";
import { TAMANO_MAXIMO_ARCHIVO } from "../ui/files/lectura.js";

const REPETICIONES = Number(process.argv[2] ?? 25);
const DATOS = { caso: "EXP-1", operador: "Ana", observacion: "" };

function estadoGrande() {
  const estado = crearEstado();
  for (const id of ["A", "B"]) {
    estado.paneles[id].marcadores = Array.from({ length: 1000 }, (_, i) => ({
      nx: Math.random(),
      ny: Math.random(),
      color: "#06b6d4",
      nota: `Minucia ${i + 1}: bifurcación «ñ» `.padEnd(300, "x"),
    }));
  }
  return estado;
}

/** Median time in ms of the runs of `tarea`, after one warm-up run. */
function mediana(tarea) {
  tarea();
  const tiempos = [];
  for (let i = 0; i < REPETICIONES; i++) {
    const t0 = performance.now();
    tarea();
    tiempos.push(performance.now() - t0);
  }
  tiempos.sort((a, b) => a - b);
  return tiempos[Math.floor(tiempos.length / 2)];
}

const estado = estadoGrande();
const txt = registroTxt(estado, DATOS);
const json = serializarMarcadores(estado, DATOS);
// Lines that almost match: a marker line without its note part, a section word
// far into a run of hyphens, a number without a separator; padded to 5 MiB.
const casi = ["[A #1] (x=12.5%, y=40%, color #ef4444)", `${"- ".repeat(2000)}muestraZ`, `${"9".repeat(4000)}. x`];
let grande = "Muestra B\n1.- único\n";
for (let i = 0; grande.length < TAMANO_MAXIMO_ARCHIVO; i++) grande += `${casi[i % casi.length]}\n`;
grande = grande.slice(0, TAMANO_MAXIMO_ARCHIVO);

const filas = [
  ["registroTxt, 2 × 1000 marcadores", () => registroTxt(estado, DATOS), txt.length],
  ["serializarMarcadores, 2 × 1000 marcadores", () => serializarMarcadores(estado, DATOS), json.length],
  ["leer el registro de texto", () => leerRegistroMarcadores(txt), txt.length],
  ["leer el documento JSON", () => leerRegistroMarcadores(json), json.length],
  ["leer 5 MiB de líneas casi reconocibles", () => leerRegistroMarcadores(grande), grande.length],
];
for (const [nombre, tarea, largo] of filas) {
  console.log(`${nombre.padEnd(45)} ${(largo / 1024).toFixed(0).padStart(6)} KiB  ${mediana(tarea).toFixed(2).padStart(8)} ms`);
}
