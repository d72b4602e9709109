// The court chart: both prints side by side on a landscape A4 page at 300 dots
// per inch, at one common scale (one physical scale when both have a
// resolution), each pair's point ringed and numbered by a label outside the
// print, joined to it by a straight leader, with a title block of the case and
// the prints' identities, and the scale bar of each print that has a
// resolution. The labels' places travel in the PNG as JSON, so that the layout
// can be checked and redrawn.
import { avisar } from "../dialogos.js";
import { casoParaNombre } from "../files/nombres.js";
import { guardarPng } from "../guardar.js";
import { fechaHoraLocal } from "../files/fecha.js";
import { IDS_PANELES, datosCaso } from "../model/estado.js";
import { cuentaPares } from "../model/pares.js";
import { FUENTE_MONO, FUENTE_TEXTO, dibujarCapa } from "../view/dibujo.js";
import { ALTO_CABECERA, ALTO_CARTA, ANCHO_CARTA, disponerCarta } from "./disposicion-carta.js";
import { textosProcedencia } from "./procedencia.js";
import { MM_POR_PULGADA } from "../model/escala.js";
import { BARRA, dibujarBarra } from "../view/escala.js";
import { confirmarSinPar } from "./sin-par.js";
import { pngDeSuperficie } from "./revelado.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 * @typedef {import("./disposicion-carta.js").DisposicionCarta} DisposicionCarta
 * @typedef {{ panel: string, numero: number, punto: [number, number], etiqueta: [number, number] }} EtiquetaJson
 * @typedef {CanvasRenderingContext2D} Contexto
 */

/** The keyword of the labels' JSON in the chart's PNG. */
export const CLAVE_CARTA = "VELDORANTIKA-carta";

const COLORES_CARTA = Object.freeze({
  fondo: "#ffffff",
  texto: "#111111",
  tenue: "#444444",
  borde: "#333333",
  marca: "#c1121f",
  halo: "#ffffff",
});
const RADIO_ANILLO = 9;
const GROSOR_MARCA = 3;

/** "VELDORANTIKA_Carta_{caso}_{ms}.png". @param {DatosCaso} datos @param {number} ms */
export function nombreCarta(datos, ms) {
  return `VELDORANTIKA_Carta_${casoParaNombre(datos)}_${ms}.png`;
}

/** A place on the chart as written and drawn: to the hundredth of a pixel. @param {number} v */
const centesimas = (v) => Math.round(v * 100) / 100;

/**
 * The chart's layout for the workspace as it is now: both loaded prints with
 * their turn and mirror, and the points of the pairs only.
 * @param {EstadoComparacion} estado
 */
export function disposicionDe(estado) {
  const pares = cuentaPares(estado);
  const lado = (/** @type {Panel} */ p) =>
    p.imagen && {
      ancho: p.imagen.ancho,
      alto: p.imagen.alto,
      rotacion: p.rotacion,
      espejo: p.espejo,
      puntos: p.marcadores.slice(0, pares),
      ...(p.resolucion ? { ppi: p.resolucion.ppi } : {}),
    };
  return disponerCarta({ A: lado(estado.paneles.A), B: lado(estado.paneles.B) });
}

/**
 * The labels as the chart draws them and its PNG carries them.
 * @param {DisposicionCarta} d @returns {EtiquetaJson[]}
 */
export function etiquetasJson(d) {
  return d.etiquetas.map((e) => ({
    panel: e.panel,
    numero: e.numero,
    punto: [centesimas(e.punto.x), centesimas(e.punto.y)],
    etiqueta: [centesimas(e.etiqueta.x), centesimas(e.etiqueta.y)],
  }));
}

/**
 * @param {Contexto} s @param {string} texto @param {number} x @param {number} y @param {string} fuente
 * @param {string} color @param {number} maximo
 */
function escribir(s, texto, x, y, fuente, color, maximo) {
  s.font = fuente;
  s.fillStyle = color;
  s.textAlign = "left";
  s.textBaseline = "alphabetic";
  s.fillText(texto, x, y, maximo);
}

