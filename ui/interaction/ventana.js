// The main window: start-up wiring, the actions shared by both panel
// controllers, the full synchronisation every change ends in, the case bar's
// binding to the case data, the error reporter of the file flows and the About dialog.
import { CAMPOS_CASO, IDS_PANELES, SUPERPOSICION_INICIAL, capas, crearEspacio } from "../model/estado.js";
import { redondear, textoNumero } from "../model/numeros.js";
import { anfitrion } from "../anfitrion.js";
import { ErrorArchivo } from "../files/errores.js";
import { arrastrar, ladoMayor, rangoDesplazamiento } from "../view/geometria.js";
import { pintar, prepararDibujo } from "../view/dibujo.js";
import { cursor, prepararLupa, sinCursor } from "../view/lupa.js";
import { mantenerFotogramas } from "../view/fotogramas.js";
import { cargarImagen, TITULO_CARGA } from "../intake/carga.js";
import { exportarHoja } from "../export/hoja.js";
import { exportarCarta } from "../export/carta.js";
import { guardarRealzada } from "../export/realzada.js";
import { avisar } from "../dialogos.js";
import { PanelVista, ponerRango } from "./panel.js";
import { ponerAtributo, ponerClase, ponerEstilo, ponerOculto, ponerTexto, ponerValor } from "./mostrar.js";
import { pulsarLupa } from "./boton-lupa.js";
import { abrirSesion, confirmarCierre, guardarSesion } from "./sesion.js";
import { exportarMarcadoresJson, exportarMarcadoresTxt, importarMarcadores } from "./archivo-marcadores.js";
import { limpiar, marcar } from "./marcadores.js";
import { seguirPaso } from "./vinculo.js";
import { panVinculado, seguirSuperpuesto } from "./vinculo-superpuesto.js";
import { empujarCapa, girarCapa, moverCapa } from "./capa-superior.js";
import { alternarPares, crearVistaPares, seguirVentana, sincronizarPares } from "./pares.js";
import { ATAJOS, conectarTeclado } from "./teclado.js";
import { clicRegla, conectarEscala, medir, sincronizarEscala, tomandoRegla } from "./escala.js";
import { soltarHerramientas } from "../model/escala.js";
import { RegistroRecuperacion, recuperarAlIniciar } from "./recuperacion.js";
import { conectarExportaciones, mostrarExportaciones, solicitarExportacion, trasExportaciones } from "./exportacion.js";

/**
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../model/estado.js").Superposicion} Superposicion
 * @typedef {import("./panel.js").Acciones} Acciones
 * @typedef {{
 *   espacio: EspacioTrabajo,
 *   controladores: { A: PanelVista, B: PanelVista },
 *   acciones: Acciones,
 *   sincronizarVista: () => void,
 *   trasExportaciones: () => Promise<void>,
 *   lienzoPares: HTMLCanvasElement,
 * }} App
 * @typedef {{ id: string, leer: () => number, escribir: (valor: number) => void, formato: (valor: number) => string }} DeslizadorSuperposicion
 */

const TITULO_APLICACION = "VELDORANTIKA PRINT";

/** The About dialog's lines on the components the program is built on and their licences. */
const COMPONENTES = Object.freeze([
  "Componentes: GTK 4 y GLib (licencia LGPL 2.1 o posterior) y WebKitGTK (licencias LGPL 2.1 y BSD de 2 cláusulas), del sistema.",
  "Tipografías del sistema: Roboto (licencia Apache 2.0), Noto Color Emoji y STIX Two (licencia SIL Open Font 1.1).",
]);
const TEXTO_FALLO_LECTURA = "Ocurrió un error al leer el archivo.";

/**
 * The overlay bar's sliders: what each one writes and how the state shows in it.
 * @param {Superposicion} s
 * @returns {DeslizadorSuperposicion[]}
 */
export function crearDeslizadoresSuperposicion(s) {
  const pixeles = (v) => `${textoNumero(redondear(v))} px`;
  const porciento = (v) => `${textoNumero(v)}%`;
  return [
    { id: "sup-opacidad", leer: () => redondear(s.opacidad * 100), escribir: (v) => { s.opacidad = v / 100; }, formato: porciento },
    { id: "sup-rotacion", leer: () => s.rotacion, escribir: (v) => { s.rotacion = v; }, formato: (v) => `${textoNumero(v)}°` },
    { id: "sup-x", leer: () => s.desplazamiento.x, escribir: (v) => { s.desplazamiento.x = v; }, formato: pixeles },
    { id: "sup-y", leer: () => s.desplazamiento.y, escribir: (v) => { s.desplazamiento.y = v; }, formato: pixeles },
    { id: "sup-escala", leer: () => redondear(s.escala * 100), escribir: (v) => { s.escala = v / 100; }, formato: porciento },
  ];
}

