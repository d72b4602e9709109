// The comparison sheet: one 1920-pixel-wide picture of the comparison as the
// examiner sees it. A title box with the mode, the case line and the wrapped
// observation; the panel boxes, each replaying its panel's current view at a
// uniform scale; and a box with both numbered marker lists.
import { nombreHoja } from "../files/nombres.js";
import { guardarPng } from "../guardar.js";
import { fechaHoraLocal } from "../files/fecha.js";
import { IDS_PANELES, capas, datosCaso } from "../model/estado.js";
import { redondear, textoNumero } from "../model/numeros.js";
import { FUENTE_MONO, FUENTE_TEXTO, dibujarCapas, porcentaje } from "../view/dibujo.js";
import { capasVisibles } from "../view/geometria.js";
import { dibujarLineasPares, zonaLineas } from "../view/pares.js";
import { dibujarBarraVista } from "../view/escala.js";
import { guardarReducida, reduccionPendiente } from "../view/filtro.js";
import { textosProcedencia } from "./procedencia.js";
import { confirmarSinPar } from "./sin-par.js";
import { pixelesReducidos, pngDeSuperficie } from "./revelado.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Superposicion} Superposicion
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 * @typedef {import("../view/geometria.js").Vista} Vista
 * @typedef {{ x: number, y: number, ancho: number, alto: number }} Rectangulo
 * @typedef {{ panel: Panel, x: number, ancho: number, cabecera: string, resumen: string }} CajaPanel
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Contexto
 */

export const ANCHO_HOJA = 1920;
/** Width of the title box and of the marker box. */
export const ANCHO_INTERIOR = 1872;
export const ALTO_CAJA_PANEL = 740;
const ALTO_AREA = 660;
/** Observation lines wrap at the title box's width less its margins. */
const ANCHO_OBSERVACION = 1832;
/** Marker lists wrap at half the inner width less 40, and are condensed beyond less 36. */
const ANCHO_LISTA = ANCHO_INTERIOR / 2 - 40;
const MAXIMO_LISTA = ANCHO_INTERIOR / 2 - 36;

export const COLORES_HOJA = Object.freeze({
  fondo: "#0d1117",
  caja: "#161b22",
  borde: "#2c3543",
  titulo: "#38bdf8",
  caso: "#cbd5e1",
  observacion: "#9aa7b8",
  cabecera: "#e6edf3",
  area: "#0b0e13",
});

/**
 * Vertical layout of the sheet for L observation lines and M marker-list lines
 * (the longer of the two lists).
 * @param {number} lineasObservacion @param {number} lineasMarcadores
 */
export function geometriaHoja(lineasObservacion, lineasMarcadores) {
  const hT = 74 + 18 * lineasObservacion;
  const yP = 20 + hT + 16;
  const yM = yP + ALTO_CAJA_PANEL + 16;
  const hM = Math.max(172, 56 + 19 * lineasMarcadores);
  return { hT, yP, yM, hM, alto: yM + hM + 24 };
}

/**
 * Word wrap with the surface's current font. Words are what lies between single
 * spaces (two spaces give an empty word); a word wider than the width stands
 * alone on its line, unbroken. Always at least one line.
 * @param {Pick<Contexto, "measureText">} superficie @param {string} texto @param {number} ancho
 * @returns {string[]}
 */
export function partirLineas(superficie, texto, ancho) {
  const lineas = [];
  let actual = "";
  for (const palabra of texto.split(" ")) {
    const candidata = actual === "" ? palabra : `${actual} ${palabra}`;
    if (actual !== "" && superficie.measureText(candidata).width > ancho) {
      lineas.push(actual);
      actual = palabra;
    } else {
      actual = candidata;
    }
  }
  lineas.push(actual);
  return lineas;
}

/**
 * One box: the fill, then a 2-pixel border centred on the outline.
 * @param {Contexto} superficie @param {number} x @param {number} y @param {number} ancho @param {number} alto
 */
export function dibujarCaja(superficie, x, y, ancho, alto) {
  superficie.fillStyle = COLORES_HOJA.caja;
  superficie.fillRect(x, y, ancho, alto);
  superficie.strokeStyle = COLORES_HOJA.borde;
  superficie.lineWidth = 2;
  superficie.strokeRect(x, y, ancho, alto);
}

/** @param {Panel} panel */
export function resumenAjustes(panel) {
  return (
    `Brillo:${textoNumero(panel.brillo)}% Contraste:${textoNumero(panel.contraste)}% ` +
    `Grises:${textoNumero(panel.grises)}% Rot:${textoNumero(panel.rotacion)}° ` +
    `Invertir:${panel.invertir ? "Sí" : "No"}${panel.espejo ? " Espejo:Sí" : ""} Zoom:${porcentaje(panel.zoom)}`
  );
}

