// "↔ Pares": the header button that joins marker k of A and marker k of B, the
// chips' pair classes and the "Pares:" line of each list, the highlight of the
// pair under the pointer, and the chip's delete that can take both markers of
// a pair so that the later pairs keep their numbers.
import { preguntar } from "../dialogos.js";
import { otroPanel, textoPares, tienePar } from "../model/pares.js";
import { pintar } from "../view/dibujo.js";
import { capasVisibles } from "../view/geometria.js";
import { marcadorEn } from "../view/pares.js";
import { quitarMarcador } from "./marcadores.js";
import { ponerAtributo, ponerClase, ponerOculto } from "./mostrar.js";

/**
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: Record<string, { listarMarcadores(): void, vista(): import("../view/geometria.js").Vista }>,
 *   acciones: { cambio: () => void, cambioMarcadores: () => void },
 * }} ContextoPares
 * @typedef {{
 *   activos: () => boolean,
 *   clases: (panel: Panel, numero: number) => string[],
 *   linea: (panel: Panel) => string | null,
 *   resaltar: (numero: number | null) => void,
 *   sobreLienzo: (panel: Panel, x: number, y: number) => void,
 *   quitar: (panel: Panel, posicion: number) => unknown,
 * }} VistaPares
 *   what a panel's list asks about pairs: whether they are on, its chips' classes, the line under it
 *   (none while pairs are off), the pair under the pointer (from a chip, or from a
 *   point of its canvas in layout pixels), a chip's delete
 */

/** @param {string} id */
function boton(id) {
  return /** @type {HTMLButtonElement} */ (document.getElementById(id));
}

/** "↔ Pares": turns pairs on or off; a reported change. @param {ContextoPares} app */
export function alternarPares(app) {
  const { espacio } = app;
  espacio.estado.pares = !espacio.estado.pares;
  espacio.parResaltado = null;
  app.acciones.cambio();
}

/**
 * The pair controls from the state: "↔ Pares" pressed and "🗺️ Carta" shown
 * only while on, and the canvas of the lines over the window shown only while
 * on side by side.
 * @param {ContextoPares} app
 */
export function sincronizarPares(app) {
  const { pares, superposicion } = app.espacio.estado;
  const alternar = boton("pares");
  ponerClase(alternar, "active", pares);
  ponerAtributo(alternar, "aria-pressed", String(pares));
  ponerOculto(boton("carta"), !pares);
  ponerOculto(/** @type {HTMLCanvasElement} */ (document.getElementById("lienzo-pares")), !pares || superposicion.activa);
}

/**
 * The lines between pairs lie in window coordinates: a scroll of the page or
 * a change of the window moves the panels under them without resizing them.
 * @param {ContextoPares} app
 */
export function seguirVentana(app) {
  const repintar = () => {
    if (app.espacio.estado.pares) pintar();
  };
  window.addEventListener("scroll", repintar, { passive: true });
  window.addEventListener("resize", repintar);
}

/**
 * A chip's delete while pairs are on: a marker whose number is also in the
 * other panel asks whether to delete both, so that both lists renumber alike.
 * @param {ContextoPares} app @param {Panel} panel @param {number} posicion
 */
export async function quitarConPar(app, panel, posicion) {
  const { estado } = app.espacio;
  const numero = posicion + 1;
  if (!estado.pares || !tienePar(estado, panel.id, numero)) {
    quitarMarcador(panel, posicion, app.acciones);
    return;
  }
  const otro = otroPanel(panel.id);
  const respuesta = await preguntar(
    `Eliminar el par ${numero}`,
    `El marcador ${numero} también está en la Muestra ${otro}. ¿Eliminar los dos, para que los pares siguientes conserven su número?`,
    [
      { valor: "este", texto: "Solo este", tipo: "danger" },
      { valor: "dos", texto: "Los dos", tipo: "danger" },
    ],
  );
  if (respuesta === "este") quitarMarcador(panel, posicion, app.acciones);
  if (respuesta === "dos") {
    estado.paneles[otro].marcadores.splice(posicion, 1);
    quitarMarcador(panel, posicion, app.acciones);
  }
}

/** @param {ContextoPares} app @returns {VistaPares} */
export function crearVistaPares(app) {
  const { espacio } = app;
  /** @type {VistaPares} */
  const vista = {
    activos: () => espacio.estado.pares,
    clases(panel, numero) {
      const { estado } = espacio;
      return [
        ...(tienePar(estado, panel.id, numero) ? [] : ["sin-par"]),
        ...(espacio.parResaltado === numero ? ["par-activo"] : []),
      ];
    },
    linea: (panel) => (espacio.estado.pares ? textoPares(espacio.estado, panel.id) : null),
    resaltar(numero) {
      const valido = espacio.estado.pares ? numero : null;
      if (valido === espacio.parResaltado) return;
      espacio.parResaltado = valido;
      for (const controlador of Object.values(app.controladores)) controlador.listarMarcadores();
      pintar();
    },
    sobreLienzo(panel, x, y) {
      const { estado } = espacio;
      if (!estado.pares) return;
      const capas = capasVisibles(estado, panel.id, app.controladores[panel.id].vista());
      vista.resaltar(marcadorEn(capas, { x, y }));
    },
    quitar: (panel, posicion) => quitarConPar(app, panel, posicion),
  };
  return vista;
}
