// Benchmark of the court chart (not a test): in the built page, in Chromium and
// in WebKitGTK (MiniBrowser under Xvfb), two prints dropped on the panels, 20
// or 200 pairs imported, pairs on, then "🗺️ Carta" clicked: the time from the
// click to the chart's PNG reaching the host (layout, drawing, PNG encoding,
// text chunks), beside each engine's trivial page's frame. It also checks in
// each engine that the chart came out 3508 × 2480 with its labels' chunk and
// each pair's point ringed where the chunk says, and
// times a page of the same size with one print drawn, only encoded, for scale.
// Usage: node bench/carta.mjs [repeticiones] [lado]
import { motoresDePagina } from "./motores.js";

const repeticiones = Number(process.argv[2] ?? 3);
const lado = Number(process.argv[3] ?? 1000);

/**
 * Runs in the built page: drops two drawn prints, imports the pairs, turns
 * pairs on and times the chart's export through the page's own controls.
 * @param {{ pares: number, lado: number, repeticiones: number }} encargo
 */
async function medirCarta({ pares, lado, repeticiones }) {
  const esperar = async (condicion) => {
    while (!condicion()) await new Promise((listo) => setTimeout(listo, 5));
  };
  const cerrarAviso = async () => {
    await esperar(() => document.querySelector("dialog[open] button"));
    /** @type {HTMLButtonElement} */ (document.querySelector("dialog[open] button:last-of-type")).click();
    await esperar(() => !document.querySelector("dialog[open]"));
  };
  /** A print-like picture: rings round a core, as PNG. */
  const huella = async (fase) => {
    const lienzo = document.createElement("canvas");
    lienzo.width = lado;
    lienzo.height = lado;
    const s = lienzo.getContext("2d");
    const datos = s.createImageData(lado, lado);
    for (let y = 0; y < lado; y++) {
      for (let x = 0; x < lado; x++) {
        const v = 128 + 110 * Math.sin(Math.hypot(x - lado / 2 + fase * 30, (y - lado / 2) * 1.2) / 1.4);
        datos.data.set([v, v, v, 255], 4 * (y * lado + x));
      }
    }
    s.putImageData(datos, 0, 0);
    const blob = await new Promise((listo) => lienzo.toBlob(listo, "image/png"));
    return new File([blob], `huella-${fase}.png`, { type: "image/png" });
  };
  for (const [id, fase] of [["A", 0], ["B", 1]]) {
    const archivo = await huella(fase);
    const transporte = new DataTransfer();
    transporte.items.add(archivo);
    const marco = /** @type {HTMLElement} */ (document.querySelector(`#panel-${id} [data-parte="marco"]`));
    marco.dispatchEvent(new DragEvent("drop", { dataTransfer: transporte, bubbles: true, cancelable: true }));
    await esperar(() => document.querySelector(`#panel-${id} [data-parte="archivo-nombre"]`)?.textContent?.startsWith(archivo.name));
  }
  let semilla = 7;
  const azar = () => ((semilla = (semilla * 1103515245 + 12345) % 2147483648) / 2147483648);
  const documento = {
    application: "Comparador de huellas VELDORANTIKA PRINT",
    type: "markers_only",
    version: 2,
    metadata: { caseId: "", operator: "", observation: "", exportedAt: "2026-01-01T00:00:00.000Z" },
    panels: ["A", "B"].map((id, i) => ({
      id,
      fileName: `huella-${i}.png`,
      sha256: null,
      markers: Array.from({ length: pares }, (_, k) => ({ num: k + 1, nx: azar(), ny: azar(), color: "#ef4444", label: "" })),
    })),
  };
  const selector = /** @type {HTMLInputElement} */ (document.getElementById("archivo-marcadores"));
  const transporte = new DataTransfer();
  transporte.items.add(new File([JSON.stringify(documento)], "pares.json", { type: "application/json" }));
  selector.files = transporte.files;
  selector.dispatchEvent(new Event("change"));
  await cerrarAviso();
  /** @type {HTMLButtonElement} */ (document.getElementById("pares")).click();

  const puente = /** @type {any} */ (window).__PUENTE__;
  const invocar = puente.invocar;
  /** @type {((bytes: Uint8Array) => void) | null} */
  let alGuardar = null;
  puente.invocar = async (operacion, carga, cabeceras) => {
    if (operacion === "guardar_archivo" && alGuardar) alGuardar(new Uint8Array(carga));
    return invocar.call(puente, operacion, carga, cabeceras);
  };
  /**
   * What this engine drew: the size, and each pair's point ringed in the chart's
   * red where the labels' chunk puts it (the chunk read back from the file).
   * @param {Uint8Array} bytes
   */
  const comprobar = async (bytes) => {
    const vista = new DataView(bytes.buffer, bytes.byteOffset);
    let etiquetas = null;
    for (let i = 8; i < bytes.length; ) {
      const largo = vista.getUint32(i);
      const tipo = String.fromCharCode(...bytes.subarray(i + 4, i + 8));
      const datos = bytes.subarray(i + 8, i + 8 + largo);
      const clave = "VELDORANTIKA-carta";
      if (tipo === "iTXt" && String.fromCharCode(...datos.subarray(0, clave.length)) === clave) {
        etiquetas = JSON.parse(new TextDecoder().decode(datos.subarray(clave.length + 5)));
      }
      i += 12 + largo;
    }
    if (!etiquetas) return `${vista.getUint32(16)}×${vista.getUint32(20)}, SIN etiquetas`;
    const imagen = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const lienzo = new OffscreenCanvas(imagen.width, imagen.height);
    const s = lienzo.getContext("2d");
    s.drawImage(imagen, 0, 0);
    const rojo = (x, y) => {
      const [r, g, b] = s.getImageData(Math.round(x), Math.round(y), 1, 1).data;
      return r > 150 && g < 110 && b < 120;
    };
    const anillados = etiquetas.filter((e) => [[9, 0], [-9, 0], [0, 9], [0, -9]].filter(([dx, dy]) => rojo(e.punto[0] + dx, e.punto[1] + dy)).length >= 3);
    return `${imagen.width}×${imagen.height}, ${anillados.length} de ${etiquetas.length} puntos anillados donde dice la carta`;
  };
  const tiempos = [];
  let comprobado = "";
  for (let i = 0; i < repeticiones; i++) {
    const guardado = new Promise((listo) => (alGuardar = listo));
    const t0 = performance.now();
    /** @type {HTMLButtonElement} */ (document.getElementById("carta")).click();
    const bytes = await guardado;
    tiempos.push(performance.now() - t0);
    if (i === repeticiones - 1) comprobado = await comprobar(bytes);
  }
  // For scale: a page of the same size with a print drawn on it, only encoded as PNG.
  const crudos = [];
  const imagen = await createImageBitmap(await huella(2));
  for (let i = 0; i < repeticiones; i++) {
    const t0 = performance.now();
    const lienzo = document.createElement("canvas");
    lienzo.width = 3508;
    lienzo.height = 2480;
    const s = lienzo.getContext("2d");
    s.fillStyle = "#ffffff";
    s.fillRect(0, 0, 3508, 2480);
    s.drawImage(imagen, 190, 600, 1429, 1429);
    await new Promise((listo) => lienzo.toBlob(listo, "image/png"));
    crudos.push(performance.now() - t0);
  }
  const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  return { pares, mediana: mediana(tiempos), maximo: Math.max(...tiempos), crudo: mediana(crudos), comprobado };
}

const encargos = [20, 200].map((pares) => ({ pares, lado, repeticiones }));
console.log(`Carta de cotejo (A4 horizontal, 300 ppp), dos huellas de ${lado}²: del clic en «Carta» al PNG entregado al anfitrión, mediana y máximo de ${repeticiones} (ms)`);
for (const motor of motoresDePagina()) {
  const { motor: nombre, fotograma, cifras } = await motor(medirCarta, encargos, { repeticiones: 30, ancho: 1400, alto: 900 });
  console.log(`${nombre}: fotograma de una página trivial ${fotograma.toFixed(1)} ms`);
  for (const c of cifras) {
    console.log(
      `  ${String(c.pares).padStart(3)} pares: ${c.mediana.toFixed(0).padStart(6)} ms (máx. ${c.maximo.toFixed(0)}), ` +
        `${(c.mediana / fotograma).toFixed(0)} fotogramas triviales; una página igual solo dibujada y codificada: ${c.crudo.toFixed(0)} ms  [${c.comprobado}]`,
    );
  }
}
