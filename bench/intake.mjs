// Measures the intake of large images in Chromium: the program's own opening of a
// chosen file (read, sniff, decode, digest) beside the bare decoder and digest on
// the same bytes, in one run. Prints the medians and their ratio, and the reading
// of the file alone, which the bare decoder and digest do not include.
//
//   node bench/intake.mjs [repeticiones]
import { build } from "esbuild";
import { createServer } from "node:http";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { lanzarNavegador } from "../tests/navegador/pagina.js";
import { crearImagenes } from "../tests/navegador/intake-imagenes.js";

const raiz = join(dirname(fileURLToPath(import.meta.url)), "..");
const REPETICIONES = Number(process.argv[2] ?? 7);
const MB = 1024 * 1024;

// Noise does not compress, so the file sizes follow from the pixel counts.
const RECETAS = [
  { archivo: "grande.png", formato: "PNG", modo: "RGB", ancho: 4200, alto: 4200, ruido: true, opciones: { compress_level: 1 } },
  { archivo: "grande.jpg", formato: "JPEG", modo: "RGB", ancho: 3220, alto: 3220, ruido: true, opciones: { quality: 92, subsampling: 0 } },
];

const { outputFiles } = await build({
  stdin: { contents: 'import { abrirImagen } from "./ui/intake/carga.js"; window.abrirImagen = abrirImagen;', resolveDir: raiz },
  bundle: true,
  format: "iife",
  write: false,
  logLevel: "warning",
});

// The digest needs a secure context: a page served from 127.0.0.1 is one.
const servidor = createServer((_pedido, respuesta) => {
  respuesta.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
  respuesta.end('<!DOCTYPE html><input type="file" id="archivo">');
});
await new Promise((listo) => servidor.listen(0, "127.0.0.1", listo));
const direccion = `http://127.0.0.1:${/** @type {import("node:net").AddressInfo} */ (servidor.address()).port}/`;

const carpeta = mkdtempSync(join(tmpdir(), "veldorantika-bench-"));
const navegador = await lanzarNavegador();
try {
  const imagenes = crearImagenes(RECETAS);
  const pagina = await navegador.newPage();
  await pagina.goto(direccion);
  await pagina.addScriptTag({ content: outputFiles[0].text });

  for (const { archivo } of RECETAS) {
    const ruta = join(carpeta, archivo);
    writeFileSync(ruta, imagenes[archivo]);
    await pagina.setInputFiles("#archivo", ruta);
    const r = await pagina.evaluate(async (repeticiones) => {
      const archivo = /** @type {HTMLInputElement} */ (document.getElementById("archivo")).files[0];
      const bytes = new Uint8Array(await archivo.arrayBuffer());
      const blob = new Blob([bytes]);
      const mediana = (v) => v.slice().sort((a, b) => a - b)[v.length >> 1];
      const carga = [];
      const sola = [];
      const lectura = [];
      const entrega = [];
      let medidas;
      for (let i = 0; i < repeticiones; i++) {
        let t = performance.now();
        const abierta = await window.abrirImagen(archivo);
        carga.push(performance.now() - t);
        medidas = [abierta.mapa.width, abierta.mapa.height];
        abierta.mapa.close();

        t = performance.now();
        const mapa = await createImageBitmap(blob);
        await crypto.subtle.digest("SHA-256", bytes);
        sola.push(performance.now() - t);
        mapa.close();

        t = performance.now();
        await archivo.arrayBuffer();
        lectura.push(performance.now() - t);

        t = performance.now();
        const mapaNuevo = await createImageBitmap(new Blob([bytes]));
        await crypto.subtle.digest("SHA-256", bytes);
        entrega.push(performance.now() - t);
        mapaNuevo.close();
      }
      return {
        carga: mediana(carga),
        sola: mediana(sola),
        lectura: mediana(lectura),
        entrega: mediana(entrega),
        medidas,
        tamano: bytes.length,
      };
    }, REPETICIONES);
    console.log(
      `${archivo}: ${(r.tamano / MB).toFixed(1)} MiB, ${r.medidas[0]}×${r.medidas[1]} px, ${REPETICIONES} repeticiones (medianas)\n` +
        `  carga del programa (leer, reconocer, decodificar, resumen): ${r.carga.toFixed(1)} ms\n` +
        `  createImageBitmap + crypto.subtle.digest solos:            ${r.sola.toFixed(1)} ms\n` +
        `  razón: ${(r.carga / r.sola).toFixed(3)}× (meta ≤ 1.2×)\n` +
        `  desglose: solo leer el archivo (archivo.arrayBuffer):       ${r.lectura.toFixed(1)} ms\n` +
        `            Blob nuevo de los bytes + decodificar + resumen:   ${r.entrega.toFixed(1)} ms`,
    );
  }
} finally {
  await navegador.close();
  servidor.close();
  rmSync(carpeta, { recursive: true, force: true });
}
