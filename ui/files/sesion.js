// The session file: a whole comparison except the images, written as a
// "full_session" JSON document, read back and put into the workspace state.
// Version 1 files, which stored positions in screen pixels, are read and their
// positions kept aside until the panel's image gives them a scale. The user's
// flows of saving and opening are in ui/interaction/sesion.js.
import { IDS_PANELES, LIMITES, PANEL_INICIAL, SUPERPOSICION_INICIAL, mismaIdentidad } from "../model/estado.js";
import { resolucion } from "../model/escala.js";
import { soltarFiltradas } from "../view/filtro.js";
import { ErrorArchivo } from "./errores.js";
import { NOMBRE_APLICACION, escribirIdentidad, escribirMarcadores, escribirMetadatos, textoJson } from "./escritura.js";
import {
  RANGO_POSICION,
  VERSION_FORMATO,
  acotar,
  colorValido,
  esObjeto,
  leerDocumento,
  leerIdentidad,
  leerMarcadores,
  leerMetadatos,
  leerPunto,
} from "./lectura.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Superposicion} Superposicion
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 * @typedef {Pick<Panel, "esperada" | "brillo" | "contraste" | "grises" | "rotacion" | "invertir" | "espejo" | "zoom" | "pan" | "guia" | "pantallaV1" | "color" | "marcadores" | "resolucion">} PanelLeido
 * @typedef {{ metadatos: DatosCaso, superposicion: Superposicion, vinculadas: boolean, pares: boolean, paneles: { A: PanelLeido, B: PanelLeido } }} SesionLeida
 */

const CLASE = "una sesión";
const RANGO_UNIDAD = Object.freeze({ min: 0, max: 1 });
const TIPOS_GUIA = Object.freeze(["h", "v", "angle"]);
/** A resolution's source as the file names it, and as the model does. */
const FUENTES_RESOLUCION = Object.freeze({ file: "archivo", typed: "escrita", ruler: "regla" });
const CLAVES_FUENTE = Object.freeze({ archivo: "file", escrita: "typed", regla: "ruler" });

/**
 * The session document of the workspace and the case data, keys in file order.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos
 */
export function documentoSesion(estado, datos) {
  const s = estado.superposicion;
  return {
    application: NOMBRE_APLICACION,
    type: "full_session",
    version: VERSION_FORMATO,
    metadata: escribirMetadatos(datos),
    overlay: {
      enabled: s.activa,
      topLayer: s.superior,
      alpha: s.opacidad,
      rotation: s.rotacion,
      offsetX: s.desplazamiento.x,
      offsetY: s.desplazamiento.y,
      scale: s.escala,
      ...(s.colores ? { colors: true } : {}),
    },
    // Keys of the program's own tools are written only when they are on, so a
    // session that does not use them reads the same everywhere.
    ...(estado.vinculadas ? { linked: true } : {}),
    ...(estado.pares ? { pairs: true } : {}),
    panels: IDS_PANELES.map((id) => escribirPanel(estado.paneles[id])),
  };
}

/** @param {Panel} panel */
function escribirPanel(panel) {
  return {
    id: panel.id,
    title: panel.titulo,
    ...escribirIdentidad(panel),
    brightness: panel.brillo,
    contrast: panel.contraste,
    grayscale: panel.grises,
    rotation: panel.rotacion,
    invert: panel.invertir,
    ...(panel.espejo ? { mirror: true } : {}),
    zoom: panel.zoom,
    panX: panel.pan.x,
    panY: panel.pan.y,
    guideEnabled: panel.guia.activa,
    guidePreset: panel.guia.tipo,
    guideAngle: panel.guia.angulo,
    guideOffsetY: panel.guia.desplazamiento,
    markerColor: panel.color,
    markers: escribirMarcadores(panel),
    ...(panel.resolucion ? { resolution: { ppi: panel.resolucion.ppi, source: CLAVES_FUENTE[panel.resolucion.fuente] } } : {}),
  };
}

/**
 * A panel's `resolution`: its ppi above 0 and at most the largest taken, an
 * unknown source read as typed; none when there is no positive number.
 * @param {unknown} valor
 */
export function leerResolucion(valor) {
  if (!esObjeto(valor) || typeof valor.ppi !== "number" || !Number.isFinite(valor.ppi)) return null;
  const clave = typeof valor.source === "string" && Object.hasOwn(FUENTES_RESOLUCION, valor.source) ? valor.source : "typed";
  return resolucion(valor.ppi, FUENTES_RESOLUCION[/** @type {keyof typeof FUENTES_RESOLUCION} */ (clave)]);
}

/**
 * The session file's text for the workspace state and the case data, stamped now.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos
 */
export function serializarSesion(estado, datos) {
  return textoJson(documentoSesion(estado, datos));
}

/**
 * Reads a session text into a complete SesionLeida, or fails with ErrorArchivo.
 * @param {string} texto
 * @returns {SesionLeida}
 */