/** @param {Superposicion} s */
export function resumenSuperposicion(s) {
  return (
    `Opacidad superior:${porcentaje(s.opacidad)} · Rot sup:${textoNumero(s.rotacion)}° · ` +
    `Desplazamiento:(${textoNumero(redondear(s.desplazamiento.x))}, ${textoNumero(redondear(s.desplazamiento.y))}) px de la base · ` +
    `Escala sup:${porcentaje(s.escala)}` +
    (s.colores ? " Colores:Sí" : "")
  );
}

/** The loaded image's name; an image that is only expected does not count. @param {Panel} panel */
export function nombreImagen(panel) {
  return panel.imagen ? panel.imagen.identidad.nombre : "Sin imagen cargada";
}

/** @param {EstadoComparacion} estado */
export function tituloHoja(estado) {
  const modo = estado.superposicion.activa ? "Modo Superposición" : "Modo Lado a Lado";
  return `Comparador de huellas VELDORANTIKA PRINT — ${modo}`;
}

/** @param {DatosCaso} datos @param {Date} momento */
export function lineaCaso(datos, momento) {
  return (
    `Caso / Folio: ${datos.caso || "Sin expediente"}   |   ` +
    `Operador: ${datos.operador || "No especificado"}   |   ` +
    `Fecha/Hora: ${fechaHoraLocal(momento)}`
  );
}

/** @param {DatosCaso} datos */
export function textoObservacion(datos) {
  return `Observación: ${datos.observacion || "—"}`;
}

/** "#1 · #2 (delta) · …", or the sentence for an empty list. @param {Panel} panel */
export function textoMarcadores(panel) {
  if (panel.marcadores.length === 0) return "Sin marcadores registrados.";
  return panel.marcadores.map((m, i) => (m.nota ? `#${i + 1} (${m.nota})` : `#${i + 1}`)).join(" · ");
}

/**
 * The panel boxes: one wide box for the overlay (drawn from panel A's view,
 * which shows both layers), otherwise A and B side by side.
 * @param {EstadoComparacion} estado
 * @returns {CajaPanel[]}
 */
export function cajasPaneles(estado) {
  const { A, B } = estado.paneles;
  if (estado.superposicion.activa) {
    const { base, superior } = capas(estado);
    const cabecera =
      `Superposición: Base ${base.id} (${nombreImagen(base)}) + ` + `Superior ${superior.id} (${nombreImagen(superior)})`;
    return [{ panel: A, x: 24, ancho: ANCHO_INTERIOR, cabecera, resumen: resumenSuperposicion(estado.superposicion) }];
  }
  return [A, B].map((panel, i) => ({
    panel,
    x: 24 + 948 * i,
    ancho: 924,
    cabecera: `${panel.titulo} — ${nombreImagen(panel)}`,
    resumen: resumenAjustes(panel),
  }));
}

/** The image area of a panel box whose left edge is x. @param {number} x @param {number} ancho @param {number} yP @returns {Rectangulo} */
export function areaImagen(x, ancho, yP) {
  return { x: x + 14, y: yP + 64, ancho: ancho - 28, alto: ALTO_AREA };
}

/**
 * Where a view of the screen lands in an image area: the uniform scale that fits
 * it, without upper bound, and the offset that centres it. None for a view
 * without size, which has no usable scale.
 * @param {Rectangulo} area @param {Vista} vista
 * @returns {{ x: number, y: number, escala: number } | null}
 */
export function encuadre(area, vista) {
  if (!(vista.ancho > 0 && vista.alto > 0)) return null;
  const escala = Math.min(area.ancho / vista.ancho, area.alto / vista.alto);
  return {
    x: area.x + (area.ancho - vista.ancho * escala) / 2,
    y: area.y + (area.alto - vista.alto * escala) / 2,
    escala,
  };
}

/**
 * The wrapped texts of the sheet, measured in 13 px text font, and the vertical
 * layout they give.
 * @param {Pick<Contexto, "font" | "measureText">} superficie
 * @param {EstadoComparacion} estado @param {DatosCaso} datos
 */
export function disposicionHoja(superficie, estado, datos) {
  superficie.font = `13px ${FUENTE_TEXTO}`;
  const observacion = partirLineas(superficie, textoObservacion(datos), ANCHO_OBSERVACION);
  const listas = IDS_PANELES.map((id) => partirLineas(superficie, textoMarcadores(estado.paneles[id]), ANCHO_LISTA));
  const g = geometriaHoja(observacion.length, Math.max(...listas.map((l) => l.length)));
  return { observacion, listas, ...g };
}

