// Writing the JSON documents of the comparator: the pieces that session and
// marker files share, and the one text form of both.

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").DatosCaso} DatosCaso
 */

/** Written as `application` in every JSON document. */
export const NOMBRE_APLICACION = "Comparador de huellas VELDORANTIKA PRINT";

/**
 * The `metadata` object: the case data, with words in place of an empty case
 * and operator, and the moment of writing in ISO 8601 UTC to the millisecond.
 * @param {DatosCaso} datos
 */
export function escribirMetadatos(datos) {
  return {
    caseId: datos.caso || "Sin expediente",
    operator: datos.operador || "No especificado",
    observation: datos.observacion,
    exportedAt: new Date().toISOString(),
  };
}

/**
 * The pair `fileName`, `sha256` of a panel: the loaded image's identity, else
 * the expected one, so that a panel still waiting for its image keeps the link.
 * @param {Panel} panel
 */
export function escribirIdentidad(panel) {
  const identidad = panel.imagen?.identidad ?? panel.esperada;
  return {
    fileName: identidad ? identidad.nombre : "Sin imagen cargada",
    sha256: identidad?.sha256 ?? null,
  };
}

/**
 * The `markers` array of a panel, numbered from 1 in list order.
 * @param {Panel} panel
 */
export function escribirMarcadores(panel) {
  return panel.marcadores.map((m, i) => ({ num: i + 1, nx: m.nx, ny: m.ny, color: m.color, label: m.nota ?? "" }));
}

/**
 * The text form of a document: two-space indentation, one key or element per
 * line, keys in insertion order, numbers in their shortest round-trip form,
 * texts with only the escapes JSON requires, and no final line break.
 * @param {object} documento
 */
export function textoJson(documento) {
  return JSON.stringify(documento, null, 2);
}
