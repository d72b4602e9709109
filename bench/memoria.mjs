// Memory under a long stretch of real use: runs the real program
// (build/veldorantika-print) under a virtual display, loads a print into each
// panel through the file choosers, then drives it with random real input
// through the display server (slider steps, wheel zoom, pan drags, markers
// placed and undone, the loupe, rotation, inversion, mirror, the overlay view
// and its opacity, typing in the case data) and samples the resident memory
// of the host and of its page's process (WebKitWebProcess). Prints the
// samples and, for each process, the slope over the whole run and over its
// second half (least squares, MB per minute): memory that levels off has a
// second-half slope near zero.
//
//   node bench/memoria.mjs [minutos] [segundos entre muestras]
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cargarPorSelector, dibujarHuella, ejecutar, entornoPrograma, esperar, pantallaVirtual, sonda } from "./real.js";
import { azar } from "../tests/azar.js";

const MINUTOS = Number(process.argv[2] ?? 60);
const MUESTREO = Number(process.argv[3] ?? 20) * 1000;
const RAIZ = new URL("..", import.meta.url).pathname;
const BUILD = join(RAIZ, "build");
const LADO = 2000;
const MAX_MARCADORES = 12;

/** Resident memory of a process in MB, or NaN once it is gone. @param {number} pid */
function residente(pid) {
  try {
    const linea = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return Number(linea?.split(/\s+/)[1]) / 1024;
  } catch {
    return NaN;
  }
}

/**
 * The page's process: the WebKitWebProcess among the host's descendants (the
 * engine starts it inside its sandbox, a child of the sandbox's own process).
 * @param {number} raiz
 */
