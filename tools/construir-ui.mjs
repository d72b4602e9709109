// Bundles the interface into the built-in documents under build/ui/:
// index.html, assets/estilo.css, assets/index.js, the exports' worker
// assets/revelado.js and the intake's worker assets/apertura.js. The host
// embeds exactly these.
import { build } from "esbuild";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const raiz = join(dirname(fileURLToPath(import.meta.url)), "..");
const salida = process.argv[2] ?? join(raiz, "build", "ui");

await mkdir(join(salida, "assets"), { recursive: true });
await build({
  entryPoints: { index: join(raiz, "ui", "main.js"), estilo: join(raiz, "ui", "estilo.css") },
  outdir: join(salida, "assets"),
  entryNames: "[name]",
  bundle: true,
  format: "esm",
  target: ["es2022"],
  minify: true,
  legalComments: "none",
  logLevel: "warning",
});
// A worker's script is a classic script of its own, which every engine starts.
await build({
  entryPoints: { revelado: join(raiz, "ui", "export", "revelado-trabajo.js"), apertura: join(raiz, "ui", "intake", "apertura-trabajo.js") },
  outdir: join(salida, "assets"),
  entryNames: "[name]",
  bundle: true,
  format: "iife",
  target: ["es2022"],
  minify: true,
  legalComments: "none",
  logLevel: "warning",
});
await writeFile(join(salida, "index.html"), await readFile(join(raiz, "ui", "index.html")));