export function leerSesion(texto) {
  const { datos, version, paneles } = leerDocumento(texto, CLASE);
  if (datos.type === "markers_only") {
    throw new ErrorArchivo("El archivo solo tiene marcadores, no una sesión. Se abre con la función de cargar marcadores.");
  }
  const legado = version < VERSION_FORMATO;
  return {
    metadatos: leerMetadatos(datos.metadata),
    superposicion: leerSuperposicion(datos.overlay, legado),
    vinculadas: datos.linked === true,
    pares: datos.pairs === true,
    paneles: { A: leerPanel(paneles.A ?? {}, legado), B: leerPanel(paneles.B ?? {}, legado) },
  };
}

/**
 * The overlay settings of an `overlay` value. A legacy session's offset is in
 * screen pixels: it waits in `pantallaV1` and the offset itself reads as zero.
 * @param {unknown} valor @param {boolean} legado
 * @returns {Superposicion}
 */
function leerSuperposicion(valor, legado) {
  const d = SUPERPOSICION_INICIAL;
  const o = esObjeto(valor) ? valor : {};
  const desplazamiento = leerPunto(o.offsetX, o.offsetY, d.desplazamiento);
  const pendiente = legado && (desplazamiento.x !== d.desplazamiento.x || desplazamiento.y !== d.desplazamiento.y);
  return {
    activa: typeof o.enabled === "boolean" ? o.enabled : d.activa,
    superior: o.topLayer === "A" || o.topLayer === "B" ? o.topLayer : d.superior,
    opacidad: acotar(o.alpha, d.opacidad, RANGO_UNIDAD),
    rotacion: acotar(o.rotation, d.rotacion, LIMITES.rotacion),
    desplazamiento: legado ? { ...d.desplazamiento } : desplazamiento,
    escala: acotar(o.scale, d.escala, LIMITES.escala),
    pantallaV1: pendiente ? desplazamiento : null,
    colores: o.colors === true,
  };
}

/**
 * The panel fields of one `panels` entry. A legacy session's pan and guide
 * offset are in screen pixels: they wait in `pantallaV1` and read as zero.
 * @param {Record<string, any>} entrada @param {boolean} legado
 * @returns {PanelLeido}
 */
export function leerPanel(entrada, legado) {
  const d = PANEL_INICIAL;
  const pan = leerPunto(entrada.panX, entrada.panY, d.pan);
  const desplazamiento = acotar(entrada.guideOffsetY, d.guia.desplazamiento, RANGO_POSICION);
  const pendiente = legado && (pan.x !== d.pan.x || pan.y !== d.pan.y || desplazamiento !== d.guia.desplazamiento);
  return {
    esperada: leerIdentidad(entrada),
    brillo: acotar(entrada.brightness, d.brillo, LIMITES.brillo),
    contraste: acotar(entrada.contrast, d.contraste, LIMITES.contraste),
    grises: acotar(entrada.grayscale, d.grises, LIMITES.grises),
    rotacion: acotar(entrada.rotation, d.rotacion, LIMITES.rotacion),
    invertir: typeof entrada.invert === "boolean" ? entrada.invert : d.invertir,
    espejo: typeof entrada.mirror === "boolean" ? entrada.mirror : d.espejo,
    zoom: acotar(entrada.zoom, d.zoom, LIMITES.zoom),
    pan: legado ? { ...d.pan } : pan,
    guia: {
      activa: typeof entrada.guideEnabled === "boolean" ? entrada.guideEnabled : d.guia.activa,
      tipo: TIPOS_GUIA.includes(entrada.guidePreset) ? entrada.guidePreset : d.guia.tipo,
      angulo: acotar(entrada.guideAngle, d.guia.angulo, LIMITES.rotacion),
      desplazamiento: legado ? d.guia.desplazamiento : desplazamiento,
    },
    pantallaV1: pendiente ? { pan, guia: desplazamiento } : null,
    color: colorValido(entrada.markerColor),
    marcadores: leerMarcadores(entrada.markers),
    resolucion: leerResolucion(entrada.resolution),
  };
}

/**
 * Puts a read session into the workspace state, in place. A panel keeps its
 * image only when it is the one the session expects; every other image is
 * dropped and released.
 * @param {EstadoComparacion} estado @param {SesionLeida} leida
 * @returns {string[]} the lines naming the images still to load, A before B
 */
export function aplicarSesion(estado, leida) {
  Object.assign(estado.superposicion, leida.superposicion);
  estado.vinculadas = leida.vinculadas;
  estado.pares = leida.pares;
  const porCargar = [];
  for (const id of IDS_PANELES) {
    const panel = estado.paneles[id];
    const leido = leida.paneles[id];
    const imagen = panel.imagen;
    Object.assign(panel, leido);
    if (imagen && leido.esperada && mismaIdentidad(imagen.identidad, leido.esperada)) {
      panel.esperada = null;
      continue;
    }
    if (imagen) {
      panel.imagen = null;
      soltarFiltradas(imagen);
      if ("close" in imagen.fuente) imagen.fuente.close();
    }
    if (leido.esperada) porCargar.push(`Muestra ${id}: ${leido.esperada.nombre}`);
  }
  return porCargar;
}
