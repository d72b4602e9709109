// The prints' physical scale in the window: the "📏 Escala" dialog (each
// print's resolution offered from its file, typed or calibrated), calibration
// with a ruler by two clicks on the print, "Igualar escala", and the measuring
// of distances in the panels' "📐 Medir" mode. Every change of a resolution or
// of a zoom or overlay scale is a reported change; the tools' points are not.
import { LIMITES, capas, IDS_PANELES } from "../model/estado.js";
import {
  MAX_PPI,
  ppiDeRegla,
  resolucion,
  soltarHerramientas,
  textoDecimal,
  textoFueraDeRango,
  textoResolucion,
  valorIgualado,
} from "../model/escala.js";
import { aImagen, capasVisibles } from "../view/geometria.js";
import { distanciaPixeles, pixelesPorMm } from "../view/escala.js";
import { pintar } from "../view/dibujo.js";
import { abrirDialogo, boton, pie } from "../dialogos.js";
import { ponerClase } from "./mostrar.js";


/**
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../view/geometria.js").Vista} Vista
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: { A: { vista(): Vista, raiz: HTMLElement }, B: { vista(): Vista, raiz: HTMLElement } },
 *   acciones: { cambio: () => void },
 *   sincronizarVista: () => void,
 * }} AppEscala
 */

export const TITULO_ESCALA = "Escala de las muestras";
export const TITULO_DISTANCIA = "Distancia entre los dos puntos";
const TEXTO_DISTANCIA = "Milímetros entre los dos puntos marcados en la regla:";
const ERROR_DISTANCIA = "Escriba una distancia mayor que cero.";
const ERROR_RESOLUCION = "Escriba una resolución mayor que cero.";

/** The canvas a panel's print is worked on: its own side by side, panel A's in the overlay view. */
function lienzoDe(app, /** @type {IdPanel} */ id) {
  return app.espacio.estado.superposicion.activa ? "A" : id;
}

/**
 * The layer of a panel's print on a canvas, as it is drawn now.
 * @param {AppEscala} app @param {IdPanel} lienzo @param {IdPanel} id
 */
function capaEn(app, lienzo, id) {
  const vista = app.controladores[lienzo].vista();
  return capasVisibles(app.espacio.estado, lienzo, vista).find((c) => c.panel.id === id) ?? null;
}

/** Whether "Igualar escala" can act: both prints loaded and both with a resolution. @param {AppEscala} app */
function igualable(app) {
  return IDS_PANELES.every((id) => {
    const p = app.espacio.estado.paneles[id];
    return p.imagen && p.resolucion;
  });
}

/**
 * "Igualar escala": side by side, B's zoom makes one millimetre of B as long
 * on screen as one of A; in the overlay view, the overlay's scale draws the top
 * print at the base print's physical scale. A needed value outside its range
 * is set to the range's end. Returns the line that tells so, or null.
 * @param {AppEscala} app
 * @returns {string | null}
 */
export function igualarEscala(app) {
  if (!igualable(app)) return null;
  const { estado } = app.espacio;
  let igualado;
  if (estado.superposicion.activa) {
    const { base, superior } = capas(estado);
    const abajo = capaEn(app, "A", base.id);
    const arriba = capaEn(app, "A", superior.id);
    if (!abajo || !arriba) return null;
    igualado = valorIgualado(estado.superposicion.escala, pixelesPorMm(abajo) / pixelesPorMm(arriba), LIMITES.escala);
    estado.superposicion.escala = igualado.valor;
  } else {
    const a = capaEn(app, "A", "A");
    const b = capaEn(app, "B", "B");
    if (!a || !b) return null;
    igualado = valorIgualado(estado.paneles.B.zoom, pixelesPorMm(a) / pixelesPorMm(b), LIMITES.zoom);
    estado.paneles.B.zoom = igualado.valor;
  }
  app.acciones.cambio();
  return igualado.fuera ? textoFueraDeRango(igualado.necesario) : null;
}

/** @param {string} texto @param {string} [parte] */
function parrafo(texto, parte) {
  const p = document.createElement("p");
  p.textContent = texto;
  if (parte) p.dataset.parte = parte;
  return p;
}

/** @param {...HTMLElement} hijos */
function fila(...hijos) {
  const f = document.createElement("div");
  f.className = "escala-fila";
  f.append(...hijos);
  return f;
}

/**
 * One sample's part of the scale dialog: its heading, its resolution, the
 * file's offer, the typed figure and the ruler. Returns its refresh.
 * @param {AppEscala} app @param {Panel} panel @param {HTMLFormElement} formulario
 * @param {(id: IdPanel) => void} calibrar @param {() => void} cambiado
 */