function procesoPagina(raiz) {
  const padres = new Map();
  const nombres = new Map();
  for (const nombre of readdirSync("/proc")) {
    if (!/^\d+$/.test(nombre)) continue;
    try {
      const stat = readFileSync(`/proc/${nombre}/stat`, "utf8");
      const cierre = stat.lastIndexOf(")");
      nombres.set(Number(nombre), stat.slice(stat.indexOf("(") + 1, cierre));
      padres.set(Number(nombre), Number(stat.slice(cierre + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const desciende = (pid) => {
    for (let p = padres.get(pid); p && p > 1; p = padres.get(p)) if (p === raiz) return true;
    return false;
  };
  for (const [pid, comando] of nombres) if (comando.startsWith("WebKitWebProces") && desciende(pid)) return pid;
  return null;
}

/** Least-squares slope of y over x. @param {number[]} x @param {number[]} y */
function pendiente(x, y) {
  const n = x.length;
  if (n < 2) return NaN;
  const mx = x.reduce((a, b) => a + b, 0) / n;
  const my = y.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  for (let i = 0; i < n; i++) {
    num += (x[i] - mx) * (y[i] - my);
    den += (x[i] - mx) ** 2;
  }
  return num / den;
}

async function main() {
  const carpeta = await mkdtemp(join(tmpdir(), "veldorantika-memoria-"));
  const { display, servidor } = await pantallaVirtual();
  const entorno = await entornoPrograma(display);
  let programa = null;
  let s = null;
  try {
    await ejecutar("cmake", ["--build", BUILD, "--target", "veldorantika-print", "bench-geometria", "bench-sonda"]);
    const huellas = { A: join(carpeta, "huella_a.png"), B: join(carpeta, "huella_b.png") };
    for (const id of ["A", "B"]) await dibujarHuella(huellas[id], LADO);
    const { stdout: geometria } = await ejecutar(join(BUILD, "bench-geometria"), [huellas.A, huellas.B], { env: entorno });
    const g = JSON.parse(geometria);

    programa = spawn(join(BUILD, "veldorantika-print"), [], { env: entorno, stdio: "ignore" });
    const { stdout: ids } = await ejecutar("xdotool", ["search", "--sync", "--onlyvisible", "--pid", String(programa.pid)], { env: entorno });
    const principal = ids.trim().split("\n")[0];
    const { stdout: forma } = await ejecutar("xdotool", ["getwindowgeometry", "--shell", principal], { env: entorno });
    const ventana = Object.fromEntries(forma.trim().split("\n").map((l) => l.split("=")));
    const x0 = Number(ventana.X) + g.origen[0];
    const y0 = Number(ventana.Y) + g.origen[1];
    s = sonda(BUILD, entorno);
    const { orden } = s;
    const punto = (r, fx = 0.5, fy = 0.5) => `${Math.round(x0 + r[0] + r[2] * fx)} ${Math.round(y0 + r[1] + r[3] * fy)}`;
    const zona = (r) => `${Math.round(x0 + r[0])} ${Math.round(y0 + r[1])} ${Math.round(r[2])} ${Math.round(r[3])}`;

    await esperar(1000);
    await orden(`estable 700 30000 ${zona([0, 0, g.ventana[0], g.ventana[1]])}`);
    for (const id of ["A", "B"]) {
      await cargarPorSelector({ orden, programa, principal, entorno, boton: punto(g.cargar[id]), ruta: huellas[id], id });
      await orden(`mide 60000 1500 1 ${zona(g.lado.paneles[id].lienzo)} p 0`);
    }

    const pagina = procesoPagina(programa.pid);
    if (!pagina) throw new Error("no se encontró el proceso de la página");
    const lado = g.lado;
    const aparte = `m ${Math.round(x0 + g.ventana[0] - 20)} ${punto(lado.acerca).split(" ")[1]} p 20 c 1`;
    const r = azar(25);
    const elegir = (lista) => lista[Math.floor(r() * lista.length)];
    const marcadores = { A: 0, B: 0 };
    let superpuesta = false;
    const lienzo = (id, fx, fy) => punto(lado.paneles[id].lienzo, fx, fy);

    /** Each action: the input that one step of a user's work gives. @type {Array<(id: "A" | "B") => string>} */
    const acciones = [
      (id) => `m ${punto(lado.paneles[id][elegir(["brillo", "contraste"])], 0.2 + 0.6 * r())} p 20 c 1 ${"k Right ".repeat(1 + Math.floor(r() * 4))}k Left`,
      (id) => `m ${lienzo(id, 0.3 + 0.4 * r(), 0.3 + 0.4 * r())} p 20 c ${r() < 0.5 ? 4 : 5} p 30 c ${r() < 0.5 ? 4 : 5}`,
      (id) => `m ${punto(lado.paneles[id]["modo-mover"])} p 20 c 1 m ${lienzo(id, 0.5, 0.5)} p 20 b 1 m ${lienzo(id, 0.52, 0.51)} p 20 m ${lienzo(id, 0.55, 0.53)} p 20 m ${lienzo(id, 0.5, 0.5)} p 20 s 1`,
      (id) => {
        if (marcadores[id] >= MAX_MARCADORES) {
          marcadores[id] = 0;
          return `m ${punto(lado.paneles[id].brillo)} p 20 c 1 ${"K Control_L k z U Control_L p 40 ".repeat(MAX_MARCADORES)}`;
        }
        marcadores[id]++;
        return `m ${punto(lado.paneles[id]["modo-marcar"])} p 20 c 1 m ${lienzo(id, 0.3 + 0.4 * r(), 0.3 + 0.4 * r())} p 20 c 1 p 300 k Return p 100`;
      },
      (id) => `m ${lienzo(id, 0.5, 0.5)} k l p 50 m ${lienzo(id, 0.4, 0.45)} p 50 m ${lienzo(id, 0.6, 0.55)} p 50 k l`,
      (id) => `m ${punto(lado.paneles[id].brillo)} p 20 c 1 ${elegir(["k r", "K Shift_L k r U Shift_L", "k i", "k e"])}`,
      () => `m ${punto(lado.caso)} p 20 c 1 p 50 k x p 50 k BackSpace p 20 ${aparte}`,
      () => {
        superpuesta = true;
        return `${aparte} k v p 200`;
      },
    ];
    const enSuperpuesta = [
      () => `m ${punto(g.superpuesta["sup-opacidad"], 0.2 + 0.6 * r())} p 20 c 1 k Right p 20 k Left`,
      () => `m ${punto(g.superpuesta.paneles.A.lienzo, 0.4 + 0.2 * r(), 0.5)} p 20 c ${r() < 0.5 ? 4 : 5}`,
      () => {
        superpuesta = false;
        return `${aparte} k v p 200`;
      },
    ];

    const muestras = [];
    const inicio = Date.now();
    const fin = inicio + MINUTOS * 60000;
    let pasos = 0;
    let siguienteMuestra = inicio;
    console.log(`soak: ${MINUTOS} min of random real input, two ${LADO}² prints; resident memory (MB)`);
    console.log(`${"min".padStart(6)} ${"host".padStart(8)} ${"page".padStart(8)} ${"actions".padStart(8)}`);
    while (Date.now() < fin) {
      if (Date.now() >= siguienteMuestra) {
        const m = { minuto: (Date.now() - inicio) / 60000, host: residente(programa.pid), pagina: residente(pagina), pasos };
        muestras.push(m);
        console.log(`${m.minuto.toFixed(1).padStart(6)} ${m.host.toFixed(1).padStart(8)} ${m.pagina.toFixed(1).padStart(8)} ${String(pasos).padStart(8)}`);
        if (Number.isNaN(m.pagina) || Number.isNaN(m.host)) throw new Error("un proceso terminó durante la prueba");
        siguienteMuestra += MUESTREO;
      }
      const accion = superpuesta ? elegir(enSuperpuesta) : elegir(acciones);
      await orden(`haz ${accion(elegir(["A", "B"]))}`);
      pasos++;
    }

    const mitad = muestras.filter((m) => m.minuto >= MINUTOS / 2);
    const minutos = (lista) => lista.map((m) => m.minuto);
    console.log(`\n${pasos} actions in ${MINUTOS} min`);
    for (const [nombre, clave] of [["host", "host"], ["page process", "pagina"]]) {
      const todo = pendiente(minutos(muestras), muestras.map((m) => m[clave]));
      const segunda = pendiente(minutos(mitad), mitad.map((m) => m[clave]));
      console.log(`${nombre.padEnd(13)} slope ${todo.toFixed(2).padStart(6)} MB/min over the run, ${segunda.toFixed(2).padStart(6)} MB/min over its second half`);
    }
  } finally {
    s?.cerrar();
    programa?.kill();
    servidor.kill();
    await rm(carpeta, { recursive: true, force: true });
    await rm(entorno.XDG_STATE_HOME, { recursive: true, force: true });
  }
}

await main();
