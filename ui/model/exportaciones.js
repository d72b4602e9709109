// The exports being made: each request, from the click until its content has
// been handed to the host's save dialog. While one is being built, nothing may
// change what it shows, a second request of the same export is ignored, and
// work that lasts shows its progress.

/**
 * @typedef {"sesion" | "marcadores-json" | "marcadores-txt" | "hoja" | "carta" | "realzada-A" | "realzada-B"} ClaseExportacion
 * @typedef {{
 *   clase: ClaseExportacion,
 *   progreso: number,
 *   larga: boolean,
 *   entregada: boolean,
 * }} Exportacion
 *   `progreso` is the fraction of the work done, 0 to 1; `larga` is set once the
 *   work has lasted `ESPERA_PROGRESO`; `entregada` once its content has reached
 *   the host (its dialog), after which only the dialog remains
 */

/** Work that lasts longer than this, in ms, shows its progress line. */
export const ESPERA_PROGRESO = 500;

/** @type {Readonly<Record<ClaseExportacion, string>>} */
const TEXTOS = Object.freeze({
  sesion: "Preparando la sesión…",
  "marcadores-json": "Preparando los marcadores…",
  "marcadores-txt": "Preparando los marcadores…",
  hoja: "Preparando la hoja de comparación…",
  carta: "Preparando la carta…",
  "realzada-A": "Preparando la imagen realzada…",
  "realzada-B": "Preparando la imagen realzada…",
});

/** A request just made. @param {ClaseExportacion} clase @returns {Exportacion} */
export function nuevaExportacion(clase) {
  return { clase, progreso: 0, larga: false, entregada: false };
}

/**
 * Whether a request of this export is being built, so that another is ignored.
 * @param {readonly Exportacion[]} lista @param {ClaseExportacion} clase
 */
export function enCurso(lista, clase) {
  return lista.some((e) => e.clase === clase && !e.entregada);
}

/** Whether any export is being built: then nothing that it shows may change. @param {readonly Exportacion[]} lista */
export function construyendo(lista) {
  return lista.some((e) => !e.entregada);
}

/**
 * The progress line of the header: the export being built first, once it has
 * lasted, with its whole percent done ("Preparando la imagen realzada… 40 %");
 * null when nothing is built or it is still quick.
 * @param {readonly Exportacion[]} lista
 */
export function lineaProgreso(lista) {
  const primera = lista.find((e) => !e.entregada);
  if (!primera || !primera.larga) return null;
  const porciento = Math.floor(Math.min(1, Math.max(0, primera.progreso)) * 100);
  return `${TEXTOS[primera.clase]} ${porciento} %`;
}
