// Input lag in the real window: runs the real program (build/veldorantika-print)
// under a virtual display, loads a 1000 × 1000 print into panel A and a
// 4000 × 4000 print into panel B through the panels' file choosers with the
// real pointer and keyboard, and measures with real input through the display
// server how long each step takes until the screen shows its new picture:
// a slider step (arrow key on the focused brightness and contrast sliders),
// a wheel zoom step, a pan drag step, the loupe following the pointer, an
// overlay opacity step; beside a trivial frame (a button's hover colour)
// measured the same way in the same run, alone (×triv) and within a second of
// a key press (×key). The time runs from the moment the
// display server has taken the input to the moment a region of the screen
// differs from what it showed before (bench-sonda reads the screen back);
// "settled" is the last change before 250 ms without any; "host faults" the
// pages the host touched for the first time per step (a frame drawn into
// freshly mapped memory costs milliseconds of faults). Also checks where a
// letter typed at once after a click into another case field lands.
//
// The page's layout comes from bench-geometria, the same host run in its own
// process at the same window size with the same prints loaded.
//
//   node bench/ventana.mjs [repeticiones]
import { spawn } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cargarPorSelector, dibujarHuella, ejecutar, entornoPrograma, esperar, estadoProceso, pantallaVirtual, sonda } from "./real.js";

const REPETICIONES = Number(process.argv[2] ?? 15);
const RAIZ = new URL("..", import.meta.url).pathname;
const BUILD = join(RAIZ, "build");
const QUIETO = 250;
const LIMITE = 4000;

/** The minor page faults a process has taken so far (pages it touched for the first time). @param {number} pid */
const fallosDePagina = (pid) => Number(estadoProceso(pid).campos[7]);

const mediana = (v) => {
  const o = [...v].sort((a, b) => a - b);
  return o.length ? o[Math.floor(o.length / 2)] : NaN;
};

