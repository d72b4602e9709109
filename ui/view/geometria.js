// Where every image lies on a panel's canvas: fit scales, layer transforms and
// their affine form (the one both painters draw with and the point mapping
// uses), the layering of the overlay view, and the mapping between canvas
// points and normalised image positions. Everything is computed from the workspace state
// and the current canvas size each time it is asked for; nothing is kept.
import { capas } from "../model/estado.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Punto} Punto
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {{ ancho: number, alto: number }} Vista  the laid-out size of a canvas, layout pixels (0 × 0 when hidden)
 * @typedef {{ ancho: number, alto: number }} Tamano
 * @typedef {{ centro: Punto, escala: number, grados: number, ajuste: number, espejo?: boolean }} Transformacion
 *   `espejo`, present only when true: the image is flipped left to right about its centre before it is turned
 * @typedef {"rojo" | "cian"} Tinte
 * @typedef {{ panel: Panel, imagen: ImagenCargada, t: Transformacion, opacidad: number, tinte?: Tinte }} Capa
 *   `tinte`, present only in the overlay's colour view: the image is drawn as its filtered grey, at full
 *   strength whatever the opacity, into the red channel ("rojo", the base) or the green and blue ones ("cian", the top)
 * @typedef {[number, number, number, number, number, number]} Afin
 *   x' = a·x + c·y + e, y' = b·x + d·y + f, as a 2D canvas writes its transforms
 */

/** Margin left free around a fitted image, in total per dimension (layout pixels). */
export const MARGEN_AJUSTE = 24;
/** Small images are enlarged at most this much by the fit. */
export const AJUSTE_MAXIMO = 1.5;

/**
 * The scale that makes a size fill a view, keeping the margin free, never above the maximum.
 * @param {Vista} vista @param {Tamano} tamano
 */
export function ajusteVista(vista, tamano) {
  const ancho = Math.max(1, vista.ancho - MARGEN_AJUSTE);
  const alto = Math.max(1, vista.alto - MARGEN_AJUSTE);
  return Math.min(ancho / tamano.ancho, alto / tamano.alto, AJUSTE_MAXIMO);
}

/** @param {Tamano} tamano */
export function ladoMayor(tamano) {
  return Math.max(tamano.ancho, tamano.alto);
}

/**
 * The placement of a panel's image for a fit scale. Zoom scales about the image's
 * own centre, wherever the pan has put it.
 * @param {Panel} panel @param {Vista} vista @param {number} ajuste
 * @returns {Transformacion}
 */
export function transformacion(panel, vista, ajuste) {
  /** @type {Transformacion} */
  const t = {
    centro: { x: vista.ancho / 2 + panel.pan.x * ajuste, y: vista.alto / 2 + panel.pan.y * ajuste },
    escala: ajuste * panel.zoom,
    grados: panel.rotacion,
    ajuste,
  };
  if (panel.espejo) t.espejo = true;
  return t;
}

/**
 * How the overlay view fits its prints into a view: the common fit (layout
 * pixels per unit of the overlay's offset; with both prints loaded, per base
 * pixel at zoom 1) and the ratio that gives the top print's larger side the
 * base's. With one print it is fitted alone at ratio 1; with none, null.
 * @param {EstadoComparacion} estado @param {Vista} vista
 * @returns {{ ajuste: number, razon: number } | null}
 */
export function encajeSuperposicion(estado, vista) {
  const { base, superior } = capas(estado);
  if (base.imagen && superior.imagen) {
    const razon = ladoMayor(base.imagen) / ladoMayor(superior.imagen);
    const union = {
      ancho: Math.max(base.imagen.ancho, superior.imagen.ancho * razon),
      alto: Math.max(base.imagen.alto, superior.imagen.alto * razon),
    };
    return { ajuste: ajusteVista(vista, union), razon };
  }
  const sola = base.imagen ?? superior.imagen;
  return sola ? { ajuste: ajusteVista(vista, sola), razon: 1 } : null;
}

/**
 * The layers drawn on a panel's canvas, bottom first. In the overlay view every
 * canvas gets the same layers: the base image and the top image scaled so that
 * both larger sides match, fitted together.
 * @param {EstadoComparacion} estado @param {IdPanel} id @param {Vista} vista
 * @returns {Capa[]}
 */
export function capasVisibles(estado, id, vista) {
  const sup = estado.superposicion;
  if (!sup.activa) {
    const panel = estado.paneles[id];
    if (!panel.imagen) return [];
    return [{ panel, imagen: panel.imagen, t: transformacion(panel, vista, ajusteVista(vista, panel.imagen)), opacidad: 1 }];
  }

  const encaje = encajeSuperposicion(estado, vista);
  if (!encaje) return [];
  const { base, superior } = capas(estado);
  const { ajuste: ajusteComun, razon } = encaje;

  /** @type {Capa[]} */
  const lista = [];
  if (base.imagen) {
    lista.push({ panel: base, imagen: base.imagen, t: transformacion(base, vista, ajusteComun), opacidad: 1, ...(sup.colores ? { tinte: "rojo" } : {}) });
  }
  if (superior.imagen) {
    const t = transformacion(superior, vista, ajusteComun * razon);
    t.centro.x += sup.desplazamiento.x * ajusteComun;
    t.centro.y += sup.desplazamiento.y * ajusteComun;
    t.escala *= sup.escala;
    t.grados += sup.rotacion;
    lista.push({ panel: superior, imagen: superior.imagen, t, opacidad: sup.opacidad, ...(sup.colores ? { tinte: "cian" } : {}) });
  }
  return lista;
}

