// The colour filter written out step by step as the formulas read, per pixel
// and in floating point, to check the program's filter against.

const limitar = (v) => Math.min(1, Math.max(0, v));

/**
 * @param {number[]} color RGBA, 0..255, not premultiplied
 * @param {{ brillo: number, contraste: number, grises: number, invertir: boolean }} ajustes
 * @returns {number[]} RGBA, 0..255, unrounded
 */
export function filtroDeReferencia([r, g, b, a], ajustes) {
  let c = [r / 255, g / 255, b / 255];
  c = c.map((v) => limitar(v * (ajustes.brillo / 100)));
  c = c.map((v) => limitar((v - 0.5) * (ajustes.contraste / 100) + 0.5));
  const gris = Math.min(1, ajustes.grises / 100);
  const luz = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  c = c.map((v) => limitar((1 - gris) * v + gris * luz));
  if (ajustes.invertir) c = c.map((v) => 1 - v);
  return [...c.map((v) => v * 255), a];
}

export const COLORES_PRUEBA = [
  [0, 0, 0, 255],
  [255, 255, 255, 255],
  [255, 0, 0, 255],
  [0, 255, 0, 255],
  [0, 0, 255, 255],
  [128, 128, 128, 255],
  [200, 100, 50, 255],
  [12, 240, 130, 255],
  [90, 60, 200, 255],
  [250, 249, 3, 255],
];

export const AJUSTES_PRUEBA = [
  { brillo: 100, contraste: 100, grises: 100, invertir: false },
  { brillo: 100, contraste: 100, grises: 0, invertir: false },
  { brillo: 100, contraste: 100, grises: 0, invertir: true },
  { brillo: 20, contraste: 100, grises: 0, invertir: false },
  { brillo: 220, contraste: 100, grises: 0, invertir: false },
  { brillo: 100, contraste: 30, grises: 0, invertir: false },
  { brillo: 100, contraste: 300, grises: 0, invertir: false },
  { brillo: 150, contraste: 180, grises: 40, invertir: false },
  { brillo: 60, contraste: 250, grises: 75, invertir: true },
  { brillo: 137.5, contraste: 42, grises: 100, invertir: true },
];
