// Measures the intake of large images in Chromium: the program's own opening of a
// chosen file (read, sniff, decode, digest, look for a visible pixel) beside the
// bare decoder and digest on the same bytes, in one run. Two references: the
// least that any intake reading the file once must do (read, then decode and
// digest at once), and the decoder and digest alone on bytes already in memory,
// which leaves out the reading of the file. Both wrap the bytes in a new Blob
// each time, as an intake must: a Blob decoded before decodes faster, which the
// last line shows.
//
// Then, in the real program (WebKitGTK under xvfb-run), files it refuses
// dropped on a panel from another program: the time to the refusal's message
// and the longest gap between the page's frames meanwhile (see soltadasRechazadas).
//
//   node bench/intake.mjs [repeticiones]
import { build } from "esbuild";
import { execFileSync } from "node:child_process";
import { createServer } from "node:http";
import { closeSync, mkdtempSync, openSync, rmSync, truncateSync, writeFileSync, writeSync } from "node:fs";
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
// The intake's worker, served where the page starts it, as the program serves it.
const trabajo = await build({
  entryPoints: [join(raiz, "ui", "intake", "apertura-trabajo.js")],
  bundle: true,
  format: "iife",
  write: false,
  logLevel: "warning",
});
const DOCUMENTOS = { "/assets/apertura.js": trabajo.outputFiles[0].text };

// The digest needs a secure context: a page served from 127.0.0.1 is one.
const servidor = createServer((pedido, respuesta) => {
  const documento = DOCUMENTOS[pedido.url ?? "/"];
  respuesta.writeHead(200, { "Content-Type": documento ? "text/javascript; charset=utf-8" : "text/html; charset=utf-8" });
  respuesta.end(documento ?? '<!DOCTYPE html><input type="file" id="archivo">');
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
      const tipo = archivo.name.endsWith(".png") ? "image/png" : "image/jpeg";
      const blobUsado = new Blob([bytes], { type: tipo });
      const mediana = (v) => v.slice().sort((a, b) => a - b)[v.length >> 1];
      /** Decode and digest of bytes in memory, both at once, the decoder given a new Blob as any intake must. */
      const decodificarYResumir = async (datos) => {
        const [mapa] = await Promise.all([createImageBitmap(new Blob([datos], { type: tipo })), crypto.subtle.digest("SHA-256", datos)]);
        return mapa;
      };
      const tiempos = { carga: [], minima: [], sola: [], lectura: [], usado: [] };
      let medidas;
      const cronometrar = async (nombre, tarea) => {
        const t = performance.now();
        const mapa = await tarea();
        tiempos[nombre].push(performance.now() - t);
        mapa?.close();
      };
      const tareas = [
        () =>
          cronometrar("carga", async () => {
            const { mapa } = await window.abrirImagen(archivo);
            medidas = [mapa.width, mapa.height];
            return mapa;
          }),
        () => cronometrar("minima", async () => decodificarYResumir(new Uint8Array(await archivo.arrayBuffer()))),
        () => cronometrar("sola", () => decodificarYResumir(bytes)),
        () => cronometrar("lectura", async () => void (await archivo.arrayBuffer())),
        () =>
          cronometrar("usado", async () => {
            const mapa = await createImageBitmap(blobUsado);
            await crypto.subtle.digest("SHA-256", bytes);
            return mapa;
          }),
      ];
      // Each repetition starts at the next task, so that no figure always follows the same one.
      for (let i = 0; i < repeticiones; i++) {
        for (let k = 0; k < tareas.length; k++) await tareas[(i + k) % tareas.length]();
      }
      return { ...Object.fromEntries(Object.entries(tiempos).map(([k, v]) => [k, mediana(v)])), medidas, tamano: bytes.length };
    }, REPETICIONES);
    const fila = (texto, ms, razon) => `  ${texto.padEnd(66)}${ms.toFixed(1).padStart(7)} ms${razon ? `   razón ${(r.carga / ms).toFixed(3)}×` : ""}`;
    console.log(
      [
        `${archivo}: ${(r.tamano / MB).toFixed(1)} MiB, ${r.medidas[0]}×${r.medidas[1]} px, ${REPETICIONES} repeticiones (medianas; meta ≤ 1.2×)`,
        fila("carga del programa (leer, reconocer, decodificar, resumen, mirar)", r.carga),
        fila("lo mínimo igual: leer una vez, createImageBitmap ∥ digest", r.minima, true),
        fila("createImageBitmap ∥ digest solos, bytes ya en memoria, Blob nuevo", r.sola, true),
        `  desglose:`,
        fila("  solo leer el archivo (archivo.arrayBuffer)", r.lectura),
        fila("  createImageBitmap + digest seguidos sobre un Blob ya decodificado", r.usado),
      ].join("\n"),
    );
  }
} finally {
  await navegador.close();
  servidor.close();
  rmSync(carpeta, { recursive: true, force: true });
}

