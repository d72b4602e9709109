// The largest image file that is read, and how a file's size is told to the user.
import { textoNumero } from "../model/numeros.js";

/** Larger files are refused before a byte of them is read. */
export const MAX_BYTES_IMAGEN = 512 * 1024 * 1024;

const UNIDADES = ["bytes", "KiB", "MiB", "GiB", "TiB"];

/**
 * A size in the largest binary unit it reaches, rounded up to one decimal, so
 * that a size just above a limit never reads as the limit: "640 MiB", "1 GiB",
 * "512.1 MiB".
 * @param {number} bytes
 */
export function tamanoLegible(bytes) {
  let unidad = 0;
  while (unidad < UNIDADES.length - 1 && bytes >= 1024 ** (unidad + 1)) unidad++;
  // Whole bytes times ten over a power of two: exact, so the rounding up is too.
  return `${textoNumero(Math.ceil((bytes * 10) / 1024 ** unidad) / 10)} ${UNIDADES[unidad]}`;
}

/** @param {number} bytes the size of a file larger than MAX_BYTES_IMAGEN */
export function textoDemasiadoGrande(bytes) {
  return `El archivo es demasiado grande: ${tamanoLegible(bytes)}. El máximo es ${tamanoLegible(MAX_BYTES_IMAGEN)}.`;
}
