// The marker list below a canvas holds up to a thousand chips and shows a few
// at a time inside its scrolling box. It lays out as one wrapping row of chips,
// but only the chips of the lines in or near the box are in the document; a
// spacer above and one below stand for the other lines, so the box scrolls over
// the full height. Whenever the list is shown or scrolled, each chip in the band
// is derived from the state again: a chip that would show what it shows already
// (its number, colour, note and classes, told by its mark) is kept, any other
// is built anew, and the document is written only where something differs.
//
// The lines are worked out as the engine's inline layout breaks them: each chip
// takes its margin box, and a chip goes on the current line while it fits in the
// list's width, else it starts a new one; a line is as high as its highest chip
// (chips line up by their tops). A chip's size follows from the width and
// height of its text, measured in the list itself (a chip wider than the list is
// held to the list's width less its margins, and its text wraps), and from the fixed part that a chip of
// a one-digit number without a note has around its text.

import { ponerClase, ponerEstilo, ponerTexto } from "./mostrar.js";

/**
 * @typedef {import("../model/estado.js").Marcador} Marcador
 * @typedef {{ ancho: number, alto: number }} Caja
 * @typedef {{ inicios: number[], arribas: number[], alto: number }} Lineas
 *   the first chip of each line, the top of each line, the height of all lines
 * @typedef {{ ancho: number, alto: number, resto: number, margenAncho: number, margenAlto: number }} Armazon
 *   a chip's fixed part: its width and height beside its text's, the height of the
 *   number disc and the delete button, and the chip's margins across and down
 */

/** How far beyond the scrolling box, in box heights, the chips are still built. */
const CERCA = 1;

/**
 * Breaks chips into lines. A chip whose box does not fit after the chips
 * already on a line starts a new one; the first chip of a line stays on it
 * whatever its width.
 * @param {Caja[]} cajas each chip's margin box, in list order
 * @param {number} ancho the width of a line
 * @returns {Lineas}
 */
export function repartirEnLineas(cajas, ancho) {
  /** @type {number[]} */
  const inicios = [];
  /** @type {number[]} */
  const arribas = [];
  let x = 0;
  let arriba = 0;
  let altoLinea = 0;
  cajas.forEach((caja, i) => {
    if (i === 0 || x + caja.ancho > ancho) {
      arriba += altoLinea;
      inicios.push(i);
      arribas.push(arriba);
      x = 0;
      altoLinea = 0;
    }
    x += caja.ancho;
    altoLinea = Math.max(altoLinea, caja.alto);
  });
  return { inicios, arribas, alto: arriba + altoLinea };
}

/**
 * The lines that cross the band from `desde` to `hasta` (list content
 * coordinates): the first and one past the last.
 * @param {Lineas} lineas @param {number} desde @param {number} hasta
 * @returns {[number, number]}
 */
export function lineasEnBanda(lineas, desde, hasta) {
  const { arribas } = lineas;
  /** The first line whose top is at or after `y`. */
  const primeraDesde = (y) => {
    let bajo = 0;
    let alto = arribas.length;
    while (bajo < alto) {
      const medio = (bajo + alto) >> 1;
      if (arribas[medio] < y) bajo = medio + 1;
      else alto = medio;
    }
    return bajo;
  };
  const primera = Math.max(0, primeraDesde(desde + 0.5) - 1);
  const ultima = Math.max(primera + 1, primeraDesde(hasta));
  return [primera, Math.min(ultima, arribas.length)];
}

