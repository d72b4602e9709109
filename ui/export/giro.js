// Moving a picture's pixels without resampling: quarter turns and the mirror
// of the enhanced image, on the pixel words themselves. Pure: no DOM, so the
// export's worker uses it as well.

/** Side of the square tiles a quarter turn is copied in; a multiple of 8. */
const LADO_TESELA = 64;

/**
 * The pixels of a W × H picture, one 32-bit word each in rows from the top,
 * turned a quarter turn clockwise or anticlockwise: every pixel moves to
 * exactly one place, nothing is resampled.
 * @param {Uint32Array<ArrayBuffer>} origen @param {number} ancho @param {number} alto @param {boolean} horario
 * @returns {Uint32Array<ArrayBuffer>} H × W words
 */
export function girarCuarto(origen, ancho, alto, horario) {
  // Pixel (x, y) goes to (H − 1 − y, x) clockwise and to (y, W − 1 − x)
  // anticlockwise; the output has H words a row. Tile by tile, eight source rows
  // at a time, so that the reads and the eight neighbouring writes stay in the cache.
  const destino = new Uint32Array(ancho * alto);
  const paso = horario ? alto : -alto;
  const d = horario ? -1 : 1;
  /** Where source pixel (x, y) lands. @param {number} x @param {number} y */
  const lugar = (x, y) => (horario ? x * alto + (alto - 1 - y) : (ancho - 1 - x) * alto + y);
  const w = ancho;
  for (let y0 = 0; y0 < alto; y0 += LADO_TESELA) {
    const y1 = Math.min(alto, y0 + LADO_TESELA);
    for (let x0 = 0; x0 < ancho; x0 += LADO_TESELA) {
      const x1 = Math.min(ancho, x0 + LADO_TESELA);
      let y = y0;
      for (; y + 8 <= y1; y += 8) {
        for (let x = x0, i = y * w + x0, j = lugar(x0, y); x < x1; x++, i++, j += paso) {
          destino[j] = origen[i];
          destino[j + d] = origen[i + w];
          destino[j + 2 * d] = origen[i + 2 * w];
          destino[j + 3 * d] = origen[i + 3 * w];
          destino[j + 4 * d] = origen[i + 4 * w];
          destino[j + 5 * d] = origen[i + 5 * w];
          destino[j + 6 * d] = origen[i + 6 * w];
          destino[j + 7 * d] = origen[i + 7 * w];
        }
      }
      for (; y < y1; y++) {
        for (let x = x0, i = y * w + x0, j = lugar(x0, y); x < x1; x++, i++, j += paso) destino[j] = origen[i];
      }
    }
  }
  return destino;
}

/**
 * Reverses every row of a picture of the given width, in place: the picture
 * flipped left to right, pixel for pixel.
 * @param {Uint32Array} pixeles one 32-bit word a pixel, rows from the top @param {number} ancho
 */
export function voltearFilas(pixeles, ancho) {
  for (let i = 0; i < pixeles.length; i += ancho) pixeles.subarray(i, i + ancho).reverse();
}
