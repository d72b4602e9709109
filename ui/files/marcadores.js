// Marker files: the "markers_only" JSON document and the plain-text record, both
// written from the workspace, and their reading, which also accepts a whole
// session file and hand-written text with sections and numbered lines. The
// user's flows of importing and exporting are in ui/interaction/archivo-marcadores.js.
import { IDS_PANELES, LIMITES } from "../model/estado.js";
import { textoNumero } from "../model/numeros.js";
import { ErrorArchivo } from "./errores.js";
import { fechaHoraLocal } from "./fecha.js";
import { NOMBRE_APLICACION, escribirIdentidad, escribirMarcadores, escribirMetadatos, textoJson } from "./escritura.js";
import {
  MAX_MARCADORES,
  VERSION_FORMATO,
  acotar,
  leerDocumento,
  leerIdentidad,
  leerMarcadores,
  leerMetadatos,
} from "./lectura.js";

/**
 * @typedef {import("../model/estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("../model/estado.js").Identidad} Identidad
 * @typedef {import("../model/estado.js").IdPanel} IdPanel
 * @typedef {import("../model/estado.js").Marcador} Marcador
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 * @typedef {{ identidad: Identidad | null, rotacion: number | null, marcadores: Marcador[] }} RegistroPanel
 * @typedef {{ metadatos: DatosCaso | null, paneles: Partial<Record<IdPanel, RegistroPanel>> }} RegistroMarcadores
 */

const TITULO_REGISTRO = "COMPARADOR DE HUELLAS VELDORANTIKA PRINT — REGISTRO DE MARCADORES";
const FIN_DE_LINEA = "\r\n";
const SIN_NOTA = "(sin nota)";

/**
 * The markers document: case data, and per panel its identity, rotation and markers.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos
 */
export function serializarMarcadores(estado, datos) {
  return textoJson({
    application: NOMBRE_APLICACION,
    type: "markers_only",
    version: VERSION_FORMATO,
    metadata: escribirMetadatos(datos),
    panels: IDS_PANELES.map((id) => {
      const panel = estado.paneles[id];
      return {
        id: panel.id,
        title: panel.titulo,
        ...escribirIdentidad(panel),
        rotation: panel.rotacion,
        markers: escribirMarcadores(panel),
      };
    }),
  });
}

/** A position fraction as a percentage with exactly four decimals, ties rounded up. */
function porcentaje4(fraccion) {
  // toFixed rounds the exact binary value and takes the larger candidate on a tie.
  return (fraccion * 100).toFixed(4);
}

/**
 * The text record for people: a heading with the case data and the moment of
 * writing, then one section per panel with its markers. Lines end in CRLF.
 * @param {EstadoComparacion} estado @param {DatosCaso} datos
 */
export function registroTxt(estado, datos) {
  const lineas = [
    TITULO_REGISTRO,
    "=".repeat(TITULO_REGISTRO.length),
    `Expediente / Caso: ${datos.caso || "Sin expediente"}`,
    `Operador / Perito: ${datos.operador || "No especificado"}`,
    `Observación general: ${datos.observacion || "—"}`,
    `Fecha de exportación: ${fechaHoraLocal(new Date())}`,
    "",
  ];
  for (const id of IDS_PANELES) {
    const panel = estado.paneles[id];
    const archivo = escribirIdentidad(panel).fileName;
    lineas.push(`--- ${panel.titulo} (Archivo: ${archivo} | Rotación: ${textoNumero(panel.rotacion)}°) ---`);
    if (panel.marcadores.length === 0) lineas.push("  Sin marcadores registrados.");
    panel.marcadores.forEach((m, i) => {
      lineas.push(
        `  [${id} #${i + 1}] (x=${porcentaje4(m.nx)}%, y=${porcentaje4(m.ny)}%, color ${m.color}) | Nota: ${m.nota || SIN_NOTA}`,
      );
    });
    lineas.push("");
  }
  return lineas.join(FIN_DE_LINEA);
}

