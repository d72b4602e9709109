// The window's modal dialogs: a message, a choice and a one-line text question.
// Every title, paragraph and label is set as text, so file names and notes show
// exactly as they are. A dialog lives only while it is open.
//
// A dialog asked for while another is open is shown above it: the older one stays
// in the document, inert until the newer closes, and each request completes with
// its own result when its own dialog closes.

/** Most characters that can be typed or pasted into the text question. */
export const MAX_TEXTO_DIALOGO = 300;

/**
 * @typedef {object} BotonDialogo
 * @property {string} valor text returned when the button is chosen
 * @property {string} texto the button's label
 * @property {"primary" | "danger"} [tipo] style; none gives the plain style
 */

/**
 * Builds a dialog with the title and one paragraph per non-empty line of the text,
 * lets `preparar` add its controls, shows it modally and completes with the result
 * held when it closes: the default, or the value given to the finish operation.
 * @template T
 * @param {string} titulo
 * @param {string} texto
 * @param {(formulario: HTMLFormElement, terminar: (valor: T) => void) => void} preparar
 * @param {T} porDefecto
 * @returns {Promise<T>}
 */
export function abrirDialogo(titulo, texto, preparar, porDefecto) {
  return new Promise((completar) => {
    const dialogo = document.createElement("dialog");
    const formulario = document.createElement("form");
    formulario.method = "dialog";
    dialogo.append(formulario);

    const encabezado = document.createElement("h2");
    encabezado.textContent = titulo;
    formulario.append(encabezado);
    for (const linea of texto.split("\n")) {
      if (linea === "") continue;
      const parrafo = document.createElement("p");
      parrafo.textContent = linea;
      formulario.append(parrafo);
    }

    let resultado = porDefecto;
    /** @param {T} valor */
    const terminar = (valor) => {
      resultado = valor;
      dialogo.close();
    };
    preparar(formulario, terminar);

    dialogo.addEventListener("close", () => {
      dialogo.remove();
      completar(resultado);
    });
    document.body.append(dialogo);
    dialogo.showModal();
  });
}

/**
 * A message with one button, "Entendido".
 * @param {string} titulo
 * @param {string} texto
 * @returns {Promise<void>}
 */
export function avisar(titulo, texto) {
  return abrirDialogo(
    titulo,
    texto,
    (formulario, terminar) => {
      const entendido = boton("Entendido", "primary", () => terminar(undefined));
      entendido.autofocus = true;
      formulario.append(pie(entendido));
    },
    undefined,
  );
}

/**
 * A choice between "Cancelar" and the caller's buttons, in the caller's order.
 * Completes with the chosen button's `valor`, or "cancelar".
 * @param {string} titulo
 * @param {string} texto
 * @param {BotonDialogo[]} botones
 * @returns {Promise<string>}
 */
export function preguntar(titulo, texto, botones) {
  return abrirDialogo(
    titulo,
    texto,
    (formulario, terminar) => {
      formulario.append(
        pie(
          boton("Cancelar", undefined, () => terminar("cancelar")),
          ...botones.map((b) => boton(b.texto, b.tipo, () => terminar(b.valor))),
        ),
      );
    },
    "cancelar",
  );
}

/**
 * A one-line text question. Completes with the entered text without leading and
 * trailing white space ("" when only spaces were entered), or null when cancelled.
 * @param {string} titulo
 * @param {string} texto
 * @param {string} placeholder
 * @returns {Promise<string | null>}
 */
export function pedirTexto(titulo, texto, placeholder) {
  return abrirDialogo(
    titulo,
    texto,
    (formulario, terminar) => {
      const campo = document.createElement("input");
      campo.type = "text";
      campo.maxLength = MAX_TEXTO_DIALOGO;
      campo.placeholder = placeholder;
      campo.autocomplete = "off";
      campo.setAttribute("aria-label", titulo);
      campo.autofocus = true;
      const aceptarTexto = () => terminar(campo.value.trim());
      formulario.addEventListener("submit", (evento) => {
        evento.preventDefault();
        aceptarTexto();
      });
      formulario.append(
        campo,
        pie(boton("Cancelar", undefined, () => terminar(null)), boton("Aceptar", "primary", aceptarTexto)),
      );
    },
    /** @type {string | null} */ (null),
  );
}

/**
 * A push button that does not submit the form.
 * @param {string} texto
 * @param {"primary" | "danger" | undefined} tipo
 * @param {() => void} alPulsar
 */
export function boton(texto, tipo, alPulsar) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = texto;
  if (tipo) b.className = tipo;
  b.addEventListener("click", alPulsar);
  return b;
}

/** @param {...HTMLButtonElement} botones */
export function pie(...botones) {
  const fila = document.createElement("div");
  fila.className = "dialogo-pie";
  fila.append(...botones);
  return fila;
}