function seccionMuestra(app, panel, formulario, calibrar, cambiado) {
  const seccion = document.createElement("section");
  seccion.className = "escala-muestra";
  seccion.dataset.muestra = panel.id;
  const titulo = document.createElement("h3");
  titulo.textContent = panel.titulo;
  const actual = parrafo("", "resolucion");
  const ofrecida = parrafo("", "archivo");
  const usar = boton("Usar", undefined, () => {
    const ppi = panel.imagen?.ppiArchivo;
    if (!ppi) return;
    panel.resolucion = resolucion(ppi, "archivo");
    cambiado();
  });
  const oferta = fila(ofrecida, usar);
  const campo = document.createElement("input");
  campo.type = "number";
  campo.min = "0";
  campo.max = String(MAX_PPI);
  campo.step = "any";
  campo.setAttribute("aria-label", `Resolución de la Muestra ${panel.id} en ppp`);
  const unidad = document.createElement("span");
  unidad.textContent = "ppp";
  const error = parrafo("", "error");
  error.className = "escala-error";
  const aplicar = () => {
    const nueva = resolucion(campo.valueAsNumber, "escrita");
    error.textContent = nueva ? "" : ERROR_RESOLUCION;
    if (!nueva) return;
    panel.resolucion = nueva;
    cambiado();
  };
  campo.addEventListener("keydown", (e) => {
    if (e.key !== "Enter") return;
    e.preventDefault();
    aplicar();
  });
  const regla = boton("Calibrar con regla", undefined, () => calibrar(panel.id));
  seccion.append(titulo, actual, oferta, fila(campo, unidad, boton("Aplicar", undefined, aplicar)), error, fila(regla));
  formulario.append(seccion);
  if (panel.resolucion) campo.value = textoDecimal(panel.resolucion.ppi);

  return () => {
    actual.textContent = textoResolucion(panel.resolucion);
    const ppi = panel.imagen?.ppiArchivo ?? null;
    const enUso = panel.resolucion?.fuente === "archivo" && panel.resolucion.ppi === ppi;
    oferta.hidden = ppi === null || enUso;
    ofrecida.textContent = ppi === null ? "" : `El archivo indica ${textoDecimal(ppi)} ppp.`;
    regla.disabled = !panel.imagen;
  };
}

/**
 * The header button "📏 Escala": the dialog of both samples' scale. Its lines
 * follow every change made in it; "Calibrar con regla" closes it and lets the
 * panel take the ruler's two points.
 * @param {AppEscala} app
 */
export async function abrirEscala(app) {
  /** @type {IdPanel | null} */
  const calibrar = await abrirDialogo(
    TITULO_ESCALA,
    "",
    (formulario, terminar) => {
      formulario.classList.add("escala");
      formulario.addEventListener("submit", (e) => e.preventDefault());
      const aviso = parrafo("", "aviso");
      aviso.className = "escala-error";
      /** @type {Array<() => void>} */
      const refrescos = [];
      const refrescar = () => {
        for (const r of refrescos) r();
        igualar.disabled = !igualable(app);
      };
      const cambiado = () => {
        aviso.textContent = "";
        app.acciones.cambio();
        refrescar();
      };
      for (const id of IDS_PANELES) {
        refrescos.push(seccionMuestra(app, app.espacio.estado.paneles[id], formulario, terminar, cambiado));
      }
      const igualar = boton("Igualar escala", "primary", () => {
        aviso.textContent = igualarEscala(app) ?? "";
        refrescar();
      });
      formulario.append(aviso, pie(igualar, boton("Cerrar", undefined, () => terminar(null))));
      refrescar();
    },
    /** @type {IdPanel | null} */ (null),
  );
  if (calibrar) empezarRegla(app, calibrar);
}

/**
 * Puts the canvas that shows a panel's print into taking the ruler's two points.
 * @param {AppEscala} app @param {IdPanel} id
 */
export function empezarRegla(app, id) {
  const { espacio } = app;
  if (!espacio.estado.paneles[id].imagen) return;
  espacio.herramientas[lienzoDe(app, id)] = { tipo: "regla", capa: id, puntos: [] };
  app.sincronizarVista();
}

/** Whether a panel's canvas is taking a ruler's points. @param {AppEscala} app @param {Panel} panel */
export function tomandoRegla(app, panel) {
  return app.espacio.herramientas[panel.id]?.tipo === "regla";
}

