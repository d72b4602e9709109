// Benchmark of the panel drawing in the built page (not a test), in Chromium
// and in WebKitGTK (the engine of the real window, its MiniBrowser under a
// virtual display), the host faked at the bridge. Two prints of 2000² and then
// of 4000² pixels are loaded through the panels' file choosers; for each size,
// side by side and superposed, without markers and with 2 × 1000 markers
// listed, every step is timed from its input event to the next frame rendered:
// brightness, contrast, grayscale, invert, rotation, zoom by the wheel, a drag
// step (side by side also with the views linked, both prints moving), the
// overlay's wheel and drag steps with the views linked and the colour view on,
// the overlay's opacity and offset, and a loupe move. Also the first
// frame after a print is loaded, which makes its textures. Medians in ms, each
// beside the frame of a trivial page measured in the same engine and run.
// Needs the built page (cmake --build build), and xvfb-run with WebKitGTK's
// MiniBrowser for the second engine.
//
//   node bench/dibujo.mjs [repeticiones]
//
// Each step's figure is its median; beside it, the share of its steps that
// took more than 1.5 trivial frames (a step either makes the next frame or
// takes two, so the median alone flips between the two with the machine's load).
//
// LADOS="[2000]" measures other sizes. The figures are split into the input
// event's handler (the synchronisation of every control and list), the frame
// callback that redraws the panels and the loupe, and the rest of the frame.
import { crearEstado } from "../ui/model/estado.js";
import { serializarMarcadores } from "../ui/files/marcadores.js";
import { memoriaTexturas } from "../ui/view/gpu.js";
import { motoresDePagina } from "./motores.js";

const REPETICIONES = Number(process.argv[2] ?? 15);
const LADOS = JSON.parse(process.env.LADOS ?? "[2000, 4000]");
/** The largest step, in trivial frames, that still meets the target. */
const OBJETIVO = 1.5;

/** A markers_only file with 1000 markers on each panel. */
function archivoMarcadores() {
  const estado = crearEstado();
  for (const id of ["A", "B"]) {
    estado.paneles[id].marcadores = Array.from({ length: 1000 }, (_, i) => ({
      nx: (i % 40) / 40 + 0.01,
      ny: Math.floor(i / 40) / 25 + 0.01,
      color: "#06b6d4",
      nota: `Minucia ${i + 1}: bifurcación`,
    }));
  }
  return serializarMarcadores(estado, { caso: "BANCO", operador: "Perito", observacion: "" });
}

/**
 * Runs in the built page, freshly opened, in either engine: every figure for
 * one size of print, as medians in ms (the first run of each series warms up).
 * @param {{ lado: number, marcadores: string, repeticiones: number }} encargo
 */
