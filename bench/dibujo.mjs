// Benchmark of the panel redraw in Chromium (not a test): for 2000² and 4000²
// prints, side by side and superposed, at pixel ratio 1 and 2, the median time
// of a redraw after a drag step and after a brightness step, beside the raw
// cost of drawing the same bitmaps with the same transforms and no filter; then
// a drag step at zoom 3, where the full-resolution filtered copies are drawn,
// and the time to build one full-resolution copy (done in the background).
// Usage: node bench/dibujo.mjs [repeticiones]
import { servir, lanzarNavegador, empaquetar } from "../tests/navegador/pagina.js";

const repeticiones = Number(process.argv[2] ?? 20);
const PAGINA = `<!DOCTYPE html><html lang="es"><head><meta charset="utf-8"><title>Banco de dibujo</title>
<script type="module" src="/banco/dibujo.js"></script></head><body></body></html>`;

const codigo = await empaquetar(`import "./bench/dibujo-banco.js";`);
const servidor = await servir({ "/banco/dibujo.html": PAGINA, "/banco/dibujo.js": codigo });
const navegador = await lanzarNavegador();
const ms = (v) => v.toFixed(1).padStart(7);
const veces = (v) => `${v.toFixed(2)}×`.padStart(7);

console.log(`Redibujo de los paneles, mediana de ${repeticiones} (ms); proporción frente al dibujo crudo`);
console.log("                         ajuste a la vista                        zoom 3");
console.log("lado  razón  vista        crudo  arrastre         brillo            crudo  arrastre         copia completa");
try {
  for (const razon of [1, 2]) {
    const contexto = await navegador.newContext({ viewport: { width: 1920, height: 1000 }, deviceScaleFactor: razon });
    const pagina = await contexto.newPage();
    pagina.on("pageerror", (e) => console.error(String(e)));
    await pagina.goto(`${servidor.base}/banco/dibujo.html`);
    await pagina.waitForFunction(() => "__BANCO__" in window);
    for (const lado of [2000, 4000]) {
      for (const superpuesta of [false, true]) {
        const r = await pagina.evaluate((o) => window.__BANCO__.medir(o), { lado, superpuesta, repeticiones, calidadCruda: process.env.CALIDAD ?? "high" });
        console.log(
          `${String(lado).padEnd(5)} ${String(razon).padEnd(6)} ${(superpuesta ? "superpuesta" : "lado a lado").padEnd(11)}` +
            `${ms(r.crudo)} ${ms(r.arrastre)} ${veces(r.arrastre / r.crudo)} ${ms(r.brillo)} ${veces(r.brillo / r.crudo)}  ` +
            `${ms(r.crudoZoom)} ${ms(r.arrastreZoom)} ${veces(r.arrastreZoom / r.crudoZoom)} ${ms(r.completa)}`,
        );
      }
    }
    await contexto.close();
  }
} finally {
  await navegador.close();
  await servidor.cerrar();
}
