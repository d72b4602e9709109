// What the physical scale adds to a view: the scale bar of a print that has a
// resolution, and the marks of the two-click tools (the ruler's points while
// calibrating, a measured distance). Drawn with the 2D context over whatever
// shows the prints, on screen and on the exports' surfaces alike; with no
// resolution and no tool nothing at all is drawn.
import { MM_POR_PULGADA, barraEscala, textoDistancia } from "../model/escala.js";
import { capas } from "../model/estado.js";
import { aPantalla, capasVisibles } from "./geometria.js";
import { FUENTE_TEXTO } from "./forma.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/escala.js").Herramienta} Herramienta
 * @typedef {import("./geometria.js").Vista} Vista
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Superficie
 */

/** Margin of the bar from the view's left and bottom edges, bar height, label gap: layout pixels. */
export const BARRA = Object.freeze({ margen: 16, alto: 6, separacion: 5, fuente: 12, contorno: 1.5 });
const COLOR_BARRA = "#ffffff";
const CONTORNO_BARRA = "#0d1117";
const COLOR_MEDIDA = "#facc15";
const FONDO_ETIQUETA = "rgba(13, 17, 23, 0.85)";
const BORDE_ETIQUETA = "#2c3543";
const TEXTO_PISTA = "#7dd3fc";
export const PISTA_REGLA = "Haga clic en dos puntos de la regla";

/**
 * The layer whose scale a view's bar shows: the panel's own print side by side;
 * in the overlay view the base print, or the top one when only it has a resolution.
 * @param {Capa[]} lista @param {EstadoComparacion} estado @param {IdPanel} id
 * @returns {Capa | null}
 */
export function capaDeBarra(lista, estado, id) {
  const conEscala = (/** @type {Panel} */ panel) => lista.find((c) => c.panel === panel && panel.resolucion) ?? null;
  if (!estado.superposicion.activa) return conEscala(estado.paneles[id]);
  const { base, superior } = capas(estado);
  return conEscala(base) ?? conEscala(superior);
}

/**
 * Length on the view of one millimetre of a layer's print.
 * @param {Capa} capa a layer whose panel has a resolution
 */
export function pixelesPorMm(capa) {
  return (capa.t.escala * /** @type {NonNullable<Panel["resolucion"]>} */ (capa.panel.resolucion).ppi) / MM_POR_PULGADA;
}

/**
 * A scale bar at the lower left of a surface `ancho` × `alto` wide: a white bar
 * with a dark outline and its label above it, sizes multiplied by `unidad`.
 * @param {Superficie} superficie @param {number} pxPorMm @param {number} ancho @param {number} alto @param {number} [unidad]
 * @returns {{ mm: number, largo: number } | null} the bar drawn, if any
 */
export function dibujarBarra(superficie, pxPorMm, ancho, alto, unidad = 1) {
  const barra = barraEscala(pxPorMm, ancho);
  if (!barra) return null;
  const b = BARRA;
  const x = b.margen * unidad;
  const y = alto - (b.margen + b.alto) * unidad;
  superficie.save();
  superficie.globalAlpha = 1;
  superficie.globalCompositeOperation = "source-over";
  superficie.setLineDash([]);
  superficie.lineJoin = "miter";
  superficie.fillStyle = COLOR_BARRA;
  superficie.strokeStyle = CONTORNO_BARRA;
  superficie.lineWidth = b.contorno * unidad;
  superficie.fillRect(x, y, barra.largo, b.alto * unidad);
  superficie.strokeRect(x, y, barra.largo, b.alto * unidad);
  superficie.font = `bold ${b.fuente * unidad}px ${FUENTE_TEXTO}`;
  superficie.textAlign = "left";
  superficie.textBaseline = "alphabetic";
  superficie.lineWidth = 3 * unidad;
  superficie.lineJoin = "round";
  const texto = `${barra.mm} mm`;
  const base = y - b.separacion * unidad;
  superficie.strokeText(texto, x, base);
  superficie.fillText(texto, x, base);
  superficie.restore();
  return barra;
}