async function medirPagina({ lado, marcadores, repeticiones }) {
  const medio = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
  const fotograma = () =>
    new Promise((listo) =>
      requestAnimationFrame(() => {
        const canal = new MessageChannel();
        canal.port1.onmessage = () => listo(undefined);
        canal.port2.postMessage(0);
      }),
    );
  const pausa = (ms) => new Promise((listo) => setTimeout(listo, ms));
  const hasta = async (condicion) => {
    while (!condicion()) await pausa(2);
  };
  const parte = (id, nombre) => /** @type {HTMLElement} */ (document.querySelector(`#panel-${id} [data-parte="${nombre}"]`));
  const elegir = (selector, archivo) => {
    const eleccion = new DataTransfer();
    eleccion.items.add(archivo);
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
  };
  /** Answers every dialog that opens within a short while, preferring the given buttons. */
  const responder = async (preferidos) => {
    for (let quietos = 0; quietos < 25; quietos++) {
      const abierto = document.querySelector("dialog[open]");
      if (!abierto) {
        await pausa(10);
        continue;
      }
      quietos = 0;
      const botones = [...abierto.querySelectorAll("button")];
      const boton = preferidos.map((t) => botones.find((b) => b.textContent === t)).find(Boolean) ?? botones.find((b) => b.classList.contains("primary")) ?? botones[0];
      boton.click();
      // The next question may come in the same dialog element.
      await pausa(30);
    }
  };

  /** A print-like picture, concentric ridges of about 9 pixels' period, as a PNG file. */
  const huella = async (lado, fase, nombre) => {
    const datos = new ImageData(lado, lado);
    const palabras = new Uint32Array(datos.data.buffer);
    const c = lado / 2;
    for (let y = 0; y < lado; y++) {
      for (let x = 0; x < lado; x++) {
        const v = (128 + 110 * Math.sin(Math.hypot(x - c + fase * 40, y - c) / 1.4 + fase)) | 0;
        palabras[y * lado + x] = 0xff000000 | (((v * 0.8) | 0) << 16) | (((v * 0.9) | 0) << 8) | v;
      }
    }
    const lienzo = new OffscreenCanvas(lado, lado);
    /** @type {OffscreenCanvasRenderingContext2D} */ (lienzo.getContext("2d")).putImageData(datos, 0, 0);
    return new File([await lienzo.convertToBlob({ type: "image/png" })], nombre, { type: "image/png" });
  };
  /** Loads a print into a panel; the time of the first frame after it is shown, which makes its textures. */
  const cargar = async (id, archivo, lado) => {
    elegir(parte(id, "archivo"), archivo);
    const esperado = `${archivo.name} (${lado}×${lado} px)`;
    const respondiendo = responder(["Borrarlos"]);
    await hasta(() => parte(id, "archivo-nombre").textContent === esperado);
    const t0 = performance.now();
    await fotograma();
    const primero = performance.now() - t0;
    await respondiendo;
    return primero;
  };

  const deslizar = (elemento, valor) => {
    /** @type {HTMLInputElement} */ (elemento).value = String(valor);
    elemento.dispatchEvent(new Event("input", { bubbles: true }));
  };
  const lienzo = parte("A", "lienzo");
  const puntero = (tipo, x, y, botones) => {
    const caja = lienzo.getBoundingClientRect();
    lienzo.dispatchEvent(new PointerEvent(tipo, { pointerId: 1, pointerType: "mouse", isPrimary: true, button: 0, buttons: botones, clientX: caja.left + x, clientY: caja.top + y, bubbles: true, cancelable: true }));
  };
  const centro = () => ({ x: lienzo.clientWidth / 2, y: lienzo.clientHeight / 2 });
  const alternarColorVinculo = () => {
    document.getElementById("vincular").click();
    document.getElementById("sup-colores").click();
  };
  const ida = (i) => (i % 2 ? 1 : -1);

  /** @type {Record<string, { preparar?: () => void, paso: (i: number) => void, terminar?: () => void, superpuesta?: boolean, lado?: boolean }>} */
  const pasos = {
    brillo: { paso: (i) => deslizar(parte("A", "brillo"), 100 + ida(i) * (1 + (i % 40))) },
    contraste: { paso: (i) => deslizar(parte("A", "contraste"), 100 + ida(i) * (1 + (i % 40))) },
    grises: { paso: (i) => deslizar(parte("A", "grises"), 50 + ida(i) * (1 + (i % 40))) },
    invertir: { paso: () => parte("A", "invertir").click() },
    rotacion: { paso: (i) => deslizar(parte("A", "rotacion"), ida(i) * (1 + (i % 40))) },
    rueda: {
      paso: (i) => {
        const caja = lienzo.getBoundingClientRect();
        lienzo.dispatchEvent(new WheelEvent("wheel", { deltaY: ida(i) * 100, clientX: caja.left + 300, clientY: caja.top + 200, bubbles: true, cancelable: true }));
      },
    },
    arrastre: {
      preparar: () => puntero("pointerdown", centro().x, centro().y, 1),
      paso: (i) => puntero("pointermove", centro().x + (i % 2 ? 3 : 0), centro().y, 1),
      terminar: () => puntero("pointerup", centro().x, centro().y, 0),
    },
    // The same drag with the views linked: panel B's print moves along, both redrawn.
    vinculado: {
      lado: true,
      preparar: () => {
        document.getElementById("vincular").click();
        puntero("pointerdown", centro().x, centro().y, 1);
      },
      paso: (i) => puntero("pointermove", centro().x + (i % 2 ? 3 : 0), centro().y, 1),
      terminar: () => {
        puntero("pointerup", centro().x, centro().y, 0);
        document.getElementById("vincular").click();
      },
    },
    // The overlay as one picture: linked wheel steps and drag steps with the colour view on.
    colorRueda: {
      superpuesta: true,
      preparar: alternarColorVinculo,
      paso: (i) => {
        const caja = lienzo.getBoundingClientRect();
        lienzo.dispatchEvent(new WheelEvent("wheel", { deltaY: ida(i) * 100, clientX: caja.left + 300, clientY: caja.top + 200, bubbles: true, cancelable: true }));
      },
      terminar: alternarColorVinculo,
    },
    colorArrastre: {
      superpuesta: true,
      preparar: () => {
        alternarColorVinculo();
        puntero("pointerdown", centro().x, centro().y, 1);
      },
      paso: (i) => puntero("pointermove", centro().x + (i % 2 ? 3 : 0), centro().y, 1),
      terminar: () => {
        puntero("pointerup", centro().x, centro().y, 0);
        alternarColorVinculo();
      },
    },
    opacidad: { superpuesta: true, paso: (i) => deslizar(document.getElementById("sup-opacidad"), 50 + ida(i) * (1 + (i % 40))) },
    desplazamiento: { superpuesta: true, paso: (i) => deslizar(document.getElementById("sup-x"), ida(i) * (1 + (i % 40))) },
    lupa: {
      preparar: () => document.getElementById("lupa-boton").click(),
      paso: (i) => puntero("pointermove", 200 + 7 * (i % 20), 150 + 5 * (i % 13), 0),
      terminar: () => {
        document.getElementById("lupa-boton").click();
        lienzo.dispatchEvent(new PointerEvent("pointerleave", { pointerId: 1 }));
      },
    },
  };
  // Every frame callback is timed: the page's redraw is one of them.
  let llamadas = 0;
  const pedir = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (tarea) =>
    pedir((t) => {
      const t0 = performance.now();
      tarea(t);
      llamadas += performance.now() - t0;
    });
  const medir = async (superpuesta) => {
    /** @type {Record<string, number>} */
    const cifras = {};
    for (const [nombre, { preparar, paso, terminar, superpuesta: soloSuperpuesta, lado: soloLado }] of Object.entries(pasos)) {
      if ((soloSuperpuesta && !superpuesta) || (soloLado && superpuesta)) continue;
      console.info(`… ${nombre}`);
      preparar?.();
      await fotograma();
      const tiempos = [];
      const manejo = [];
      const redibujo = [];
      for (let i = 0; i <= repeticiones; i++) {
        llamadas = 0;
        const t0 = performance.now();
        paso(i);
        const t1 = performance.now();
        await fotograma();
        tiempos.push(performance.now() - t0);
        manejo.push(t1 - t0);
        redibujo.push(llamadas);
      }
      terminar?.();
      await fotograma();
      cifras[nombre] = { ms: medio(tiempos.slice(1)), tiempos: tiempos.slice(1), manejo: medio(manejo.slice(1)), redibujo: medio(redibujo.slice(1)) };
    }
    return cifras;
  };

  const filas = [];
  console.info(`… ${lado}²`);
  const [a, b] = [await huella(lado, 0, `a-${lado}.png`), await huella(lado, 2, `b-${lado}.png`)];
  const carga = { lado, A: await cargar("A", a, lado), B: await cargar("B", b, lado) };
  for (const conMarcadores of [false, true]) {
    if (conMarcadores) {
      elegir(document.getElementById("archivo-marcadores"), new File([marcadores], "marcadores.json", { type: "application/json" }));
      await responder(["Reemplazar", "Conservarlos"]);
    }
    for (const superpuesta of [false, true]) {
      document.getElementById(superpuesta ? "ver-superpuesta" : "ver-lado").click();
      await fotograma();
      await fotograma();
      const vista = { ancho: lienzo.clientWidth, alto: lienzo.clientHeight };
      filas.push({ lado, superpuesta, conMarcadores, vista, cifras: await medir(superpuesta) });
    }
  }
  return { carga, filas, razon: window.devicePixelRatio };
}

