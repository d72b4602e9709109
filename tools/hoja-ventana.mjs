// The exports of a real-looking comparison made with the real program, for
// checking them by eye: under a virtual X display the program is started, two
// synthetic impressions of one finger are loaded through its file dialog,
// features are marked with notes, the case bar is filled in, and the sheet and
// the enhanced image are saved through its save dialog. The clicks land where
// the same page, driven alongside in Chromium at the window's size, lays out
// each control.
//   node tools/hoja-ventana.mjs [carpeta] [ejecutable]
// (default build/hoja-ventana and build/veldorantika-print). Needs xvfb-run and
// xdotool (tools/paquetes-debian.txt). Writes hoja.png, realzada-A.png and
// hoja-superpuesta.png and prints the text chunks of each.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { setTimeout as pausa } from "node:timers/promises";
import { servir, lanzarNavegador, abrirPagina } from "../tests/navegador/pagina.js";
import { codificar, textos } from "../tests/ui/export/png.js";
import { crearEstado } from "../ui/model/estado.js";
import { aPantalla, capasVisibles } from "../ui/view/geometria.js";
import { huellaSintetica, puntoDelDedo } from "./huella-sintetica.mjs";

const carpeta = resolve(process.argv[2] ?? "build/hoja-ventana");
const programa = resolve(process.argv[3] ?? "build/veldorantika-print");

if (process.env.VELDORANTIKA_EN_XVFB !== "1") {
  const estado = mkdtempSync(join(tmpdir(), "veldorantika-estado-"));
  const hijo = spawn("xvfb-run", ["-a", "-s", "-screen 0 1920x1080x24", process.execPath, process.argv[1], carpeta, programa], {
    stdio: "inherit",
    // A state folder of its own: no recovery record of the user's is offered to the program.
    env: { ...process.env, VELDORANTIKA_EN_XVFB: "1", XDG_STATE_HOME: estado },
  });
  hijo.on("exit", (codigo) => {
    rmSync(estado, { recursive: true, force: true });
    process.exit(codigo ?? 1);
  });
} else {
  await mkdir(carpeta, { recursive: true });
  await comparar();
}

