// What the benchmarks that drive the real program through a virtual display
// share: the display, the input and screen probe bench-sonda, the program
// started with a state folder of its own, a print loaded through a panel's
// file chooser with the real pointer and keyboard, and a process's status line.
import { spawn, execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { mkdtemp, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { promisify } from "node:util";

export const ejecutar = promisify(execFile);
export const esperar = (ms) => new Promise((listo) => setTimeout(listo, ms));

/**
 * A process's line in /proc/PID/stat: its command name, and the fields after
 * it (campos[0] its state, [1] its parent, [7] its minor page faults). The
 * name may hold spaces and parentheses, so the fields start after the last ")".
 * @param {number | string} pid
 */
export function estadoProceso(pid) {
  const linea = readFileSync(`/proc/${pid}/stat`, "utf8");
  const cierre = linea.lastIndexOf(")");
  return { nombre: linea.slice(linea.indexOf("(") + 1, cierre), campos: linea.slice(cierre + 2).split(" ") };
}

/** A free display number and its X server, started. */
export async function pantallaVirtual() {
  // The server picks a free display itself and names it on the extra pipe:
  // benchmarks started side by side never take the same one.
  const servidor = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const canal = /** @type {import("node:stream").Readable} */ (servidor.stdio[3]);
  let dicho = "";
  for await (const trozo of canal) {
    dicho += trozo;
    if (dicho.includes("\n")) break;
  }
  const n = Number.parseInt(dicho, 10);
  if (!Number.isInteger(n)) throw new Error("Xvfb no dijo su pantalla");
  return { display: `:${n}`, servidor };
}

/**
 * The environment of a program run by a benchmark: the display, and a state
 * folder of its own, so that no recovery record of the user's is offered to
 * it and none of its own is left among the user's.
 * @param {string} display
 */
export async function entornoPrograma(display) {
  const estado = await mkdtemp(join(tmpdir(), "veldorantika-estado-"));
  return { ...process.env, DISPLAY: display, XDG_STATE_HOME: estado };
}

/** bench-sonda as a function: one command, one answer line. @param {string} build @param {NodeJS.ProcessEnv} entorno */
export function sonda(build, entorno) {
  const proceso = spawn(join(build, "bench-sonda"), [], { env: entorno, stdio: ["pipe", "pipe", "inherit"] });
  const lineas = createInterface({ input: proceso.stdout });
  const pendientes = [];
  lineas.on("line", (l) => pendientes.shift()?.(l));
  const orden = (texto) =>
    new Promise((listo, falla) => {
      pendientes.push((l) => (l.startsWith("error") ? falla(new Error(`${texto}: ${l}`)) : listo(l)));
      proceso.stdin.write(`${texto}\n`);
    });
  return { orden, cerrar: () => proceso.stdin.end() };
}

/**
 * Loads a print into a panel as a user does: a click on the panel's load
 * button, the path typed into the system's file chooser.
 */
export async function cargarPorSelector({ orden, programa, principal, entorno, boton, ruta, id }) {
  await orden(`haz m ${boton} p 50 c 1`);
  let dialogo = null;
  for (let i = 0; i < 200 && !dialogo; i++) {
    const { stdout } = await ejecutar("xdotool", ["search", "--onlyvisible", "--pid", String(programa.pid)], { env: entorno }).catch(() => ({ stdout: "" }));
    dialogo = stdout.trim().split("\n").find((v) => v && v !== principal) ?? null;
    if (!dialogo) await esperar(50);
  }
  if (!dialogo) {
    if (process.env.CAPTURA) await ejecutar("import", ["-window", "root", process.env.CAPTURA], { env: entorno });
    throw new Error(`no se abrió el selector de archivos del panel ${id}`);
  }
  await ejecutar(
    "sh",
    ["-c", `xdotool windowfocus --sync ${dialogo} && xdotool mousemove --window ${dialogo} 30 30 && xdotool key --clearmodifiers ctrl+l && ` +
      `LC_ALL=C.UTF-8 xdotool type --delay 5 '${ruta}' && sleep 0.2 && xdotool key Return`],
    { env: entorno },
  );
}

// A print: concentric ridges over the whole image, so that every zoom, pan or
// filter step changes every patch of the picture; with `bloques`, also two
// colour blocks, which screen readings can find.
const DIBUJO = `
import sys
from PIL import Image, ImageDraw
lado = int(sys.argv[1])
i = Image.new("RGB", (lado, lado), (230, 200, 150))
d = ImageDraw.Draw(i)
paso = max(8, lado // 110)
c = lado / 2
for k, r in enumerate(range(int(lado * 0.75), 0, -paso)):
    d.ellipse([c - r, c - r * 0.8, c + r, c + r * 0.8], fill=(70, 50, 40) if k % 2 == 0 else (230, 200, 150))
if sys.argv[3] == "bloques":
    d.rectangle([lado * 0.1, lado * 0.13, lado * 0.35, lado * 0.4], fill=(40, 90, 160))
    d.rectangle([lado * 0.62, lado * 0.55, lado * 0.8, lado * 0.75], fill=(180, 40, 40))
i.save(sys.argv[2])
`;

/**
 * Writes a ridge print of `lado` × `lado` pixels as the PNG file `ruta`.
 * @param {string} ruta @param {number} lado @param {{ bloques?: boolean }} [opciones]
 */
export async function dibujarHuella(ruta, lado, { bloques = false } = {}) {
  const guion = `${ruta}.py`;
  await writeFile(guion, DIBUJO);
  await ejecutar("/usr/bin/python3", [guion, String(lado), ruta, bloques ? "bloques" : "sin-bloques"]);
}
