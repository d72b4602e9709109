// One table of files for the intake in every engine: pictures that load, and
// files refused at each step (from the head on the page, from the whole file
// in the worker), with what the user must see; the run of the table in the
// page, through panel A's file chooser; and the check of what came out
// against the engine's own decoder on the page's thread, which is what the
// intake used before it decoded in a worker.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { conByteCambiado, conEntropiaAlterada, crearImagenes } from "./intake-imagenes.js";
import { jpeg, png, pngTransparente, segmentoJpeg } from "../ui/intake/archivos.js";
import { decodificar, textos } from "../ui/export/png.js";
import { filtrarPixeles } from "../../ui/view/filtro.js";

const TITULO = "No se pudo abrir la imagen";
const DANADO = "El archivo está dañado o incompleto.";
const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/** Comment segments after the start of image, so that the frame header lies past the 64 KiB head. */
function conCabeceraLarga(jpg) {
  const comentario = segmentoJpeg(0xfe, Buffer.alloc(60000, 0x41));
  return Buffer.concat([jpg.subarray(0, 2), comentario, comentario, jpg.subarray(2)]);
}

/**
 * The files, each with what panel A must show: the picture's size, or the
 * refusal's reason under the file's name.
 * @returns {Array<{ nombre: string, bytes: Buffer, medidas?: string, razon?: string }>}
 */
export function casosDeIntake() {
  const g = crearImagenes([
    { archivo: "ruido.png", formato: "PNG", modo: "RGB", ancho: 96, alto: 64, ruido: true },
    { archivo: "alfa.png", formato: "PNG", modo: "RGBA", ancho: 96, alto: 64, esquinaTransparente: true },
    { archivo: "orientada.jpg", formato: "JPEG", modo: "RGB", ancho: 96, alto: 64, orientacion: 6, opciones: { quality: 95 } },
    { archivo: "foto.jpg", formato: "JPEG", modo: "RGB", ancho: 64, alto: 48, ruido: true },
    { archivo: "progresiva.jpg", formato: "JPEG", modo: "RGB", ancho: 64, alto: 48, ruido: true, opciones: { progressive: true } },
    { archivo: "foto.bmp", formato: "BMP", modo: "RGB", ancho: 80, alto: 50 },
  ]);
  const foto = g["foto.jpg"];
  const ruido = g["ruido.png"];
  return [
    { nombre: "ruido.png", bytes: ruido, medidas: "96×64" },
    { nombre: "alfa.png", bytes: g["alfa.png"], medidas: "96×64" },
    { nombre: "transparente.png", bytes: pngTransparente(72, 40), medidas: "72×40" },
    { nombre: "orientada.jpg", bytes: g["orientada.jpg"], medidas: "96×64" },
    { nombre: "foto.bmp", bytes: g["foto.bmp"], medidas: "80×50" },
    { nombre: "cabecera-larga.jpg", bytes: conCabeceraLarga(foto), medidas: "64×48" },
    { nombre: "animada.gif", bytes: Buffer.from("GIF89a\x01\x00\x01\x00\x80\x00\x00", "latin1"), razon: "El archivo no es una imagen admitida. Use PNG, JPG o BMP." },
    { nombre: "enorme.png", bytes: png({ ancho: 16384, alto: 16384 }), razon: "La imagen es demasiado grande: 16384×16384 px. El máximo es 100 millones de píxeles." },
    {
      nombre: "enorme-tras-la-cabeza.jpg",
      bytes: conCabeceraLarga(jpeg({ ancho: 20000, alto: 6000 })),
      razon: "La imagen es demasiado grande: 20000×6000 px. El máximo es 16384 px por lado.",
    },
    { nombre: "alterada.png", bytes: conByteCambiado(ruido, ruido.length >> 1), razon: DANADO },
    { nombre: "cortada.jpg", bytes: foto.subarray(0, foto.length >> 1), razon: DANADO },
    { nombre: "cortada-tras-la-cabeza.jpg", bytes: conCabeceraLarga(foto).subarray(0, 120000 + (foto.length >> 1)), razon: DANADO },
    { nombre: "alterada.jpg", bytes: conEntropiaAlterada(g["progresiva.jpg"]), razon: DANADO },
    { nombre: "basura.bmp", bytes: Buffer.from("BM esto no es un mapa de bits", "latin1"), razon: DANADO },
    { nombre: "cabecera-cortada.png", bytes: png({ ancho: 300, alto: 200 }).subarray(0, 20), razon: DANADO },
  ];
}

/**
 * Runs in the page, in either engine: each file, given as base 64, is
 * chosen in panel A's chooser; a refusal's dialog is read and closed, a
 * picture that loads is saved as panel A's enhanced image with no grey
 * (through the host's save command, whose bodies the test reads). Beside each
 * picture that must load, the same bytes decoded by the engine on the page's
 * thread, as RGBA in base 64, or null when that decoder refuses them.
 * @param {Array<{ nombre: string, base64: string, decodificar: boolean }>} casos
 */
