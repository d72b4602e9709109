// The reduction of a picture by averaging: every output pixel is the mean of
// the source area that falls into it, each source pixel weighted by the part of
// it that lies inside. A canvas reduces by interpolating between neighbouring
// pixels, and some engines do so even at their "high" smoothing quality: far
// below half size that skips most of the source, and fine ridges alias into a
// noise the print does not have. This gives the same pixels in every engine.

/**
 * Reductions by more than this factor on either side are averaged here; a
 * smaller reduction loses nothing to interpolation and is left to the canvas.
 */
export const REDUCCION_INTERPOLADA = 2;

/**
 * Whether drawing a W × H picture at w × h needs the averaged reduction.
 * @param {number} ancho @param {number} alto @param {number} anchoFinal @param {number} altoFinal
 */
export function reduccionPromediada(ancho, alto, anchoFinal, altoFinal) {
  return ancho > REDUCCION_INTERPOLADA * anchoFinal || alto > REDUCCION_INTERPOLADA * altoFinal;
}

/**
 * The source pixels that output pixel j of an axis of n pixels reduced to m
 * covers, and their weights (fractions of the output pixel, summing to 1).
 * @param {number} n @param {number} m
 * @returns {{ inicio: Int32Array, cuenta: Int32Array, pesos: Float64Array, ancho: number }}
 *   `pesos` holds `ancho` entries per output pixel
 */
function cobertura(n, m) {
  const s = n / m;
  const ancho = Math.ceil(s) + 1;
  const inicio = new Int32Array(m);
  const cuenta = new Int32Array(m);
  const pesos = new Float64Array(m * ancho);
  for (let j = 0; j < m; j++) {
    const a = j * s;
    const b = Math.min(n, (j + 1) * s);
    const i0 = Math.floor(a);
    const i1 = Math.min(n, Math.ceil(b));
    inicio[j] = i0;
    cuenta[j] = i1 - i0;
    for (let i = i0; i < i1; i++) pesos[j * ancho + (i - i0)] = (Math.min(i + 1, b) - Math.max(i, a)) / s;
  }
  return { inicio, cuenta, pesos, ancho };
}

/**
 * A picture reduced to anchoFinal × altoFinal by the area average of its
 * pixels; the colours are averaged weighted by their alpha, as a canvas
 * composes them, so a transparent pixel lends its area but not its colour.
 * Either side may also stay as it is (a factor of 1 copies that axis).
 * @param {Uint8ClampedArray} datos non-premultiplied RGBA, W × H
 * @param {number} ancho @param {number} alto
 * @param {number} anchoFinal at most W @param {number} altoFinal at most H
 * @returns {Uint8ClampedArray<ArrayBuffer>} RGBA, anchoFinal × altoFinal
 */
export function reducirPromediando(datos, ancho, alto, anchoFinal, altoFinal) {
  if (!(anchoFinal >= 1 && anchoFinal <= ancho && altoFinal >= 1 && altoFinal <= alto)) {
    throw new RangeError(`No se reduce ${ancho} × ${alto} a ${anchoFinal} × ${altoFinal}`);
  }
  const h = cobertura(ancho, anchoFinal);
  const v = cobertura(alto, altoFinal);

  // Across each row: premultiplied colour and alpha of every output column.
  const filas = new Float32Array(alto * anchoFinal * 4);
  for (let y = 0; y < alto; y++) {
    const fila = y * ancho * 4;
    let k = y * anchoFinal * 4;
    for (let j = 0; j < anchoFinal; j++, k += 4) {
      let r = 0, g = 0, b = 0, a = 0;
      const base = j * h.ancho;
      for (let t = 0, i = fila + h.inicio[j] * 4; t < h.cuenta[j]; t++, i += 4) {
        const w = h.pesos[base + t] * datos[i + 3];
        r += w * datos[i];
        g += w * datos[i + 1];
        b += w * datos[i + 2];
        a += w;
      }
      filas[k] = r;
      filas[k + 1] = g;
      filas[k + 2] = b;
      filas[k + 3] = a;
    }
  }

  // Down each column, a whole row of output at a time.
  const salida = new Uint8ClampedArray(anchoFinal * altoFinal * 4);
  const suma = new Float64Array(anchoFinal * 4);
  for (let j = 0; j < altoFinal; j++) {
    suma.fill(0);
    const base = j * v.ancho;
    for (let t = 0; t < v.cuenta[j]; t++) {
      const w = v.pesos[base + t];
      const desde = (v.inicio[j] + t) * anchoFinal * 4;
      for (let c = 0; c < suma.length; c++) suma[c] += w * filas[desde + c];
    }
    const fila = j * anchoFinal * 4;
    for (let c = 0; c < suma.length; c += 4) {
      const a = suma[c + 3];
      if (a <= 0) continue;
      // The clamped array rounds to the nearest level as it stores.
      salida[fila + c] = suma[c] / a;
      salida[fila + c + 1] = suma[c + 1] / a;
      salida[fila + c + 2] = suma[c + 2] / a;
      salida[fila + c + 3] = a;
    }
  }
  return salida;
}
