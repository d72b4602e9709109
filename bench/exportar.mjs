// Benchmark of the exports in Chromium (not a test): the comparison sheet of two
// 4000 × 4000 prints and the enhanced image of a 4000 × 4000 print (turned 0°,
// 90° and 180°), with 1000 × 1000 prints for scale. Each export runs through the
// program's own path up to the host, beside the raw draw plus PNG encoding of
// the same pixels. Medians in ms; "frío" changes the settings just before, so
// that the filtered copies the export draws are made inside it (the sheet's at
// the scale it draws the prints, the enhanced image's at full resolution);
// "caliente" finds them made, as after the screen has settled; "nueva" exports
// images just loaded, nothing drawn or kept for them yet.
// Usage: node bench/exportar.mjs [repeticiones]
import { servir, lanzarNavegador, empaquetar } from "../tests/navegador/pagina.js";

const repeticiones = Number(process.argv[2] ?? 5);
const PAGINA = `<!DOCTYPE html><html lang="es"><head><meta charset="utf-8"><title>Banco de exportación</title>
<script type="module" src="/banco/exportar.js"></script></head><body></body></html>`;

const codigo = await empaquetar(`import "./bench/exportar-banco.js";`);
const servidor = await servir({ "/banco/exportar.html": PAGINA, "/banco/exportar.js": codigo });
const navegador = await lanzarNavegador();
const ms = (v) => v.toFixed(0).padStart(7);
const veces = (v) => `${v.toFixed(2)}×`.padStart(7);

console.log(`Exportaciones, mediana de ${repeticiones} (ms); proporción frente a dibujo crudo + codificación PNG de los mismos píxeles`);
console.log("exportación                    crudo     frío           caliente         nueva");
try {
  const pagina = await navegador.newPage();
  pagina.on("pageerror", (e) => console.error(String(e)));
  await pagina.goto(`${servidor.base}/banco/exportar.html`);
  await pagina.waitForFunction(() => "__BANCO__" in window);
  const fila = (nombre, m) =>
    console.log(
      `${nombre.padEnd(28)}${ms(m.crudo)}${ms(m.frio)} ${veces(m.frio / m.crudo)}${ms(m.caliente)} ${veces(m.caliente / m.crudo)}` +
        `${ms(m.nueva)} ${veces(m.nueva / m.crudo)}`,
    );
  // A print of the size a 500 dpi reader gives, for scale, then the 4000² prints.
  for (const [lado, rotacion] of [[1000, 0], [4000, 0], [4000, 90], [4000, 180]]) {
    const r = await pagina.evaluate((o) => window.__BANCO__.medir(o), { lado, rotacion, repeticiones });
    if (rotacion === 0) fila(`hoja 1920 px, 2 × ${lado}²`, r.hoja);
    fila(`realzada ${lado}², ${rotacion}°`, r.realzada);
  }
} finally {
  await navegador.close();
  await servidor.cerrar();
}
