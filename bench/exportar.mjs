// Benchmark of the exports in the built page (not a test), in Chromium and in
// WebKitGTK (the engine of the real window, its MiniBrowser under a virtual
// display), the host faked at the bridge. Prints drawn by code are loaded
// through the panels' file choosers; each export is timed from the click on its
// button to the moment its content reaches the host, beside the floor: the
// engine's own PNG encoding of a canvas of the same size holding the same
// pixels, measured in the same page. Also the longest gap between the page's
// frames during the export (the window keeps drawing while it lasts), the
// first export after the prints were loaded (which also makes what is kept
// for them, such as the sheet's averaged copies) and the engine's trivial frame. Medians in ms; each run changes the brightness
// first, so that the filtered copies are made inside the export.
//
//   node bench/exportar.mjs [repeticiones]
//
// Needs the built page (cmake --build build), and xvfb-run with WebKitGTK's
// MiniBrowser for the second engine.
import { motoresDePagina } from "./motores.js";

const REPETICIONES = Number(process.argv[2] ?? 5);
/** The target: an export takes at most this many times its floor. */
const OBJETIVO = 1.2;

const ENCARGOS = [
  ...[[2000, 2000], [4000, 4000], [4000, 3000]].flatMap(([ancho, alto]) =>
    [0, 90, -12].map((rotacion) => ({ tipo: "realzada", ancho, alto, rotacion, repeticiones: REPETICIONES })),
  ),
  { tipo: "hoja", ancho: 4000, alto: 4000, rotacion: 0, repeticiones: REPETICIONES },
];

/**
 * Runs in the built page, freshly opened, in either engine.
 * @param {{ tipo: "realzada" | "hoja", ancho: number, alto: number, rotacion: number, repeticiones: number }} encargo
 */
