// The recovery record: while there are unsaved changes, the host keeps the
// whole workspace, written as the session document ("Guardar sesión" would
// write the same bytes now, case data included), in a record of its own state
// folder. The page hands it over a moment after the last change and never
// more often than every two seconds; the record goes as soon as nothing is
// left to keep. At start the page takes back the work of a record left by its
// own process that died, or offers the one left by a program that is gone.
import { datosCaso, oirCambios } from "../model/estado.js";
import { anfitrion } from "../anfitrion.js";
import { avisar, preguntar } from "../dialogos.js";
import { textoJson } from "../files/escritura.js";
import { fechaLocal, horaMinutos } from "../files/fecha.js";
import { aplicarSesion, documentoSesion, leerSesion } from "../files/sesion.js";

/**
 * @typedef {import("../model/estado.js").EspacioTrabajo} EspacioTrabajo
 * @typedef {import("../files/sesion.js").SesionLeida} SesionLeida
 * @typedef {{ espacio: EspacioTrabajo, sincronizarVista: () => void }} AppRecuperacion
 * @typedef {{ ahora(): number, despues(ms: number, tarea: () => void): () => void }} Reloj
 * @typedef {{ guardar(documento: string): Promise<void>, borrar(): Promise<void> }} Destino
 */

/** How long after a change the record is written, when no write came just before. */
export const ESPERA_TRAS_CAMBIO = 400;
/** The shortest time between two writes while changes go on. */
export const INTERVALO_ESCRITURAS = 2000;

/** @type {Reloj} */
const RELOJ_PAGINA = {
  ahora: () => performance.now(),
  despues(ms, tarea) {
    const t = setTimeout(tarea, ms);
    return () => clearTimeout(t);
  },
};

/** @type {Destino} */
const DESTINO_ANFITRION = {
  guardar: (documento) => anfitrion.guardarRecuperacion(documento),
  borrar: () => anfitrion.borrarRecuperacion(),
};

/** The session document of the workspace now, as "Guardar sesión" writes it. @param {EspacioTrabajo} espacio */
export function documentoRecuperacion(espacio) {
  return textoJson(documentoSesion(espacio.estado, datosCaso(espacio.caso)));
}

/**
 * Keeps the record following the unsaved-changes flag. Writes and deletions
 * go one at a time, in order; a change while a write is on its way is
 * written after it.
 */
export class RegistroRecuperacion {
  /** @param {EspacioTrabajo} espacio @param {Destino} [destino] @param {Reloj} [reloj] */
  constructor(espacio, destino = DESTINO_ANFITRION, reloj = RELOJ_PAGINA) {
    this.espacio = espacio;
    this.destino = destino;
    this.reloj = reloj;
    /** Changes not yet in the record. */
    this.pendiente = false;
    /** The host may hold a record of this page. */
    this.registrado = false;
    /** @type {(() => void) | null} */
    this.cancelar = null;
    /** The request on its way, if any. @type {Promise<void> | null} */
    this.enCurso = null;
    this.ultima = -Infinity;
    oirCambios(espacio, (hayCambios) => (hayCambios ? this.cambio() : this.limpio()));
  }

  /** Something changed: the record is written once the changes pause, or when the interval allows. */
  cambio() {
    this.pendiente = true;
    if (this.cancelar || this.enCurso) return;
    const espera = Math.max(ESPERA_TRAS_CAMBIO, this.ultima + INTERVALO_ESCRITURAS - this.reloj.ahora());
    this.cancelar = this.reloj.despues(espera, () => {
      this.cancelar = null;
      this.escribir();
    });
  }

  /**
   * The window shows the workspace anew. While there are unsaved changes the
   * record follows it, also where the flag was already set and stays so (a
   * print loaded over unsaved work changes what a session would name).
   */
  alMostrar() {
    if (this.espacio.hayCambios) this.cambio();
  }

  /** Nothing is left to keep: a planned write is dropped and the record deleted. */
  limpio() {
    this.pendiente = false;
    this.cancelar?.();
    this.cancelar = null;
    if (!this.enCurso && this.registrado) this.seguir(this.borrar());
  }

  /** The record holds the workspace as it is now (it was just taken back from it). */
  alDia() {
    this.cancelar?.();
    this.cancelar = null;
    this.pendiente = false;
    this.registrado = true;
  }