export class ListaFichas {
  /**
   * @param {HTMLElement} lista the scrolling list element
   * @param {(marcador: Marcador, posicion: number) => HTMLElement} ficha builds one chip
   * @param {(marcador: Marcador, posicion: number) => string} marca what the chip of this marker at this
   *   position shows beyond its number, as one text: two chips of the same mark at a position look alike
   * @param {(numero: number, nota: string) => string} texto the text a chip shows beside its disc
   */
  constructor(lista, ficha, marca, texto) {
    this.lista = lista;
    this.ficha = ficha;
    this.marca = marca;
    this.texto = texto;
    /** Zero-height block at the end of the list: its width is the list's line width. */
    this.regla = document.createElement("div");
    this.regla.className = "markers-regla";
    this.regla.setAttribute("aria-hidden", "true");
    this.vacio = document.createElement("div");
    this.vacio.className = "markers-empty";
    /** @type {Marcador[]} */
    this.marcadores = [];
    /** @type {{ ancho: number, notas: string[], lineas: Lineas } | null} */
    this.reparto = null;
    /** The lines shown of the current reparto: the first and one past the last. @type {[number, number] | null} */
    this.banda = null;
    /** The chips in the document, by position, with their marks. @type {Map<number, { marca: string, ficha: HTMLElement }>} */
    this.mostradas = new Map();
    /** @type {Armazon | null} */
    this.armazon = null;
    /** Text boxes measured at `anchoMedido`, by text. @type {Map<string, Caja>} */
    this.medidas = new Map();
    this.anchoMedido = -1;
    lista.addEventListener("scroll", () => this.mostrarVentana());
    // The lines follow the width of the list's lines; the band follows the box's height.
    const vigia = new ResizeObserver(() => this.ajustar());
    vigia.observe(this.regla);
    vigia.observe(lista);
  }

  /**
   * Shows these markers, or the empty line when there are none. While the
   * notes and the list's size are those of the lines worked out last, only the
   * chips of the band shown are derived again, without a layout.
   * @param {Marcador[]} marcadores @param {string} textoVacio
   */
  mostrar(marcadores, textoVacio) {
    this.marcadores = marcadores;
    ponerClase(this.lista, "con-marcadores", marcadores.length > 0);
    if (marcadores.length === 0) {
      this.vaciar();
      ponerTexto(this.vacio, textoVacio);
      ponerEstilo(this.lista, "--encima", "");
      ponerEstilo(this.lista, "--debajo", "");
      this.ponerHijos([this.vacio, this.regla]);
      return;
    }
    if (this.reparto && this.banda && this.vigente(this.reparto.ancho)) this.ponerFichas();
    else this.ajustar();
  }

  /** Forgets the lines and the chips shown. */
  vaciar() {
    this.reparto = null;
    this.banda = null;
    this.mostradas.clear();
  }

  /** @param {Node[]} hijos the list's children, written only when they differ */
  ponerHijos(hijos) {
    const actuales = this.lista.childNodes;
    if (actuales.length === hijos.length && hijos.every((hijo, i) => actuales[i] === hijo)) return;
    this.lista.replaceChildren(...hijos);
  }

  /**
   * Works the lines out again when the markers' texts or the line width have
   * changed, then shows the chips near the box. A scroll bar that comes or goes
   * changes the width once more.
   */
  ajustar() {
    if (this.marcadores.length === 0) return;
    for (let vuelta = 0; vuelta < 2; vuelta++) {
      const ancho = this.regla.getBoundingClientRect().width;
      if (ancho === 0) {
        // Not laid out (the panel is hidden): the lines are worked out once it has a width.
        this.vaciar();
        this.ponerHijos([this.regla]);
        return;
      }
      if (!this.vigente(ancho)) this.repartir(ancho);
      this.mostrarVentana();
      if (this.regla.getBoundingClientRect().width === ancho) return;
    }
  }

  /** @param {number} ancho */
  vigente(ancho) {
    const { reparto, marcadores } = this;
    return (
      reparto !== null &&
      reparto.ancho === ancho &&
      reparto.notas.length === marcadores.length &&
      marcadores.every((m, i) => m.nota === reparto.notas[i])
    );
  }

  /** @param {number} ancho */
  repartir(ancho) {
    const textos = this.marcadores.map((m, i) => this.texto(i + 1, m.nota));
    const armazon = this.medir(textos, ancho);
    const cajas = textos.map((t) => {
      const caja = /** @type {Caja} */ (this.medidas.get(t));
      return {
        ancho: armazon.ancho + caja.ancho + armazon.margenAncho,
        alto: armazon.alto + Math.max(armazon.resto, caja.alto) + armazon.margenAlto,
      };
    });
    this.reparto = { ancho, notas: this.marcadores.map((m) => m.nota), lineas: repartirEnLineas(cajas, ancho) };
    this.banda = null;
  }

