// Reading the files that the comparator opens: the size-limited reading of a
// chosen file, the envelope check of its JSON documents, and the readers of
// single values shared by session and marker files. A reader never fails on an
// odd value: it clamps it or takes the default. Only the size, the envelope and
// an excess of markers refuse a file, always with an ErrorArchivo.
import { COLOR_INICIAL } from "../model/estado.js";
import { ErrorArchivo } from "./errores.js";

/**
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {import("../model/estado.js").Marcador} Marcador
 * @typedef {import("../model/estado.js").Punto} Punto
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 * @typedef {{ min: number, max: number }} Rango
 * @typedef {{ datos: Record<string, any>, version: number, paneles: Partial<Record<IdPanel, Record<string, any>>> }} Documento
 */

/** The version written, and the newest version read. */
export const VERSION_FORMATO = 2;
/** Most markers that one panel of a file may hold. */
export const MAX_MARCADORES = 1000;
/** Largest session or marker file read, in bytes (5 MiB). */
export const TAMANO_MAXIMO_ARCHIVO = 5242880;
/** Range of pan, guide offset and overlay offset read from a file. */
export const RANGO_POSICION = Object.freeze({ min: -100000, max: 100000 });

const RANGO_UNIDAD = Object.freeze({ min: 0, max: 1 });
const SIN_IMAGEN = "Sin imagen cargada";
const CONTROLES = /[\u0000-\u001f\u007f-\u009f]+/g;
const HEXADECIMAL_64 = /^[0-9a-fA-F]{64}$/;
const COLOR = /^#[0-9a-fA-F]{6}$/;

/**
 * A JSON object: not null, not an array.
 * @param {unknown} valor
 * @returns {valor is Record<string, any>}
 */
export function esObjeto(valor) {
  return typeof valor === "object" && valor !== null && !Array.isArray(valor);
}

/**
 * Reads a file that the user chose as text. The size is checked before a byte
 * is read; the content is decoded as UTF-8 with a leading byte-order mark
 * dropped and every malformed sequence replaced by U+FFFD.
 * @param {Blob} archivo
 * @returns {Promise<string>}
 */
export async function leerArchivoTexto(archivo) {
  if (archivo.size > TAMANO_MAXIMO_ARCHIVO) {
    throw new ErrorArchivo("El archivo es demasiado grande para ser del comparador.");
  }
  const bytes = await archivo.arrayBuffer();
  return new TextDecoder("utf-8").decode(bytes);
}

/**
 * The envelope check of a JSON document of the comparator: valid JSON (with
 * any white space around the value), an object with a `panels` array, a version this program knows, and at least one
 * entry for panel A or B. The first entry for each panel counts.
 * @param {string} texto
 * @param {string} clase the kind of document for the messages ("una sesión")
 * @returns {Documento}
 */
export function leerDocumento(texto, clase) {
  let datos;
  try {
    // JSON itself allows only tab, line feed, carriage return and space
    // around the value; the files' white space is wider (see limpiarTexto).
    datos = JSON.parse(texto.trim());
  } catch {
    throw new ErrorArchivo("El archivo está dañado o no es un JSON.");
  }
  const ajeno = `El archivo no corresponde a ${clase} del comparador.`;
  if (!esObjeto(datos) || !Array.isArray(datos.panels)) throw new ErrorArchivo(ajeno);

  const version = typeof datos.version === "number" ? datos.version : 1;
  if (version > VERSION_FORMATO) {
    throw new ErrorArchivo("El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo.");
  }

  /** @type {Documento["paneles"]} */
  const paneles = {};
  for (const entrada of datos.panels) {
    if (!esObjeto(entrada)) continue;
    const id = entrada.id;
    if ((id === "A" || id === "B") && !paneles[id]) paneles[id] = entrada;
  }
  if (!paneles.A && !paneles.B) throw new ErrorArchivo(ajeno);
  return { datos, version, paneles };
}

/**
 * A finite number clamped into the range; anything else (absent, null, text,
 * boolean, object, a number too large for double precision) gives the default.
 * @param {unknown} valor @param {number} porDefecto @param {Rango} rango
 */
export function acotar(valor, porDefecto, rango) {
  if (typeof valor !== "number" || !Number.isFinite(valor)) return porDefecto;
  return Math.min(rango.max, Math.max(rango.min, valor));
}

/**
 * A text with every run of control characters made one space, white space
 * trimmed at both ends and cut to its first n UTF-16 code units; anything that
 * is not a text gives "". The white space trimmed is exactly that of
 * String.prototype.trim: tab, line feed, vertical tab, form feed, carriage
 * return, every Unicode space separator (space and no-break space among them),
 * U+FEFF, U+2028 and U+2029.
 * @param {unknown} valor @param {number} n
 */
export function limpiarTexto(valor, n) {
  if (typeof valor !== "string") return "";
  return valor.replace(CONTROLES, " ").trim().slice(0, n);
}

/**
 * "#" and six hexadecimal digits, in lower case; anything else gives the initial colour.
 * @param {unknown} valor
 */
export function colorValido(valor) {
  return typeof valor === "string" && COLOR.test(valor) ? valor.toLowerCase() : COLOR_INICIAL;
}

/**
 * A pan or offset point, each coordinate clamped into the position range, or
 * the default's (the origin unless given) where it is not a number.
 * @param {unknown} x @param {unknown} y @param {Punto} [porDefecto]
 * @returns {Punto}
 */
export function leerPunto(x, y, porDefecto = { x: 0, y: 0 }) {
  return { x: acotar(x, porDefecto.x, RANGO_POSICION), y: acotar(y, porDefecto.y, RANGO_POSICION) };
}

/**
 * The image identity of a panel entry (`fileName`, `sha256`), or null when
 * the entry names no image.
 * @param {Record<string, any>} entrada
 * @returns {Identidad | null}
 */
export function leerIdentidad(entrada) {
  const nombre = limpiarTexto(entrada.fileName, 260);
  if (nombre === "" || nombre === SIN_IMAGEN) return null;
  const sha256 = typeof entrada.sha256 === "string" && HEXADECIMAL_64.test(entrada.sha256) ? entrada.sha256.toLowerCase() : null;
  return { nombre, sha256 };
}

/**
 * The case data of a `metadata` object. The words that the writer puts in
 * place of empty fields read back as empty fields.
 * @param {unknown} valor
 * @returns {DatosCaso}
 */
export function leerMetadatos(valor) {
  const m = esObjeto(valor) ? valor : {};
  const caso = limpiarTexto(m.caseId, 200);
  const operador = limpiarTexto(m.operator, 200);
  return {
    caso: caso === "Sin expediente" ? "" : caso,
    operador: operador === "No especificado" ? "" : operador,
    observacion: limpiarTexto(m.observation, 1000),
  };
}

/**
 * The markers of a `markers` array. The array's length is checked before any
 * element is skipped; elements that are not objects are skipped, so a marker's
 * number is its place among the markers read.
 * @param {unknown} valor
 * @returns {Marcador[]}
 */
export function leerMarcadores(valor) {
  if (!Array.isArray(valor)) return [];
  if (valor.length > MAX_MARCADORES) {
    throw new ErrorArchivo(`El archivo tiene más de ${MAX_MARCADORES} marcadores en un panel.`);
  }
  return valor.filter(esObjeto).map((m) => ({
    nx: acotar(m.nx, 0.5, RANGO_UNIDAD),
    ny: acotar(m.ny, 0.5, RANGO_UNIDAD),
    color: colorValido(m.color),
    nota: limpiarTexto(m.label, 300),
  }));
}
