// Drawing of the panel canvases from the workspace state: the images with their
// colour filters, the numbered markers, the guide line and the badges, or the
// hints of an empty panel. Redraws are requested with `pintar`, and any number
// of requests within one display frame give one redraw of both panels and the
// loupe; `pintarLupa` asks for the loupe alone. Every drawing operation
// restores whatever surface state it changes.
//
// A panel's 2D canvas (and the pairs' canvas) is drawn first into a recording
// and put on the canvas only when it differs from what the canvas shows: most
// steps (a slider, a drag) change the images on the GPU and nothing of it.
//
// The images and their markers are drawn by each panel's painter (pintor.js):
// on screen the GPU's, on a canvas stacked under the panel's 2D canvas, which
// keeps the guide, the badges and the hints; the 2D painter's serves the
// exports' surfaces, and the screen where WebGL2 cannot be had or its context
// is lost.
import { IDS_PANELES, capas } from "../model/estado.js";
import { redondear, textoNumero } from "../model/numeros.js";
import { capasVisibles } from "./geometria.js";
import { FUENTE_MONO, FUENTE_TEXTO } from "./forma.js";
import { elegirPintor } from "./pintor.js";
import { PINTOR_2D, dibujarCapa, dibujarCapas, dibujarMarcadores } from "./pintor-2d.js";
import { dibujarAnillos, dibujarLineasPares, zonaLineas } from "./pares.js";
import { dibujarBarraVista, dibujarHerramienta } from "./escala.js";
import { Grabacion } from "./grabacion.js";
import { avisar } from "../dialogos.js";

export { FUENTE_MONO, FUENTE_TEXTO, dibujarCapa, dibujarCapas, dibujarMarcadores };

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("./geometria.js").Vista} Vista
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {import("./pintor.js").Superficie} Superficie
 * @typedef {import("./pintor.js").Pintor} Pintor
 * @typedef {{ lienzo: HTMLCanvasElement, lienzoImagen?: HTMLCanvasElement, vista(): Vista }} ControladorLienzo
 *   `lienzo` takes the 2D drawing (guide, badges, hints) and the input;
 *   `lienzoImagen`, stacked exactly under it, shows the images and markers drawn on the GPU
 * @typedef {{ espacio: EspacioTrabajo, controladores: { A: ControladorLienzo, B: ControladorLienzo }, lienzoPares?: HTMLCanvasElement }} ContextoDibujo
 *   `lienzoPares` lies over the whole window and shows, while it is not hidden, the lines between pairs
 */

const COLOR_PISTA = "#9aa7b8";
const COLOR_LINEA_GUIA = "rgba(56, 189, 248, 0.9)";
const COLOR_MARCAS_GUIA = "rgba(125, 211, 252, 0.65)";
const FONDO_ETIQUETA = "rgba(13, 17, 23, 0.85)";
const BORDE_ETIQUETA = "#2c3543";
const TEXTO_ETIQUETA = "#7dd3fc";
/** Spacing of the ticks along the guide, layout pixels. */
const PASO_MARCAS = 30;

/** A fraction as a whole percent: 0.5 gives "50%". */
export function porcentaje(fraccion) {
  return `${textoNumero(redondear(fraccion * 100))}%`;
}

/** @type {ContextoDibujo | null} */
let app = null;
/** A display frame has been asked for; it redraws both panels and the loupe, or the loupe alone. */
let fotogramaPedido = false;
let redibujoPendiente = false;
/** What runs at the end of each redraw: the loupe, once it has registered. */
let trasRedibujo = () => {};

/**
 * Registers the window's workspace and panel controllers, whose canvases the
 * redraws paint. Called once at start-up.
 * @param {ContextoDibujo} contexto
 */
export function prepararDibujo(contexto) {
  app = contexto;
}

/**
 * Sets what every redraw runs after both panels (the loupe's update).
 * @param {() => void} tarea
 */
export function alTerminarRedibujo(tarea) {
  trasRedibujo = tarea;
}

/** Requests one redraw of both panels and the loupe at the next display frame. */
export function pintar() {
  redibujoPendiente = true;
  pedirFotograma();
}

/**
 * Requests the loupe's update alone at the next display frame: the pointer
 * moved, and nothing the panels show changed with it.
 */
export function pintarLupa() {
  pedirFotograma();
}