async function comparar() {
  const LATENTE = { ancho: 440, alto: 520, opciones: { giro: -11, dx: 0.05, dy: -0.04, semilla: 7, tinta: [70, 52, 40] } };
  const REFERENCIA = { ancho: 520, alto: 620, opciones: { semilla: 3 } };
  const RASGOS = [
    [0.0, 0.0, "nucleo"],
    [-0.18, 0.12, "bifurcacion"],
    [0.16, -0.2, "final de cresta"],
    [0.05, 0.28, ""],
  ];
  const huellas = { A: { ...LATENTE, archivo: "latente_FS88.png" }, B: { ...REFERENCIA, archivo: "referencia.png" } };
  for (const h of Object.values(huellas)) {
    await writeFile(join(carpeta, h.archivo), codificar(h.ancho, h.alto, huellaSintetica(h.ancho, h.alto, h.opciones)));
  }

  const xdotool = (...args) => execFileSync("xdotool", args.map(String)).toString().trim();
  const ventanasDe = (pid) => {
    try {
      return xdotool("search", "--onlyvisible", "--pid", pid).split("\n").filter(Boolean);
    } catch {
      return [];
    }
  };

  const servidor = await servir();
  const navegador = await lanzarNavegador();
  const real = spawn(programa, [], { env: { ...process.env, GDK_BACKEND: "x11" }, stdio: "ignore" });
  try {
    let principal = null;
    for (let i = 0; i < 60 && !principal; i++) {
      principal = ventanasDe(real.pid)[0] ?? null;
      if (!principal) await pausa(500);
    }
    if (!principal) throw new Error("la ventana del programa no apareció");
    // Tall enough that the page never scrolls once the marker lists fill: the clicks
    // are aimed by the layout of a page that is not scrolled.
    xdotool("windowsize", "--sync", principal, 1400, 1080);
    const geometria = Object.fromEntries(
      xdotool("getwindowgeometry", "--shell", principal)
        .split("\n")
        .map((l) => l.split("="))
        .map(([clave, valor]) => [clave, Number(valor)]),
    );
    const { X: izquierda, Y: arriba, WIDTH: ancho, HEIGHT: alto } = geometria;
    await pausa(4000);

    // The same page in Chromium, at the window's size: where each control lies.
    const { pagina } = await abrirPagina(navegador, servidor.base, { ancho, alto });
    const desborda = () => pagina.evaluate(() => document.scrollingElement.scrollHeight > innerHeight);
    const centro = async (selector) => {
      const caja = await pagina.locator(selector).boundingBox();
      return { x: Math.round(caja.x + caja.width / 2), y: Math.round(caja.y + caja.height / 2) };
    };
    // One real pointer click on the screen; a click chained after a window-relative
    // move would also be sent to that window as an event of its own, and count twice.
    const clicReal = async ({ x, y }) => {
      xdotool("mousemove", "--sync", izquierda + x, arriba + y);
      xdotool("click", "1");
      await pausa(400);
    };
    /** Clicks a control in both pages. */
    const clic = async (selector) => {
      const punto = await centro(selector);
      await pagina.click(selector);
      await clicReal(punto);
    };
    /**
     * Opens the real program's file dialog (a window of its own) with a click
     * and answers it with a path.
     */
    const dialogoArchivo = async (punto, ruta, conSeleccion) => {
      const antes = new Set(ventanasDe(real.pid));
      await clicReal(punto);
      let dialogo = null;
      for (let i = 0; i < 40 && !dialogo; i++) {
        dialogo = ventanasDe(real.pid).find((v) => !antes.has(v)) ?? null;
        if (!dialogo) await pausa(250);
      }
      if (!dialogo) throw new Error("el diálogo de archivos no apareció");
      await pausa(800);
      // Without a window manager the keyboard follows the pointer: rest it on the dialog too.
      xdotool("windowfocus", "--sync", dialogo, "mousemove", "--window", dialogo, 30, 30);
      xdotool("key", "--clearmodifiers", conSeleccion ? "ctrl+a" : "ctrl+l");
      xdotool("type", "--delay", 15, ruta);
      await pausa(300);
      xdotool("key", "Return");
      for (let i = 0; i < 40 && ventanasDe(real.pid).includes(dialogo); i++) await pausa(250);
      await pausa(800);
    };
    const escribir = async (selector, texto) => {
      await clic(selector);
      await pagina.fill(selector, texto);
      xdotool("type", "--delay", 15, texto);
      await pausa(500);
    };

    const estado = crearEstado();
    for (const id of ["A", "B"]) {
      const h = huellas[id];
      const boton = await centro(`#panel-${id} [data-parte="cargar"]`);
      await dialogoArchivo(boton, join(carpeta, h.archivo), false);
      await pagina.setInputFiles(`#panel-${id} [data-parte="archivo"]`, join(carpeta, h.archivo));
      estado.paneles[id].imagen = { identidad: { nombre: h.archivo, sha256: null }, fuente: null, ancho: h.ancho, alto: h.alto };
    }

    for (const id of ["A", "B"]) {
      const h = huellas[id];
      await clic(`#panel-${id} [data-parte="modo-marcar"]`);
      const lienzo = pagina.locator(`#panel-${id} [data-parte="lienzo"]`);
      const caja = await lienzo.boundingBox();
      const vista = await lienzo.evaluate((c) => ({ ancho: c.clientWidth, alto: c.clientHeight }));
      const [capa] = capasVisibles(estado, id, vista);
      for (const [u, v, nota] of RASGOS) {
        const { nx, ny } = puntoDelDedo(h.ancho, h.alto, h.opciones, u, v);
        const p = aPantalla(capa.t, capa.imagen, nx, ny);
        const punto = { x: Math.round(caja.x + p.x), y: Math.round(caja.y + p.y) };
        await pagina.mouse.click(punto.x, punto.y);
        await pagina.locator("dialog input").fill(nota);
        await pagina.keyboard.press("Enter");
        await clicReal(punto);
        await pausa(400);
        if (nota) xdotool("type", "--delay", 15, nota);
        xdotool("key", "Return");
        await pausa(400);
      }
      await clic(`#panel-${id} [data-parte="modo-mover"]`);
    }

    await escribir("#caso", "EXP-2026-014");
    await escribir("#operador", "Perito de turno");
    await escribir("#observacion", "Crestas tenues en la zona central de la latente; cuatro puntos marcados en ambas muestras.");

    if (await desborda()) throw new Error("la página no cabe en la ventana: los clics no caerían donde se apuntan");

    // Panel A's rotation slider clicked at 62% of its track: about 45°, so that the
    // enhanced image shows its transparent corners.
    const deslizador = pagina.locator(`#panel-A [data-parte="rotacion"]`);
    const pista = await deslizador.boundingBox();
    const giro = { x: Math.round(pista.x + pista.width * 0.62), y: Math.round(pista.y + pista.height / 2) };
    await pagina.mouse.click(giro.x, giro.y);
    await clicReal(giro);

    const salidas = [
      [null, "#exportar-png", "hoja.png"],
      [null, `#panel-A [data-parte="guardar-realzada"]`, "realzada-A.png"],
      ["#ver-superpuesta", "#exportar-png", "hoja-superpuesta.png"],
    ];
    for (const [antes, selector, archivo] of salidas) {
      if (antes) await clic(antes);
      const ruta = join(carpeta, archivo);
      await dialogoArchivo(await centro(selector), ruta, true);
      for (let i = 0; i < 40 && !existsSync(ruta); i++) await pausa(250);
      if (!existsSync(ruta)) throw new Error(`no se guardó ${ruta}`);
      console.log(ruta);
      for (const [clave, texto] of textos(new Uint8Array(await readFile(ruta)))) console.log(`    ${clave}: ${texto}`);
    }
  } catch (error) {
    // What the display showed when it went wrong, for finding out why.
    execFileSync("import", ["-window", "root", join(carpeta, "fallo.png")]);
    console.error(`pantalla en el momento del fallo: ${join(carpeta, "fallo.png")}`);
    throw error;
  } finally {
    real.kill();
    await navegador.close();
    await servidor.cerrar();
  }
}
