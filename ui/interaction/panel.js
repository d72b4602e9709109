// The controller of one sample panel: it builds the panel's controls from the
// page's template, writes every input into the panel's state and reports the
// change; when asked it pushes the state back into the controls. It never draws.
import { COLORES, LIMITES, PANEL_INICIAL, encuadreInicial } from "../model/estado.js";
import { limitar, redondear, textoNumero } from "../model/numeros.js";
import { ladoMayor, rangoDesplazamiento } from "../view/geometria.js";
import { deshacer } from "./marcadores.js";
import { sumarGiro } from "./vinculo.js";
import { ListaFichas } from "./lista-fichas.js";
import { distanciaAlAnterior } from "../model/escala.js";
import { ponerAtributo, ponerClase, ponerOculto, ponerTexto, ponerValor } from "./mostrar.js";

/**
 * @typedef {import("../model/estado.js").Panel} Panel
 * @typedef {import("../model/estado.js").Superposicion} Superposicion
 * @typedef {import("../model/estado.js").Marcador} Marcador
 * @typedef {{ ancho: number, alto: number }} Vista
 * @typedef {"mover" | "marcar" | "medir"} Modo
 * @typedef {{
 *   cambio: () => void,
 *   cambioMarcadores: () => void,
 *   cargar: (panel: Panel, archivo: File) => unknown,
 *   guardarRealzada: (panel: Panel) => unknown,
 *   marcar: (panel: Panel, x: number, y: number) => unknown,
 *   limpiar: (panel: Panel) => unknown,
 *   arrastrar: (panel: Panel, dx: number, dy: number) => void,
 *   moverCapa: (panel: Panel, dx: number, dy: number) => void,
 *   empujarCapa: (dx: number, dy: number) => void,
 *   girarCapa: (grados: number) => void,
 *   seguir: (panel: Panel, paso: import("./vinculo.js").Paso) => void,
 *   regla: (panel: Panel) => boolean,
 *   clicRegla: (panel: Panel, x: number, y: number) => unknown,
 *   medir: (panel: Panel, x: number, y: number) => void,
 *   cursor: (panel: Panel, x: number, y: number, evento: PointerEvent) => void,
 *   sinCursor: () => void,
 * }} Acciones
 * @typedef {{ parte: string, leer: () => number, escribir: (valor: number) => void, formato: (valor: number) => string }} Deslizador
 */

/** Travel of a press, in layout pixels, up to which it still counts as a click in mark mode. */
export const UMBRAL_CLIC = 4;
/** Zoom change per wheel event. */
export const PASO_RUEDA = 0.15;

/**
 * The sliders whose steps a linked panel follows, and the step each change is.
 * @type {Record<string, (antes: number, ahora: number) => import("./vinculo.js").Paso>}
 */
const PASOS_VINCULADOS = {
  zoom: (antes, ahora) => ({ zoom: ahora / antes }),
  rotacion: (antes, ahora) => ({ grados: ahora - antes }),
};

const TITULO_SUPERPUESTA = "Vista superpuesta — Muestra A y Muestra B";

const grados = (v) => `${textoNumero(v)}°`;
const porciento = (v) => `${textoNumero(v)}%`;

/**
 * The panel's sliders, bound to the panel, in the order they are synchronised.
 * @param {Panel} p
 * @returns {Deslizador[]}
 */
export function crearDeslizadores(p) {
  return [
    { parte: "brillo", leer: () => p.brillo, escribir: (v) => { p.brillo = v; }, formato: porciento },
    { parte: "contraste", leer: () => p.contraste, escribir: (v) => { p.contraste = v; }, formato: porciento },
    { parte: "grises", leer: () => p.grises, escribir: (v) => { p.grises = v; }, formato: porciento },
    { parte: "rotacion", leer: () => p.rotacion, escribir: (v) => { p.rotacion = v; }, formato: grados },
    { parte: "zoom", leer: () => p.zoom, escribir: (v) => { p.zoom = v; }, formato: (v) => `${textoNumero(redondear(v * 100))}%` },
    {
      parte: "guia-angulo",
      leer: () => p.guia.angulo,
      escribir: (v) => { p.guia.angulo = v; p.guia.tipo = "angle"; },
      formato: grados,
    },
    {
      parte: "guia-desplazamiento",
      leer: () => p.guia.desplazamiento,
      escribir: (v) => { p.guia.desplazamiento = v; },
      formato: (v) => `${textoNumero(redondear(v))} px`,
    },
  ];
}