function pedirFotograma() {
  if (fotogramaPedido) return;
  fotogramaPedido = true;
  requestAnimationFrame(() => {
    fotogramaPedido = false;
    const todo = redibujoPendiente;
    redibujoPendiente = false;
    if (todo) redibujar();
    else terminarRedibujo();
  });
}

function redibujar() {
  const razon = window.devicePixelRatio || 1;
  const { estado } = app.espacio;
  const cargadas = IDS_PANELES.map((id) => estado.paneles[id].imagen);
  for (const id of IDS_PANELES) pintorDePanel(id).conservar(cargadas);
  for (const id of IDS_PANELES) {
    const controlador = app.controladores[id];
    const vista = controlador.vista();
    if (vista.ancho === 0 || vista.alto === 0) continue;
    const lienzo = controlador.lienzo;
    medirLienzo(lienzo, Math.round(vista.ancho * razon), Math.round(vista.alto * razon));
    const superficie = lienzo.getContext("2d");
    const pintor = pintorDePanel(id);
    const panel = estado.paneles[id];
    if (pintor.en2d(capasVisibles(estado, id, vista))) {
      // The prints themselves are drawn on this canvas: drawn anew every time.
      mostrado.delete(lienzo);
      superficie.setTransform(razon, 0, 0, razon, 0, 0);
      dibujarLienzo(superficie, estado, panel, vista, pintor, razon);
    } else {
      const grabacion = new Grabacion(superficie);
      grabacion.superficie.setTransform(razon, 0, 0, razon, 0, 0);
      dibujarLienzo(grabacion.superficie, estado, panel, vista, pintor, razon);
      mostrar(lienzo, grabacion);
    }
  }
  if (app.lienzoPares && !app.lienzoPares.hidden) dibujarLineas(app.lienzoPares, razon);
  terminarRedibujo();
}

function terminarRedibujo() {
  try {
    trasRedibujo();
  } catch (error) {
    sinMemoria(LUPA, error);
  }
}

/**
 * What each 2D canvas drawn from a recording shows now; a canvas absent here
 * (resized, lost, or last drawn directly) is drawn at its next redraw.
 * @type {WeakMap<HTMLCanvasElement, Grabacion>}
 */
const mostrado = new WeakMap();
/** The canvases whose return from a lost context is watched. @type {WeakSet<HTMLCanvasElement>} */
const vigilados = new WeakSet();

/**
 * Sets a canvas's backing store to W × H device pixels where it differs, which
 * clears it.
 * @param {HTMLCanvasElement} lienzo @param {number} ancho @param {number} alto
 */
function medirLienzo(lienzo, ancho, alto) {
  if (lienzo.width === ancho && lienzo.height === alto) return;
  lienzo.width = ancho;
  lienzo.height = alto;
  mostrado.delete(lienzo);
}

/**
 * Draws a recording on its canvas unless the canvas already shows the same
 * drawing: then nothing on it is touched, and the engine has nothing of it to
 * take again.
 * @param {HTMLCanvasElement} lienzo @param {Grabacion} grabacion
 */
function mostrar(lienzo, grabacion) {
  if (grabacion.igualA(mostrado.get(lienzo) ?? null)) return;
  grabacion.reproducir();
  mostrado.set(lienzo, grabacion);
  if (vigilados.has(lienzo)) return;
  vigilados.add(lienzo);
  // A 2D canvas whose context the engine took back comes back blank.
  lienzo.addEventListener("contextrestored", () => {
    mostrado.delete(lienzo);
    pintar();
  });
}

/**
 * Everything of a panel's 2D canvas: the panel itself (`dibujarPanel`, the
 * prints by the GPU's painter on the canvas under it), a panel whose print
 * could not be drawn left empty; the pairs' rings, the scale bar and the tool's marks.
 * @param {Superficie} superficie @param {EstadoComparacion} estado @param {Panel} panel @param {Vista} vista
 * @param {Pintor} pintor @param {number} razon
 */
function dibujarLienzo(superficie, estado, panel, vista, pintor, razon) {
  try {
    dibujarPanel(superficie, estado, panel, vista, pintor, razon);
  } catch (error) {
    sinMemoria(panel.imagen, error);
    superficie.clearRect(0, 0, vista.ancho, vista.alto);
  }
  const id = panel.id;
  if (estado.pares) dibujarAnillos(superficie, estado, capasVisibles(estado, id, vista), app.espacio.parResaltado);
  dibujarBarraVista(superficie, estado, id, vista);
  dibujarHerramienta(superficie, estado, id, vista, app.espacio.herramientas[id]);
}

