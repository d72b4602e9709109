// The check that comes before an export of pairs: with markers that lack their
// partner, the examiner is asked whether to export all the same.
import { preguntar } from "../dialogos.js";
import { haySinPar, textoSinPar } from "../model/pares.js";

/**
 * True when the export may go on: every marker has its partner, or the
 * examiner chose "Exportar".
 * @param {import("../model/estado.js").EstadoComparacion} estado
 * @returns {Promise<boolean>}
 */
export async function confirmarSinPar(estado) {
  if (!haySinPar(estado)) return true;
  const respuesta = await preguntar("Hay marcadores sin par", textoSinPar(estado), [
    { valor: "exportar", texto: "Exportar", tipo: "primary" },
  ]);
  return respuesta === "exportar";
}
