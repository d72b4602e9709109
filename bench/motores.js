// What the page benchmarks share: the frame of a trivial page, and the run of a
// measurement in the built page in Chromium and in WebKitGTK (the engine of the
// real window, its MiniBrowser under a virtual display), the host faked at the
// bridge, each engine's figures beside its own trivial frame of the same run.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { join } from "node:path";
import { CSP, DOCUMENTOS, abrirPagina, lanzarNavegador, servir } from "../tests/navegador/pagina.js";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser";

/**
 * Runs in a page of its own, in either engine: the frame of a trivial page,
 * from a one-word text change to the frame rendered with it, as a median in ms.
 * @param {number} repeticiones
 */
export async function medirTrivial(repeticiones) {
  const fotograma = () =>
    new Promise((listo) =>
      requestAnimationFrame(() => {
        const canal = new MessageChannel();
        canal.port1.onmessage = () => listo(undefined);
        canal.port2.postMessage(0);
      }),
    );
  const parrafo = document.createElement("p");
  document.body.append(parrafo);
  const tiempos = [];
  await fotograma();
  for (let i = 0; i <= repeticiones; i++) {
    const t0 = performance.now();
    parrafo.textContent = String(i);
    await fotograma();
    tiempos.push(performance.now() - t0);
  }
  return tiempos.slice(1).sort((a, b) => a - b)[Math.floor(repeticiones / 2)];
}

/**
 * Opens `direccion` in WebKitGTK's MiniBrowser under a virtual display of its
 * own and waits for `cifras`, then ends the display, the browser and its web
 * processes.
 * @template T
 * @param {string} direccion
 * @param {Promise<T>} cifras
 * @returns {Promise<T>}
 */
export async function enMiniBrowser(direccion, cifras) {
  // The virtual display has only Mesa's software renderer, under which the
  // program has the engine paint its tiles on the CPU (src/gtk/motor.cpp).
  const ventana = spawn("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", MINIBROWSER, direccion], {
    stdio: "ignore",
    detached: true,
    env: { ...process.env, WEBKIT_SKIA_GPU_PAINTING_THREADS: "0" },
  });
  try {
    return await new Promise((listo, falla) => {
      ventana.on("error", falla);
      cifras.then(listo, falla);
    });
  } finally {
    // xvfb-run leads its own process group: the display, the browser and its web processes.
    if (ventana.pid !== undefined) process.kill(-ventana.pid);
  }
}

/**
 * @typedef {(encargo: any) => Promise<any>} Medicion Runs in the built page
 *   once it is shown, in either engine, so it may not close over anything.
 * @typedef {{ motor: string, fotograma: number, cifras: any[] }} Resultado The
 *   engine, its trivial page's frame in ms, and the figures of each errand.
 * @typedef {(medir: Medicion, encargos: any[], opciones: { repeticiones: number, ancho?: number, alto?: number }) => Promise<Resultado>} Motor
 */

/**
 * In Chromium: the trivial page's frame, then `medir` on each of `encargos`,
 * each in the built page opened afresh in a window of `ancho` × `alto`.
 * @type {Motor}
 */
export async function paginaEnChromium(medir, encargos, { repeticiones, ancho, alto }) {
  const servidor = await servir();
  const navegador = await lanzarNavegador();
  try {
    const trivial = await navegador.newPage();
    await trivial.setContent("<!doctype html><title>trivial</title>");
    const fotograma = await trivial.evaluate(medirTrivial, repeticiones);
    await trivial.close();
    const cifras = [];
    for (const encargo of encargos) {
      const { pagina, contexto } = await abrirPagina(navegador, servidor.base, { ancho, alto });
      // The page tells how far it has come on the standard error stream.
      pagina.on("console", (m) => m.type() === "info" && process.stderr.write(`${m.text()}\n`));
      cifras.push(await pagina.evaluate(medir, encargo));
      await contexto.close();
    }
    return { motor: `Chromium ${navegador.version()}`, fotograma, cifras };
  } finally {
    await navegador.close();
    await servidor.cerrar();
  }
}