/** Stands for the loupe among the pictures that could not be shown. */
const LUPA = {};
/** @type {WeakSet<object>} */
const sinMemoriaDicho = new WeakSet();

/**
 * A picture that neither the GPU nor the 2D context had the memory to draw:
 * the examiner is told once for each print (and once for the loupe); the
 * panel keeps its state and is drawn again at the next change.
 * @param {object | null} cual the print, or the loupe
 * @param {unknown} error
 */
function sinMemoria(cual, error) {
  console.warn("No se pudo dibujar la imagen:", error);
  const clave = cual ?? LUPA;
  if (sinMemoriaDicho.has(clave)) return;
  sinMemoriaDicho.add(clave);
  avisar("No se pudo mostrar la imagen", "No hay memoria suficiente para mostrar la imagen.");
}

/**
 * The lines between pairs on the canvas over the window, in window coordinates,
 * from each panel's own layer and where its canvas lies now.
 * @param {HTMLCanvasElement} lienzo @param {number} razon
 */
function dibujarLineas(lienzo, razon) {
  const { estado } = app.espacio;
  medirLienzo(lienzo, Math.round(lienzo.clientWidth * razon), Math.round(lienzo.clientHeight * razon));
  const grabacion = new Grabacion(lienzo.getContext("2d"));
  const superficie = grabacion.superficie;
  superficie.setTransform(1, 0, 0, 1, 0, 0);
  superficie.clearRect(0, 0, lienzo.width, lienzo.height);
  superficie.setTransform(razon, 0, 0, razon, 0, 0);
  const [a, b] = IDS_PANELES.map((id) => {
    const controlador = app.controladores[id];
    const vista = controlador.vista();
    const capa = capasVisibles(estado, id, vista).find((c) => c.panel === estado.paneles[id]);
    const r = controlador.lienzo.getBoundingClientRect();
    const caja = { x: r.left + controlador.lienzo.clientLeft, y: r.top + controlador.lienzo.clientTop, ancho: vista.ancho, alto: vista.alto };
    return { caja, par: capa && { capa, x: caja.x, y: caja.y, escala: 1 } };
  });
  if (a.par && b.par) dibujarLineasPares(superficie, a.par, b.par, zonaLineas(a.caja, b.caja));
  mostrar(lienzo, grabacion);
}

/**
 * The painter of a panel, chosen the first time it is asked for.
 * @param {import("../model/estado.js").IdPanel} id
 * @returns {Pintor}
 */
export function pintorDePanel(id) {
  return elegirPintor(app.controladores[id].lienzoImagen, pintar);
}

/**
 * One panel's canvas: its layers with their markers as its painter draws them
 * (or the hint of an empty panel), its guide, and in the overlay view the
 * overlay badge.
 * @param {Superficie} superficie @param {EstadoComparacion} estado @param {Panel} panel @param {Vista} vista
 * @param {Pintor} [pintor] @param {number} [razon] device pixels per layout pixel
 */
export function dibujarPanel(superficie, estado, panel, vista, pintor = PINTOR_2D, razon = 1) {
  superficie.clearRect(0, 0, vista.ancho, vista.alto);
  const lista = capasVisibles(estado, panel.id, vista);
  if (lista.length === 0) dibujarPista(superficie, estado, panel, vista);
  pintor.dibujar(lista, vista, razon, superficie);
  const propia = lista.find((c) => c.panel === panel);
  dibujarGuia(superficie, panel, vista, propia ? propia.t.ajuste : 1);
  if (estado.superposicion.activa && lista.length > 0) {
    etiqueta(superficie, textoSuperposicion(estado), 12, "left");
  }
}

/** @param {EstadoComparacion} estado */
function textoSuperposicion(estado) {
  const sup = estado.superposicion;
  const { base, superior } = capas(estado);
  return `Base: ${base.id} · Sup: ${superior.id} (${porcentaje(sup.opacidad)} opacidad · Rot ${textoNumero(sup.rotacion)}°)`;
}

/**
 * The two lines shown on a panel without a layer.
 * @param {EstadoComparacion} estado @param {Panel} panel
 * @returns {[string, string]}
 */
