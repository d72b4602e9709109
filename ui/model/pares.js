// Pairs: marker number k of sample A and marker number k of sample B mark the
// same feature. While pairs are on (`estado.pares`) the window joins them, the
// lists tell which numbers lack a partner, a deletion can keep the later pairs'
// numbers together, and the exports check that every marker has its partner.

/**
 * @typedef {import("./estado.js").EstadoComparacion} EstadoComparacion
 * @typedef {import("./estado.js").IdPanel} IdPanel
 */

/** @param {IdPanel} id @returns {IdPanel} */
export function otroPanel(id) {
  return id === "A" ? "B" : "A";
}

/** How many pairs there are: the numbers present in both panels. @param {EstadoComparacion} estado */
export function cuentaPares(estado) {
  return Math.min(estado.paneles.A.marcadores.length, estado.paneles.B.marcadores.length);
}

/** Whether a panel's marker number has its partner in the other panel. @param {EstadoComparacion} estado @param {IdPanel} id @param {number} numero */
export function tienePar(estado, id, numero) {
  return numero <= estado.paneles[otroPanel(id)].marcadores.length;
}

/** The numbers of a panel's markers that lack a partner, in order. @param {EstadoComparacion} estado @param {IdPanel} id */
export function numerosSinPar(estado, id) {
  const pares = cuentaPares(estado);
  return Array.from({ length: estado.paneles[id].marcadores.length - pares }, (_, i) => pares + i + 1);
}

/** "4, 5", or "ninguno". @param {number[]} numeros */
export function listaNumeros(numeros) {
  return numeros.length === 0 ? "ninguno" : numeros.join(", ");
}

/** The line under a panel's marker list. @param {EstadoComparacion} estado @param {IdPanel} id */
export function textoPares(estado, id) {
  return `Pares: ${cuentaPares(estado)} · sin par: ${listaNumeros(numerosSinPar(estado, id))}`;
}

/** Whether any marker of either panel lacks its partner. @param {EstadoComparacion} estado */
export function haySinPar(estado) {
  return estado.paneles.A.marcadores.length !== estado.paneles.B.marcadores.length;
}

/**
 * The completeness question's text: "A: {lista}. B: {lista}. ¿Exportar de todos modos?".
 * @param {EstadoComparacion} estado
 */
export function textoSinPar(estado) {
  return `A: ${listaNumeros(numerosSinPar(estado, "A"))}. B: ${listaNumeros(numerosSinPar(estado, "B"))}. ¿Exportar de todos modos?`;
}