/**
 * A left-aligned text on its alphabetic baseline; with a maximum width the
 * surface condenses a wider text to it.
 * @param {Contexto} superficie @param {string} texto @param {number} x @param {number} y
 * @param {string} fuente @param {string} color @param {number} [maximo]
 */
function escribir(superficie, texto, x, y, fuente, color, maximo) {
  superficie.font = fuente;
  superficie.fillStyle = color;
  superficie.textAlign = "left";
  superficie.textBaseline = "alphabetic";
  if (maximo === undefined) superficie.fillText(texto, x, y);
  else superficie.fillText(texto, x, y, maximo);
}

/**
 * One panel box: frame, header, summary, and the panel's view replayed in the
 * image area with its layers and markers, clipped to the scaled view.
 * @param {Contexto} superficie @param {EstadoComparacion} estado @param {CajaPanel} caja
 * @param {number} yP @param {Vista} vista
 */
function dibujarCajaPanel(superficie, estado, caja, yP, vista) {
  const { x, ancho } = caja;
  dibujarCaja(superficie, x, yP, ancho, ALTO_CAJA_PANEL);
  escribir(superficie, caja.cabecera, x + 16, yP + 28, `bold 16px ${FUENTE_TEXTO}`, COLORES_HOJA.cabecera, ancho - 32);
  escribir(superficie, caja.resumen, x + 16, yP + 50, `12px ${FUENTE_MONO}`, COLORES_HOJA.observacion, ancho - 32);
  const area = areaImagen(x, ancho, yP);
  const e = encuadre(area, vista);
  superficie.save();
  if (e) {
    superficie.translate(e.x, e.y);
    superficie.scale(e.escala, e.escala);
    superficie.beginPath();
    superficie.rect(0, 0, vista.ancho, vista.alto);
    superficie.clip();
    superficie.fillStyle = COLORES_HOJA.area;
    superficie.fillRect(0, 0, vista.ancho, vista.alto);
    const lista = capasVisibles(estado, caja.panel.id, vista);
    dibujarCapas(superficie, lista, true);
    // The view's scale bar, replayed with the view: it keeps its length against the print.
    dibujarBarraVista(superficie, estado, caja.panel.id, vista, lista);
  } else {
    // A canvas without size has nothing to replay: the area is shown empty.
    superficie.fillStyle = COLORES_HOJA.area;
    superficie.fillRect(area.x, area.y, area.ancho, area.alto);
  }
  superficie.restore();
}

/**
 * Side by side with pairs on, the lines between pairs as the screen shows
 * them, from each panel's view as replayed in its image area, clipped to the
 * two image areas and the gap between them.
 * @param {Contexto} superficie @param {EstadoComparacion} estado @param {CajaPanel[]} cajas
 * @param {number} yP @param {(panel: Panel) => Vista} vistaDe
 */
function dibujarLineasHoja(superficie, estado, cajas, yP, vistaDe) {
  const [a, b] = cajas.map((caja) => {
    const area = areaImagen(caja.x, caja.ancho, yP);
    const vista = vistaDe(caja.panel);
    const e = encuadre(area, vista);
    const capa = capasVisibles(estado, caja.panel.id, vista).find((c) => c.panel === caja.panel);
    return { area, par: e && capa && { capa, x: e.x, y: e.y, escala: e.escala } };
  });
  if (a.par && b.par) dibujarLineasPares(superficie, a.par, b.par, zonaLineas(a.area, b.area));
}

/**
 * Draws the comparison sheet of the workspace as it is now.
 * @param {EstadoComparacion} estado
 * @param {DatosCaso} datos
 * @param {(panel: Panel) => Vista} vistaDe the current size of a panel's canvas on screen
 * @param {Date} momento the moment written on the sheet
 * @returns {HTMLCanvasElement}
 */