async function main() {
  const carpeta = await mkdtemp(join(tmpdir(), "veldorantika-ventana-"));
  const { display, servidor } = await pantallaVirtual();
  const entorno = await entornoPrograma(display);
  let programa = null;
  let s = null;
  try {
    await ejecutar("cmake", ["--build", BUILD, "--target", "veldorantika-print", "bench-geometria", "bench-sonda"]);
    const huellas = { A: join(carpeta, "huella_1000.png"), B: join(carpeta, "huella_4000.png") };
    await dibujarHuella(huellas.A, 1000, { bloques: true });
    await dibujarHuella(huellas.B, 4000, { bloques: true });

    const { stdout: geometria } = await ejecutar(join(BUILD, "bench-geometria"), [huellas.A, huellas.B], { env: entorno });
    const g = JSON.parse(geometria);

    programa = spawn(join(BUILD, "veldorantika-print"), [], { env: entorno, stdio: "ignore" });
    const { stdout: ids } = await ejecutar("xdotool", ["search", "--sync", "--onlyvisible", "--pid", String(programa.pid)], { env: entorno });
    const principal = ids.trim().split("\n")[0];
    const { stdout: forma } = await ejecutar("xdotool", ["getwindowgeometry", "--shell", principal], { env: entorno });
    const ventana = Object.fromEntries(forma.trim().split("\n").map((l) => l.split("=")));
    const x0 = Number(ventana.X) + g.origen[0];
    const y0 = Number(ventana.Y) + g.origen[1];
    if (Number(ventana.WIDTH) !== g.ventana[0] || Number(ventana.HEIGHT) !== g.ventana[1]) {
      throw new Error(`la ventana mide ${ventana.WIDTH}×${ventana.HEIGHT}, la geometría ${g.ventana.join("×")}`);
    }

    s = sonda(BUILD, entorno);
    const { orden } = s;
    // Screen points and regions from layout rectangles [left, top, width, height].
    const punto = (r, fx = 0.5, fy = 0.5) => `${Math.round(x0 + r[0] + r[2] * fx)} ${Math.round(y0 + r[1] + r[3] * fy)}`;
    const zona = (r, margen = 2) =>
      `${Math.round(x0 + r[0] + margen)} ${Math.round(y0 + r[1] + margen)} ${Math.round(r[2] - 2 * margen)} ${Math.round(r[3] - 2 * margen)}`;
    /** A patch of a canvas, from fractions of its size. */
    const parche = (lienzo, fx, fy, ancho = 160, alto = 110) => [lienzo[0] + lienzo[2] * fx, lienzo[1] + lienzo[3] * fy, ancho, alto];
    const estable = (r) => orden(`estable 150 10000 ${zona(r, 0)}`);
    const lado = g.lado;
    const sup = g.superpuesta;

    // The page has loaded once the window has painted and then stayed still.
    await esperar(1000);
    await orden(`estable 700 30000 ${zona([0, 0, g.ventana[0], g.ventana[1]], 0)}`);

    // Loading through the panel's button and the system's file chooser, as a user does.
    for (const id of ["A", "B"]) {
      const lienzo = lado.paneles[id].lienzo;
      await cargarPorSelector({ orden, programa, principal, entorno, boton: punto(g.cargar[id]), ruta: huellas[id], id });
      await orden(`mide 60000 1500 1 ${zona(parche(lienzo, 0.35, 0.35, 200, 120), 0)} p 0`);
    }

    const filas = [];
    /**
     * Runs `pasos` measures and keeps their figures: per region, first change and settled.
     * @param {string} nombre @param {(i: number) => string} accion @param {number[][]} regiones
     * @param {string} [antes] input given before each step, before the regions are watched
     */
    async function serie(nombre, accion, regiones, pasos = REPETICIONES, antes = "") {
      const primeros = regiones.map(() => []);
      const ultimos = regiones.map(() => []);
      let fallos = 0;
      const paginasAntes = fallosDePagina(programa.pid);
      for (let i = 0; i < pasos; i++) {
        if (antes) await orden(`haz ${antes}`);
        for (const r of regiones) await estable(r);
        const respuesta = (await orden(`mide ${LIMITE} ${QUIETO} ${regiones.length} ${regiones.map((r) => zona(r, 0)).join(" ")} ${accion(i)}`))
          .trim().split(/\s+/).map(Number);
        regiones.forEach((_, k) => {
          if (respuesta[2 * k] < 0) fallos++;
          else {
            primeros[k].push(respuesta[2 * k]);
            ultimos[k].push(respuesta[2 * k + 1]);
          }
        });
      }
      const paginas = (fallosDePagina(programa.pid) - paginasAntes) / pasos;
      filas.push({ nombre, primeros, ultimos, fallos, paginas });
      return primeros;
    }

    // The trivial frame: a header button's hover colour, on and off.
    const acerca = lado.acerca;
    const fuera = `m ${Math.round(x0 + lado.caso[0] + 4)} ${Math.round(y0 + lado.caso[1] - 14)}`;
    await orden(`haz ${fuera}`);
    const hover = (i) => (i % 2 === 0 ? `m ${punto(acerca, 0.08)}` : fuera);
    const boton = [[acerca[0] + 20, acerca[1] + 4, acerca[2] - 26, acerca[3] - 8]];
    await serie("trivial: button hover on/off", hover, boton, 2 * REPETICIONES);
    // The same frame within a second of a key press (Shift, which changes
    // nothing). The arrow steps below, and what follows them, are taken right
    // after keys; a key the page leaves unhandled once kept the window drawing
    // for seconds, every frame coming later meanwhile.
    await serie("trivial, just after a key press", hover, boton, 2 * REPETICIONES, "k Shift_L p 300");

    for (const id of ["A", "B"]) {
      const p = lado.paneles[id];
      const patch = parche(p.lienzo, 0.5, 0.4);
      for (const deslizador of ["brillo", "contraste"]) {
        await orden(`haz m ${punto(p[deslizador], 0.4)} p 30 c 1`);
        await serie(`${id} ${deslizador} arrow step`, (i) => `k ${i % 2 === 0 ? "Right" : "Left"}`, [patch, p[`${deslizador}-valor`]]);
      }
      const centro = punto(p.lienzo);
      const arrastre = async (nombre) => {
        await orden(`haz m ${centro} p 30 b 1 p 30 m ${punto(p.lienzo, 0.52)}`);
        await serie(nombre, (i) => `m ${punto(p.lienzo, 0.52 + (i % 2 === 0 ? 12 : 0) / p.lienzo[2])}`, [patch]);
        await orden("haz s 1");
      };
      await orden(`haz m ${punto(p["modo-mover"])} p 30 c 1 m ${centro}`);
      await arrastre(`${id} pan drag step (12 px), fitted`);
      const zoomAlto = Math.min(6, 1 + 0.15 * REPETICIONES).toFixed(2);
      await serie(`${id} wheel zoom in (1 → ${zoomAlto})`, () => "c 4", [patch, p["zoom-valor"]]);
      await serie(`${id} wheel step zoomed (${zoomAlto}, out/in)`, (i) => `c ${i % 2 === 0 ? 5 : 4}`, [patch, p["zoom-valor"]]);
      await arrastre(`${id} pan drag step (12 px), zoomed`);
      await orden(`haz m ${centro}`);
      await serie(`${id} wheel zoom out (${zoomAlto} → 1)`, () => "c 5", [patch, p["zoom-valor"]]);
    }

    // The loupe follows the pointer over panel B's canvas: a patch that the loupe covers before and after the move.
    await orden(`haz m ${punto(lado["lupa-boton"])} p 30 c 1`);
    {
      const l = lado.paneles.B.lienzo;
      const [bx, by] = [l[0] + l[2] * 0.3, l[1] + l[3] * 0.25];
      await orden(`haz m ${Math.round(x0 + bx)} ${Math.round(y0 + by)}`);
      await serie("B loupe follows a 30 px move", (i) => `m ${Math.round(x0 + bx + (i % 2 === 0 ? 30 : 0))} ${Math.round(y0 + by)}`, [[bx + 60, by + 60, 100, 100]]);
    }
    await orden(`haz m ${punto(lado["lupa-boton"])} p 30 c 1`);

    // The overlay view: the top layer's opacity.
    await orden(`haz m ${punto(lado["ver-superpuesta"])} p 30 c 1`);
    await estable(sup.paneles.A.lienzo);
    await orden(`haz m ${punto(sup["sup-opacidad"], 0.4)} p 30 c 1`);
    await serie("overlay opacity arrow step", (i) => `k ${i % 2 === 0 ? "Right" : "Left"}`, [parche(sup.paneles.A.lienzo, 0.5, 0.4), sup["sup-opacidad-valor"]]);
    await orden(`haz m ${punto(sup["ver-lado"])} p 30 c 1`);
    await estable(lado.paneles.B.lienzo);

    // The trivial frame once more, at the end: it moves between runs (20–39 ms), and within one.
    await orden(`haz ${fuera}`);
    await serie("trivial again, after every step", hover, boton, 2 * REPETICIONES);

    const trivial = mediana(filas[0].primeros[0]);
    const trasTecla = mediana(filas[1].primeros[0]);
    console.log(`real window, software GL, ${REPETICIONES} steps each; ms from input taken to the new picture on screen`);
    console.log("(host faults: the pages the host's process touched for the first time, per step)");
    console.log(`${"".padEnd(44)} ${"median".padStart(7)} ${"max".padStart(7)} ${"×triv".padStart(6)} ${"×key".padStart(6)} ${"label".padStart(7)} ${"settled".padStart(8)} ${"host faults".padStart(12)}`);
    for (const { nombre, primeros, ultimos, fallos, paginas } of filas) {
      const [imagen, etiqueta] = primeros;
      const m = mediana(imagen);
      console.log(
        `${nombre.padEnd(44)} ${m.toFixed(0).padStart(7)} ${Math.max(...imagen).toFixed(0).padStart(7)} ${(m / trivial).toFixed(2).padStart(6)} ${(m / trasTecla).toFixed(2).padStart(6)} ` +
          `${(etiqueta ? mediana(etiqueta).toFixed(0) : "").padStart(7)} ${mediana(ultimos[0]).toFixed(0).padStart(8)} ${paginas.toFixed(0).padStart(12)}` +
          (fallos ? `   (${fallos} without change)` : ""),
      );
    }

    // Where a letter typed at once after a click into another case field lands.
    // Both fields are read with the focus elsewhere, so that no caret shows in either.
    console.log("\nletter typed after a click into the next case field");
    const interior = (r) => [r[0] + 6, r[1] + 5, r[2] - 12, r[3] - 10];
    // Setting a field up waits after its click: a key pressed right after a click can reach the field focused before.
    const escribirEn = (campo, texto) => `m ${punto(lado[campo])} p 20 c 1 p 400 K Control_L k a U Control_L k BackSpace ${texto}`;
    const aparte = `m ${Math.round(x0 + g.ventana[0] - 20)} ${punto(acerca).split(" ")[1]} p 20 c 1`;
    // Panel B zoomed in, so that a wheel step there is the costliest redraw.
    await orden(`haz m ${punto(lado.paneles.B.lienzo)} c 4 p 300 c 4 p 300 c 4 p 300 c 4`);
    await estable(lado.paneles.B.lienzo);
    // The click comes right after the pointer's move onto the field, as a quick hand gives it, or
    // with the pointer resting there; or right after two wheel steps on panel B.
    const condiciones = [
      { nombre: "", antes: "" },
      { nombre: ", the pointer resting on the field first", antes: `m ${punto(lado.operador)} p 300 ` },
      { nombre: ", right after two wheel steps on B (4000², zoomed)", antes: `m ${punto(lado.paneles.B.lienzo)} c 4 p 20 c 5 ` },
    ];
    for (const pausa of [0, 50, 150, 300]) {
      for (const { nombre, antes } of condiciones) {
        await orden(`haz ${escribirEn("operador", "")} ${escribirEn("caso", "k W")} ${aparte} p 800`);
        await orden(`guarda caso ${zona(interior(lado.caso), 0)}`);
        await orden(`guarda operador ${zona(interior(lado.operador), 0)}`);
        await orden(`haz m ${punto(lado.caso, 0.8)} c 1 p 300 ${antes}m ${punto(lado.operador)} c 1 p ${pausa} k M p 1200 ${aparte} p 800`);
        const enCaso = Number(await orden("difiere caso"));
        const enOperador = Number(await orden("difiere operador"));
        const destino = enOperador > 20 ? "the clicked field" : enCaso > 20 ? "THE PREVIOUS FIELD" : "nowhere seen";
        console.log(
          `  typed ${String(pausa).padStart(3)} ms after the click${nombre}: ` +
            `${destino} (pixels changed: clicked field ${enOperador}, previous field ${enCaso})`,
        );
      }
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
