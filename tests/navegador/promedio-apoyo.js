// Fine patterns whose mean is known, for the sheet's reductions of large
// prints, and the statistics of a patch of the exported picture.

/**
 * @typedef {{ nombre: string, media: number, pixeles: (ancho: number, alto: number) => Uint8Array }} Muestra
 */

/** A grey level at every pixel, as opaque RGBA. @param {number} ancho @param {number} alto @param {(x: number, y: number) => number} nivel */
function gris(ancho, alto, nivel) {
  const rgba = new Uint8Array(ancho * alto * 4);
  for (let y = 0, i = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++, i += 4) {
      const v = nivel(x, y);
      rgba[i] = v;
      rgba[i + 1] = v;
      rgba[i + 2] = v;
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

/** Ridges 2.3 pixels apart running at 35°, levels 28 to 228: far finer than a sheet's pixel of a 4000² print. */
const CRESTA = { periodo: 2.3, coseno: Math.cos((35 * Math.PI) / 180), seno: Math.sin((35 * Math.PI) / 180) };
const nivelCresta = (x, y) => Math.round(128 + 100 * Math.sin((2 * Math.PI * (x * CRESTA.coseno + y * CRESTA.seno)) / CRESTA.periodo));

/** @type {Muestra[]} */
export const MUESTRAS = [
  { nombre: "one-pixel black and white checks", media: 127.5, pixeles: (ancho, alto) => gris(ancho, alto, (x, y) => ((x + y) & 1 ? 255 : 0)) },
  { nombre: "fine ridges", media: 128, pixeles: (ancho, alto) => gris(ancho, alto, nivelCresta) },
];

/**
 * Mean and standard deviation of the red channel over a square patch.
 * @param {{ ancho: number, rgba: Uint8Array }} imagen @param {{ x: number, y: number, lado: number }} parche
 */
export function estadisticas(imagen, parche) {
  let suma = 0;
  let cuadrados = 0;
  for (let y = parche.y; y < parche.y + parche.lado; y++) {
    for (let x = parche.x; x < parche.x + parche.lado; x++) {
      const v = imagen.rgba[(y * imagen.ancho + x) * 4];
      suma += v;
      cuadrados += v * v;
    }
  }
  const n = parche.lado * parche.lado;
  const media = suma / n;
  return { media, desviacion: Math.sqrt(Math.max(0, cuadrados / n - media * media)) };
}
