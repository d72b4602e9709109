// Synthetic fingerprint images drawn by code, for looking at the exports and for
// the benchmarks: dark ridges on a light ground inside an oval, following a loop
// whorl (level lines around a core with one ridge spiralling out, bent by a slow warp),
// with paper grain. The same print can be drawn turned and shifted, as a second
// impression of one finger would lie on the scanner.

/**
 * @param {number} ancho @param {number} alto
 * @param {{ giro?: number, dx?: number, dy?: number, semilla?: number, periodo?: number, tinta?: [number, number, number] }} [opciones]
 *   giro: degrees the finger is turned; dx, dy: shift of the finger as a fraction of the size;
 *   periodo: ridge spacing in pixels; tinta: the colour of the ridges.
 * @returns {Uint8Array} RGBA pixels, opaque
 */
export function huellaSintetica(ancho, alto, opciones = {}) {
  const { giro = 0, dx = 0, dy = 0, semilla = 1, periodo = Math.max(4, Math.min(ancho, alto) / 40), tinta = [38, 30, 28] } = opciones;
  const rgba = new Uint8Array(ancho * alto * 4);
  const lado = Math.min(ancho, alto);
  const r = (giro * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  let azar = semilla >>> 0 || 1;
  const ruido = () => {
    azar ^= azar << 13;
    azar ^= azar >>> 17;
    azar ^= azar << 5;
    return ((azar >>> 0) / 4294967296) - 0.5;
  };
  for (let y = 0; y < alto; y++) {
    for (let x = 0; x < ancho; x++) {
      // Coordinates of the finger, in units of the shorter side, centred on the core.
      const px = (x - ancho * (0.5 + dx)) / lado;
      const py = (y - alto * (0.5 + dy)) / lado;
      const u = px * cos + py * sin;
      const v = -px * sin + py * cos;
      const ovalo = (u / 0.36) ** 2 + ((v + 0.04) / 0.46) ** 2;
      const radio = Math.hypot(u, (v - 0.05) * 1.25);
      const angulo = Math.atan2(v - 0.05, u);
      // In ridge periods: the level lines about the core, one ridge spiralling out of it
      // (a whole turn adds exactly one period, so the ridges close without a seam), and a warp.
      const fase = (radio * lado) / periodo + angulo / (2 * Math.PI) + 2.2 * Math.sin(5 * u + 3 * v) + 1.4 * Math.cos(9 * u * v + 2 * u);
      const cresta = 0.5 + 0.5 * Math.cos(2 * Math.PI * fase);
      const borde = Math.min(1, Math.max(0, (1.05 - ovalo) * 6));
      const presion = 0.75 + 0.25 * Math.cos(3 * u - 2 * v);
      const tintaAqui = cresta * borde * presion;
      const papel = 236 + 10 * ruido();
      const i = (y * ancho + x) * 4;
      for (let c = 0; c < 3; c++) rgba[i + c] = Math.round(papel + (tinta[c] - papel) * Math.min(1, tintaAqui + 0.08 * ruido()));
      rgba[i + 3] = 255;
    }
  }
  return rgba;
}

/**
 * Where a point of the finger (in units of the shorter side, from the core,
 * as `huellaSintetica` lays it out) lies in an image drawn with these options,
 * as fractions of the width and height: for marking one feature on two prints.
 * @param {number} ancho @param {number} alto @param {{ giro?: number, dx?: number, dy?: number }} opciones
 * @param {number} u @param {number} v
 */
export function puntoDelDedo(ancho, alto, opciones, u, v) {
  const { giro = 0, dx = 0, dy = 0 } = opciones;
  const lado = Math.min(ancho, alto);
  const r = (giro * Math.PI) / 180;
  const px = u * Math.cos(r) - v * Math.sin(r);
  const py = u * Math.sin(r) + v * Math.cos(r);
  return { nx: (px * lado + ancho * (0.5 + dx)) / ancho, ny: (py * lado + alto * (0.5 + dy)) / alto };
}