function lineasPista(estado, panel) {
  if (estado.superposicion.activa) return ["Cargue la Muestra A y la Muestra B para superponerlas con transparencia", ""];
  if (panel.esperada) return ["La sesión necesita este archivo. Cárguelo o arrástrelo aquí:", panel.esperada.nombre];
  return ["Haga clic en «Cargar huella» o arrastre aquí una imagen (PNG, JPG o BMP)", "Conserve la resolución original del lector"];
}

/** @param {Superficie} superficie @param {EstadoComparacion} estado @param {Panel} panel @param {Vista} vista */
function dibujarPista(superficie, estado, panel, vista) {
  const [primera, segunda] = lineasPista(estado, panel);
  const x = vista.ancho / 2;
  const maximo = vista.ancho - 24;
  superficie.save();
  superficie.fillStyle = COLOR_PISTA;
  superficie.textAlign = "center";
  superficie.textBaseline = "alphabetic";
  lineaCondensada(superficie, primera, `14px ${FUENTE_TEXTO}`, x, vista.alto / 2 - 10, maximo);
  lineaCondensada(superficie, segunda, `12px ${FUENTE_TEXTO}`, x, vista.alto / 2 + 14, maximo);
  superficie.restore();
}

/**
 * A line of text that is squeezed horizontally to fit its maximum width, never
 * wrapped or cut; without room it is not drawn.
 * @param {Superficie} superficie @param {string} texto @param {string} fuente
 * @param {number} x @param {number} y @param {number} maximo
 */
function lineaCondensada(superficie, texto, fuente, x, y, maximo) {
  if (maximo <= 0) return;
  superficie.font = fuente;
  superficie.fillText(texto, x, y, maximo);
}

/**
 * A panel's guide: a dashed line through the view's centre, shifted down by its
 * offset and turned by its angle, with a tick every 30 layout pixels, and its badge.
 * @param {Superficie} superficie @param {Panel} panel @param {Vista} vista
 * @param {number} ajuste layout pixels per image unit of the panel's own layer
 */
export function dibujarGuia(superficie, panel, vista, ajuste) {
  const guia = panel.guia;
  if (!guia.activa) return;
  const angulo = guia.tipo === "v" ? 90 : guia.tipo === "angle" ? guia.angulo : 0;
  const d = Math.hypot(vista.ancho, vista.alto);

  superficie.save();
  superficie.translate(vista.ancho / 2, vista.alto / 2 + guia.desplazamiento * ajuste);
  superficie.rotate((angulo * Math.PI) / 180);

  superficie.strokeStyle = COLOR_LINEA_GUIA;
  superficie.lineWidth = 1.5;
  superficie.setLineDash([8, 6]);
  superficie.beginPath();
  superficie.moveTo(-d, 0);
  superficie.lineTo(d, 0);
  superficie.stroke();

  superficie.setLineDash([]);
  superficie.strokeStyle = COLOR_MARCAS_GUIA;
  superficie.lineWidth = 1;
  superficie.beginPath();
  for (let t = -Math.floor(d / PASO_MARCAS) * PASO_MARCAS; t <= d; t += PASO_MARCAS) {
    superficie.moveTo(t, -5);
    superficie.lineTo(t, 5);
  }
  superficie.stroke();
  superficie.restore();

  const texto = `Guía: ${textoNumero(angulo)}° (${textoNumero(redondear(guia.desplazamiento))} px)`;
  etiqueta(superficie, texto, vista.ancho - 12, "right");
}

/**
 * A text badge at the top of a canvas, its left or right edge at x.
 * @param {Superficie} superficie @param {string} texto @param {number} x @param {"left" | "right"} alineacion
 */
export function etiqueta(superficie, texto, x, alineacion) {
  superficie.save();
  superficie.font = `12px ${FUENTE_MONO}`;
  const w = superficie.measureText(texto).width + 16;
  const izquierda = alineacion === "left" ? x : x - w;
  superficie.fillStyle = FONDO_ETIQUETA;
  superficie.fillRect(izquierda, 12, w, 26);
  superficie.strokeStyle = BORDE_ETIQUETA;
  superficie.lineWidth = 1;
  superficie.strokeRect(izquierda, 12, w, 26);
  superficie.fillStyle = TEXTO_ETIQUETA;
  superficie.textAlign = "start";
  superficie.textBaseline = "alphabetic";
  superficie.fillText(texto, izquierda + 8, 29);
  superficie.restore();
}
