// Minimum-cost assignment: each of n rows gets its own one of m ≥ n columns so
// that the sum of the chosen costs is least. The court chart uses it to give
// every marked point a label slot with the shortest total leader length, which
// leaves no two leaders crossing (two crossing leaders could swap their slots
// and both get shorter, by the triangle inequality).

/**
 * The Hungarian method with row and column potentials, O(n² m).
 * @param {number} n rows
 * @param {number} m columns, at least n
 * @param {(fila: number, columna: number) => number} costo finite cost of a row in a column
 * @returns {number[]} the column of each row
 */
export function asignacionMinima(n, m, costo) {
  if (m < n) throw new Error(`Hay ${n} filas y solo ${m} columnas.`);
  const c = new Float64Array(n * m);
  for (let i = 0; i < n; i++) for (let j = 0; j < m; j++) c[i * m + j] = costo(i, j);

  // Rows and columns from 1; column 0 is the virtual start of each augmenting path.
  const u = new Float64Array(n + 1);
  const v = new Float64Array(m + 1);
  /** The row (1-based, 0 for none) that holds each column. */
  const duena = new Int32Array(m + 1);
  const previa = new Int32Array(m + 1);
  const minimo = new Float64Array(m + 1);
  const usada = new Uint8Array(m + 1);

  for (let i = 1; i <= n; i++) {
    duena[0] = i;
    let j0 = 0;
    minimo.fill(Infinity);
    usada.fill(0);
    do {
      usada[j0] = 1;
      const i0 = duena[j0];
      let delta = Infinity;
      let j1 = 0;
      const fila = (i0 - 1) * m;
      for (let j = 1; j <= m; j++) {
        if (usada[j]) continue;
        const reducido = c[fila + j - 1] - u[i0] - v[j];
        if (reducido < minimo[j]) {
          minimo[j] = reducido;
          previa[j] = j0;
        }
        if (minimo[j] < delta) {
          delta = minimo[j];
          j1 = j;
        }
      }
      for (let j = 0; j <= m; j++) {
        if (usada[j]) {
          u[duena[j]] += delta;
          v[j] -= delta;
        } else {
          minimo[j] -= delta;
        }
      }
      j0 = j1;
    } while (duena[j0] !== 0);
    // Flip the augmenting path back to the start.
    do {
      const j1 = previa[j0];
      duena[j0] = duena[j1];
      j0 = j1;
    } while (j0 !== 0);
  }

  const columnas = new Array(n).fill(-1);
  for (let j = 1; j <= m; j++) if (duena[j] !== 0) columnas[duena[j] - 1] = j - 1;
  return columnas;
}