export async function intakeEnPagina(casos) {
  const esperar = async (condicion) => {
    while (!condicion()) await new Promise((listo) => requestAnimationFrame(() => listo(undefined)));
  };
  const guardados = () =>
    window.__PASOS__ ? window.__PASOS__.guardados : window.__REGISTRO__.pedidos.filter((p) => p.operacion === "guardar_archivo").length;
  const parte = (nombre) => document.querySelector(`#panel-A [data-parte="${nombre}"]`);
  const base64 = (bytes) => {
    let texto = "";
    for (let i = 0; i < bytes.length; i += 0x8000) texto += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(texto);
  };
  /** The engine's own decode on this thread, as RGBA; null when it refuses the bytes. */
  const decodificada = async (bytes) => {
    try {
      const mapa = await createImageBitmap(new Blob([bytes]));
      const { width: ancho, height: alto } = mapa;
      const contexto = new OffscreenCanvas(ancho, alto).getContext("2d");
      contexto.drawImage(mapa, 0, 0);
      mapa.close();
      return { ancho, alto, rgba: base64(contexto.getImageData(0, 0, ancho, alto).data) };
    } catch {
      return null;
    }
  };
  const resultados = [];
  for (const { nombre, base64: datos, decodificar } of casos) {
    const bytes = Uint8Array.from(atob(datos), (c) => c.charCodeAt(0));
    // Only what must load: a decoder that reads the refused 16384² picture takes long.
    const referencia = decodificar ? await decodificada(bytes) : null;
    const lista = new DataTransfer();
    lista.items.add(new File([bytes], nombre, { type: "image/png" }));
    parte("archivo").files = lista.files;
    parte("archivo").dispatchEvent(new Event("change", { bubbles: true }));
    await esperar(() => document.querySelector("dialog[open]") || parte("archivo-nombre").textContent.startsWith(`${nombre} (`));
    const dialogo = document.querySelector("dialog[open]");
    if (dialogo) {
      const lineas = [dialogo.querySelector("h2").textContent, ...[...dialogo.querySelectorAll("p")].map((p) => p.textContent)];
      /** @type {HTMLElement} */ (dialogo.querySelector(".dialogo-pie button")).click();
      await esperar(() => !dialogo.isConnected);
      resultados.push({ nombre, lineas, pastilla: parte("archivo-nombre").textContent });
      continue;
    }
    const grises = /** @type {HTMLInputElement} */ (parte("grises"));
    grises.value = "0";
    grises.dispatchEvent(new Event("input", { bubbles: true }));
    const antes = guardados();
    /** @type {HTMLElement} */ (parte("guardar-realzada")).click();
    await esperar(() => guardados() > antes);
    resultados.push({ nombre, pastilla: parte("archivo-nombre").textContent, referencia });
  }
  return resultados;
}

/** The table as `intakeEnPagina` takes it. @param {ReturnType<typeof casosDeIntake>} casos */
export const paraLaPagina = (casos) => casos.map(({ nombre, bytes, razon }) => ({ nombre, base64: bytes.toString("base64"), decodificar: !razon }));

/**
 * Checks what the page showed and saved against the table: each refusal's
 * title and lines, the panel unchanged by it; each picture's size, its
 * pixels those of the engine's decoder on the page's thread, and its identity
 * (name and SHA-256) in the saved image's provenance.
 * @param {ReturnType<typeof casosDeIntake>} casos @param {any[]} resultados @param {Uint8Array[]} guardados the saved PNGs, in order
 */
export function comprobarIntake(casos, resultados, guardados) {
  assert.deepEqual(resultados.map((r) => r.nombre), casos.map((c) => c.nombre));
  let mostrada = "Sin archivo";
  let guardado = 0;
  casos.forEach(({ nombre, bytes, medidas, razon }, i) => {
    const r = resultados[i];
    if (razon) {
      assert.deepEqual(r.lineas, [TITULO, nombre, razon], nombre);
      assert.equal(r.pastilla, mostrada, `${nombre}: the panel is left as it was`);
      return;
    }
    assert.equal(r.lineas, undefined, `${nombre}: ${r.lineas}`);
    mostrada = `${nombre} (${medidas} px)`;
    assert.equal(r.pastilla, mostrada);
    const png = guardados[guardado++];
    const imagen = decodificar(png);
    assert.ok(r.referencia, `${nombre}: the engine's decoder reads it`);
    assert.deepEqual([imagen.ancho, imagen.alto], [r.referencia.ancho, r.referencia.alto], nombre);
    const esperada = new Uint8ClampedArray(Buffer.from(r.referencia.rgba, "base64"));
    filtrarPixeles(esperada, { brillo: 100, contraste: 100, grises: 0, invertir: false });
    const distintos = imagen.rgba.reduce((n, v, k) => n + (v !== esperada[k] ? 1 : 0), 0);
    assert.equal(distintos, 0, `${nombre}: ${distintos} channel values differ from the page's own decode`);
    const procedencia = Object.fromEntries(textos(png));
    assert.deepEqual([procedencia.fileNameA, procedencia.sha256A], [nombre, sha256(bytes)], nombre);
  });
  assert.equal(guardado, guardados.length);
}
