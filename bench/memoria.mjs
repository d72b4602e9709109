// Memory under a long stretch of real use: runs the real program
// (build/veldorantika-print) under a virtual display, loads a print into each
// panel through the file choosers, then drives it with random real input
// through the display server (slider steps, wheel zoom, pan drags, markers
// placed and undone, the loupe, rotation, inversion, mirror, the overlay view
// and its opacity, typing in the case data) and, about twice a minute, the
// heavier work of a session: another print loaded into a panel through its
// file chooser or dropped on it from another program's window, the sheet or
// an enhanced image exported through the save dialog, the session saved and
// opened again, the markers exported and imported again. Samples the resident
// memory of the host and of its page's process (WebKitWebProcess). Prints the
// samples, the actions run by kind, and for each process its start, end and
// peak and the slope over the whole run and over its second half, two ways:
// the least-squares slope of all samples, and that of each minute's lowest
// sample (resident memory steps up and down as the allocator and the engine
// take and give back whole buffers; the minimum follows what stays). Memory
// that levels off has a second-half slope near zero. Every five minutes it
// also splits the page's process's resident memory by region (the main glibc
// heap, glibc's thread arenas, the engine's cage for array buffers, its other
// anonymous memory, mapped files), to show which part of it grows.
//
// The soak cannot look into the page; before each heavier action it reads
// what the workspace holds (markers, the prints' names, the view) from the
// program's recovery record, which the page writes two seconds after a change
// at the latest (or from the session file just saved, when nothing is unsaved).
//
//   node bench/memoria.mjs [minutos] [segundos entre muestras]
//
// To find which kind of action a growth comes with: SOLO_LIGERAS=1 runs no
// heavier action, ACCIONES=zoom,lupa only these light ones, PESADAS=clase,...
// only these heavier ones, one after the other (the kinds' names as printed).
import { spawn } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cargarPorSelector, dibujarHuella, ejecutar, entornoPrograma, esperar, estadoProceso, pantallaVirtual, sonda } from "./real.js";
import { azar } from "../tests/azar.js";

const MINUTOS = Number(process.argv[2] ?? 60);
const MUESTREO = Number(process.argv[3] ?? 20) * 1000;
const RAIZ = new URL("..", import.meta.url).pathname;
const BUILD = join(RAIZ, "build");
const LADO = 2000;
const MAX_MARCADORES = 12;
/** The share of steps that are one of the heavier actions (SOLO_LIGERAS=1: none). */
const PESADAS = process.env.SOLO_LIGERAS ? 0 : process.env.PESADAS ? 1 : 1 / 70;
/** ACCIONES=clase,clase: only these light actions (to find which one a growth comes with). */
const SOLO = process.env.ACCIONES?.split(",");

/** Resident memory of a process in MB, or NaN once it is gone. @param {number} pid */
function residente(pid) {
  try {
    const linea = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
    return Number(linea?.split(/\s+/)[1]) / 1024;
  } catch {
    return NaN;
  }
}

/** The regions that `regiones` splits a process's memory into, in the order printed. */
const REGIONES = ["heap", "arenas", "cage", "anon", "files"];
const MIB = 1024 * 1024;

/**
 * Resident memory of a process in MB by region, from its smaps:
 * - heap: glibc's main heap ([heap]);
 * - arenas: glibc's thread arenas, anonymous mappings that start on a 64 MiB
 *   boundary and are at most 64 MiB long;
 * - cage: anonymous memory inside a span of at least 16 GiB of adjacent
 *   anonymous mappings, the engine's reserved cage for array buffers;
 * - anon: the rest of the anonymous memory (the engine's own allocator, its
 *   code, the threads' stacks, large blocks mapped on their own);
 * - files: mapped files.
 * Null once the process is gone. @param {number} pid
 */
