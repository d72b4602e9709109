// The intake as the page lives it, in Chromium and in WebKitGTK (the engine of
// the real window, its MiniBrowser under a virtual display): the time from a
// file handed to abrirImagen to the first frame rendered after it (the refusal
// message shown, or the picture decoded and identified), and the longest gap
// between two frames of the page meanwhile. Beside them, the frame of the same
// trivial page standing idle in the same engine and run. The file is given as
// a File built in the page from fetched bytes, the same way in both engines.
import { existsSync } from "node:fs";
import { createServer } from "node:http";
import { lanzarNavegador } from "../tests/navegador/pagina.js";
import { MINIBROWSER, enMiniBrowser } from "./motores.js";

/**
 * Runs in the page, in either engine. `archivos`: name and whether a refusal
 * message is awaited; the bytes are fetched from "/f/{name}".
 * @param {{ archivos: { nombre: string, aviso: boolean }[], repeticiones: number }} encargo
 */
async function medirEnPagina({ archivos, repeticiones }) {
  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  const fotograma = () => new Promise((listo) => requestAnimationFrame(() => listo(performance.now())));
  /** Records the gaps between frames until the returned function is called; that gives the longest. */
  const vigilar = () => {
    let ultimo = performance.now();
    let peor = 0;
    let activo = true;
    const paso = () => {
      const ahora = performance.now();
      peor = Math.max(peor, ahora - ultimo);
      ultimo = ahora;
      if (activo) requestAnimationFrame(paso);
    };
    requestAnimationFrame(paso);
    return () => {
      activo = false;
      return Math.max(peor, performance.now() - ultimo);
    };
  };

  const reposo = [];
  let previo = await fotograma();
  for (let i = 0; i < 120; i++) {
    const ahora = await fotograma();
    reposo.push(ahora - previo);
    previo = ahora;
  }

  /** @type {(() => void) | null} */
  let alMostrar = null;
  const mostrar = HTMLDialogElement.prototype.showModal;
  HTMLDialogElement.prototype.showModal = function () {
    mostrar.call(this);
    alMostrar?.();
  };
  const filas = [];
  for (const { nombre, aviso } of archivos) {
    const bytes = await (await fetch(`/f/${nombre}`)).arrayBuffer();
    const archivo = new File([bytes], nombre);
    const tiempos = [];
    const huecos = [];
    let resultado = "";
    for (let i = 0; i <= repeticiones; i++) {
      await fotograma();
      const mostrado = new Promise((listo) => (alMostrar = () => listo(undefined)));
      const terminar = vigilar();
      const t0 = performance.now();
      const abierta = window.abrirImagen(archivo);
      if (aviso) {
        await mostrado;
        await fotograma();
        tiempos.push(performance.now() - t0);
        huecos.push(terminar());
        resultado = [...document.querySelectorAll("dialog[open] p")].map((p) => p.textContent).join(" / ");
        /** @type {HTMLElement} */ (document.querySelector("dialog[open] .dialogo-pie button")).click();
        await abierta;
      } else {
        const { mapa } = await abierta;
        await fotograma();
        tiempos.push(performance.now() - t0);
        huecos.push(terminar());
        resultado = `${mapa.width}×${mapa.height} px`;
        mapa.close();
      }
      // The first run warms up.
      if (i === 0) {
        tiempos.pop();
        huecos.pop();
      }
    }
    filas.push({ nombre, tamano: bytes.byteLength, resultado, ms: mediana(tiempos), hueco: mediana(huecos), peorHueco: Math.max(...huecos) });
  }
  HTMLDialogElement.prototype.showModal = mostrar;
  return { reposo: mediana(reposo), peorReposo: Math.max(...reposo), filas };
}

/**
 * Measures `archivos` (name → bytes; `avisos` names those refused with a
 * message) in Chromium and, when its MiniBrowser is there, in WebKitGTK, on a
 * page that runs `guion`, a script that sets window.abrirImagen, served beside
 * `documentos` (address → script, such as the intake's worker).
 * @param {string} guion @param {Record<string, string>} documentos @param {Record<string, Uint8Array>} archivos
 * @param {Set<string>} avisos @param {number} repeticiones
 */
export async function medirEnMotores(guion, documentos, archivos, avisos, repeticiones) {
  const encargo = { archivos: Object.keys(archivos).map((nombre) => ({ nombre, aviso: avisos.has(nombre) })), repeticiones };
  const pagina = (auto) =>
    `<!DOCTYPE html><meta charset="utf-8"><p>banco</p><script>${guion}</script>` +
    (auto
      ? `<script>addEventListener("load", async () => {
          let cifras;
          try { cifras = await (${medirEnPagina})(${JSON.stringify(encargo)}); } catch (error) { cifras = { fallo: String(error) }; }
          await fetch("/cifras", { method: "POST", body: JSON.stringify(cifras) });
        });</script>`
      : "");

  /** @type {(cifras: any) => void} */
  let recibir = () => {};
  // The digest needs a secure context: a page served from 127.0.0.1 is one.
  const servidor = createServer((pedido, respuesta) => {
    if (pedido.method === "POST") {
      let cuerpo = "";
      pedido.on("data", (trozo) => (cuerpo += trozo));
      pedido.on("end", () => {
        respuesta.end();
        recibir(JSON.parse(cuerpo));
      });
      return;
    }
    const url = pedido.url ?? "/";
    if (Object.hasOwn(documentos, url)) {
      respuesta.writeHead(200, { "Content-Type": "text/javascript; charset=utf-8" });
      respuesta.end(documentos[url]);
      return;
    }
    if (url.startsWith("/f/")) {
      respuesta.writeHead(200, { "Content-Type": "application/octet-stream" });
      respuesta.end(archivos[decodeURIComponent(url.slice(3))]);
      return;
    }
    respuesta.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    respuesta.end(pagina(url === "/auto"));
  });
  await new Promise((listo) => servidor.listen(0, "127.0.0.1", () => listo(undefined)));
  const base = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (servidor.address()).port}`;
  const resultados = [];
  try {
    const navegador = await lanzarNavegador();
    try {
      const pestana = await navegador.newPage();
      await pestana.goto(`${base}/`);
      resultados.push({ motor: `Chromium ${navegador.version()}`, ...(await pestana.evaluate(medirEnPagina, encargo)) });
    } finally {
      await navegador.close();
    }
    if (existsSync(MINIBROWSER)) {
      const recibidas = await enMiniBrowser(`${base}/auto`, new Promise((listo) => (recibir = listo)));
      if (recibidas.fallo) throw new Error(`WebKitGTK: ${recibidas.fallo}`);
      resultados.push({ motor: "WebKitGTK (MiniBrowser)", ...recibidas });
    } else {
      console.log(`(no ${MINIBROWSER}: WebKitGTK figures left out)`);
    }
  } finally {
    servidor.close();
  }
  return resultados;
}

