// Benchmark of what the physical scale adds to a redraw (not a test), in
// Chromium and in WebKitGTK (the engine of the real window, its MiniBrowser
// under a virtual display), the host faked at the bridge. Two 2000² prints are
// loaded through the panels' file choosers; a zoom slider step of panel A is
// timed from its input event to the next frame rendered, first with no
// resolution set, then with both resolutions typed in "📏 Escala" (a scale bar
// on each panel) and a measurement drawn on panel A. Medians in ms, beside the
// frame of a trivial page measured in the same engine and run.
// Needs the built page (cmake --build build).
//
//   node bench/escala.mjs [repeticiones]
import { motoresDePagina } from "./motores.js";

const REPETICIONES = Number(process.argv[2] ?? 30);

/**
 * Runs in the built page, freshly opened, in either engine.
 * @param {{ lado: number, repeticiones: number }} encargo
 */
async function medirPagina({ lado, repeticiones }) {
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
  const boton = (raiz, texto) => [...raiz.querySelectorAll("button")].find((b) => b.textContent === texto);

  const lienzo = new OffscreenCanvas(lado, lado);
  const c = lienzo.getContext("2d");
  c.fillStyle = "#6e6e6e";
  c.fillRect(0, 0, lado, lado);
  c.fillStyle = "#000000";
  for (let x = 20; x < lado; x += 40) c.fillRect(x, 0, 2, lado);
  const bytes = await lienzo.convertToBlob({ type: "image/png" });
  for (const id of ["A", "B"]) {
    const eleccion = new DataTransfer();
    eleccion.items.add(new File([bytes], `regla_${id}.png`, { type: "image/png" }));
    const selector = /** @type {HTMLInputElement} */ (parte(id, "archivo"));
    selector.files = eleccion.files;
    selector.dispatchEvent(new Event("change"));
    await hasta(() => parte(id, "archivo-nombre").textContent.startsWith(`regla_${id}.png (`));
  }

  const zoom = /** @type {HTMLInputElement} */ (parte("A", "zoom"));
  const pasos = async () => {
    const tiempos = [];
    for (let i = 0; i <= repeticiones; i++) {
      await fotograma();
      const t0 = performance.now();
      zoom.value = String(1 + (i % 2) * 0.05);
      zoom.dispatchEvent(new Event("input", { bubbles: true }));
      await fotograma();
      tiempos.push(performance.now() - t0);
    }
    return medio(tiempos.slice(1));
  };
  const sin = await pasos();

  document.getElementById("escala").click();
  await hasta(() => document.querySelector("dialog[open] .escala-muestra"));
  for (const [id, ppi] of [["A", "1016"], ["B", "500"]]) {
    const seccion = document.querySelector(`dialog[open] .escala-muestra[data-muestra="${id}"]`);
    /** @type {HTMLInputElement} */ (seccion.querySelector('input[type="number"]')).value = ppi;
    boton(seccion, "Aplicar").click();
  }
  boton(document.querySelector("dialog[open]"), "Cerrar").click();
  await hasta(() => !document.querySelector("dialog[open]"));
  // Tells whether the measurement's label is drawn, so that the figure is of what it says.
  let medida = false;
  const escribir = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (texto, ...resto) {
    if (String(texto).includes(" mm (")) medida = true;
    return escribir.call(this, texto, ...resto);
  };
  parte("A", "modo-medir").click();
  const caja = parte("A", "lienzo").getBoundingClientRect();
  for (const dx of [-80, 120]) {
    const punto = { clientX: caja.left + caja.width / 2 + dx, clientY: caja.top + caja.height / 2, button: 0, pointerId: 1, bubbles: true };
    parte("A", "lienzo").dispatchEvent(new PointerEvent("pointerdown", punto));
    parte("A", "lienzo").dispatchEvent(new PointerEvent("pointerup", punto));
  }
  const con = await pasos();
  if (!medida) throw new Error("the measurement was not drawn");
  return { sin, con };
}

console.log(`A zoom step of panel A, input to the next frame, two ${2000}² prints; medians in ms of ${REPETICIONES}`);
console.log("engine                                   trivial   no scale   bars + measurement");
for (const motor of motoresDePagina()) {
  const { motor: nombre, fotograma, cifras } = await motor(medirPagina, [{ lado: 2000, repeticiones: REPETICIONES }], { repeticiones: REPETICIONES });
  const [{ sin, con }] = cifras;
  console.log(`${nombre.padEnd(40)} ${fotograma.toFixed(1).padStart(7)} ${sin.toFixed(1).padStart(10)} ${con.toFixed(1).padStart(20)}`);
}
