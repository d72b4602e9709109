// Where everything lies on the court chart, in its pixels: the page, the two
// halves with their prints at one common scale, the title block, and each
// pair's number label in its half's margin. Labels sit on evenly spaced slots
// on a rounded ring round each print; the points take their slots by a
// minimum-cost matching on leader length, so no two leaders cross and the
// leaders are as short as they can be together.
import { aPantalla } from "../view/geometria.js";
import { asignacionMinima } from "./asignacion.js";

/**
 * @typedef {import("../model/estado.js").Punto} Punto
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {import("../view/geometria.js").Transformacion} Transformacion
 * @typedef {{ x: number, y: number, ancho: number, alto: number }} Rectangulo
 * @typedef {{ ancho: number, alto: number, rotacion: number, espejo: boolean, puntos: { nx: number, ny: number }[], ppi?: number }} LadoCarta
 *   one print as the chart needs it: its size in image pixels, its turn and mirror, the
 *   normalised points of its pairs in pair order (pair k is point k − 1), and its resolution if it has one
 * @typedef {{ panel: IdPanel, numero: number, punto: Punto, etiqueta: Punto }} EtiquetaCarta
 * @typedef {{ mitad: Rectangulo, region: Rectangulo, caja: Rectangulo | null, t: Transformacion | null }} MitadCarta
 *   `region` the room of the print in the half; `caja` the print's outline as drawn, `t` its placement
 * @typedef {{ mitades: Record<IdPanel, MitadCarta>, bloque: Rectangulo, escala: number, radio: number, etiquetas: EtiquetaCarta[] }} DisposicionCarta
 *   `escala` chart pixels per image pixel of print A (of both, unless both have a resolution)
 */

/** Landscape A4 at 300 dots per inch. */
export const ANCHO_CARTA = 3508;
export const ALTO_CARTA = 2480;
export const MARGEN_CARTA = 70;
/** The title block across the foot of the page. */
export const ALTO_BLOQUE = 330;
const HUECO_MITADES = 30;
const HUECO_BLOQUE = 30;
/** The panel's title at the top of each half. */
export const ALTO_CABECERA = 56;
/** The margin left round each print for its labels. */
const BANDA = 120;
/** How far outside the print the labels' centres lie. */
const DISTANCIA_ANILLO = 60;
/** Labels are at most this large, and shrink only when a print has too many pairs for its ring. */
const RADIO_MAXIMO = 24;
const HUECO_ETIQUETAS = 10;
/** A label's radius against the spacing of the slots: the rest keeps neighbours apart, also round the corners. */
const RADIO_POR_PASO = 0.42;

/**
 * The two halves and the title block of the page.
 * @returns {{ A: Rectangulo, B: Rectangulo, bloque: Rectangulo }}
 */
export function marcoCarta() {
  const abajo = ALTO_CARTA - MARGEN_CARTA - ALTO_BLOQUE;
  const ancho = (ANCHO_CARTA - 2 * MARGEN_CARTA - HUECO_MITADES) / 2;
  const alto = abajo - HUECO_BLOQUE - MARGEN_CARTA;
  return {
    A: { x: MARGEN_CARTA, y: MARGEN_CARTA, ancho, alto },
    B: { x: MARGEN_CARTA + ancho + HUECO_MITADES, y: MARGEN_CARTA, ancho, alto },
    bloque: { x: MARGEN_CARTA, y: abajo, ancho: ANCHO_CARTA - 2 * MARGEN_CARTA, alto: ALTO_BLOQUE },
  };
}

/** The room of a half's print: below its title, the label band left free all round. @param {Rectangulo} mitad */
function regionImagen(mitad) {
  return {
    x: mitad.x + BANDA,
    y: mitad.y + ALTO_CABECERA + BANDA,
    ancho: mitad.ancho - 2 * BANDA,
    alto: mitad.alto - ALTO_CABECERA - 2 * BANDA,
  };
}