/**
 * The zoom after one wheel event: a step in when rolled away from the user
 * (negative vertical delta), a step out for anything else, kept to two places.
 * @param {number} zoom @param {number} deltaY
 */
export function zoomRueda(zoom, deltaY) {
  const paso = deltaY < 0 ? PASO_RUEDA : -PASO_RUEDA;
  return limitar(redondear((zoom + paso) * 100) / 100, LIMITES.zoom.min, LIMITES.zoom.max);
}

/**
 * Choosing a guide type: "v" and "h" fix the angle, "angle" keeps it.
 * @param {Panel["guia"]} guia @param {string} tipo
 */
export function elegirTipoGuia(guia, tipo) {
  if (tipo !== "h" && tipo !== "v" && tipo !== "angle") return;
  guia.tipo = tipo;
  if (tipo === "v") guia.angulo = 90;
  if (tipo === "h") guia.angulo = 0;
}

/** The rotation that "Aplicar a rotación" gives the image. @param {Panel["guia"]} guia */
export function rotacionDeGuia(guia) {
  if (guia.tipo === "v") return 90;
  if (guia.tipo === "h") return 0;
  return guia.angulo;
}

/**
 * "Restablecer": the view adjustments go back to their defaults; the guide's
 * state, type and angle, the marker colour, the markers and the image stay.
 * @param {Panel} p
 */
export function restablecer(p) {
  p.brillo = PANEL_INICIAL.brillo;
  p.contraste = PANEL_INICIAL.contraste;
  p.grises = PANEL_INICIAL.grises;
  p.rotacion = PANEL_INICIAL.rotacion;
  p.invertir = PANEL_INICIAL.invertir;
  p.espejo = PANEL_INICIAL.espejo;
  encuadreInicial(p);
}

/** The file-name line of a panel. @param {Panel} p */
export function textoArchivo(p) {
  if (p.imagen) return `${p.imagen.identidad.nombre} (${p.imagen.ancho}×${p.imagen.alto} px)`;
  if (p.esperada) return `${p.esperada.nombre} (por cargar)`;
  return "Sin archivo";
}

/** The text of a marker's chip. @param {number} numero @param {string} nota */
export function textoFicha(numero, nota) {
  return nota === "" ? `#${numero}` : `#${numero} — ${nota}`;
}

/** @param {string} id */
export function textoSinMarcadores(id) {
  return `Sin marcadores en ${id}. Active «Marcador» y haga clic sobre la huella.`;
}

/**
 * The travel of one press: the length of the path the pointer took, not the
 * distance between press and release.
 */
export class Pulsacion {
  /** @param {number} x @param {number} y */
  constructor(x, y) {
    this.x = x;
    this.y = y;
    this.recorrido = 0;
  }

  /**
   * Moves to a new window position; returns the step taken.
   * @param {number} x @param {number} y
   */
  mover(x, y) {
    const paso = { dx: x - this.x, dy: y - this.y };
    this.recorrido += Math.hypot(paso.dx, paso.dy);
    this.x = x;
    this.y = y;
    return paso;
  }

  get esClic() {
    return this.recorrido <= UMBRAL_CLIC;
  }
}

/**
 * Gives an offset slider its symmetric range -r..r.
 * @param {HTMLInputElement} deslizador @param {number} r
 */
export function ponerRango(deslizador, r) {
  ponerAtributo(deslizador, "min", String(-r));
  ponerAtributo(deslizador, "max", String(r));
}

/** @param {HTMLElement} boton @param {boolean} pulsado */
function marcarPulsado(boton, pulsado) {
  ponerClase(boton, "active", pulsado);
  ponerAtributo(boton, "aria-pressed", String(pulsado));
}

