// The fonts of the panel drawing and the shape of a numbered marker, shared by
// the 2D drawing (dibujo.js) and the GPU's (gpu-marcadores.js) so that both
// draw the same marker.

export const FUENTE_TEXTO = '"Segoe UI", sans-serif';
export const FUENTE_MONO = 'Consolas, "Courier New", monospace';

/**
 * A marker in layout pixels, whatever the zoom: a dot on the marked point, a
 * leader up and to the right to the centre of a disc, the disc with its
 * outline, and the marker's number in the disc.
 */
export const MARCADOR = Object.freeze({
  radioPunto: 4,
  /** The disc's centre lies this far right of the point and this far above it. */
  salto: 15,
  grosorGuia: 1.5,
  radioDisco: 11,
  grosorContorno: 2,
  colorContorno: "#0d1117",
  colorNumero: "#ffffff",
  fuenteNumero: `bold 11px ${FUENTE_MONO}`,
  /** The number's middle baseline lies this far below the disc's centre. */
  bajadaNumero: 0.5,
});

/** Markers of a nearly transparent layer stay visible at this alpha. */
const ALFA_MINIMO_MARCADORES = 0.35;

/** @param {import("./geometria.js").Capa} capa the alpha its markers are drawn at */
export function alfaMarcadores(capa) {
  return Math.max(ALFA_MINIMO_MARCADORES, capa.opacidad);
}