// Pictures too large, refused from their header, the large files above, a
// fully transparent picture, and two JPEGs that are all structure (ten million
// empty segments; 511 MiB of fill bytes), as the page lives them in each engine:
// time to the first frame after the message or the decoded picture, and the
// longest frame gap meanwhile (meta: message within 500 ms, no gap above two
// idle frames).
{
  const { medirEnMotores } = await import("./intake-motores.js");
  const { png, pngTransparente } = await import("../tests/ui/intake/archivos.js");
  const enorme = png({ ancho: 16384, alto: 16384 });
  const archivos = {
    "enorme.png": enorme,
    "enorme-cortada.png": enorme.subarray(0, 266),
    ...crearImagenes(RECETAS),
    // Nothing to see: the whole picture is looked at, and its data inflated to tell it from a failed decode.
    "transparente.png": pngTransparente(4200, 4200),
    "segmentos.jpg": jpegDeSegmentos(10_000_000),
    "relleno.jpg": jpegDeRelleno(511 * MB),
  };
  const avisos = new Set(["enorme.png", "enorme-cortada.png", "segmentos.jpg", "relleno.jpg"]);
  for (const { motor, reposo, peorReposo, filas } of await medirEnMotores(outputFiles[0].text, DOCUMENTOS, archivos, avisos, REPETICIONES)) {
    console.log(`${motor}: página trivial en reposo, fotograma ${reposo.toFixed(1)} ms (el más largo ${peorReposo.toFixed(1)} ms)`);
    for (const { nombre, tamano, resultado, ms, hueco, peorHueco } of filas) {
      const medida = tamano < MB ? `${tamano} B` : `${(tamano / MB).toFixed(1)} MiB`;
      console.log(`  ${`${nombre} (${medida})`.padEnd(30)}${ms.toFixed(1).padStart(8)} ms hasta el fotograma; hueco mayor ${hueco.toFixed(1)} ms (peor ${peorHueco.toFixed(1)})   ${resultado}`);
    }
  }
}

/** A JPEG of `n` empty comment segments and no frame: refused as damaged once every segment is read. */
function jpegDeSegmentos(n) {
  const b = Buffer.alloc(4 + 4 * n);
  b.set([0xff, 0xd8]);
  for (let i = 2; i < 2 + 4 * n; i += 4) b.set([0xff, 0xfe, 0x00, 0x02], i);
  b.set([0xff, 0xd9], b.length - 2);
  return b;
}

/** A JPEG start followed by nothing but fill bytes, `tamano` bytes in all. */
function jpegDeRelleno(tamano) {
  const b = Buffer.alloc(tamano, 0xff);
  b[1] = 0xd8;
  return b;
}

/**
 * Refused files dropped on panel A of the real program, with the real pointer
 * from another program's window: sparse files, so that only their first bytes
 * are on disk. Chromium has no part in this: it is the host's drop bridge that
 * delivers the files. Targets: the message within 0.5 s, no frame gap above 100 ms.
 */
function soltadasRechazadas() {
  const construccion = join(raiz, "build");
  execFileSync("cmake", ["--build", construccion, "--target", "bench-soltar", "fuente-arrastre"], { stdio: "ignore" });
  const archivos = mkdtempSync(join(tmpdir(), "veldorantika-bench-soltar-"));
  try {
    const escasos = [
      ["informe-256.png", "%!PS-Adobe-3.0\n", 256 * MB],
      ["informe-1G.png", "%!PS-Adobe-3.0\n", 1024 * MB],
      ["enorme-64G.png", "\x89PNG\r\n\x1a\n", 64 * 1024 * MB],
    ].map(([nombre, cabecera, tamano]) => {
      const ruta = join(archivos, nombre);
      const fd = openSync(ruta, "w");
      writeSync(fd, Buffer.from(cabecera, "latin1"));
      closeSync(fd);
      truncateSync(ruta, tamano);
      return ruta;
    });
    console.log("Soltadas rechazadas en el programa real (WebKitGTK, xvfb-run):");
    const salida = execFileSync(
      "xvfb-run",
      ["-a", "-s", "-screen 0 1920x1080x24", join(construccion, "bench-soltar"), join(construccion, "tests/host/fuente-arrastre"), ...escasos],
      // A state folder of its own, beside the dropped files: no recovery record of the user's is offered.
      { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 1800_000, env: { ...process.env, XDG_STATE_HOME: archivos } },
    );
    console.log(salida.trimEnd().replace(/^/gm, "  "));
  } finally {
    rmSync(archivos, { recursive: true, force: true });
  }
}

soltadasRechazadas();