  /** @param {Promise<void>} peticion */
  seguir(peticion) {
    this.enCurso = peticion.finally(() => {
      this.enCurso = null;
      if (!this.espacio.hayCambios) {
        if (this.registrado) this.seguir(this.borrar());
      } else if (this.pendiente) {
        this.cambio();
      }
    });
  }

  escribir() {
    if (!this.pendiente || !this.espacio.hayCambios) return;
    this.pendiente = false;
    this.ultima = this.reloj.ahora();
    const documento = documentoRecuperacion(this.espacio);
    this.registrado = true;
    this.seguir(
      this.destino.guardar(documento).catch((error) => {
        console.error("No se pudo guardar el registro de recuperación:", error);
      }),
    );
  }

  borrar() {
    this.registrado = false;
    return this.destino.borrar().catch((error) => {
      console.error("No se pudo borrar el registro de recuperación:", error);
    });
  }
}

/**
 * Puts the work of a record into the workspace, as a session is opened (each
 * panel then expects its print by identity), with the unsaved-changes flag set.
 * @param {AppRecuperacion} app @param {RegistroRecuperacion} registro @param {SesionLeida} leida
 * @param {boolean} alDia whether the host's record of this program already holds it
 */
function tomarTrabajo(app, registro, leida, alDia) {
  Object.assign(app.espacio.caso, leida.metadatos);
  aplicarSesion(app.espacio.estado, leida);
  app.espacio.hayCambios = true;
  app.sincronizarVista();
  if (alDia) registro.alDia();
}

/** The moment the record was written, from its document; null when it names none. @param {string} documento */
function momentoDe(documento) {
  const valor = JSON.parse(documento)?.metadata?.exportedAt;
  const momento = typeof valor === "string" ? new Date(valor) : null;
  return momento && !Number.isNaN(momento.getTime()) ? momento : null;
}

/**
 * At start: the work the host kept for this page, taken back after a crash of
 * the page's process, or offered when a program that is gone left it. A record
 * the session reader refuses is set aside, and the start goes on.
 * @param {AppRecuperacion} app @param {RegistroRecuperacion} registro
 */
export async function recuperarAlIniciar(app, registro) {
  /** @type {{ motivo: "fallo" | "anterior", documento: string } | null} */
  let hallado;
  try {
    hallado = await anfitrion.leerRecuperacion();
  } catch (error) {
    console.error("No se pudo leer el registro de recuperación:", error);
    return;
  }
  if (!hallado) return;
  let leida;
  let momento;
  try {
    leida = leerSesion(hallado.documento);
    momento = momentoDe(hallado.documento);
    if (!momento) throw new Error("el registro no dice cuándo se escribió");
  } catch (error) {
    console.warn("El registro de recuperación no se pudo abrir y se aparta:", error);
    await anfitrion.resolverRecuperacion("apartar").catch((e) => console.error(e));
    return;
  }

  if (hallado.motivo === "fallo") {
    tomarTrabajo(app, registro, leida, true);
    await avisar(
      "Se recuperó el trabajo",
      `La página del programa se cerró por un fallo y se volvió a abrir. Se recuperó el trabajo sin guardar de las ${horaMinutos(momento)}. ` +
        "Vuelva a cargar las huellas: el programa comprobará que sean las mismas.",
    );
    return;
  }

  const n = leida.paneles.A.marcadores.length;
  const m = leida.paneles.B.marcadores.length;
  const respuesta = await preguntar(
    "Trabajo sin guardar",
    `Se encontró trabajo sin guardar del ${fechaLocal(momento)} a las ${horaMinutos(momento)} (${n} marcador(es) en A, ${m} en B). ¿Recuperarlo?`,
    [
      { valor: "descartar", texto: "Descartar", tipo: "danger" },
      { valor: "recuperar", texto: "Recuperar", tipo: "primary" },
    ],
  );
  try {
    if (respuesta === "descartar") await anfitrion.resolverRecuperacion("descartar");
    if (respuesta !== "recuperar") return;
    // Taken as this program's own record, it is already up to date; if the
    // host could not take it, the page writes its own at once.
    const tomado = (await anfitrion.resolverRecuperacion("recuperar")) === true;
    tomarTrabajo(app, registro, leida, tomado);
  } catch (error) {
    console.error("No se pudo resolver el registro de recuperación:", error);
  }
}
