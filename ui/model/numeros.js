// Number forms shared by every label, file name and text record.

/** Nearest integer with halves towards +∞ (2.5 → 3, −2.5 → −2); never −0. */
export function redondear(valor) {
  return Math.round(valor) + 0;
}

// JavaScript's shortest round-trip form switches to exponent notation below
// 1e-6 and from 1e21 on: "1.5e-7", "1e+21".
const EXPONENCIAL = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/;

/**
 * Shortest decimal text that reads back as the same number, in plain
 * decimals (never exponent notation) and never "-0": the digits of
 * JavaScript's shortest round-trip form with its exponent written out
 * (1e-7 → "0.0000001", 1e21 → "1000000000000000000000").
 * @param {number} valor
 */
export function textoNumero(valor) {
  const corto = String(valor + 0);
  const partes = EXPONENCIAL.exec(corto);
  if (!partes) return corto;
  const [, signo, primera, resto = "", exponente] = partes;
  const cifras = primera + resto;
  // How many of the digits stand before the decimal point.
  const enteras = 1 + Number(exponente);
  if (enteras <= 0) return `${signo}0.${"0".repeat(-enteras)}${cifras}`;
  return `${signo}${cifras.padEnd(enteras, "0")}`;
}

/** Clamps a number into [min, max]. */
export function limitar(valor, min, max) {
  return Math.min(max, Math.max(min, valor));
}