/**
 * The scale bar of a panel's view, when the print it shows has a resolution.
 * @param {Superficie} superficie @param {EstadoComparacion} estado @param {IdPanel} id @param {Vista} vista
 * @param {Capa[]} [lista] the view's layers, when the caller has them
 */
export function dibujarBarraVista(superficie, estado, id, vista, lista = capasVisibles(estado, id, vista)) {
  const capa = capaDeBarra(lista, estado, id);
  if (capa) dibujarBarra(superficie, pixelesPorMm(capa), vista.ancho, vista.alto);
}

/**
 * A text badge centred at x with its bottom edge at y.
 * @param {Superficie} superficie @param {string} texto @param {number} x @param {number} y @param {string} color
 */
function insignia(superficie, texto, x, y, color) {
  superficie.font = `12px ${FUENTE_TEXTO}`;
  const w = superficie.measureText(texto).width + 16;
  superficie.fillStyle = FONDO_ETIQUETA;
  superficie.fillRect(x - w / 2, y - 24, w, 24);
  superficie.strokeStyle = BORDE_ETIQUETA;
  superficie.lineWidth = 1;
  superficie.strokeRect(x - w / 2, y - 24, w, 24);
  superficie.fillStyle = color;
  superficie.textAlign = "center";
  superficie.textBaseline = "alphabetic";
  superficie.fillText(texto, x, y - 8);
}

/**
 * The distance in image pixels between a tool's first two points on its print.
 * @param {Herramienta} herramienta @param {{ ancho: number, alto: number }} imagen
 */
export function distanciaPixeles(herramienta, imagen) {
  const [a, b] = herramienta.puntos;
  return Math.hypot((b.nx - a.nx) * imagen.ancho, (b.ny - a.ny) * imagen.alto);
}

/**
 * The marks of a panel canvas's tool: its points as small crosses, the line
 * between two of them, a measurement's length label; while calibrating, the hint.
 * @param {Superficie} superficie @param {EstadoComparacion} estado @param {IdPanel} id @param {Vista} vista
 * @param {Herramienta | null} herramienta
 */
export function dibujarHerramienta(superficie, estado, id, vista, herramienta) {
  if (!herramienta) return;
  superficie.save();
  superficie.globalAlpha = 1;
  superficie.setLineDash([]);
  if (herramienta.tipo === "regla") insignia(superficie, PISTA_REGLA, vista.ancho / 2, vista.alto - 12, TEXTO_PISTA);
  const capa = capasVisibles(estado, id, vista).find((c) => c.panel.id === herramienta.capa);
  if (capa) {
    const puntos = herramienta.puntos.map((p) => aPantalla(capa.t, capa.imagen, p.nx, p.ny));
    superficie.lineCap = "round";
    /** @type {Array<[number, string]>} */
    const trazos = [[4, CONTORNO_BARRA], [1.5, COLOR_MEDIDA]];
    for (const [ancho, color] of trazos) {
      superficie.strokeStyle = color;
      superficie.lineWidth = ancho;
      superficie.beginPath();
      for (const p of puntos) {
        superficie.moveTo(p.x - 6, p.y);
        superficie.lineTo(p.x + 6, p.y);
        superficie.moveTo(p.x, p.y - 6);
        superficie.lineTo(p.x, p.y + 6);
      }
      if (puntos.length === 2) {
        superficie.moveTo(puntos[0].x, puntos[0].y);
        superficie.lineTo(puntos[1].x, puntos[1].y);
      }
      superficie.stroke();
    }
    if (herramienta.tipo === "medir" && puntos.length === 2) {
      const texto = textoDistancia(distanciaPixeles(herramienta, capa.imagen), capa.panel.resolucion);
      insignia(superficie, texto, (puntos[0].x + puntos[1].x) / 2, (puntos[0].y + puntos[1].y) / 2 - 10, COLOR_MEDIDA);
    }
  }
  superficie.restore();
}
