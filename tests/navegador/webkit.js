// The built page in WebKitGTK, the engine of the real window: its MiniBrowser
// on a virtual display of its own, the page served with the window's policy
// and a host faked at the bridge, driven by a script that runs in the page
// (WebKitGTK has no driver that Playwright can reach here). What the page
// hands to the host's save command comes back to the test, with what the
// script returns.
import { spawn } from "node:child_process";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { join } from "node:path";
import { CSP, DOCUMENTOS } from "./pagina.js";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkitgtk-6.0/MiniBrowser";

/** Why the WebKitGTK tests cannot run here, or false when they can. */
export function sinWebKit() {
  if (!existsSync(MINIBROWSER)) return `WebKitGTK's MiniBrowser is not installed (${MINIBROWSER})`;
  if (!existsSync("/usr/bin/xvfb-run")) return "xvfb-run is not installed";
  return false;
}

/**
 * Runs in the page before its own script: the fake host, whose save command
 * sends the body to the test and answers true, and the steps a script uses.
 */
function arranque() {
  window.__PUENTE__ = {
    async invocar(operacion, carga, cabeceras) {
      if (operacion === "version") return "0.1.0";
      if (operacion === "guardar_archivo") {
        await fetch("/guardado", { method: "POST", body: carga, headers: { "x-nombre": cabeceras.nombre } });
        window.__PASOS__.guardados++;
        return true;
      }
      return null;
    },
    escuchar: async () => 1,
    dejarDeEscuchar: async () => {},
  };
  /** Waits until `condicion` holds, checking at each frame. */
  const esperar = async (condicion) => {
    while (!condicion()) await new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
  };
  window.__PASOS__ = {
    /** How many saves reached the host. */
    guardados: 0,
    esperar,
    /** Loads a file served by the test into a panel through its file chooser. */
    async cargar(id, ruta, nombre) {
      const bytes = await fetch(ruta).then((r) => r.blob());
      const lista = new DataTransfer();
      lista.items.add(new File([bytes], nombre, { type: "image/png" }));
      const entrada = document.querySelector(`#panel-${id} [data-parte="archivo"]`);
      entrada.files = lista.files;
      entrada.dispatchEvent(new Event("change", { bubbles: true }));
      await esperar(() => document.querySelector(`#panel-${id} [data-parte="archivo-nombre"]`).textContent.startsWith(`${nombre} (`));
    },
    /** Sets a slider as a drag does. */
    deslizar(selector, valor) {
      const control = document.querySelector(selector);
      control.value = String(valor);
      control.dispatchEvent(new Event("input", { bubbles: true }));
    },
  };
}

/**
 * Opens the page in WebKitGTK's MiniBrowser, runs `guion` in it once it is
 * shown and gives back its result and the saves the page requested. Ends the
 * display, the browser and its web processes.
 * @param {() => Promise<any>} guion runs in the page, so it may not close over anything
 * @param {Record<string, Buffer>} [archivos] more documents to serve, by path
 * @param {() => void} [alEmpezar] runs in the page before the page's own script, like `guion` closing over nothing
 * @returns {Promise<{ resultado: any, guardados: Array<{ nombre: string, bytes: Buffer }> }>}
 */
export async function enWebKit(guion, archivos = {}, alEmpezar = () => {}) {
  const conducir = `(${arranque})();
  (${alEmpezar})();
  window.addEventListener("load", async () => {
    let resultado;
    try {
      await window.__PASOS__.esperar(() => !document.getElementById("aplicacion").hidden);
      resultado = await (${guion})();
    } catch (error) {
      resultado = { fallo: String((error && error.stack) || error) };
    }
    await fetch("/fin", { method: "POST", body: JSON.stringify(resultado ?? null) });
  });`;
  const pagina = (await readFile(join(DOCUMENTOS, "index.html"), "utf8")).replace(
    '<script type="module"',
    '<script src="/conducir.js"></script>\n<script type="module"',
  );
  const documentos = { "/index.html": pagina, "/conducir.js": conducir, ...archivos };
  const politica = CSP.replace("connect-src", "connect-src 'self'");
  const guardados = [];
  /** @type {(valor: any) => void} */
  let terminar;
  /** @type {(error: Error) => void} */
  let fallar;
  const fin = new Promise((si, no) => ((terminar = si), (fallar = no)));
  const servidor = createServer(async (pedido, respuesta) => {
    if (pedido.method === "POST") {
      const trozos = [];
      for await (const trozo of pedido) trozos.push(trozo);
      respuesta.end();
      const cuerpo = Buffer.concat(trozos);
      if (pedido.url === "/guardado") guardados.push({ nombre: decodeURIComponent(String(pedido.headers["x-nombre"])), bytes: cuerpo });
      else if (pedido.url === "/fin") {
        const resultado = JSON.parse(cuerpo.toString("utf8"));
        if (resultado && resultado.fallo) fallar(new Error(`WebKitGTK: ${resultado.fallo}`));
        else terminar(resultado);
      }
      return;
    }
    const ruta = pedido.url === "/" ? "/index.html" : (pedido.url ?? "");
    const tipo = { ".js": "text/javascript", ".css": "text/css", ".png": "image/png" }[ruta.slice(ruta.lastIndexOf("."))] ?? "text/html";
    try {
      const cuerpo = documentos[ruta] ?? (await readFile(join(DOCUMENTOS, ruta)));
      respuesta.writeHead(200, { "Content-Type": tipo.startsWith("image/") ? tipo : `${tipo}; charset=utf-8`, "Content-Security-Policy": politica });
      respuesta.end(cuerpo);
    } catch {
      respuesta.writeHead(404);
      respuesta.end();
    }
  });
  await new Promise((escucha) => servidor.listen(0, "127.0.0.1", () => escucha(undefined)));
  const { port } = /** @type {import("node:net").AddressInfo} */ (servidor.address());
  const ventana = spawn("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", MINIBROWSER, `http://127.0.0.1:${port}/index.html`], {
    stdio: "ignore",
    detached: true,
  });
  try {
    const resultado = await new Promise((listo, falla) => {
      ventana.on("error", falla);
      ventana.on("exit", (codigo) => falla(new Error(`MiniBrowser ended (${codigo}) before the script did`)));
      fin.then(listo, falla);
    });
    return { resultado, guardados };
  } finally {
    // xvfb-run leads its own process group: the display, the browser and its web processes.
    if (ventana.pid !== undefined && ventana.exitCode === null) process.kill(-ventana.pid);
    servidor.close();
  }
}