  /**
   * Measures, in one layout, the chip's fixed part and the boxes of the texts
   * not measured yet at this width. A text is laid out as in a chip: on one
   * line, or wrapped at the width a chip as wide as the list leaves it.
   * @param {string[]} textos @param {number} ancho
   * @returns {Armazon}
   */
  medir(textos, ancho) {
    if (ancho !== this.anchoMedido) {
      this.medidas.clear();
      this.anchoMedido = ancho;
    }
    const nuevos = [...new Set(textos.filter((t) => !this.medidas.has(t)))];
    const muestra = this.armazon ? null : this.ficha({ nx: 0, ny: 0, color: "#000000", nota: "" }, 0);
    if (muestra) this.regla.append(muestra);
    const armazon = this.armazon ?? medirArmazon(/** @type {HTMLElement} */ (muestra));
    this.armazon = armazon;
    muestra?.remove();
    this.regla.style.setProperty("--ancho-texto", `${ancho - armazon.margenAncho - armazon.ancho}px`);
    const tramos = nuevos.map((t) => {
      const tramo = document.createElement("span");
      tramo.textContent = t;
      return tramo;
    });
    this.regla.append(...tramos);
    tramos.forEach((tramo, i) => {
      const caja = tramo.getBoundingClientRect();
      this.medidas.set(nuevos[i], { ancho: caja.width, alto: caja.height });
    });
    this.regla.replaceChildren();
    const vigentes = new Set(textos);
    for (const t of [...this.medidas.keys()]) if (!vigentes.has(t)) this.medidas.delete(t);
    return armazon;
  }

  /** Finds the lines in or near the scrolling box and shows their chips. */
  mostrarVentana() {
    const { reparto, marcadores, lista } = this;
    if (!reparto || marcadores.length !== reparto.notas.length) return;
    const vista = lista.clientHeight;
    this.banda = lineasEnBanda(reparto.lineas, lista.scrollTop - CERCA * vista, lista.scrollTop + (1 + CERCA) * vista);
    this.ponerFichas();
  }

  /** Shows the chips of the band's lines, each derived from its marker, kept where its mark is the same. */
  ponerFichas() {
    const { reparto, banda, marcadores, lista } = this;
    if (!reparto || !banda) return;
    const { lineas } = reparto;
    const [primera, fin] = banda;
    const desde = lineas.inicios[primera];
    const hasta = fin < lineas.inicios.length ? lineas.inicios[fin] : marcadores.length;
    const encima = lineas.arribas[primera];
    const debajo = lineas.alto - (fin < lineas.arribas.length ? lineas.arribas[fin] : lineas.alto);
    /** @type {Map<number, { marca: string, ficha: HTMLElement }>} */
    const mostradas = new Map();
    for (let i = desde; i < hasta; i++) {
      const marca = this.marca(marcadores[i], i);
      const anterior = this.mostradas.get(i);
      mostradas.set(i, anterior?.marca === marca ? anterior : { marca, ficha: this.ficha(marcadores[i], i) });
    }
    this.mostradas = mostradas;
    ponerEstilo(lista, "--encima", `${encima}px`);
    ponerEstilo(lista, "--debajo", `${debajo}px`);
    this.ponerHijos([...[...mostradas.values()].map((m) => m.ficha), this.regla]);
  }
}

/**
 * A chip's fixed part, from a chip of a one-digit number without a note laid
 * out in the list.
 * @param {HTMLElement} muestra
 * @returns {Armazon}
 */
function medirArmazon(muestra) {
  const [disco, texto, boton] = /** @type {HTMLElement[]} */ ([...muestra.children]);
  const caja = muestra.getBoundingClientRect();
  const cajaTexto = texto.getBoundingClientRect();
  const resto = Math.max(disco.getBoundingClientRect().height, boton.getBoundingClientRect().height);
  const estilo = getComputedStyle(muestra);
  const px = (valor) => parseFloat(valor) || 0;
  return {
    ancho: caja.width - cajaTexto.width,
    alto: caja.height - Math.max(resto, cajaTexto.height),
    resto,
    margenAncho: px(estilo.marginLeft) + px(estilo.marginRight),
    margenAlto: px(estilo.marginTop) + px(estilo.marginBottom),
  };
}