/** The axis-aligned size of a print turned by some degrees, at scale 1. @param {LadoCarta} lado */
function tamanoGirado(lado) {
  const r = (lado.rotacion * Math.PI) / 180;
  const c = Math.abs(Math.cos(r));
  const s = Math.abs(Math.sin(r));
  return { ancho: lado.ancho * c + lado.alto * s, alto: lado.ancho * s + lado.alto * c };
}

/**
 * `cuantos` points evenly spaced round a rectangle at a distance outside it:
 * along its sides and round quarter circles at its corners, clockwise from the
 * top left end of the top side.
 * @param {Rectangulo} caja @param {number} distancia @param {number} cuantos
 * @returns {Punto[]}
 */
export function ranurasAnillo(caja, distancia, cuantos) {
  const { x, y, ancho: w, alto: h } = caja;
  const arco = (Math.PI / 2) * distancia;
  // The ring's pieces in order: top, corner, right, corner, bottom, corner, left, corner.
  const tramos = [
    { largo: w, en: (f) => ({ x: x + f * w, y: y - distancia }) },
    { largo: arco, en: (f) => esquina(x + w, y, -Math.PI / 2 + f * (Math.PI / 2)) },
    { largo: h, en: (f) => ({ x: x + w + distancia, y: y + f * h }) },
    { largo: arco, en: (f) => esquina(x + w, y + h, f * (Math.PI / 2)) },
    { largo: w, en: (f) => ({ x: x + w - f * w, y: y + h + distancia }) },
    { largo: arco, en: (f) => esquina(x, y + h, Math.PI / 2 + f * (Math.PI / 2)) },
    { largo: h, en: (f) => ({ x: x - distancia, y: y + h - f * h }) },
    { largo: arco, en: (f) => esquina(x, y, Math.PI + f * (Math.PI / 2)) },
  ];
  /** @param {number} cx @param {number} cy @param {number} angulo */
  function esquina(cx, cy, angulo) {
    return { x: cx + distancia * Math.cos(angulo), y: cy + distancia * Math.sin(angulo) };
  }
  const total = tramos.reduce((suma, t) => suma + t.largo, 0);
  const paso = total / cuantos;
  const ranuras = [];
  let tramo = 0;
  let inicio = 0;
  for (let k = 0; k < cuantos; k++) {
    // Half a step in, so that the ring's seam is not a slot.
    const s = (k + 0.5) * paso;
    while (tramo < tramos.length - 1 && s > inicio + tramos[tramo].largo) {
      inicio += tramos[tramo].largo;
      tramo++;
    }
    const t = tramos[tramo];
    ranuras.push(t.en(t.largo > 0 ? Math.min(1, (s - inicio) / t.largo) : 0));
  }
  return ranuras;
}

/** The length of the ring `ranurasAnillo` lays round a rectangle. @param {Rectangulo} caja @param {number} distancia */
export function largoAnillo(caja, distancia) {
  return 2 * (caja.ancho + caja.alto) + 2 * Math.PI * distancia;
}

/**
 * Whether the segments ab and cd cross at a point inside both (touching ends do not count).
 * @param {Punto} a @param {Punto} b @param {Punto} c @param {Punto} d
 */