export function hojaComparacion(estado, datos, vistaDe, momento) {
  const { A, B } = estado.paneles;
  const lienzo = document.createElement("canvas");
  lienzo.width = ANCHO_HOJA;
  lienzo.height = 1;
  const superficie = lienzo.getContext("2d");
  const { observacion, listas, ...g } = disposicionHoja(superficie, estado, datos);

  // Resizing clears the surface and resets its drawing state.
  lienzo.height = g.alto;
  superficie.fillStyle = COLORES_HOJA.fondo;
  superficie.fillRect(0, 0, ANCHO_HOJA, g.alto);

  dibujarCaja(superficie, 24, 20, ANCHO_INTERIOR, g.hT);
  escribir(superficie, tituloHoja(estado), 44, 54, `bold 22px ${FUENTE_TEXTO}`, COLORES_HOJA.titulo);
  escribir(superficie, lineaCaso(datos, momento), 44, 80, `14px ${FUENTE_TEXTO}`, COLORES_HOJA.caso, ANCHO_OBSERVACION);
  observacion.forEach((linea, k) =>
    escribir(superficie, linea, 44, 102 + 18 * k, `13px ${FUENTE_TEXTO}`, COLORES_HOJA.observacion),
  );

  const cajas = cajasPaneles(estado);
  for (const caja of cajas) dibujarCajaPanel(superficie, estado, caja, g.yP, vistaDe(caja.panel));
  if (estado.pares && cajas.length === 2) dibujarLineasHoja(superficie, estado, cajas, g.yP, vistaDe);

  dibujarCaja(superficie, 24, g.yM, ANCHO_INTERIOR, g.hM);
  [A, B].forEach((panel, i) => {
    const x = 42 + (ANCHO_INTERIOR / 2) * i;
    escribir(superficie, `Marcadores ${panel.id} (${panel.marcadores.length}):`, x, g.yM + 26, `bold 14px ${FUENTE_TEXTO}`, COLORES_HOJA.titulo);
    listas[i].forEach((linea, k) =>
      escribir(superficie, linea, x, g.yM + 50 + 19 * k, `13px ${FUENTE_TEXTO}`, COLORES_HOJA.caso, MAXIMO_LISTA),
    );
  });
  return lienzo;
}

/**
 * The averaged reductions that drawing the sheet needs and has not kept yet:
 * for each layer of each panel box, the size its image is drawn at.
 * @param {EstadoComparacion} estado @param {(panel: Panel) => Vista} vistaDe
 */
function reduccionesHoja(estado, vistaDe) {
  const pendientes = [];
  for (const caja of cajasPaneles(estado)) {
    const vista = vistaDe(caja.panel);
    const e = encuadre(areaImagen(caja.x, caja.ancho, 0), vista);
    if (!e) continue;
    for (const capa of capasVisibles(estado, caja.panel.id, vista)) {
      // The layer's pixels per image pixel on the sheet, as its drawing finds them in the surface's transform.
      const tamano = reduccionPendiente(capa.panel, capa.imagen, e.escala * capa.t.escala);
      if (tamano) pendientes.push({ capa, ...tamano });
    }
  }
  return pendientes;
}

/**
 * The header button "Exportar vista PNG": draws the sheet of this moment and
 * saves it with its provenance texts. The large prints' averaged reductions
 * and the PNG encoding are made off the page's thread.
 * @param {{ espacio: import("../model/estado.js").EspacioTrabajo, controladores: Record<string, { vista(): Vista }> }} app
 * @param {(fraccion: number) => void} [avance] told how far the work has come
 */
export async function exportarHoja(app, avance = () => {}) {
  const { estado } = app.espacio;
  if (estado.pares && !(await confirmarSinPar(estado))) return;
  const momento = new Date();
  const datos = datosCaso(app.espacio.caso);
  const nombre = nombreHoja(datos, momento.getTime());
  /** @type {Record<string, Vista>} */
  const vistas = Object.fromEntries(IDS_PANELES.map((id) => [id, app.controladores[id].vista()]));
  const vistaDe = (/** @type {Panel} */ panel) => vistas[panel.id];
  const pendientes = reduccionesHoja(estado, vistaDe);
  const pasos = pendientes.length + 1;
  for (const [k, { capa, ancho, alto }] of pendientes.entries()) {
    // Should the worker fail, the drawing makes the reduction itself.
    try {
      guardarReducida(capa.panel, capa.imagen, await pixelesReducidos(capa.imagen, ancho, alto));
    } catch (error) {
      console.error(error);
    }
    avance((k + 1) / pasos);
  }
  const hoja = hojaComparacion(estado, datos, vistaDe, momento);
  const imagenes = IDS_PANELES.map((id) => estado.paneles[id]).filter((p) => p.imagen);
  const textos = await textosProcedencia(momento, imagenes);
  textos.push(
    ["caseId", datos.caso || "Sin expediente"],
    ["operator", datos.operador || "No especificado"],
    ["observation", datos.observacion],
  );
  await guardarPng(nombre, await pngDeSuperficie(hoja, (_etapa, f) => avance((pendientes.length + f) / pasos)), textos);
}
