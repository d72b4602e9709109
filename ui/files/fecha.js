// The local date and time as texts for people carry them: the Spanish (Colombia)
// form, "5/3/2025, 9:05:07 a. m.". The form is assembled from the date's own
// fields rather than taken from Intl, because the locale data differs between
// ICU versions (some write "a. m." with an ordinary space, some with a narrow
// one, some "a.m."), and every engine must write the same text.

const NBSP = "\u00A0";

/**
 * The local date and time of `fecha` in the "es-CO" form: day/month/year without
 * leading zeros, a comma, the 12-hour time with two-digit minutes and seconds, and
 * the day-period mark "a. m." or "p. m." whose halves are joined by a no-break space.
 * @param {Date} fecha
 * @returns {string}
 */
export function fechaHoraLocal(fecha) {
  const horas = fecha.getHours();
  const hora12 = horas % 12 === 0 ? 12 : horas % 12;
  const periodo = horas < 12 ? `a.${NBSP}m.` : `p.${NBSP}m.`;
  const dosCifras = (/** @type {number} */ n) => String(n).padStart(2, "0");
  const dia = fechaLocal(fecha);
  const hora = `${hora12}:${dosCifras(fecha.getMinutes())}:${dosCifras(fecha.getSeconds())}`;
  return `${dia}, ${hora} ${periodo}`;
}

/** The local date in the same form: day/month/year without leading zeros. @param {Date} fecha */
export function fechaLocal(fecha) {
  return `${fecha.getDate()}/${fecha.getMonth() + 1}/${fecha.getFullYear()}`;
}

/** The local time of day as hours and minutes on the 24-hour clock, two digits each: "09:05", "21:40". @param {Date} fecha */
export function horaMinutos(fecha) {
  return `${String(fecha.getHours()).padStart(2, "0")}:${String(fecha.getMinutes()).padStart(2, "0")}`;
}