function regiones(pid) {
  let texto;
  try {
    texto = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return null;
  }
  /** @type {{ desde: number, hasta: number, nombre: string, kb: number }[]} */
  const mapas = [];
  for (const linea of texto.split("\n")) {
    const m = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(linea);
    if (m) mapas.push({ desde: parseInt(m[1], 16), hasta: parseInt(m[2], 16), nombre: m[3].trim(), kb: 0 });
    else if (linea.startsWith("Rss:")) mapas[mapas.length - 1].kb = Number(linea.split(/\s+/)[1]);
  }
  // Spans of adjacent anonymous mappings; the cage is one of at least 16 GiB.
  const tramos = [];
  let tramo = null;
  for (const m of mapas) {
    if (m.nombre !== "") continue;
    if (tramo && tramo.hasta === m.desde) tramo.hasta = m.hasta;
    else tramos.push((tramo = { desde: m.desde, hasta: m.hasta }));
  }
  const jaulas = tramos.filter((t) => t.hasta - t.desde >= 16 * 1024 * MIB);
  const r = Object.fromEntries(REGIONES.map((k) => [k, 0]));
  for (const m of mapas) {
    const mb = m.kb / 1024;
    if (m.nombre === "[heap]") r.heap += mb;
    else if (m.nombre.startsWith("/")) r.files += mb;
    else if (m.nombre !== "") continue;
    else if (jaulas.some((j) => j.desde <= m.desde && m.desde < j.hasta)) r.cage += mb;
    else if (m.desde % (64 * MIB) === 0 && m.hasta - m.desde <= 64 * MIB) r.arenas += mb;
    else r.anon += mb;
  }
  return r;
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
      const { nombre: comando, campos } = estadoProceso(nombre);
      nombres.set(Number(nombre), comando);
      padres.set(Number(nombre), Number(campos[1]));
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

/**
 * The slopes of a run's samples: least squares over all of them, and least
 * squares over each whole minute's lowest sample.
 * @param {{ minuto: number }[]} muestras @param {string} clave
 */
function pendientes(muestras, clave) {
  const todas = pendiente(muestras.map((m) => m.minuto), muestras.map((m) => m[clave]));
  const porMinuto = new Map();
  const cuantas = new Map();
  for (const m of muestras) {
    const k = Math.floor(m.minuto);
    if (!porMinuto.has(k) || m[clave] < porMinuto.get(k)) porMinuto.set(k, m[clave]);
    cuantas.set(k, (cuantas.get(k) ?? 0) + 1);
  }
  // A minute the run only began (the last sample, taken as the run ends, may
  // fall in a minute of its own, in the middle of an action) has no lowest
  // sample to speak of: a minute counts with at least half of its samples.
  const minutos = [...porMinuto.keys()].filter((k) => cuantas.get(k) >= 60000 / MUESTREO / 2);
  return { todas, minimos: pendiente(minutos.map((k) => k + 0.5), minutos.map((k) => porMinuto.get(k))) };
}

/**
 * What the program's recovery record says the workspace holds, or null when
 * there is no record (nothing unsaved). @param {string} estado the state folder
 */
function registro(estado) {
  const carpeta = join(estado, "veldorantika-print");
  if (!existsSync(carpeta)) return null;
  const nombre = readdirSync(carpeta).find((n) => /^\d+-[0-9a-f]{16}\.json$/.test(n));
  if (!nombre) return null;
  try {
    return JSON.parse(readFileSync(join(carpeta, nombre), "utf8"));
  } catch {
    return null;
  }
}

/** A session document's markers per panel, prints' names and view. */
function resumen(documento) {
  const panel = (id) => documento.panels.find((p) => p.id === id);
  return {
    marcadores: { A: panel("A").markers.length, B: panel("B").markers.length },
    archivos: { A: panel("A").fileName, B: panel("B").fileName },
    superpuesta: documento.overlay.enabled,
  };
}

async function main() {
  const carpeta = await mkdtemp(join(tmpdir(), "veldorantika-memoria-"));
  const { display, servidor } = await pantallaVirtual();
  const entorno = await entornoPrograma(display);
  let programa = null;
  let s = null;
  try {
    await ejecutar("cmake", ["--build", BUILD, "--target", "veldorantika-print", "bench-geometria", "bench-sonda", "fuente-arrastre"]);
    // Four prints, two sizes with and without colour blocks: every load puts
    // another picture into the panel.
    const huellas = [];
    for (const [lado, bloques] of [[LADO, false], [LADO, true], [LADO * 0.9, false], [LADO * 0.9, true]]) {
      const ruta = join(carpeta, `huella_${lado}${bloques ? "_bloques" : ""}.png`);
      await dibujarHuella(ruta, lado, { bloques });
      huellas.push(ruta);
    }
    const { stdout: geometria } = await ejecutar(join(BUILD, "bench-geometria"), [huellas[0], huellas[2]], { env: entorno });
    const g = JSON.parse(geometria);

    // Its own working folder: a save whose typed path goes astray (a dialog
    // that took only the file name) lands among the scratch files, not in the
    // checkout the soak runs from.
    programa = spawn(join(BUILD, "veldorantika-print"), [], { cwd: carpeta, env: entorno, stdio: "ignore" });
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
    const xdotool = (...args) => ejecutar("xdotool", args, { env: entorno });

    await esperar(1000);
    await orden(`estable 700 30000 ${zona([0, 0, g.ventana[0], g.ventana[1]])}`);
    for (const [id, ruta] of [["A", huellas[0]], ["B", huellas[2]]]) {
      await cargarPorSelector({ orden, programa, principal, entorno, boton: punto(g.cargar[id]), ruta, id });
      await orden(`mide 60000 1500 1 ${zona(g.lado.paneles[id].lienzo)} p 0`);
    }

    const pagina = procesoPagina(programa.pid);
    if (!pagina) throw new Error("no se encontró el proceso de la página");
    const lado = g.lado;
    const aparte = `m ${Math.round(x0 + g.ventana[0] - 20)} ${punto(lado.acerca).split(" ")[1]} p 20 c 1`;
    // The pointer over the window, where a click lands on nothing (the keys go where it is).
    const encima = `m ${Math.round(x0 + g.ventana[0] - 20)} ${punto(lado.acerca).split(" ")[1]} p 20`;
    // The wheel over the page's header: the page back at its top, where the
    // controls' places were taken (a focus moved into view, a chip added below
    // the canvases, may scroll it).
    const arriba = `m ${Math.round(x0 + g.ventana[0] / 2)} ${Math.round(y0 + 8)} p 10 c 4 c 4 c 4 p 30 ${aparte} k Home p 30 `;
    const r = azar(25);
    const elegir = (lista) => lista[Math.floor(r() * lista.length)];
    const marcadores = { A: 0, B: 0 };
    let superpuesta = false;
    const lienzo = (id, fx, fy) => punto(lado.paneles[id].lienzo, fx, fy);
    const cuenta = new Map();
    const contar = (clase, hecha = true) => {
      const c = cuenta.get(clase) ?? { hechas: 0, fallidas: 0 };
      c[hecha ? "hechas" : "fallidas"]++;
      cuenta.set(clase, c);
    };

    /** Each action: the input that one step of a user's work gives. @type {Array<[string, (id: "A" | "B") => string]>} */
    const acciones = [
      ["deslizador", (id) => `m ${punto(lado.paneles[id][elegir(["brillo", "contraste"])], 0.2 + 0.6 * r())} p 20 c 1 ${"k Right ".repeat(1 + Math.floor(r() * 4))}k Left`],
      ["zoom", (id) => `m ${lienzo(id, 0.3 + 0.4 * r(), 0.3 + 0.4 * r())} p 20 c ${r() < 0.5 ? 4 : 5} p 30 c ${r() < 0.5 ? 4 : 5}`],
      ["arrastre", (id) => `m ${punto(lado.paneles[id]["modo-mover"])} p 20 c 1 m ${lienzo(id, 0.5, 0.5)} p 20 b 1 m ${lienzo(id, 0.52, 0.51)} p 20 m ${lienzo(id, 0.55, 0.53)} p 20 m ${lienzo(id, 0.5, 0.5)} p 20 s 1`],
      ["marcador", (id) => {
        if (marcadores[id] >= MAX_MARCADORES) {
          marcadores[id] = 0;
          return `m ${punto(lado.paneles[id].brillo)} p 20 c 1 ${"K Control_L k z U Control_L p 40 ".repeat(MAX_MARCADORES)}`;
        }
        marcadores[id]++;
        return `m ${punto(lado.paneles[id]["modo-marcar"])} p 20 c 1 m ${lienzo(id, 0.3 + 0.4 * r(), 0.3 + 0.4 * r())} p 20 c 1 p 300 k Return p 100`;
      }],
      ["lupa", (id) => `m ${lienzo(id, 0.5, 0.5)} k l p 50 m ${lienzo(id, 0.4, 0.45)} p 50 m ${lienzo(id, 0.6, 0.55)} p 50 k l`],
      ["giro, inversión o espejo", (id) => `m ${punto(lado.paneles[id].brillo)} p 20 c 1 ${elegir(["k r", "K Shift_L k r U Shift_L", "k i", "k e"])}`],
      ["datos del caso", () => `m ${punto(lado.caso)} p 20 c 1 p 50 k x p 50 k BackSpace p 20 ${aparte}`],
      ["superposición", () => {
        superpuesta = true;
        return `${aparte} k v p 200`;
      }],
    ];
    const enSuperpuesta = [
      ["opacidad", () => `m ${punto(g.superpuesta["sup-opacidad"], 0.2 + 0.6 * r())} p 20 c 1 k Right p 20 k Left`],
      ["zoom", () => `m ${punto(g.superpuesta.paneles.A.lienzo, 0.4 + 0.2 * r(), 0.5)} p 20 c ${r() < 0.5 ? 4 : 5}`],
      ["superposición", () => {
        superpuesta = false;
        return `${aparte} k v p 200`;
      }],
    ];

    // The heavier actions go through dialogs of the host and of the page.
    // Every file they write goes to the run's own folder, under a new name
    // (no overwrite question), and is deleted once written and read back.
    let serie = 0;
    const nuevaRuta = (nombre) => join(carpeta, `${++serie}-${nombre}`);
    /** What the workspace holds: read from the record after the page's last write, else the last file saved. */
    let conocido = null;
    const sincronizar = async () => {
      await esperar(2600);
      const doc = registro(entorno.XDG_STATE_HOME);
      const hayCambios = doc !== null;
      if (doc) conocido = resumen(doc);
      if (conocido) {
        Object.assign(marcadores, conocido.marcadores);
        superpuesta = conocido.superpuesta;
      }
      return hayCambios;
    };
    /** The program's windows other than the main one that show now. */
    const otras = async () => {
      const { stdout } = await xdotool("search", "--onlyvisible", "--pid", String(programa.pid)).catch(() => ({ stdout: "" }));
      return stdout.trim().split("\n").filter((v) => v && v !== principal);
    };
    /** The window of a dialog of the program's, once one shows, or null. */
    const dialogoAbierto = async (segundos) => {
      for (let i = 0; i < segundos * 10; i++) {
        const [otra] = await otras();
        if (otra) return otra;
        await esperar(100);
      }
      return null;
    };
    /** Whether the window is gone within the time. */
    const cerrado = async (ventana, segundos) => {
      for (let i = 0; i < segundos * 10; i++) {
        if (!(await otras()).includes(ventana)) return true;
        await esperar(100);
      }
      return false;
    };
    /**
     * Closes any dialog of the program's that is left open (one that a key
     * sent to a focused button opened, or one an action left behind), as
     * Escape does: once for a menu open in it, again for the dialog itself.
     */
    let cerradosADestiempo = 0;
    const cerrarDialogos = async () => {
      for (const ventana of await otras()) {
        cerradosADestiempo++;
        for (let i = 0; i < 3; i++) {
          await ejecutar("sh", ["-c", `xdotool mousemove --window ${ventana} 30 30 && xdotool key Escape`], { env: entorno }).catch(() => {});
          if (await cerrado(ventana, 1)) break;
        }
      }
      await xdotool("windowfocus", "--sync", principal).catch(() => {});
    };
    /**
     * Answers the system's file dialog with a path, as a user types it; Enter
     * again while that dialog stays open (the open dialog may let a first
     * Enter pass while it still settles what was typed).
     */
    const responder = async (ruta, guardar) => {
      const dialogo = await dialogoAbierto(60);
      if (!dialogo) throw new Error("no se abrió el diálogo de archivos");
      await ejecutar("sh", ["-c", `xdotool windowfocus --sync ${dialogo} && xdotool mousemove --window ${dialogo} 30 30 && ` +
        `xdotool key --clearmodifiers ${guardar ? "ctrl+a BackSpace" : "ctrl+l"} && sleep 0.2 && ` +
        `LC_ALL=C.UTF-8 xdotool type --delay 5 '${ruta}' && sleep 0.3 && xdotool key Return`], { env: entorno });
      for (let i = 0; i < 5; i++) {
        if (await cerrado(dialogo, 3)) return;
        await ejecutar("sh", ["-c", `xdotool mousemove --window ${dialogo} 30 30 && xdotool key Return`], { env: entorno });
      }
      throw new Error("el diálogo de archivos no se cerró");
    };
    /** Waits until the file the program writes is there and no longer grows. */
    const escrito = async (ruta, segundos = 120) => {
      let antes = -1;
      for (let i = 0; i < segundos * 4; i++) {
        const tam = existsSync(ruta) ? statSync(ruta).size : -1;
        if (tam > 0 && tam === antes) return;
        antes = tam;
        await esperar(250);
      }
      throw new Error(`no se escribió ${ruta}`);
    };
    // A dialog of the page darkens the whole page behind it: the header's
    // title, which nothing else changes, tells when one is open.
    const titulo = zona([150, 8, 380, 36]);
    const cabeceraGuardada = () => orden(`guarda cabecera ${titulo}`);
    const hayDialogoPagina = async () => Number(await orden("difiere cabecera")) > 2000;
    /** Waits until the page shows a dialog (true) or the time is over (false). */
    const dialogoPagina = async (segundos) => {
      for (let i = 0; i < segundos * 5; i++) {
        if (await hayDialogoPagina()) return true;
        await esperar(200);
      }
      return false;
    };
    /** Closes a dialog of the page's left open (Escape), from the page at its top. */
    const cerrarDialogosPagina = async () => {
      await orden(`haz ${arriba} p 200`);
      for (let i = 0; i < 3 && (await hayDialogoPagina()); i++) {
        if (i === 0) cerradosADestiempo++;
        await xdotool("windowfocus", "--sync", principal).catch(() => {});
        await orden(`haz ${encima} k Escape p 500`);
      }
    };
    /**
     * Answers the page's dialog with keys, once it shows, and waits until it
     * is gone. The keyboard goes to the main window first: another program's
     * window just shown (the drag's source) may have taken it.
     */
    const contestar = async (teclas) => {
      await esperar(300);
      await xdotool("windowfocus", "--sync", principal);
      await orden(`haz ${encima} ${teclas}`);
      for (let i = 0; i < 50 && (await hayDialogoPagina()); i++) await esperar(200);
    };
    /**
     * Waits until the print is in the panel, answering the question about the
     * panel's markers when it comes (keeps them or takes them away). A load
     * alone leaves the record as it is: once no question has come for a few
     * seconds, a letter typed and taken back in the case data has the record
     * written, and it then names the print.
     */
    const cargada = async (id, ruta) => {
      const nombre = ruta.slice(ruta.lastIndexOf("/") + 1);
      await xdotool("windowfocus", "--sync", principal);
      let respuestas = 0;
      for (let i = 0; i < 25; i++) {
        if (await hayDialogoPagina()) {
          if (++respuestas > 2) throw new Error("un diálogo de la página no se cerró");
          await contestar(r() < 0.5 ? "k Tab p 50 k Return" : "k Tab p 50 k Tab p 50 k Return");
        }
        await esperar(200);
      }
      for (let i = 0; i < 10; i++) {
        await orden(`haz m ${punto(lado.caso)} p 20 c 1 p 50 k x p 50 k BackSpace p 20 ${aparte}`);
        await esperar(1500);
        const doc = registro(entorno.XDG_STATE_HOME);
        if (doc && resumen(doc).archivos[id] === nombre) return;
      }
      throw new Error(`el panel ${id} no mostró ${nombre}`);
    };
    const otraHuella = (id) => elegir(huellas.filter((h) => !h.endsWith(`/${conocido?.archivos[id]}`)));

    /** @type {Array<[string, () => Promise<void>]>} */
    const pesadas = [
      ["carga por el selector", async () => {
        const id = elegir(["A", "B"]);
        const ruta = otraHuella(id);
        await orden(`haz ${aparte} m ${punto(lado.paneles[id].cargar)} p 50 c 1`);
        await responder(ruta, false);
        await orden(`haz ${encima}`);
        await cargada(id, ruta);
      }],
      ["carga soltando el archivo", async () => {
        const id = elegir(["A", "B"]);
        const ruta = otraHuella(id);
        const fuente = spawn(join(BUILD, "tests/host/fuente-arrastre"), [ruta], { env: entorno, stdio: "ignore" });
        try {
          const { stdout } = await ejecutar("timeout", ["30", "xdotool", "search", "--sync", "--onlyvisible", "--pid", String(fuente.pid), "--name", "fuente-de-arrastre"], { env: entorno });
          await ejecutar("timeout", ["30", "xdotool", "windowmove", "--sync", stdout.trim().split("\n")[0], "1700", "860"], { env: entorno });
          await esperar(300);
          const destino = lienzo(id, 0.5, 0.5);
          await ejecutar("sh", ["-c", "xdotool mousemove 1800 960 sleep 0.2 mousedown 1 sleep 0.2 mousemove 1790 955 sleep 0.1 " +
            `mousemove 1760 950 sleep 0.1 mousemove 1500 900 sleep 0.2 mousemove ${lienzo(id, 0.52, 0.5)} sleep 0.3 mousemove ${destino} sleep 0.3 mouseup 1`], { env: entorno });
          await cargada(id, ruta);
        } finally {
          fuente.kill();
        }
      }],
      ["exportación de la hoja", async () => {
        const ruta = nuevaRuta("hoja.png");
        await orden(`haz ${aparte} m ${punto(lado["exportar-png"])} p 50 c 1`);
        await responder(ruta, true);
        await escrito(ruta);
        await rm(ruta);
      }],
      ["exportación de la imagen realzada", async () => {
        const id = elegir(["A", "B"]);
        const ruta = nuevaRuta("realzada.png");
        await orden(`haz ${aparte} m ${punto(lado.paneles[id]["guardar-realzada"])} p 50 c 1`);
        await responder(ruta, true);
        await escrito(ruta);
        await rm(ruta);
      }],
      ["sesión guardada y abierta", async () => {
        const ruta = nuevaRuta("sesion.json");
        await xdotool("windowfocus", "--sync", principal);
        await orden(`haz ${aparte} K Control_L k s U Control_L`);
        await responder(ruta, true);
        await escrito(ruta);
        conocido = resumen(JSON.parse(readFileSync(ruta, "utf8")));
        await esperar(500);
        await xdotool("windowfocus", "--sync", principal);
        await orden(`haz ${aparte} K Control_L k o U Control_L`);
        await responder(ruta, false);
        await rm(ruta);
      }],
      ["marcadores exportados e importados", async () => {
        const ruta = nuevaRuta("marcadores.json");
        await orden(`haz ${aparte} m ${punto(lado["exportar-json"])} p 50 c 1`);
        await responder(ruta, true);
        await escrito(ruta);
        const hayCambios = await sincronizar();
        await orden(`haz ${aparte} m ${punto(lado["importar-marcadores"])} p 50 c 1`);
        await responder(ruta, false);
        await orden(`haz ${encima}`);
        if (hayCambios) {
          if (!(await dialogoPagina(20))) throw new Error("no apareció la pregunta por los cambios sin guardar");
          await contestar("k Tab p 50 k Return");
        }
        if (!(await dialogoPagina(20))) throw new Error("no apareció el aviso de los marcadores importados");
        await contestar("k Return");
        await rm(ruta);
      }],
      ["marcadores exportados como texto", async () => {
        const ruta = nuevaRuta("marcadores.txt");
        await orden(`haz ${aparte} m ${punto(lado["exportar-txt"])} p 50 c 1`);
        await responder(ruta, true);
        await escrito(ruta);
        await rm(ruta);
      }],
    ];

    // The header as it shows with no dialog, the page at its top.
    await orden(`haz ${arriba} p 500`);
    await cabeceraGuardada();

    const muestras = [];
    const inicio = Date.now();
    const fin = inicio + MINUTOS * 60000;
    let pasos = 0;
    let siguienteMuestra = inicio;
    /** The page's process by region, every five minutes. @type {{ minuto: number, r: Record<string, number> }[]} */
    const porRegion = [];
    const muestrearRegiones = () => {
      const r = regiones(pagina);
      if (r) porRegion.push({ minuto: (Date.now() - inicio) / 60000, r });
    };
    muestrearRegiones();
    const relojRegiones = setInterval(muestrearRegiones, 5 * 60000);
    /** Why the run ended before its time, if it did. @type {string | undefined} */
    let terminado;
    const muestrear = () => {
      if (Date.now() < siguienteMuestra) return;
      const m = { minuto: (Date.now() - inicio) / 60000, host: residente(programa.pid), pagina: residente(pagina), pasos };
      if (Number.isNaN(m.pagina) || Number.isNaN(m.host)) {
        // The engine's page process can die of a fault of its own (the
        // software GL driver's threads have crashed); the figures end there.
        terminado ??= `${Number.isNaN(m.host) ? "the program" : "the page's process"} ended at minute ${m.minuto.toFixed(1)}; figures up to then`;
        return;
      }
      muestras.push(m);
      console.log(`${m.minuto.toFixed(1).padStart(6)} ${m.host.toFixed(1).padStart(8)} ${m.pagina.toFixed(1).padStart(8)} ${String(pasos).padStart(8)}`);
      siguienteMuestra += MUESTREO;
    };
    const reloj = setInterval(muestrear, 1000);
    console.log(`soak: ${MINUTOS} min of random real input, prints of ${LADO}² and ${LADO * 0.9}²; resident memory (MB)`);
    console.log(`${"min".padStart(6)} ${"host".padStart(8)} ${"page".padStart(8)} ${"actions".padStart(8)}`);
    try {
      while (Date.now() < fin && !terminado) {
        muestrear();
        if (!superpuesta && r() < PESADAS) {
          const [clase, accion] = elegir(pesadas.filter(([c]) => !process.env.PESADAS || process.env.PESADAS.split(",").includes(c)));
          try {
            await cerrarDialogos();
            await cerrarDialogosPagina();
            await sincronizar();
            if (!superpuesta) {
              console.log(`       ${((Date.now() - inicio) / 60000).toFixed(1)} ${clase}`);
              await accion();
              contar(clase);
            }
          } catch (fallo) {
            contar(clase, false);
            console.log(`       ${clase}: ${fallo.message}`);
            await cerrarDialogos();
          }
          // Whatever the action left open (a question that came unasked, a
          // message) closes before the next one.
          await orden(`haz ${aparte} p 1000 k Escape p 300 k Escape`);
          await sincronizar();
        } else {
          if (pasos % 25 === 0) {
            await cerrarDialogos();
            await cerrarDialogosPagina();
          }
          const [clase, accion] = elegir((superpuesta ? enSuperpuesta : acciones).filter(([c]) => !SOLO || SOLO.includes(c)));
          await orden(`haz ${arriba}${accion(elegir(["A", "B"]))}`);
          contar(clase);
        }
        pasos++;
      }
    } finally {
      clearInterval(reloj);
      clearInterval(relojRegiones);
    }
    muestrearRegiones();

    if (terminado) console.log(`\n${terminado}`);
    const duracion = muestras.at(-1)?.minuto ?? 0;
    const mitad = muestras.filter((m) => m.minuto >= duracion / 2);
    console.log(`\n${pasos} actions in ${duracion.toFixed(0)} min (${cerradosADestiempo} dialogs found open between actions and closed):`);
    for (const [clase, c] of [...cuenta].sort((a, b) => b[1].hechas - a[1].hechas))
      console.log(`  ${clase.padEnd(36)} ${String(c.hechas).padStart(5)}${c.fallidas ? ` (${c.fallidas} failed)` : ""}`);
    const { stdout: carga } = await ejecutar("uptime", []);
    console.log(`load average at the end: ${carga.trim().split("load average: ")[1]}`);
    for (const [nombre, clave] of [["host", "host"], ["page process", "pagina"]]) {
      const valores = muestras.map((m) => m[clave]);
      const todo = pendientes(muestras, clave);
      const segunda = pendientes(mitad, clave);
      console.log(`${nombre.padEnd(13)} RSS start ${valores[0].toFixed(1)}, end ${valores.at(-1).toFixed(1)}, peak ${Math.max(...valores).toFixed(1)} MB`);
      console.log(`${"".padEnd(13)} slope, all samples:        ${todo.todas.toFixed(2).padStart(6)} MB/min over the run, ${segunda.todas.toFixed(2).padStart(6)} MB/min over its second half`);
      console.log(`${"".padEnd(13)} slope, per-minute minimum: ${todo.minimos.toFixed(2).padStart(6)} MB/min over the run, ${segunda.minimos.toFixed(2).padStart(6)} MB/min over its second half`);
    }
    console.log("\npage process by region, resident MB (heap: glibc's main heap; arenas: its thread arenas; cage: the engine's array buffers; anon: other anonymous memory; files: mapped files)");
    console.log(["min", ...REGIONES].map((k) => k.padStart(8)).join(""));
    for (const { minuto, r } of porRegion) console.log([minuto.toFixed(1), ...REGIONES.map((k) => r[k].toFixed(1))].map((v) => v.padStart(8)).join(""));
  } finally {
    s?.cerrar();
    programa?.kill();
    servidor.kill();
    await rm(carpeta, { recursive: true, force: true });
    await rm(entorno.XDG_STATE_HOME, { recursive: true, force: true });
  }
}

await main();