/** "Centrar capa": the top layer's placement goes back; its opacity and which panel is on top stay. @param {Superposicion} s */
export function centrarCapa(s) {
  s.rotacion = SUPERPOSICION_INICIAL.rotacion;
  s.desplazamiento.x = SUPERPOSICION_INICIAL.desplazamiento.x;
  s.desplazamiento.y = SUPERPOSICION_INICIAL.desplazamiento.y;
  s.escala = SUPERPOSICION_INICIAL.escala;
}

/** @param {string} id */
function elemento(id) {
  const e = document.getElementById(id);
  if (!e) throw new Error(`Falta el elemento ${id}`);
  return e;
}

/** @param {string} id */
const campo = (id) => /** @type {HTMLInputElement} */ (elemento(id));

/**
 * Runs a task that may fail and tells the user when it does. Never fails itself.
 * @param {string} titulo @param {() => Promise<unknown> | unknown} tarea
 */
export async function reportarError(titulo, tarea) {
  try {
    await tarea();
  } catch (error) {
    if (error instanceof ErrorArchivo) {
      await avisar(titulo, error.message);
      return;
    }
    console.error(error);
    await avisar(titulo, TEXTO_FALLO_LECTURA);
  }
}

/** @param {App} app */
function crearAcciones(app) {
  const { espacio, controladores } = app;
  const informar = () => {
    espacio.hayCambios = true;
    app.sincronizarVista();
  };
  /** @type {Acciones} */
  const acciones = {
    cambio: informar,
    cambioMarcadores: informar,
    cargar: (panel, archivo) => reportarError(TITULO_CARGA, () => cargarImagen(app, panel, archivo)),
    marcar: (panel, x, y) => marcar(app, panel, x, y),
    limpiar: (panel) => limpiar(app, panel),
    guardarRealzada: (panel) => solicitarExportacion(app, `realzada-${panel.id}`, (avance) => guardarRealzada(app, panel, avance)),
    arrastrar: (panel, dx, dy) => {
      const vista = controladores[panel.id].vista();
      if (panVinculado(espacio.estado, vista, dx, dy)) {
        espacio.hayCambios = true;
        pintar();
        return;
      }
      const antes = { x: panel.pan.x, y: panel.pan.y };
      if (!arrastrar(espacio, panel, dx, dy, vista)) return;
      seguirPaso(espacio.estado, panel, { pan: { x: panel.pan.x - antes.x, y: panel.pan.y - antes.y } });
      pintar();
    },
    moverCapa: (panel, dx, dy) => {
      if (moverCapa(espacio.estado, controladores[panel.id].vista(), dx, dy)) informar();
    },
    empujarCapa: (dx, dy) => {
      if (empujarCapa(espacio.estado, dx, dy)) informar();
    },
    girarCapa: (grados) => {
      if (girarCapa(espacio.estado, grados)) informar();
    },
    seguir: (panel, paso) => seguirSuperpuesto(espacio.estado, panel, paso) || seguirPaso(espacio.estado, panel, paso),
    regla: (panel) => tomandoRegla(app, panel),
    clicRegla: (panel, x, y) => clicRegla(app, panel, x, y),
    medir: (panel, x, y) => medir(app, panel, x, y),
    cursor,
    sinCursor,
  };
  return acciones;
}

/**
 * Pushes the whole workspace into every control of the window, then asks for a redraw.
 * @param {App} app
 */
function sincronizarVista(app) {
  const { estado } = app.espacio;
  const s = estado.superposicion;
  const superpuesta = s.activa;

  ponerClase(elemento("barra-superposicion"), "visible", superpuesta);
  ponerClase(elemento("paneles"), "overlay-layout", superpuesta);
  ponerOculto(app.controladores.B.raiz, superpuesta);
  ponerClase(elemento("ver-lado"), "active", !superpuesta);
  ponerClase(elemento("ver-superpuesta"), "active", superpuesta);
  const vincular = elemento("vincular");
  ponerClase(vincular, "active", estado.vinculadas);
  ponerAtributo(vincular, "aria-pressed", String(estado.vinculadas));
  sincronizarPares(app);

  const { base } = capas(estado);
  const lado = base.imagen ? ladoMayor(base.imagen) : undefined;
  ponerRango(campo("sup-x"), rangoDesplazamiento(lado, s.desplazamiento.x));
  ponerRango(campo("sup-y"), rangoDesplazamiento(lado, s.desplazamiento.y));
  ponerValor(campo("sup-capa"), s.superior);
  const colores = elemento("sup-colores");
  ponerClase(colores, "active", s.colores);
  ponerAtributo(colores, "aria-pressed", String(s.colores));
  for (const d of crearDeslizadoresSuperposicion(s)) {
    const valor = d.leer();
    ponerValor(campo(d.id), String(valor));
    ponerTexto(elemento(`${d.id}-valor`), d.formato(valor));
  }

  // A field that shows its text is not written, so typing in it is never disturbed.
  for (const id of CAMPOS_CASO) ponerValor(campo(id), app.espacio.caso[id]);

  app.controladores.A.sincronizar(superpuesta);
  app.controladores.B.sincronizar(false);
  sincronizarEscala(app);
  mostrarExportaciones(app);
  pintar();
}