/**
 * A point turned about the origin, clockwise on screen for positive degrees.
 * @param {Punto} punto @param {number} grados @returns {Punto}
 */
export function rotarPunto(punto, grados) {
  const r = (grados * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  return { x: punto.x * cos - punto.y * sin, y: punto.x * sin + punto.y * cos };
}

/** @param {Afin} m @param {Afin} n @returns {Afin} m after n */
export function componer(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

/**
 * The steps that place an image drawn about its centre, in the order a canvas
 * applies them: move to the transform's centre, turn, then scale (the width
 * negated when mirrored).
 * @param {Transformacion} t
 * @returns {{ x: number, y: number, radianes: number, ex: number, ey: number }}
 */
export function pasosCentrado(t) {
  return {
    x: t.centro.x,
    y: t.centro.y,
    radianes: (t.grados * Math.PI) / 180,
    ex: t.espejo ? -t.escala : t.escala,
    ey: t.escala,
  };
}

/**
 * Image pixels, counted from the image's centre, to the canvas's layout
 * pixels: the steps of `pasosCentrado` as one matrix. The GPU painter draws
 * through it (`afinCapa`) and points map with it both ways; the 2D painter
 * applies the same steps one by one.
 * @param {Transformacion} t @returns {Afin}
 */
export function afinCentrado(t) {
  const { x, y, radianes, ex, ey } = pasosCentrado(t);
  const cos = Math.cos(radianes);
  const sin = Math.sin(radianes);
  return [cos * ex, sin * ex, -sin * ey, cos * ey, x, y];
}

/**
 * A layer's image pixels, counted from its top left corner, to the canvas's layout pixels.
 * @param {Capa} capa @returns {Afin}
 */
export function afinCapa(capa) {
  return componer(afinCentrado(capa.t), [1, 0, 0, 1, -capa.imagen.ancho / 2, -capa.imagen.alto / 2]);
}

/**
 * The canvas point of a normalised position (0..1 of the unrotated, unflipped image).
 * @param {Transformacion} t @param {Tamano} imagen @param {number} nx @param {number} ny
 * @returns {Punto}
 */
export function aPantalla(t, imagen, nx, ny) {
  const m = afinCentrado(t);
  const x = (nx - 0.5) * imagen.ancho;
  const y = (ny - 0.5) * imagen.alto;
  return { x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] };
}

/**
 * The normalised image position of a canvas point, or null when the point lies
 * outside the (rotated) image. The edges belong to the image.
 * @param {Transformacion} t @param {Tamano} imagen @param {Punto} punto
 * @returns {{ nx: number, ny: number } | null}
 */
export function aImagen(t, imagen, punto) {
  const [a, b, c, d, e, f] = afinCentrado(t);
  const det = a * d - b * c;
  const px = punto.x - e;
  const py = punto.y - f;
  const nx = (d * px - c * py) / det / imagen.ancho + 0.5;
  const ny = (a * py - b * px) / det / imagen.alto + 0.5;
  if (nx < 0 || nx > 1 || ny < 0 || ny > 1) return null;
  return { nx, ny };
}

/**
 * Turns offsets that old sessions stored in screen pixels into image units, for
 * every panel (and the overlay) whose image is loaded; the rest keep waiting.
 * The view is always that of panel A's canvas.
 * @param {EstadoComparacion} estado @param {Vista} vista
 */
export function convertirPantallaV1(estado, vista) {
  for (const panel of [estado.paneles.A, estado.paneles.B]) {
    if (!panel.imagen || !panel.pantallaV1) continue;
    const f = ajusteVista(vista, panel.imagen);
    panel.pan.x = panel.pantallaV1.pan.x / f;
    panel.pan.y = panel.pantallaV1.pan.y / f;
    panel.guia.desplazamiento = panel.pantallaV1.guia / f;
    panel.pantallaV1 = null;
  }
  const sup = estado.superposicion;
  const { base } = capas(estado);
  if (sup.pantallaV1 && base.imagen) {
    const f = ajusteVista(vista, base.imagen);
    sup.desplazamiento.x = sup.pantallaV1.x / f;
    sup.desplazamiento.y = sup.pantallaV1.y / f;
    sup.pantallaV1 = null;
  }
}

/**
 * The half-width r of an offset slider's symmetric range -r..r: 0.6 of the
 * image's larger side, or 250 without an image, widened to hold the current value.
 * @param {number | null | undefined} lado @param {number} valor
 */
export function rangoDesplazamiento(lado, valor) {
  return Math.ceil(Math.max(lado == null ? 250 : lado * 0.6, Math.abs(valor)));
}

/**
 * A drag step of the pointer on a panel's canvas: the panel's own layer follows
 * the pointer exactly, at any zoom. Without a layer of its own (no image) nothing
 * happens. Returns whether the panel moved; the caller then requests a redraw.
 * @param {EspacioTrabajo} espacio @param {Panel} panel @param {number} dx @param {number} dy
 * @param {Vista} vista  the view of that panel's canvas
 */
export function arrastrar(espacio, panel, dx, dy, vista) {
  const propia = capasVisibles(espacio.estado, panel.id, vista).find((c) => c.panel === panel);
  if (!propia) return false;
  panel.pan.x += dx / propia.t.ajuste;
  panel.pan.y += dy / propia.t.ajuste;
  espacio.hayCambios = true;
  return true;
}