export class PanelVista {
  /**
   * @param {Panel} panel
   * @param {Acciones} acciones
   * @param {Superposicion} superposicion read when the mode changes, to keep the overlay title, and by a drag with Shift
   * @param {import("./pares.js").VistaPares} pares the chips' pair classes, the pairs line, the pair under the pointer, the chips' delete
   */
  constructor(panel, acciones, superposicion, pares) {
    this.p = panel;
    this.acciones = acciones;
    const plantilla = /** @type {HTMLTemplateElement} */ (document.getElementById("plantilla-panel"));
    const copia = /** @type {DocumentFragment} */ (plantilla.content.cloneNode(true));
    this.raiz = /** @type {HTMLElement} */ (copia.firstElementChild);
    this.raiz.id = `panel-${panel.id}`;
    this.lienzo = /** @type {HTMLCanvasElement} */ (this.parte("lienzo"));
    this.lienzoImagen = /** @type {HTMLCanvasElement} */ (this.parte("lienzo-imagen"));
    /** @type {Modo} */
    this.modo = "mover";
    this.deslizadores = crearDeslizadores(panel);
    this.superposicion = superposicion;
    this.pares = pares;
    this.lista = new ListaFichas(
      this.parte("marcadores"),
      (m, i) => this.ficha(m, i),
      (m, i) => this.marcaFicha(m, i),
      textoFicha,
    );
    this.conectar();
  }

  /** @param {string} nombre @returns {HTMLElement} */
  parte(nombre) {
    const elemento = this.raiz.querySelector(`[data-parte="${nombre}"]`);
    if (!elemento) throw new Error(`Falta la parte ${nombre}`);
    return /** @type {HTMLElement} */ (elemento);
  }

  /** @param {string} nombre @param {(evento: MouseEvent) => void} manejador */
  alPulsar(nombre, manejador) {
    this.parte(nombre).addEventListener("click", manejador);
  }

  conectar() {
    const { p, acciones } = this;
    const informar = () => acciones.cambio();

    for (const d of this.deslizadores) {
      const paso = PASOS_VINCULADOS[d.parte];
      this.parte(d.parte).addEventListener("input", (e) => {
        const antes = d.leer();
        d.escribir(Number(/** @type {HTMLInputElement} */ (e.currentTarget).value));
        if (paso) acciones.seguir(p, paso(antes, d.leer()));
        informar();
      });
    }

    const archivo = /** @type {HTMLInputElement} */ (this.parte("archivo"));
    this.alPulsar("cargar", () => archivo.click());
    archivo.addEventListener("change", () => {
      const elegido = archivo.files?.[0];
      if (elegido) acciones.cargar(p, elegido);
      archivo.value = "";
    });
    this.alPulsar("guardar-realzada", () => acciones.guardarRealzada(p));

    const marco = this.parte("marco");
    marco.addEventListener("dragover", (e) => {
      e.preventDefault();
      marco.classList.add("soltar");
    });
    marco.addEventListener("dragleave", () => marco.classList.remove("soltar"));
    marco.addEventListener("drop", (e) => {
      e.preventDefault();
      marco.classList.remove("soltar");
      const soltado = e.dataTransfer?.files?.[0];
      if (soltado) acciones.cargar(p, soltado);
    });

    this.alPulsar("modo-mover", () => this.cambiarModo("mover"));
    this.alPulsar("modo-marcar", () => this.cambiarModo("marcar"));
    this.alPulsar("modo-medir", () => this.cambiarModo("medir"));
    this.alPulsar("guia", () => {
      p.guia.activa = !p.guia.activa;
      informar();
    });
    this.parte("guia-tipo").addEventListener("change", (e) => {
      elegirTipoGuia(p.guia, /** @type {HTMLSelectElement} */ (e.currentTarget).value);
      informar();
    });
    this.alPulsar("guia-aplicar", () => {
      p.rotacion = rotacionDeGuia(p.guia);
      informar();
    });
    this.alPulsar("cero", () => {
      p.rotacion = 0;
      informar();
    });
    this.alPulsar("invertir", () => {
      p.invertir = !p.invertir;
      informar();
    });
    this.alPulsar("espejo", () => {
      p.espejo = !p.espejo;
      informar();
    });
    this.alPulsar("restablecer", () => {
      restablecer(p);
      informar();
    });
    this.alPulsar("deshacer", () => deshacer(p, acciones));
    this.alPulsar("limpiar", () => acciones.limpiar(p));

    const colores = this.parte("colores");
    for (const { nombre, hex } of COLORES) {
      const punto = document.createElement("button");
      punto.type = "button";
      punto.className = "color-dot";
      punto.style.background = hex;
      punto.dataset.color = hex;
      punto.title = `Color ${nombre}`;
      punto.setAttribute("aria-label", `Color ${nombre}`);
      punto.addEventListener("click", () => {
        p.color = hex;
        informar();
      });
      colores.append(punto);
    }

    this.conectarLienzo();

    // The pair under the pointer, from whichever chip it is over.
    const lista = this.parte("marcadores");
    lista.addEventListener("pointerover", (e) => {
      const chip = /** @type {HTMLElement | null} */ (/** @type {Element} */ (e.target).closest(".marker-chip"));
      this.pares.resaltar(chip ? Number(chip.dataset.numero) : null);
    });
    lista.addEventListener("pointerleave", () => this.pares.resaltar(null));
  }