/** The figures of each size, together. */
function juntar(porLado) {
  return { razon: porLado[0].razon, cargas: porLado.map((r) => r.carga), filas: porLado.flatMap((r) => r.filas) };
}

const NOMBRES = {
  brillo: "brightness", contraste: "contrast", grises: "grayscale", invertir: "invert", rotacion: "rotation",
  rueda: "zoom (wheel)", arrastre: "drag", vinculado: "linked drag",
  colorRueda: "linked+colours wheel", colorArrastre: "linked+colours drag",
  opacidad: "overlay opacity", desplazamiento: "overlay offset", lupa: "loupe move",
};
const marcadores = archivoMarcadores();
const encargos = LADOS.map((lado) => ({ lado, marcadores, repeticiones: REPETICIONES }));
const motores = motoresDePagina();
for (const lado of LADOS) {
  const mb = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;
  console.log(`texture memory of a ${lado}² print, per context that draws it: ${mb(memoriaTexturas(lado, lado, 16384))} (8192 a side: ${mb(memoriaTexturas(lado, lado, 8192))})`);
}
for (const motor of motores) {
  const resultado = await motor(medirPagina, encargos, { repeticiones: REPETICIONES, ancho: 1600, alto: 1000 });
  const r = { ...resultado, ...juntar(resultado.cifras) };
  const f = r.fotograma;
  console.log(`\n${r.motor}, pixel ratio ${r.razon}, ${REPETICIONES} steps each; input event → next frame rendered, ms (× trivial frame; target ≤ ${OBJETIVO})`);
  console.log(`trivial page: text change → next frame rendered ${f.toFixed(2)} ms`);
  for (const c of r.cargas) console.log(`first frame after loading a ${c.lado}² print (its textures made): A ${c.A.toFixed(0)} ms, B ${c.B.toFixed(0)} ms`);
  const columnas = Object.keys(NOMBRES);
  console.log(`${"".padEnd(38)}${columnas.map((k) => NOMBRES[k].padStart(22)).join("")}`);
  for (const fila of r.filas) {
    const titulo = `${fila.lado}² ${fila.superpuesta ? "superposed" : "side by side"}${fila.conMarcadores ? ", 2×1000 markers" : ""} ${fila.vista.ancho}×${fila.vista.alto}`;
    const celdas = columnas.map((k) => {
      const c = fila.cifras[k];
      if (c === undefined) return "—".padStart(22);
      const veces = c.ms / f;
      const sobre = c.tiempos.filter((t) => t > OBJETIVO * f).length / c.tiempos.length;
      return `${c.ms.toFixed(1)} (${veces.toFixed(2)}${veces <= OBJETIVO ? " " : "!"}) ${(100 * sobre).toFixed(0).padStart(3)}%`.padStart(22);
    });
    console.log(`${titulo.padEnd(38)}${celdas.join("")}`);
    const partes = columnas.map((k) => {
      const c = fila.cifras[k];
      return (c === undefined ? "" : `${c.manejo.toFixed(1)} + ${c.redibujo.toFixed(1)}`).padStart(22);
    });
    console.log(`${"  of which: event handler + redraw".padEnd(38)}${partes.join("")}`);
  }
}
console.log("\n! marks a step over the target. The event handler runs the state's synchronisation of every control and list;");
console.log("the redraw is the frame callback that draws both panels (GPU and 2D) and the loupe; the rest is the engine's own frame work.");
