// Takes a Chromium screenshot of the built page (build/ui) for checking the theme by eye.
//   node tools/captura.mjs [salida.png] [--ancho N] [--alto N] [--muestra] [--guia] [--superpuesta] [--dialogo]
// --muestra loads a drawn ridge pattern into both panels and places three noted markers
// on panel A; --guia turns panel A's guide on; --superpuesta switches to the overlay
// view; --dialogo leaves the "Limpiar" confirmation of panel A open.
import { parseArgs } from "node:util";
import { servir, lanzarNavegador, abrirPagina } from "../tests/navegador/pagina.js";

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    ancho: { type: "string", default: "1400" },
    alto: { type: "string", default: "900" },
    muestra: { type: "boolean", default: false },
    guia: { type: "boolean", default: false },
    superpuesta: { type: "boolean", default: false },
    dialogo: { type: "boolean", default: false },
  },
});
const salida = positionals[0] ?? "build/captura-chromium.png";

/** A PNG of concentric ridges drawn in the page, returned as base64. */
function dibujarCrestas(semilla) {
  const lienzo = document.createElement("canvas");
  [lienzo.width, lienzo.height] = [420, 520];
  const c = lienzo.getContext("2d");
  c.fillStyle = "#f4f1ea";
  c.fillRect(0, 0, lienzo.width, lienzo.height);
  c.strokeStyle = "#2b2b2b";
  c.lineWidth = 4;
  for (let r = 8; r < 300; r += 11) {
    c.beginPath();
    c.ellipse(210 + semilla * 12, 250, r * 0.8, r, semilla * 0.2, 0, 2 * Math.PI);
    c.stroke();
  }
  return lienzo.toDataURL("image/png").split(",")[1];
}

const servidor = await servir();
const navegador = await lanzarNavegador();
try {
  const { pagina, errores } = await abrirPagina(navegador, servidor.base, { ancho: Number(values.ancho), alto: Number(values.alto) });
  const panel = (n) => pagina.locator(`#paneles > .panel:nth-child(${n})`);
  const parte = (n, nombre) => panel(n).locator(`[data-parte="${nombre}"]`);

  if (values.muestra) {
    for (const n of [1, 2]) {
      const base64 = await pagina.evaluate(dibujarCrestas, n);
      await parte(n, "archivo").setInputFiles({ name: `huella_${n === 1 ? "A_captura_FS88" : "B_referencia"}.png`, mimeType: "image/png", buffer: Buffer.from(base64, "base64") });
      await pagina.waitForFunction((sel) => document.querySelector(sel)?.textContent.includes(".png"), `#paneles > .panel:nth-child(${n}) [data-parte="archivo-nombre"]`);
    }
    await parte(1, "modo-marcar").click();
    const caja = await parte(1, "lienzo").boundingBox();
    for (const [fx, fy, nota] of [[0.42, 0.38, "Bifurcación"], [0.58, 0.52, ""], [0.47, 0.68, "Final de cresta cerca del núcleo"]]) {
      await pagina.mouse.click(caja.x + caja.width * fx, caja.y + caja.height * fy);
      await pagina.locator("dialog input").fill(nota);
      await pagina.keyboard.press("Enter");
      await pagina.waitForSelector("dialog", { state: "detached" });
    }
  }
  if (values.guia) await parte(1, "guia").click();
  if (values.superpuesta) await pagina.click("#ver-superpuesta");
  if (values.dialogo) {
    await parte(1, "limpiar").click();
    await pagina.waitForSelector("dialog[open]");
  }

  await pagina.evaluate(() => document.fonts.ready);
  await pagina.waitForTimeout(300);
  await pagina.screenshot({ path: salida });
  console.log(`captura: ${salida}`);
  for (const e of errores) console.error(`error de la página: ${e}`);
} finally {
  await navegador.close();
  await servidor.cerrar();
}