// A marker line: "[A #1] (x=12.5000%, y=40.0000%, color #ef4444) | Nota: núcleo".
// Without the u flag, case-insensitive letters never match non-ASCII look-alikes.
const LINEA_MARCADOR =
  /^\[([AB])\s*#\d+\]\s*\(x=([\d.]+)%,\s*y=([\d.]+)%(?:,\s*color\s*(#[0-9a-f]{6}))?\)\s*\|\s*Nota:\s*(.*)$/is;
// A section line: any run of "-" and white space, "Muestra", the panel letter.
const LINEA_SECCION = /^[-\s]*muestra\s+([AB])(?![A-Za-z0-9_])/i;
// A numbered item: "1.- Núcleo", "#3: delta", "#12 – crestas".
const LINEA_ITEM = /^(?:#\d+|\d+\.)\s*[-–:]\s*(.+)$/s;
// The longest start of a number field that is a decimal number.
const INICIO_DECIMAL = /^(?:\d+(?:\.\d*)?|\.\d+)/;

/** A percentage field as a fraction, or undefined when it holds no number. */
function fraccionDeCampo(campo) {
  const inicio = INICIO_DECIMAL.exec(campo);
  return inicio ? Number(inicio[0]) / 100 : undefined;
}

/** Place `i` of the five-column grid on which numbered items are laid out. */
function lugarEnRejilla(i) {
  return { nx: 0.25 + (i % 5) * 0.12, ny: 0.3 + Math.floor(i / 5) * 0.14 };
}

/**
 * The lines of a text, split at line feeds, each trimmed; taken one at a time,
 * so that a reader that stops early never splits the rest.
 * @param {string} texto
 */
function* lineasRecortadas(texto) {
  let inicio = 0;
  while (inicio <= texto.length) {
    const fin = texto.indexOf("\n", inicio);
    const corte = fin === -1 ? texto.length : fin;
    yield texto.slice(inicio, corte).trim();
    inicio = corte + 1;
  }
}

/**
 * Reads a text record, or any text with recognisable marker lines and numbered items.
 * Reading stops at the first marker past the most that a panel may hold.
 * @param {string} texto
 * @returns {RegistroMarcadores}
 */
export function leerTxt(texto) {
  /** @type {Record<IdPanel, object[]>} */
  const crudos = { A: [], B: [] };
  /** @param {IdPanel} id @param {object} crudo */
  const anadir = (id, crudo) => {
    if (crudos[id].length === MAX_MARCADORES) throw new ErrorArchivo(`El archivo tiene más de ${MAX_MARCADORES} marcadores en un panel.`);
    crudos[id].push(crudo);
  };
  /** @type {IdPanel} */
  let seccion = "A";
  for (const linea of lineasRecortadas(texto)) {
    const marcador = LINEA_MARCADOR.exec(linea);
    if (marcador) {
      const [, letra, x, y, color, nota] = marcador;
      const limpia = nota.trim();
      anadir(/** @type {IdPanel} */ (letra.toUpperCase()), {
        nx: fraccionDeCampo(x),
        ny: fraccionDeCampo(y),
        color,
        label: limpia === SIN_NOTA ? "" : limpia,
      });
      continue;
    }
    const encabezado = LINEA_SECCION.exec(linea);
    if (encabezado) {
      seccion = /** @type {IdPanel} */ (encabezado[1].toUpperCase());
      continue;
    }
    const item = LINEA_ITEM.exec(linea);
    if (item) anadir(seccion, { ...lugarEnRejilla(crudos[seccion].length), label: item[1] });
  }
  if (crudos.A.length === 0 && crudos.B.length === 0) {
    throw new ErrorArchivo("No se encontraron marcadores en el archivo TXT.");
  }
  const marcadoresA = leerMarcadores(crudos.A);
  const marcadoresB = leerMarcadores(crudos.B);
  return {
    metadatos: null,
    paneles: {
      A: { identidad: null, rotacion: null, marcadores: marcadoresA },
      B: { identidad: null, rotacion: null, marcadores: marcadoresB },
    },
  };
}

/**
 * Reads a marker file of either kind: text that begins with "{" after white space
 * is a JSON document (a markers document or a whole session), anything else a text record.
 * @param {string} texto
 * @returns {RegistroMarcadores}
 */
export function leerRegistroMarcadores(texto) {
  if (!texto.trimStart().startsWith("{")) return leerTxt(texto);
  const { datos, paneles: entradas } = leerDocumento(texto, "un registro de marcadores");
  /** @type {RegistroMarcadores["paneles"]} */
  const paneles = {};
  for (const id of IDS_PANELES) {
    const entrada = entradas[id];
    if (!entrada) continue;
    paneles[id] = {
      identidad: leerIdentidad(entrada),
      rotacion: typeof entrada.rotation === "number" ? acotar(entrada.rotation, 0, LIMITES.rotacion) : null,
      marcadores: leerMarcadores(entrada.markers),
    };
  }
  return { metadatos: leerMetadatos(datos.metadata), paneles };
}