export function seCruzan(a, b, c, d) {
  const lado = (p, q, r) => (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  const d1 = lado(c, d, a);
  const d2 = lado(c, d, b);
  const d3 = lado(a, b, c);
  const d4 = lado(a, b, d);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

/**
 * Gives each point a slot of its own with the least total distance. The
 * matching is exact up to rounding; where rounding left two leaders crossing
 * (nearly equal totals), swapping their slots shortens both, so they are
 * swapped until none cross.
 * @param {Punto[]} puntos @param {Punto[]} ranuras at least as many as points
 * @returns {number[]} the slot of each point
 */
export function asignarRanuras(puntos, ranuras) {
  const eleccion = asignacionMinima(puntos.length, ranuras.length, (i, j) =>
    Math.hypot(puntos[i].x - ranuras[j].x, puntos[i].y - ranuras[j].y),
  );
  let cambio = true;
  while (cambio) {
    cambio = false;
    for (let i = 0; i < puntos.length; i++) {
      for (let k = i + 1; k < puntos.length; k++) {
        if (seCruzan(puntos[i], ranuras[eleccion[i]], puntos[k], ranuras[eleccion[k]])) {
          [eleccion[i], eleccion[k]] = [eleccion[k], eleccion[i]];
          cambio = true;
        }
      }
    }
  }
  return eleccion;
}

/**
 * The slots round a print for some labels, and the labels' radius: as many
 * slots as the ring holds at the largest label size, or one per label where
 * that is too few, the labels then shrinking to the tighter spacing.
 * @param {Rectangulo} caja @param {number} etiquetas
 */
export function anilloDe(caja, etiquetas) {
  const largo = largoAnillo(caja, DISTANCIA_ANILLO);
  const cuantos = Math.max(etiquetas, Math.floor(largo / (2 * RADIO_MAXIMO + HUECO_ETIQUETAS)));
  const radio = Math.min(RADIO_MAXIMO, RADIO_POR_PASO * (largo / cuantos));
  return { ranuras: ranurasAnillo(caja, DISTANCIA_ANILLO, cuantos), radio };
}

/**
 * The whole chart's layout for two prints (a missing print leaves its half empty).
 * Both prints are drawn at the one scale at which the larger of them, turned as
 * on screen, fills its room; when both have a resolution, at the one physical
 * scale (a millimetre as long on both halves) at which the larger fills its room.
 * @param {Record<IdPanel, LadoCarta | null>} lados
 * @returns {DisposicionCarta}
 */
export function disponerCarta(lados) {
  const marco = marcoCarta();
  const ids = /** @type {IdPanel[]} */ (["A", "B"]);
  const region = regionImagen(marco.A);
  // Each print's share of the common scale: 1, or A's resolution over its own.
  const { A, B } = lados;
  const fisica = Boolean(A?.ppi && B?.ppi);
  const parte = (/** @type {LadoCarta} */ lado) => (fisica ? /** @type {number} */ (A?.ppi) / /** @type {number} */ (lado.ppi) : 1);
  let escala = Infinity;
  for (const id of ids) {
    const lado = lados[id];
    if (!lado) continue;
    const g = tamanoGirado(lado);
    escala = Math.min(escala, region.ancho / (g.ancho * parte(lado)), region.alto / (g.alto * parte(lado)));
  }
  /** @type {Record<IdPanel, MitadCarta>} */
  const mitades = /** @type {any} */ ({});
  /** @type {EtiquetaCarta[]} */
  const etiquetas = [];
  let radio = RADIO_MAXIMO;
  for (const id of ids) {
    const mitad = marco[id];
    const propia = regionImagen(mitad);
    const lado = lados[id];
    if (!lado) {
      mitades[id] = { mitad, region: propia, caja: null, t: null };
      continue;
    }
    const g = tamanoGirado(lado);
    const centro = { x: propia.x + propia.ancho / 2, y: propia.y + propia.alto / 2 };
    const propiaEscala = escala * parte(lado);
    /** @type {Transformacion} */
    const t = { centro, escala: propiaEscala, grados: lado.rotacion, ajuste: propiaEscala };
    if (lado.espejo) t.espejo = true;
    const caja = {
      x: centro.x - (g.ancho * propiaEscala) / 2,
      y: centro.y - (g.alto * propiaEscala) / 2,
      ancho: g.ancho * propiaEscala,
      alto: g.alto * propiaEscala,
    };
    mitades[id] = { mitad, region: propia, caja, t };
    const puntos = lado.puntos.map((p) => aPantalla(t, lado, p.nx, p.ny));
    if (puntos.length === 0) continue;
    const anillo = anilloDe(caja, puntos.length);
    radio = Math.min(radio, anillo.radio);
    const eleccion = asignarRanuras(puntos, anillo.ranuras);
    puntos.forEach((punto, i) => {
      etiquetas.push({ panel: id, numero: i + 1, punto, etiqueta: anillo.ranuras[eleccion[i]] });
    });
  }
  return { mitades, bloque: marco.bloque, escala: Number.isFinite(escala) ? escala : 1, radio, etiquetas };
}