/**
 * The title block: the chart's title, the case line and, for each print, its
 * panel's title, file name and SHA-256, and its scale bar when it has a resolution.
 * @param {Contexto} s @param {EstadoComparacion} estado @param {DatosCaso} datos @param {Date} momento
 * @param {DisposicionCarta["bloque"]} b @param {DisposicionCarta["mitades"]} mitades
 */
function dibujarBloque(s, estado, datos, momento, b, mitades) {
  s.strokeStyle = COLORES_CARTA.borde;
  s.lineWidth = 3;
  s.strokeRect(b.x, b.y, b.ancho, b.alto);
  const x = b.x + 30;
  const ancho = b.ancho - 60;
  escribir(s, "Carta de cotejo — VELDORANTIKA PRINT", x, b.y + 58, `bold 40px ${FUENTE_TEXTO}`, COLORES_CARTA.texto, ancho);
  escribir(s, lineaCasoCarta(estado, datos, momento), x, b.y + 112, `30px ${FUENTE_TEXTO}`, COLORES_CARTA.texto, ancho);
  const columna = (ancho - 40) / 2;
  IDS_PANELES.forEach((id, i) => {
    const panel = estado.paneles[id];
    const cx = x + i * (columna + 40);
    const identidad = panel.imagen?.identidad;
    escribir(s, panel.titulo, cx, b.y + 175, `bold 28px ${FUENTE_TEXTO}`, COLORES_CARTA.texto, columna);
    escribir(s, `Archivo: ${identidad ? identidad.nombre : "Sin imagen cargada"}`, cx, b.y + 220, `26px ${FUENTE_TEXTO}`, COLORES_CARTA.tenue, columna);
    escribir(s, `SHA-256: ${identidad?.sha256 ?? "—"}`, cx, b.y + 262, `24px ${FUENTE_MONO}`, COLORES_CARTA.tenue, columna);
    const t = mitades[id].t;
    if (panel.resolucion && t) barraEnBloque(s, (t.escala * panel.resolucion.ppi) / MM_POR_PULGADA, cx, b.y + b.alto - 8, mitades[id].mitad.ancho);
  });
}

/** Sizes of the chart's scale bars against the screen's. */
const UNIDAD_BARRA_CARTA = 2;

/**
 * A print's scale bar in its column of the title block, under its identity:
 * its left edge at x, its foot at `pie`, its length chosen as the screen's is
 * for a view as wide as the print's half.
 * @param {Contexto} s @param {number} pxPorMm @param {number} x @param {number} pie @param {number} anchoMitad
 */
function barraEnBloque(s, pxPorMm, x, pie, anchoMitad) {
  const u = UNIDAD_BARRA_CARTA;
  s.save();
  s.translate(x - BARRA.margen * u, pie + BARRA.margen * u);
  dibujarBarra(s, pxPorMm, anchoMitad, 0, u);
  s.restore();
}

/**
 * "Caso / Folio: … | Operador: … | Fecha/Hora: … | Pares: n", with the sheet's words for empty fields.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos @param {Date} momento
 */
export function lineaCasoCarta(estado, datos, momento) {
  return (
    `Caso / Folio: ${datos.caso || "Sin expediente"}   |   ` +
    `Operador: ${datos.operador || "No especificado"}   |   ` +
    `Fecha/Hora: ${fechaHoraLocal(momento)}   |   ` +
    `Pares: ${cuentaPares(estado)}`
  );
}

/**
 * Draws the chart of the workspace as it is now, with both prints loaded.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos @param {Date} momento
 * @returns {{ lienzo: HTMLCanvasElement, etiquetas: EtiquetaJson[] }}
 */