  conectarLienzo() {
    const { p, acciones, lienzo } = this;
    /** @type {Pulsacion | null} */
    let pulsacion = null;

    /** @param {MouseEvent} e */
    const enLienzo = (e) => {
      const caja = lienzo.getBoundingClientRect();
      return { x: e.clientX - caja.left, y: e.clientY - caja.top };
    };

    lienzo.addEventListener(
      "wheel",
      (e) => {
        e.preventDefault();
        this.pasoZoom(e.deltaY < 0);
      },
      { passive: false },
    );

    lienzo.addEventListener("pointerdown", (e) => {
      if (e.button !== 0) return;
      lienzo.setPointerCapture(e.pointerId);
      pulsacion = new Pulsacion(e.clientX, e.clientY);
    });

    lienzo.addEventListener("pointermove", (e) => {
      if (pulsacion) {
        const { dx, dy } = pulsacion.mover(e.clientX, e.clientY);
        // A press that places a point is a click until it travels further; in move mode it drags at once.
        const tomaPuntos = this.modo !== "mover" || acciones.regla(p);
        if (!tomaPuntos || !pulsacion.esClic) {
          // In the overlay view Shift drags the top layer instead of the picture.
          if (e.shiftKey && this.superposicion.activa) acciones.moverCapa(p, dx, dy);
          else acciones.arrastrar(p, dx, dy);
        }
      }
      const { x, y } = enLienzo(e);
      acciones.cursor(p, x, y, e);
      this.pares.sobreLienzo(p, x, y);
    });

    lienzo.addEventListener("pointerup", (e) => {
      if (!pulsacion) return;
      const clic = pulsacion.esClic;
      pulsacion = null;
      if (!clic) return;
      const { x, y } = enLienzo(e);
      if (acciones.regla(p)) acciones.clicRegla(p, x, y);
      else if (this.modo === "marcar") acciones.marcar(p, x, y);
      else if (this.modo === "medir") acciones.medir(p, x, y);
    });

    lienzo.addEventListener("pointercancel", () => {
      pulsacion = null;
    });

    lienzo.addEventListener("pointerleave", () => {
      acciones.sinCursor();
      this.pares.resaltar(null);
    });
  }

  /**
   * One wheel step of zoom, in or out; without an image nothing changes.
   * @param {boolean} acercar
   */
  pasoZoom(acercar) {
    const { p, acciones } = this;
    if (!p.imagen) return;
    const antes = p.zoom;
    p.zoom = zoomRueda(p.zoom, acercar ? -1 : 1);
    acciones.seguir(p, { zoom: p.zoom / antes });
    acciones.cambio();
  }

  /**
   * Turns the image by some degrees, round the circle (a quarter turn from 135° gives −135°).
   * @param {number} grados
   */
  girar(grados) {
    const { p, acciones } = this;
    p.rotacion = sumarGiro(p.rotacion, grados);
    acciones.seguir(p, { grados, vuelta: true });
    acciones.cambio();
  }