/**
 * The same in WebKitGTK's MiniBrowser under xvfb-run, on its virtual display's
 * window. The browser first opens a trivial page, which posts its frame and
 * goes on to the built page. That is served with the window's policy, which
 * lets the page post its figures back, and with a script ahead of the page's
 * own that stands in for the host and, once the window is ready, fetches the
 * errand of its turn (its index in the address's fragment), runs `medir` on
 * it, posts the figures and loads the page afresh for the next errand.
 * @type {Motor}
 */
export async function paginaEnWebKit(medir, encargos, { repeticiones }) {
  const trivial = `window.addEventListener("load", async () => {
    const fotograma = await (${medirTrivial})(${repeticiones});
    await fetch("/trivial", { method: "POST", body: JSON.stringify(fotograma) });
    location.href = "/index.html#0";
  });`;
  const arranque = `window.__PUENTE__ = {
    invocar: async (operacion) => (operacion === "version" ? "0.1.0" : true),
    escuchar: async () => 1,
    dejarDeEscuchar: async () => {},
  };
  window.addEventListener("load", async () => {
    let cifras;
    const i = Number(location.hash.slice(1));
    try {
      while (document.getElementById("aplicacion").hidden) await new Promise((listo) => setTimeout(listo, 10));
      const encargo = await fetch("/encargo-" + i + ".json").then((r) => r.json());
      cifras = await (${medir})(encargo);
    } catch (error) {
      cifras = { fallo: String(error && error.stack || error) };
    }
    await fetch("/cifras", { method: "POST", body: JSON.stringify(cifras) });
    if (i + 1 < ${encargos.length}) {
      location.hash = "#" + (i + 1);
      location.reload();
    }
  });`;
  const pagina = (await readFile(join(DOCUMENTOS, "index.html"), "utf8")).replace('<script type="module"', '<script src="/arranque.js"></script>\n<script type="module"');
  const documentos = {
    "/trivial.html": '<!doctype html><html lang="es"><meta charset="utf-8"><title>trivial</title><script src="/trivial.js"></script></html>',
    "/trivial.js": trivial,
    "/index.html": pagina,
    "/arranque.js": arranque,
    ...Object.fromEntries(encargos.map((encargo, i) => [`/encargo-${i}.json`, JSON.stringify(encargo)])),
  };
  const politica = CSP.replace("connect-src", "connect-src 'self'");
  let fotograma = NaN;
  const cifras = [];
  /** @type {(resultado: Resultado) => void} */
  let listo;
  /** @type {(error: Error) => void} */
  let falla;
  const resultado = new Promise((si, no) => ((listo = si), (falla = no)));
  const servidor = createServer(async (pedido, respuesta) => {
    if (pedido.method === "POST") {
      let cuerpo = "";
      pedido.on("data", (trozo) => (cuerpo += trozo));
      pedido.on("end", () => {
        respuesta.end();
        if (pedido.url === "/trivial") {
          fotograma = JSON.parse(cuerpo);
          return;
        }
        const recibidas = JSON.parse(cuerpo);
        if (recibidas.fallo) falla(new Error(`WebKitGTK: ${recibidas.fallo}`));
        cifras.push(recibidas);
        if (cifras.length < encargos.length) return;
        listo({ motor: `WebKitGTK ${String(pedido.headers["user-agent"]).split(" ").find((parte) => parte.startsWith("AppleWebKit/"))}`, fotograma, cifras });
      });
      return;
    }
    const ruta = pedido.url === "/" ? "/trivial.html" : (pedido.url ?? "");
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
  await new Promise((escucha) => servidor.listen(0, "127.0.0.1", () => escucha(undefined)));
  const { port } = /** @type {import("node:net").AddressInfo} */ (servidor.address());
  try {
    return await enMiniBrowser(`http://127.0.0.1:${port}/`, resultado);
  } finally {
    servidor.close();
  }
}

/**
 * The engines a page benchmark measures in: Chromium, and WebKitGTK where its
 * MiniBrowser is installed (else it says so).
 * @returns {Motor[]}
 */
export function motoresDePagina() {
  if (existsSync(MINIBROWSER)) return [paginaEnChromium, paginaEnWebKit];
  console.log(`(no ${MINIBROWSER}: WebKitGTK figures left out)`);
  return [paginaEnChromium];
}