export function dibujarCarta(estado, datos, momento) {
  const d = disposicionDe(estado);
  const etiquetas = etiquetasJson(d);
  const lienzo = document.createElement("canvas");
  lienzo.width = ANCHO_CARTA;
  lienzo.height = ALTO_CARTA;
  const s = /** @type {Contexto} */ (lienzo.getContext("2d"));
  s.fillStyle = COLORES_CARTA.fondo;
  s.fillRect(0, 0, ANCHO_CARTA, ALTO_CARTA);

  for (const id of IDS_PANELES) {
    const panel = estado.paneles[id];
    const { mitad, t } = d.mitades[id];
    escribir(s, panel.titulo, mitad.x, mitad.y + ALTO_CABECERA - 18, `bold 34px ${FUENTE_TEXTO}`, COLORES_CARTA.texto, mitad.ancho);
    if (panel.imagen && t) dibujarCapa(s, { panel, imagen: panel.imagen, t, opacidad: 1 });
  }

  s.save();
  s.lineCap = "round";
  // Leaders first, each under its own ring and label; a white edge keeps them
  // visible on dark ridges.
  for (const [ancho, color] of [[GROSOR_MARCA + 3, COLORES_CARTA.halo], [GROSOR_MARCA, COLORES_CARTA.marca]]) {
    s.lineWidth = /** @type {number} */ (ancho);
    s.strokeStyle = /** @type {string} */ (color);
    s.beginPath();
    for (const e of etiquetas) {
      s.moveTo(e.punto[0], e.punto[1]);
      s.lineTo(e.etiqueta[0], e.etiqueta[1]);
    }
    s.stroke();
  }
  for (const [ancho, color] of [[GROSOR_MARCA + 3, COLORES_CARTA.halo], [GROSOR_MARCA, COLORES_CARTA.marca]]) {
    s.lineWidth = /** @type {number} */ (ancho);
    s.strokeStyle = /** @type {string} */ (color);
    for (const e of etiquetas) {
      s.beginPath();
      s.arc(e.punto[0], e.punto[1], RADIO_ANILLO, 0, 2 * Math.PI);
      s.stroke();
    }
  }
  const r = d.radio;
  s.textAlign = "center";
  s.textBaseline = "middle";
  s.font = `bold ${Math.round(r * 1.05)}px ${FUENTE_TEXTO}`;
  for (const e of etiquetas) {
    s.beginPath();
    s.arc(e.etiqueta[0], e.etiqueta[1], r, 0, 2 * Math.PI);
    s.fillStyle = COLORES_CARTA.fondo;
    s.fill();
    s.lineWidth = GROSOR_MARCA;
    s.strokeStyle = COLORES_CARTA.marca;
    s.stroke();
    s.fillStyle = COLORES_CARTA.texto;
    s.fillText(String(e.numero), e.etiqueta[0], e.etiqueta[1] + 1, 2 * r - 2 * GROSOR_MARCA);
  }
  s.restore();

  dibujarBloque(s, estado, datos, momento, d.bloque, d.mitades);
  return { lienzo, etiquetas };
}

/**
 * The header button "Carta": with both prints loaded, and after the
 * completeness question when some markers lack a partner, draws the chart and
 * saves it with its provenance texts and its labels' JSON.
 * @param {{ espacio: EspacioTrabajo }} app
 */
export async function exportarCarta(app) {
  const { estado } = app.espacio;
  const falta = IDS_PANELES.find((id) => !estado.paneles[id].imagen);
  if (falta) {
    await avisar("Falta la huella", `Primero cargue una huella en la Muestra ${falta}.`);
    return;
  }
  if (!(await confirmarSinPar(estado))) return;
  const momento = new Date();
  const datos = datosCaso(app.espacio.caso);
  const { lienzo, etiquetas } = dibujarCarta(estado, datos, momento);
  const textos = await textosProcedencia(momento, IDS_PANELES.map((id) => estado.paneles[id]));
  textos.push(
    ["caseId", datos.caso || "Sin expediente"],
    ["operator", datos.operador || "No especificado"],
    ["observation", datos.observacion],
    [CLAVE_CARTA, JSON.stringify(etiquetas), "iTXt"],
  );
  // Encoded off the page's thread, as the sheet is.
  await guardarPng(nombreCarta(datos, momento.getTime()), await pngDeSuperficie(lienzo, () => {}), textos);
}
