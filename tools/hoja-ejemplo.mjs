// Renders the exports of a real-looking comparison, for checking them by eye:
// two synthetic impressions of one finger (a latent, turned and shifted, and a
// reference), corresponding features marked with notes on both, case data
// filled in. The page runs in Debian's Chromium with the host faked at the
// bridge; the PNGs that the page hands to the save command are written out.
//   node tools/hoja-ejemplo.mjs [carpeta]        (default build/hoja-ejemplo)
// Writes hoja-lado.png, hoja-superpuesta.png and realzada-A.png, and prints the
// suggested names and the text chunks of each.
import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { servir, lanzarNavegador, abrirPagina } from "../tests/navegador/pagina.js";
import { codificar, textos } from "../tests/ui/export/png.js";
import { crearEstado } from "../ui/model/estado.js";
import { aPantalla, capasVisibles } from "../ui/view/geometria.js";
import { huellaSintetica, puntoDelDedo } from "./huella-sintetica.mjs";

const carpeta = process.argv[2] ?? "build/hoja-ejemplo";
await mkdir(carpeta, { recursive: true });

const LATENTE = { ancho: 440, alto: 520, opciones: { giro: -11, dx: 0.05, dy: -0.04, semilla: 7, tinta: [70, 52, 40] } };
const REFERENCIA = { ancho: 520, alto: 620, opciones: { semilla: 3 } };
/** Features of the finger, in finger units from the core, with the examiner's notes. */
const RASGOS = [
  [0.0, 0.0, "núcleo"],
  [-0.18, 0.12, "bifurcación"],
  [0.16, -0.2, "final de cresta"],
  [0.05, 0.28, ""],
  [-0.1, -0.3, "islote cerca del borde superior, cresta corta entre dos bifurcaciones"],
];

const servidor = await servir();
const navegador = await lanzarNavegador();
try {
  const { pagina, errores } = await abrirPagina(navegador, servidor.base);
  const parte = (id, nombre) => pagina.locator(`#panel-${id} [data-parte="${nombre}"]`);
  const estado = crearEstado();

  for (const [id, huella, nombre] of [["A", LATENTE, "latente_FS88_dedo_indice.png"], ["B", REFERENCIA, "referencia_decadactilar.png"]]) {
    const png = codificar(huella.ancho, huella.alto, huellaSintetica(huella.ancho, huella.alto, huella.opciones));
    await parte(id, "archivo").setInputFiles({ name: nombre, mimeType: "image/png", buffer: png });
    await pagina.waitForFunction(
      ([sel, texto]) => document.querySelector(sel)?.textContent.startsWith(texto),
      [`#panel-${id} [data-parte="archivo-nombre"]`, nombre],
    );
    estado.paneles[id].imagen = { identidad: { nombre, sha256: null }, fuente: null, ancho: huella.ancho, alto: huella.alto };
  }
  await parte("A", "contraste").fill("140");
  await parte("A", "grises").fill("100");
  estado.paneles.A.contraste = 140;

  // Each feature, clicked where the panel shows it, with its note.
  for (const [id, huella] of [["A", LATENTE], ["B", REFERENCIA]]) {
    await parte(id, "modo-marcar").click();
    const caja = await parte(id, "lienzo").boundingBox();
    const vista = await parte(id, "lienzo").evaluate((c) => ({ ancho: c.clientWidth, alto: c.clientHeight }));
    const [capa] = capasVisibles(estado, id, vista);
    for (const [u, v, nota] of RASGOS) {
      const { nx, ny } = puntoDelDedo(huella.ancho, huella.alto, huella.opciones, u, v);
      const p = aPantalla(capa.t, capa.imagen, nx, ny);
      await pagina.mouse.click(caja.x + p.x, caja.y + p.y);
      await pagina.locator("dialog input").fill(nota);
      await pagina.keyboard.press("Enter");
      await pagina.waitForSelector("dialog", { state: "detached" });
    }
    await parte(id, "modo-mover").click();
  }

  await pagina.fill("#caso", "EXP-2026-014 / Captura FS88");
  await pagina.fill("#operador", "Perito Marta Ruiz Ñáñez");
  await pagina.fill(
    "#observacion",
    "Crestas tenues en la zona central de la latente; la referencia es decadactilar entintada. " +
      "Se marcan cinco puntos característicos en ambas muestras, con la misma numeración, para su cotejo visual.",
  );

  /** Clicks a button and writes the PNG that reaches the host. */
  const guardar = async (selector, archivo) => {
    const antes = await pagina.evaluate(() => window.__REGISTRO__.pedidos.length);
    await pagina.click(selector);
    await pagina.waitForFunction((n) => window.__REGISTRO__.pedidos.slice(n).some((p) => p.operacion === "guardar_archivo"), antes);
    const pedido = await pagina.evaluate((n) => window.__REGISTRO__.pedidos.slice(n).find((p) => p.operacion === "guardar_archivo"), antes);
    const bytes = new Uint8Array(pedido.cuerpo);
    await writeFile(join(carpeta, archivo), bytes);
    console.log(`${join(carpeta, archivo)}  ←  ${decodeURIComponent(pedido.cabeceras.nombre)}`);
    for (const [clave, texto] of textos(bytes)) console.log(`    ${clave}: ${texto}`);
  };

  await guardar("#exportar-png", "hoja-lado.png");
  await guardar(`#panel-A [data-parte="guardar-realzada"]`, "realzada-A.png");
  await pagina.click("#ver-superpuesta");
  // The reference laid over the latent: turned, shifted and scaled until the ridges meet.
  const { giro, dx, dy } = LATENTE.opciones;
  const escala = (Math.min(LATENTE.ancho, LATENTE.alto) / Math.min(REFERENCIA.ancho, REFERENCIA.alto)) *
    (Math.max(REFERENCIA.ancho, REFERENCIA.alto) / Math.max(LATENTE.ancho, LATENTE.alto));
  await pagina.locator("#sup-escala").fill(String(Math.round(escala * 100)));
  await pagina.locator("#sup-rotacion").fill(String(giro));
  await pagina.locator("#sup-x").fill(String(dx * LATENTE.ancho));
  await pagina.locator("#sup-y").fill(String(dy * LATENTE.alto));
  await guardar("#exportar-png", "hoja-superpuesta.png");
  if (errores.length) console.error("errores de la página:", errores);
} finally {
  await navegador.close();
  await servidor.cerrar();
}