/** @param {App} app @param {boolean} superpuesta */
function cambiarVista(app, superpuesta) {
  app.espacio.estado.superposicion.activa = superpuesta;
  // A tool's points belong to the canvas they were taken on, which the other view lays out anew.
  soltarHerramientas(app.espacio);
  app.sincronizarVista();
}

/** "Vincular": links or unlinks the two views, side by side and in the overlay view. @param {App} app */
function alternarVinculo(app) {
  const { estado } = app.espacio;
  estado.vinculadas = !estado.vinculadas;
  app.acciones.cambio();
}

/** @param {App} app */
function conectarSuperposicion(app) {
  const s = app.espacio.estado.superposicion;
  const { acciones } = app;
  elemento("sup-capa").addEventListener("change", (e) => {
    s.superior = /** @type {HTMLSelectElement} */ (e.currentTarget).value === "A" ? "A" : "B";
    acciones.cambio();
  });
  for (const d of crearDeslizadoresSuperposicion(s)) {
    campo(d.id).addEventListener("input", (e) => {
      d.escribir(Number(/** @type {HTMLInputElement} */ (e.currentTarget).value));
      acciones.cambio();
    });
  }
  elemento("sup-centrar").addEventListener("click", () => {
    centrarCapa(s);
    acciones.cambio();
  });
  elemento("sup-colores").addEventListener("click", () => {
    s.colores = !s.colores;
    acciones.cambio();
  });
}

/** The case bar: each field keeps its key of the case data as it is typed. @param {App} app */
function conectarCaso(app) {
  for (const id of CAMPOS_CASO) {
    const control = campo(id);
    control.addEventListener("input", () => {
      app.espacio.caso[id] = control.value;
      app.espacio.hayCambios = true;
    });
  }
}

/** The About dialog; not shown when the host does not answer the version. */
async function mostrarAcerca() {
  let version;
  try {
    version = await anfitrion.version();
  } catch (error) {
    console.error(error);
    return;
  }
  await avisar(
    TITULO_APLICACION,
    [
      `Versión ${version} (beta)`,
      "Es una herramienta de apoyo para comparar huellas a simple vista. No detecta minucias ni calcula coincidencias: la conclusión es del perito.",
      "El programa funciona sin internet y no envía las imágenes ni los datos del caso.",
      ...COMPONENTES,
      ...ATAJOS,
    ].join("\n"),
  );
}

/**
 * The header buttons: one line each, the element and what a click does.
 * @type {Array<[string, (app: App) => unknown]>}
 */
const BOTONES = [
  ["guardar-sesion", (app) => solicitarExportacion(app, "sesion", () => guardarSesion(app))],
  ["ver-lado", (app) => cambiarVista(app, false)],
  ["ver-superpuesta", (app) => cambiarVista(app, true)],
  ["vincular", (app) => alternarVinculo(app)],
  ["pares", (app) => alternarPares(app)],
  ["lupa-boton", () => pulsarLupa()],
  ["exportar-json", (app) => solicitarExportacion(app, "marcadores-json", () => exportarMarcadoresJson(app))],
  ["exportar-txt", (app) => solicitarExportacion(app, "marcadores-txt", () => exportarMarcadoresTxt(app))],
  ["exportar-png", (app) => solicitarExportacion(app, "hoja", (avance) => exportarHoja(app, avance))],
  ["carta", (app) => solicitarExportacion(app, "carta", () => exportarCarta(app))],
  ["acerca", () => mostrarAcerca()],
];

/**
 * The header buttons that open a hidden file chooser: the button, the chooser,
 * the title of the error dialog and the task that takes the chosen file.
 * @type {Array<[string, string, string, (app: App, archivo: File) => Promise<unknown>]>}
 */