/**
 * The millimetres between the ruler's two points, asked until the answer gives
 * a resolution; null when cancelled.
 * @param {number} pixeles the points' distance in image pixels
 * @returns {Promise<number | null>}
 */
export function pedirMilimetros(pixeles) {
  return abrirDialogo(
    TITULO_DISTANCIA,
    TEXTO_DISTANCIA,
    (formulario, terminar) => {
      const campo = document.createElement("input");
      campo.type = "number";
      campo.min = "0";
      campo.step = "any";
      campo.autofocus = true;
      campo.setAttribute("aria-label", "Milímetros");
      const error = parrafo("", "error");
      error.className = "escala-error";
      const aceptar = () => {
        const mm = campo.valueAsNumber;
        if (ppiDeRegla(pixeles, mm) === null) {
          error.textContent = ERROR_DISTANCIA;
          return;
        }
        terminar(mm);
      };
      formulario.addEventListener("submit", (e) => {
        e.preventDefault();
        aceptar();
      });
      const unidad = document.createElement("span");
      unidad.textContent = "mm";
      formulario.append(fila(campo, unidad), error, pie(boton("Cancelar", undefined, () => terminar(null)), boton("Aceptar", "primary", aceptar)));
    },
    /** @type {number | null} */ (null),
  );
}

/**
 * A click on a canvas that takes a ruler's points: a point on the print is
 * kept, and after the second the millimetres are asked and the resolution set;
 * a click beside the print ends the calibration.
 * @param {AppEscala} app @param {Panel} panel the panel whose canvas was clicked
 * @param {number} x @param {number} y layout pixels on the canvas
 */
export async function clicRegla(app, panel, x, y) {
  const { espacio } = app;
  const herramienta = espacio.herramientas[panel.id];
  if (herramienta?.tipo !== "regla") return;
  const capa = capaEn(app, panel.id, herramienta.capa);
  const punto = capa && aImagen(capa.t, capa.imagen, { x, y });
  if (!capa || !punto) {
    espacio.herramientas[panel.id] = null;
    app.sincronizarVista();
    return;
  }
  herramienta.puntos.push(punto);
  if (herramienta.puntos.length < 2) {
    pintar();
    return;
  }
  pintar();
  const pixeles = distanciaPixeles(herramienta, capa.imagen);
  const mm = await pedirMilimetros(pixeles);
  if (espacio.herramientas[panel.id] === herramienta) espacio.herramientas[panel.id] = null;
  const nueva = mm === null ? null : resolucion(/** @type {number} */ (ppiDeRegla(pixeles, mm)), "regla");
  if (nueva && capa.panel.imagen === capa.imagen) {
    capa.panel.resolucion = nueva;
    app.acciones.cambio();
  } else {
    app.sincronizarVista();
  }
}

/**
 * A click in measure mode: the first point of a new measurement, or the second
 * of the one begun; a click beside the panel's own print does nothing.
 * @param {AppEscala} app @param {Panel} panel @param {number} x @param {number} y
 */
export function medir(app, panel, x, y) {
  const { herramientas } = app.espacio;
  const capa = capaEn(app, panel.id, panel.id);
  const punto = capa && aImagen(capa.t, capa.imagen, { x, y });
  if (!punto) return;
  const actual = herramientas[panel.id];
  if (actual?.tipo === "medir" && actual.capa === panel.id && actual.puntos.length === 1) actual.puntos.push(punto);
  else herramientas[panel.id] = { tipo: "medir", capa: panel.id, puntos: [punto] };
  pintar();
}

/**
 * Keeps the canvases' look in step with their tools: the crosshair while a
 * canvas takes a ruler's points.
 * @param {AppEscala} app
 */
export function sincronizarEscala(app) {
  for (const id of IDS_PANELES) {
    const marco = app.controladores[id].raiz.querySelector('[data-parte="marco"]');
    if (marco) ponerClase(marco, "modo-regla", app.espacio.herramientas[id]?.tipo === "regla");
  }
}

/**
 * The header button, and Escape, which ends a calibration and takes away a
 * measurement wherever no dialog is open.
 * @param {AppEscala} app
 */
export function conectarEscala(app) {
  document.getElementById("escala")?.addEventListener("click", () => abrirEscala(app));
  document.addEventListener("keydown", (e) => {
    if (e.key !== "Escape" || e.defaultPrevented || document.querySelector("dialog[open]")) return;
    const { herramientas } = app.espacio;
    if (!herramientas.A && !herramientas.B) return;
    e.preventDefault();
    soltarHerramientas(app.espacio);
    app.sincronizarVista();
  });
}
