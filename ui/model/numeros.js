// Number forms shared by every label, file name and text record.

/** Nearest integer with halves towards +∞ (2.5 → 3, −2.5 → −2); never −0. */
export function redondear(valor) {
  return Math.round(valor) + 0;
}

/** Shortest decimal text that reads back as the same number, never "-0". */
export function textoNumero(valor) {
  return String(valor + 0);
}

/** Clamps a number into [min, max]. */
export function limitar(valor, min, max) {
  return Math.min(max, Math.max(min, valor));
}