const SELECTORES = [
  ["cargar-sesion", "archivo-sesion", "No se pudo abrir la sesión", abrirSesion],
  ["importar-marcadores", "archivo-marcadores", "No se pudieron importar los marcadores", importarMarcadores],
];

/** @param {App} app */
function conectarCabecera(app) {
  for (const [id, accion] of BOTONES) {
    elemento(id).addEventListener("click", () => accion(app));
  }
  for (const [idBoton, idSelector, titulo, tarea] of SELECTORES) {
    const selector = campo(idSelector);
    elemento(idBoton).addEventListener("click", () => selector.click());
    selector.addEventListener("change", () => {
      const archivo = selector.files?.[0];
      selector.value = "";
      if (archivo) reportarError(titulo, () => tarea(app, archivo));
    });
  }
}

/**
 * Requests a redraw whenever a panel canvas's own laid-out size changes,
 * whatever changed it (the window, the view mode, the bars or the list of its
 * panel): each redraw gives the canvases backing stores of their laid-out size.
 * @param {App} app
 */
function vigilarLienzos(app) {
  const vigia = new ResizeObserver(() => pintar());
  for (const id of IDS_PANELES) {
    for (const lienzo of app.controladores[id].raiz.querySelectorAll("canvas")) vigia.observe(lienzo);
  }
}

/**
 * Makes each panel, in a window wider than 1020 layout pixels, at least as
 * high as the window leaves the panel grid's row below the bars; the style
 * sheet makes it no higher than its own content needs there, so neither panel
 * stretches to the other's. Follows the window and the bars; returns the
 * measurement, to be taken again once the application is shown. The height is
 * written on the panels themselves: a custom property on the grid, which the
 * engine resolves anew in all its descendants, kept about 0.1 MB of the
 * engine's memory at every change, as when the overlay bar shows and hides.
 * @param {HTMLElement} paneles
 */
function vigilarFila(paneles) {
  const ancha = matchMedia("(width > 1020px)");
  const medir = () => {
    const estilo = getComputedStyle(paneles);
    const arriba = paneles.getBoundingClientRect().top + window.scrollY;
    const alto = document.documentElement.clientHeight - arriba - parseFloat(estilo.paddingTop) - parseFloat(estilo.paddingBottom);
    const minimo = ancha.matches ? `${Math.max(0, alto)}px` : "";
    for (const panel of /** @type {HTMLCollectionOf<HTMLElement>} */ (paneles.children)) ponerEstilo(panel, "min-height", minimo);
  };
  const vigia = new ResizeObserver(medir);
  for (const barra of /** @type {NodeListOf<HTMLElement>} */ (document.querySelectorAll("#aplicacion > :not(#paneles)"))) vigia.observe(barra);
  window.addEventListener("resize", medir);
  return medir;
}

/**
 * Brings the window to life: the two panel controllers, the bars, the header,
 * the size watch, the window-wide drop guard, the frames kept coming after
 * input and the close prompt.
 * @returns {App}
 */
export function iniciar() {
  const espacio = crearEspacio();
  // Follows every change from the first one on.
  const registro = new RegistroRecuperacion(espacio);
  const app = /** @type {App} */ ({ espacio, controladores: {}, trasExportaciones, lienzoPares: elemento("lienzo-pares") });
  app.sincronizarVista = () => {
    sincronizarVista(app);
    registro.alMostrar();
  };
  app.acciones = crearAcciones(app);
  prepararDibujo(app);
  prepararLupa(app);

  const paneles = elemento("paneles");
  const pares = crearVistaPares(app);
  for (const id of IDS_PANELES) {
    const controlador = new PanelVista(espacio.estado.paneles[id], app.acciones, espacio.estado.superposicion, pares);
    app.controladores[id] = controlador;
    paneles.append(controlador.raiz);
  }

  conectarSuperposicion(app);
  conectarCaso(app);
  conectarCabecera(app);
  conectarTeclado(app);
  conectarEscala(app);
  conectarExportaciones(app);

  vigilarLienzos(app);
  seguirVentana(app);
  const medirFila = vigilarFila(paneles);

  for (const tipo of ["dragover", "drop"]) window.addEventListener(tipo, (e) => e.preventDefault());
  for (const tipo of ["keydown", "pointerdown", "pointermove", "wheel"]) {
    window.addEventListener(tipo, mantenerFotogramas, { capture: true, passive: true });
  }

  anfitrion.alCerrar(() => confirmarCierre(app));

  elemento("aplicacion").hidden = false;
  medirFila();
  app.sincronizarVista();
  recuperarAlIniciar(app, registro);
  return app;
}
