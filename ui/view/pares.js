// Pairs on the panels' canvases: which marker lies under the pointer, the
// rings that show the highlighted pair and the markers without a partner,
// and the lines that join each pair's points across the two views.
import { tienePar } from "../model/pares.js";
import { aPantalla } from "./geometria.js";
import { MARCADOR } from "./forma.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {import("../model/estado.js").Punto} Punto
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Superficie
 */

/** The disc's centre of a marker whose point is p. @param {Punto} p */
function centroDisco(p) {
  return { x: p.x + MARCADOR.salto, y: p.y - MARCADOR.salto };
}

/**
 * The number of the marker whose dot or disc holds a canvas point, the one
 * drawn last (on top) where several do; null where none does.
 * @param {Capa[]} capas the canvas's layers, bottom first
 * @param {Punto} punto
 * @returns {number | null}
 */
export function marcadorEn(capas, punto) {
  for (let c = capas.length - 1; c >= 0; c--) {
    const { t, imagen, panel } = capas[c];
    for (let i = panel.marcadores.length - 1; i >= 0; i--) {
      const m = panel.marcadores[i];
      const p = aPantalla(t, imagen, m.nx, m.ny);
      const q = centroDisco(p);
      if (Math.hypot(punto.x - q.x, punto.y - q.y) <= MARCADOR.radioDisco) return i + 1;
      if (Math.hypot(punto.x - p.x, punto.y - p.y) <= MARCADOR.radioPunto) return i + 1;
    }
  }
  return null;
}

/** Ring width, and how far outside the disc's outline the ring lies. */
export const ANILLO = Object.freeze({ grosor: 2, holgura: 2, color: "#ffffff", trazos: [4, 3] });

/**
 * The rings of a canvas's markers while pairs are on: a white ring round the
 * disc of each marker of the highlighted pair, a dashed one round each marker
 * without a partner.
 * @param {Superficie} superficie @param {EstadoComparacion} estado @param {Capa[]} capas @param {number | null} resaltado
 */
export function dibujarAnillos(superficie, estado, capas, resaltado) {
  const radio = MARCADOR.radioDisco + MARCADOR.grosorContorno / 2 + ANILLO.holgura + ANILLO.grosor / 2;
  superficie.save();
  superficie.strokeStyle = ANILLO.color;
  superficie.lineWidth = ANILLO.grosor;
  for (const { t, imagen, panel } of capas) {
    panel.marcadores.forEach((m, i) => {
      const numero = i + 1;
      const solo = !tienePar(estado, panel.id, numero);
      if (numero !== resaltado && !solo) return;
      const q = centroDisco(aPantalla(t, imagen, m.nx, m.ny));
      superficie.setLineDash(numero === resaltado ? [] : ANILLO.trazos);
      superficie.beginPath();
      superficie.arc(q.x, q.y, radio, 0, 2 * Math.PI);
      superficie.stroke();
    });
  }
  superficie.restore();
}

/** The lines between pairs: width in layout pixels and opacity of A's marker colour. */
export const LINEA_PAR = Object.freeze({ grosor: 1.5, alfa: 0.8 });

/**
 * @typedef {{ x: number, y: number, ancho: number, alto: number }} Rectangulo
 * @typedef {{ capa: Capa, x: number, y: number, escala: number }} VistaPar
 *   a panel's own layer, and where its view's top left corner lies and at what scale it is
 *   shown, in the coordinates the lines are drawn in
 */

/**
 * Where the lines may be drawn: the two views and the gap between them (side by
 * side, or one above the other where the window stacks the panels).
 * @param {Rectangulo} a @param {Rectangulo} b
 * @returns {Rectangulo[]}
 */
export function zonaLineas(a, b) {
  const zona = [a, b];
  const [izquierda, derecha] = a.x <= b.x ? [a, b] : [b, a];
  const [arriba, abajo] = a.y <= b.y ? [a, b] : [b, a];
  if (derecha.x >= izquierda.x + izquierda.ancho) {
    const y = Math.max(a.y, b.y);
    const alto = Math.min(a.y + a.alto, b.y + b.alto) - y;
    if (alto > 0) zona.push({ x: izquierda.x + izquierda.ancho, y, ancho: derecha.x - izquierda.x - izquierda.ancho, alto });
  } else if (abajo.y >= arriba.y + arriba.alto) {
    const x = Math.max(a.x, b.x);
    const ancho = Math.min(a.x + a.ancho, b.x + b.ancho) - x;
    if (ancho > 0) zona.push({ x, y: arriba.y + arriba.alto, ancho, alto: abajo.y - arriba.y - arriba.alto });
  }
  return zona;
}

/**
 * Each pair's two points, A's first, where the views show them, with A's marker colour.
 * @param {VistaPar} a @param {VistaPar} b
 * @returns {{ desde: Punto, hasta: Punto, color: string }[]}
 */
export function lineasPares(a, b) {
  const pares = Math.min(a.capa.panel.marcadores.length, b.capa.panel.marcadores.length);
  const punto = (/** @type {VistaPar} */ v, i) => {
    const m = v.capa.panel.marcadores[i];
    const p = aPantalla(v.capa.t, v.capa.imagen, m.nx, m.ny);
    return { x: v.x + p.x * v.escala, y: v.y + p.y * v.escala };
  };
  return Array.from({ length: pares }, (_, i) => ({
    desde: punto(a, i),
    hasta: punto(b, i),
    color: a.capa.panel.marcadores[i].color,
  }));
}

/**
 * Draws the lines between pairs, clipped to a zone (`zonaLineas`), as wide as
 * on screen at panel A's scale.
 * @param {Superficie} superficie @param {VistaPar} a @param {VistaPar} b @param {Rectangulo[]} zona
 */
export function dibujarLineasPares(superficie, a, b, zona) {
  superficie.save();
  superficie.beginPath();
  for (const r of zona) superficie.rect(r.x, r.y, r.ancho, r.alto);
  superficie.clip();
  superficie.globalAlpha = LINEA_PAR.alfa;
  superficie.lineWidth = LINEA_PAR.grosor * a.escala;
  superficie.setLineDash([]);
  for (const { desde, hasta, color } of lineasPares(a, b)) {
    superficie.strokeStyle = color;
    superficie.beginPath();
    superficie.moveTo(desde.x, desde.y);
    superficie.lineTo(hasta.x, hasta.y);
    superficie.stroke();
  }
  superficie.restore();
}
