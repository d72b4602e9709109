// What to ask before an image replaces what a panel shows or expects, so that
// markers placed on one picture are not silently carried onto another.
import { mismaIdentidad } from "../model/estado.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {{ valor: string, texto: string, tipo?: "primary" | "danger" }} Boton
 * @typedef {{ titulo: string, texto: string, botones: Boton[] }} Pregunta
 */

const DESTINO_MARCADORES = "¿Qué hacemos con los marcadores?";

/** @type {Boton[]} */
const BOTONES_MARCADORES = [
  { valor: "conservar", texto: "Conservarlos" },
  { valor: "borrar", texto: "Borrarlos", tipo: "primary" },
];

/** @param {string} titulo @param {string} texto @returns {Pregunta} */
function preguntaConMarcadores(titulo, texto) {
  return { titulo, texto: `${texto}\n${DESTINO_MARCADORES}`, botones: BOTONES_MARCADORES.map((b) => ({ ...b })) };
}

/**
 * The question to ask before the image with this identity goes into the panel,
 * or null when the markers simply stay. The first situation that applies decides.
 * @param {Panel} panel
 * @param {Identidad} identidad
 * @returns {Pregunta | null}
 */
export function preguntaMarcadores(panel, identidad) {
  const n = panel.marcadores.length;
  const { esperada, imagen } = panel;

  if (esperada && !mismaIdentidad(esperada, identidad)) {
    const titulo = "La imagen no es la de la sesión";
    const texto = `La sesión se guardó con «${esperada.nombre}» y usted eligió «${identidad.nombre}», que tiene otro contenido.`;
    if (n === 0) return { titulo, texto, botones: [{ valor: "seguir", texto: "Cargar de todas formas", tipo: "primary" }] };
    return preguntaConMarcadores(titulo, texto);
  }
  if (esperada && !esperada.sha256 && n > 0) {
    return preguntaConMarcadores(
      "No se puede comprobar la imagen",
      `La sesión es de la versión anterior y solo guardó el nombre «${esperada.nombre}». Confirme que esta es la imagen sobre la que se pusieron los ${n} marcador(es).`,
    );
  }
  if (!esperada && imagen && n > 0) {
    return preguntaConMarcadores(
      "Hay marcadores de otra huella",
      `El panel ${panel.id} tiene ${n} marcador(es) puestos sobre «${imagen.identidad.nombre}».`,
    );
  }
  return null;
}

/**
 * The decision that the answer to a question gives: `seguir` lets a load with no
 * markers go on, and cancelling (the button or closing the dialog) loads nothing.
 * @param {string} valor
 * @returns {"conservar" | "borrar" | null}
 */
export function decisionDeRespuesta(valor) {
  if (valor === "conservar") return "conservar";
  if (valor === "borrar" || valor === "seguir") return "borrar";
  return null;
}