  /** @param {Modo} modo */
  cambiarModo(modo) {
    this.modo = modo;
    this.sincronizar(this.p.id === "A" && this.superposicion.activa);
  }

  /** @returns {Vista} */
  vista() {
    return { ancho: this.lienzo.clientWidth, alto: this.lienzo.clientHeight };
  }

  /** @param {boolean} [superpuesta] */
  sincronizar(superpuesta = false) {
    const { p } = this;

    ponerRango(
      /** @type {HTMLInputElement} */ (this.parte("guia-desplazamiento")),
      rangoDesplazamiento(p.imagen ? ladoMayor(p.imagen) : undefined, p.guia.desplazamiento),
    );
    for (const d of this.deslizadores) {
      const valor = d.leer();
      ponerValor(/** @type {HTMLInputElement} */ (this.parte(d.parte)), String(valor));
      ponerTexto(this.parte(`${d.parte}-valor`), d.formato(valor));
    }
    ponerValor(/** @type {HTMLSelectElement} */ (this.parte("guia-tipo")), p.guia.tipo);
    ponerTexto(this.parte("titulo"), superpuesta ? TITULO_SUPERPUESTA : p.titulo);
    ponerTexto(this.parte("archivo-nombre"), textoArchivo(p));

    marcarPulsado(this.parte("modo-mover"), this.modo === "mover");
    marcarPulsado(this.parte("modo-marcar"), this.modo === "marcar");
    marcarPulsado(this.parte("modo-medir"), this.modo === "medir");
    marcarPulsado(this.parte("guia"), p.guia.activa);
    marcarPulsado(this.parte("invertir"), p.invertir);
    marcarPulsado(this.parte("espejo"), p.espejo);

    ponerClase(this.parte("marco"), "mode-mark", this.modo === "marcar" || this.modo === "medir");
    ponerClase(this.parte("guia-caja"), "visible", p.guia.activa);
    for (const punto of this.parte("colores").querySelectorAll(".color-dot")) {
      ponerClase(punto, "selected", /** @type {HTMLElement} */ (punto).dataset.color === p.color);
    }

    this.listarMarcadores();
  }

  /**
   * Rebuilds the marker list from the panel's markers: the chips in or near
   * the list's scrolling box are built anew, the others are stood for by the
   * space they take.
   */
  listarMarcadores() {
    this.lista.mostrar(this.p.marcadores, textoSinMarcadores(this.p.id));
    const linea = this.pares.linea(this.p);
    const pares = this.parte("pares");
    ponerOculto(pares, linea === null);
    ponerTexto(pares, linea ?? "");
  }

  /**
   * What the chip of a marker at a position shows beyond its number: its colour,
   * its note, and while pairs are on its pair classes and its distance to the marker before it.
   * @param {Marcador} marcador @param {number} posicion
   */
  marcaFicha(marcador, posicion) {
    const pares = this.pares.activos() ? [this.pares.clases(this.p, posicion + 1), distanciaAlAnterior(this.p, posicion)] : null;
    return JSON.stringify([marcador.color, marcador.nota, pares]);
  }

  /** @param {Marcador} marcador @param {number} posicion */
  ficha(marcador, posicion) {
    const numero = posicion + 1;
    const chip = document.createElement("div");
    chip.className = "marker-chip";
    if (this.pares.activos()) {
      chip.classList.add(...this.pares.clases(this.p, numero));
      chip.dataset.numero = String(numero);
      // While pairs are on, the chip tells how far its marker lies from the one before it.
      const distancia = distanciaAlAnterior(this.p, posicion);
      if (distancia) chip.title = distancia;
    }

    const disco = document.createElement("span");
    disco.className = "marker-num";
    disco.style.backgroundColor = marcador.color;
    disco.textContent = String(numero);

    const texto = document.createElement("span");
    texto.textContent = textoFicha(numero, marcador.nota);

    const borrar = document.createElement("button");
    borrar.type = "button";
    borrar.textContent = "✕";
    borrar.title = `Eliminar el marcador ${numero}`;
    borrar.addEventListener("click", () => this.pares.quitar(this.p, posicion));

    chip.append(disco, texto, borrar);
    return chip;
  }
}
