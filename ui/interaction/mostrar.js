// The synchronisation derives every control from the state on each change, but
// writes a derived value into the document only where it differs from what the
// control shows: a write of the same value still makes the engine restyle, lay
// out and paint around the element, and after every change that would be every
// control of both panels. Each function reads what is shown and writes only a
// different value.

/** @param {Node} elemento @param {string} texto */
export function ponerTexto(elemento, texto) {
  if (elemento.textContent !== texto) elemento.textContent = texto;
}

/** A form control's value (a slider, a select, a field). @param {{ value: string }} control @param {string} valor */
export function ponerValor(control, valor) {
  if (control.value !== valor) control.value = valor;
}

/** @param {Element} elemento @param {string} clase @param {boolean} puesta */
export function ponerClase(elemento, clase, puesta) {
  if (elemento.classList.contains(clase) !== puesta) elemento.classList.toggle(clase, puesta);
}

/** @param {Element} elemento @param {string} nombre @param {string} valor */
export function ponerAtributo(elemento, nombre, valor) {
  if (elemento.getAttribute(nombre) !== valor) elemento.setAttribute(nombre, valor);
}

/** @param {HTMLElement} elemento @param {boolean} oculto */
export function ponerOculto(elemento, oculto) {
  if (elemento.hidden !== oculto) elemento.hidden = oculto;
}

/** An inline style property, "" to remove it. @param {HTMLElement} elemento @param {string} propiedad @param {string} valor */
export function ponerEstilo(elemento, propiedad, valor) {
  if (elemento.style.getPropertyValue(propiedad) === valor) return;
  if (valor === "") elemento.style.removeProperty(propiedad);
  else elemento.style.setProperty(propiedad, valor);
}
