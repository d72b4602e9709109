// In-page side of the export benchmark: a workspace with two 4000 × 4000
// prints drawn by code, markers and adjusted settings; times the comparison
// sheet and the enhanced image through the program's own export path
// (drawing, PNG encoding, provenance chunks, hand-over to a host that answers
// at once), beside the raw cost of the same pixels: the finished picture drawn
// onto a fresh surface and encoded as PNG.
import { crearEspacio } from "../ui/model/estado.js";
import { exportarPng } from "../ui/guardar.js";
import { hojaComparacion } from "../ui/export/hoja.js";
import { imagenRealzada } from "../ui/export/realzada.js";
import { textosProcedencia } from "../ui/export/procedencia.js";

// A host that takes every save at once, so that only the interface's work is timed.
window.__PUENTE__ = {
  async invocar(operacion) {
    return operacion === "version" ? "0.1.0" : true;
  },
  async escuchar() {
    return 0;
  },
  async dejarDeEscuchar() {},
};

/** A print-like picture: ridges about 9 pixels apart around a core. */
async function huella(lado, fase) {
  const datos = new ImageData(lado, lado);
  const d = datos.data;
  const c = lado / 2;
  for (let y = 0; y < lado; y++) {
    for (let x = 0; x < lado; x++) {
      const r = Math.hypot(x - c + fase * 40, (y - c) * 1.2);
      const v = 128 + 110 * Math.sin(r / 1.4 + fase + Math.atan2(y - c, x - c));
      const i = 4 * (y * lado + x);
      d[i] = v;
      d[i + 1] = v * 0.9;
      d[i + 2] = v * 0.8;
      d[i + 3] = 255;
    }
  }
  const fuente = await createImageBitmap(datos);
  return { identidad: { nombre: `huella-${lado}-${fase}.png`, sha256: "0".repeat(64) }, fuente, ancho: lado, alto: lado };
}

/** The PNG bytes of a surface, the way the browser encodes it. @param {HTMLCanvasElement} lienzo */
async function codificar(lienzo) {
  const blob = await new Promise((listo) => lienzo.toBlob(listo, "image/png"));
  return new Uint8Array(await blob.arrayBuffer());
}

const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

async function cronometrar(repeticiones, tarea, antes = () => {}) {
  const tiempos = [];
  for (let i = 0; i < repeticiones; i++) {
    antes(i);
    const t0 = performance.now();
    await tarea();
    tiempos.push(performance.now() - t0);
  }
  return mediana(tiempos);
}

let espacio = null;

async function preparar(lado) {
  espacio = crearEspacio();
  const { A, B } = espacio.estado.paneles;
  A.imagen = await huella(lado, 0);
  B.imagen = await huella(lado, 1.3);
  Object.assign(A, { contraste: 140, rotacion: -11, zoom: 1.4 });
  Object.assign(B, { grises: 60, invertir: true });
  for (const p of [A, B]) {
    p.marcadores = Array.from({ length: 12 }, (_, i) => ({ nx: 0.2 + 0.05 * i, ny: 0.3 + 0.03 * i, color: "#ef4444", nota: `rasgo ${i + 1}` }));
  }
}

const VISTAS = { A: { ancho: 640, alto: 520 }, B: { ancho: 640, alto: 520 } };
const DATOS = { caso: "EXP-2026-014", operador: "Perito", observacion: "Crestas tenues en zona central" };

/** The sheet of this moment, drawn by the program. */
function hoja() {
  return hojaComparacion(espacio.estado, DATOS, (p) => VISTAS[p.id], new Date());
}

/** Panel A's enhanced image, drawn by the program. */
const realzada = () => imagenRealzada(espacio.estado.paneles.A);

/** The whole export as the button runs it, up to the host: drawing, encoding, provenance. */
async function exportar(dibujar, paneles) {
  const momento = new Date();
  await exportarPng("banco.png", dibujar(), await textosProcedencia(momento, paneles));
}

/**
 * The reference for an export: the same pixels, already made, drawn onto a
 * fresh surface of the same size and encoded as PNG.
 * @param {HTMLCanvasElement} superficie a result of the export's drawing
 */
async function referencia(superficie) {
  const pixeles = await createImageBitmap(superficie);
  return async () => {
    const lienzo = document.createElement("canvas");
    lienzo.width = pixeles.width;
    lienzo.height = pixeles.height;
    lienzo.getContext("2d").drawImage(pixeles, 0, 0);
    await codificar(lienzo);
  };
}

/**
 * Times one export beside its reference. "frío" changes the brightness before
 * each run, so that the filtered copies the export draws are made inside it;
 * "caliente" repeats the settings, as after the screen has settled; "nueva"
 * exports images just loaded, of which nothing has been drawn or kept.
 */
async function medirPar(repeticiones, dibujar, paneles) {
  const { A, B } = espacio.estado.paneles;
  const cambiar = (i) => {
    A.brillo = 101 + i;
    B.brillo = 101 + i;
  };
  // The same pictures as images loaded anew: everything kept for them is keyed by the loaded image.
  const recargar = () => {
    for (const p of [A, B]) p.imagen = { ...p.imagen };
  };
  const crudo = await cronometrar(repeticiones, await referencia(dibujar()));
  const frio = await cronometrar(repeticiones, () => exportar(dibujar, paneles), cambiar);
  const caliente = await cronometrar(repeticiones, () => exportar(dibujar, paneles));
  const nueva = await cronometrar(repeticiones, () => exportar(dibujar, paneles), recargar);
  return { crudo, frio, caliente, nueva };
}

window.__BANCO__ = {
  /** @param {{ lado: number, rotacion: number, repeticiones: number }} o */
  async medir({ lado, rotacion, repeticiones }) {
    await preparar(lado);
    const { A, B } = espacio.estado.paneles;
    const resultadoHoja = await medirPar(repeticiones, hoja, [A, B]);
    A.rotacion = rotacion;
    const resultadoRealzada = await medirPar(repeticiones, realzada, [A]);
    return { hoja: resultadoHoja, realzada: resultadoRealzada };
  },
};