async function medirExportacion({ tipo, ancho, alto, rotacion, repeticiones }) {
  const medio = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
  const esperar = async (condicion) => {
    while (!condicion()) await new Promise((listo) => setTimeout(listo, 5));
  };
  const parte = (id, nombre) => /** @type {HTMLInputElement} */ (document.querySelector(`#panel-${id} [data-parte="${nombre}"]`));
  const deslizar = (id, nombre, valor) => {
    parte(id, nombre).value = String(valor);
    parte(id, nombre).dispatchEvent(new Event("input", { bubbles: true }));
  };
  /** A print-like picture: ridges about 9 pixels apart around a core, as a PNG file. */
  const huella = async (fase) => {
    const lienzo = document.createElement("canvas");
    lienzo.width = ancho;
    lienzo.height = alto;
    const datos = new ImageData(ancho, alto);
    const d = datos.data;
    for (let y = 0; y < alto; y++) {
      for (let x = 0; x < ancho; x++) {
        const r = Math.hypot(x - ancho / 2 + fase * 40, (y - alto / 2) * 1.2);
        const v = 128 + 110 * Math.sin(r / 1.4 + fase + Math.atan2(y - alto / 2, x - ancho / 2));
        const i = 4 * (y * ancho + x);
        d[i] = v;
        d[i + 1] = v * 0.9;
        d[i + 2] = v * 0.8;
        d[i + 3] = 255;
      }
    }
    lienzo.getContext("2d").putImageData(datos, 0, 0);
    const blob = await new Promise((listo) => lienzo.toBlob(listo, "image/png"));
    return new File([blob], `huella-${fase}.png`, { type: "image/png" });
  };
  const cargar = async (id, archivo) => {
    const eleccion = new DataTransfer();
    eleccion.items.add(archivo);
    parte(id, "archivo").files = eleccion.files;
    parte(id, "archivo").dispatchEvent(new Event("change"));
    await esperar(() => parte(id, "archivo-nombre").textContent.startsWith(`${archivo.name} (`));
  };

  // The host takes each save at once; the content is kept for the floor.
  const puente = window.__PUENTE__;
  let entregado = null;
  window.__PUENTE__ = {
    ...puente,
    invocar: async (operacion, carga, cabeceras) => {
      if (operacion !== "guardar_archivo") return puente.invocar(operacion, carga, cabeceras);
      entregado = { momento: performance.now(), bytes: carga };
      return true;
    },
  };

  await cargar("A", await huella(0));
  if (tipo === "hoja") await cargar("B", await huella(1.3));
  deslizar("A", "contraste", 140);
  deslizar("A", "rotacion", rotacion);
  const boton = tipo === "hoja" ? /** @type {HTMLButtonElement} */ (document.getElementById("exportar-png")) : parte("A", "guardar-realzada");

  const tiempos = [];
  const huecos = [];
  let ultimo = null;
  let primera = NaN;
  for (let i = 0; i <= repeticiones; i++) {
    deslizar("A", "brillo", 101 + i);
    if (tipo === "hoja") deslizar("B", "brillo", 101 + i);
    await new Promise((listo) => requestAnimationFrame(() => setTimeout(listo, 50)));
    entregado = null;
    let hueco = 0;
    let anterior = performance.now();
    let contando = true;
    const contar = () => {
      const ahora = performance.now();
      hueco = Math.max(hueco, ahora - anterior);
      anterior = ahora;
      if (contando) requestAnimationFrame(contar);
    };
    requestAnimationFrame(contar);
    const t0 = performance.now();
    boton.click();
    await esperar(() => entregado !== null);
    contando = false;
    hueco = Math.max(hueco, entregado.momento - anterior);
    await esperar(() => !boton.disabled);
    // The first run, kept apart, also makes what is kept for the prints (the sheet's averaged copies).
    if (i === 0) primera = entregado.momento - t0;
    else {
      tiempos.push(entregado.momento - t0);
      huecos.push(hueco);
    }
    ultimo = entregado.bytes;
  }

  // The floor: the same pixels on a fresh canvas, encoded by the engine.
  const imagen = await createImageBitmap(new Blob([ultimo], { type: "image/png" }));
  const pisos = [];
  for (let i = 0; i <= repeticiones; i++) {
    const lienzo = document.createElement("canvas");
    lienzo.width = imagen.width;
    lienzo.height = imagen.height;
    lienzo.getContext("2d").drawImage(imagen, 0, 0);
    const t0 = performance.now();
    await new Promise((listo) => lienzo.toBlob(listo, "image/png"));
    if (i > 0) pisos.push(performance.now() - t0);
  }
  return { exportacion: medio(tiempos), primera, piso: medio(pisos), hueco: medio(huecos), tamano: `${imagen.width}×${imagen.height}` };
}

const ms = (v) => v.toFixed(0).padStart(7);
for (const motor of motoresDePagina()) {
  const { motor: nombre, fotograma, cifras } = await motor(medirExportacion, ENCARGOS, { repeticiones: 20, ancho: 1400, alto: 900 });
  console.log(`\n${nombre}: fotograma trivial ${fotograma.toFixed(1)} ms; medianas de ${REPETICIONES} (ms), objetivo ${OBJETIVO}× el piso`);
  console.log("exportación                          salida        total    piso   proporción  mayor hueco   primera");
  ENCARGOS.forEach((e, i) => {
    const c = cifras[i];
    const nombreFila = e.tipo === "hoja" ? `hoja, 2 × ${e.ancho}×${e.alto}` : `realzada ${e.ancho}×${e.alto}, ${e.rotacion}°`;
    const proporcion = c.exportacion / c.piso;
    console.log(
      `${nombreFila.padEnd(36)} ${c.tamano.padEnd(11)}${ms(c.exportacion)} ${ms(c.piso)}   ${`${proporcion.toFixed(2)}×`.padStart(6)} ${proporcion <= OBJETIVO ? "sí" : "no"} ${ms(c.hueco)}   ${ms(c.primera)}`,
    );
  });
}
