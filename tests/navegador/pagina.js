// Serves the built page from build/ui with the host's own content-security
// policy and opens it in Debian's Chromium, with the host faked at the bridge:
// each test defines window.__PUENTE__ before the page's script runs.
import { createServer } from "node:http";
import { after, before } from "node:test";
import { readFile } from "node:fs/promises";
import { dirname, extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const raiz = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
export const DOCUMENTOS = join(raiz, "build", "ui");
export const CSP = await readFile(join(raiz, "src", "core", "csp.txt"), "utf8");

const TIPOS = { ".html": "text/html; charset=utf-8", ".css": "text/css; charset=utf-8", ".js": "text/javascript; charset=utf-8" };

/**
 * Serves build/ui on 127.0.0.1 with the CSP header; resolves to the base address.
 * `extras` adds test-only documents (address → content) served beside the page
 * under the same policy, such as a bundle built with `empaquetar`.
 * @param {Record<string, string>} [extras]
 */
export async function servir(extras = {}) {
  const servidor = createServer(async (pedido, respuesta) => {
    const ruta = new URL(pedido.url ?? "/", "http://127.0.0.1").pathname;
    const relativa = normalize(ruta === "/" ? "/index.html" : ruta);
    try {
      const cuerpo = Object.hasOwn(extras, relativa) ? extras[relativa] : await readFile(join(DOCUMENTOS, relativa));
      respuesta.writeHead(200, { "Content-Type": TIPOS[extname(relativa)] ?? "application/octet-stream", "Content-Security-Policy": CSP });
      respuesta.end(cuerpo);
    } catch {
      respuesta.writeHead(404, { "Content-Type": "text/plain" });
      respuesta.end("no encontrado");
    }
  });
  await new Promise((listo) => servidor.listen(0, "127.0.0.1", listo));
  const { port } = /** @type {import("node:net").AddressInfo} */ (servidor.address());
  return { base: `http://127.0.0.1:${port}`, cerrar: () => new Promise((listo) => servidor.close(listo)) };
}

/**
 * Bundles a test-only module given as source text (imports resolve from the
 * repository root), so a test can reach interface modules that the page's own
 * bundle does not expose. Load it in the page with
 * `pagina.addScriptTag({ url, type: "module" })` after serving it through `servir`.
 * @param {string} fuente
 */
export async function empaquetar(fuente) {
  const { build } = await import("esbuild");
  const resultado = await build({
    stdin: { contents: fuente, resolveDir: raiz, loader: "js" },
    bundle: true,
    format: "esm",
    target: ["es2022"],
    write: false,
    logLevel: "warning",
  });
  return resultado.outputFiles[0].text;
}

export function lanzarNavegador() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
}

/**
 * A fake host that answers from a table of handlers and records every request.
 * Runs inside the page (passed to addInitScript), so it may not close over anything.
 */
function puenteFalso(respuestas) {
  const registro = { pedidos: [], suscripciones: [], violaciones: [] };
  window.__REGISTRO__ = registro;
  window.__RESPUESTAS__ = respuestas;
  document.addEventListener("securitypolicyviolation", (e) =>
    registro.violaciones.push(`${e.violatedDirective} ${e.blockedURI}`),
  );
  window.__PUENTE__ = {
    async invocar(operacion, carga, cabeceras) {
      const cuerpo = carga instanceof Uint8Array || carga instanceof ArrayBuffer ? Array.from(new Uint8Array(carga)) : carga;
      registro.pedidos.push({ operacion, cuerpo, cabeceras: cabeceras ?? {} });
      // Failures are marked as the real bridge marks them: only what the host
      // answered as a failure carries `delAnfitrion`.
      const delAnfitrion = (texto) => Object.assign(new Error(texto), { name: "FalloAnfitrion", delAnfitrion: true });
      const respuesta = window.__RESPUESTAS__[operacion];
      if (respuesta === undefined) throw delAnfitrion(`Operación no concedida: ${operacion}`);
      if (respuesta && typeof respuesta === "object") {
        // { falla }: the host answered a failure with this text.
        if ("falla" in respuesta) throw delAnfitrion(respuesta.falla);
        // { sinRespuesta }: the request was refused on the way, as fetch rejects.
        if ("sinRespuesta" in respuesta) throw new TypeError(respuesta.sinRespuesta);
        // { cuerpo }: the host answered with this text, read as JSON as the bridge reads it.
        if ("cuerpo" in respuesta) return JSON.parse(respuesta.cuerpo);
        // { lanza }: any other failure, an Error with this text and no mark.
        if ("lanza" in respuesta) throw new Error(respuesta.lanza);
      }
      return respuesta;
    },
    async escuchar(evento, ventana, manejador) {
      registro.suscripciones.push({ evento, ventana, manejador });
      return registro.suscripciones.length;
    },
    async dejarDeEscuchar() {},
  };
  // Delivers a host event to every subscribed handler, as the host does.
  window.__EMITIR__ = (evento) => {
    for (const s of registro.suscripciones) if (s.evento === evento) s.manejador();
  };
}

/** The server and the browser of a file's tests, once `prepararNavegador` has set them up. */
export let servidor;
/** @type {import("playwright-core").Browser} */
export let navegador;

/**
 * Serves the page and launches the browser before the file's tests, as
 * `servidor` and `navegador`, and closes both after them.
 */
export function prepararNavegador() {
  before(async () => {
    servidor = await servir();
    navegador = await lanzarNavegador();
  });
  after(async () => {
    await navegador?.close();
    await servidor?.cerrar();
  });
}

export const RESPUESTAS_BASE = Object.freeze({
  version: "0.1.0",
  guardar_archivo: true,
  destruir_ventana: null,
  guardar_recuperacion: true,
  borrar_recuperacion: null,
  leer_recuperacion: null,
  resolver_recuperacion: null,
});

/**
 * Opens the page in a new context with the fake host.
 * @param {import("playwright-core").Browser} navegador
 * @param {string} base
 * @param {{ respuestas?: object, ancho?: number, alto?: number, escala?: number, zonaHoraria?: string }} [opciones]
 */
export async function abrirPagina(navegador, base, opciones = {}) {
  const contexto = await navegador.newContext({
    viewport: { width: opciones.ancho ?? 1400, height: opciones.alto ?? 900 },
    deviceScaleFactor: opciones.escala ?? 1,
    ...(opciones.zonaHoraria ? { timezoneId: opciones.zonaHoraria } : {}),
  });
  await contexto.addInitScript(puenteFalso, { ...RESPUESTAS_BASE, ...opciones.respuestas });
  const pagina = await contexto.newPage();
  const errores = [];
  pagina.on("pageerror", (e) => errores.push(String(e)));
  pagina.on("console", (m) => {
    // Chromium asks for /favicon.ico on its own; the page never names it.
    if (m.type() === "error" && !m.location().url.endsWith("/favicon.ico")) errores.push(m.text());
  });
  await pagina.goto(`${base}/index.html`);
  await pagina.waitForSelector("#aplicacion:not([hidden])", { state: "attached" });
  return { pagina, contexto, errores };
}
