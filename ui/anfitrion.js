// The host adapter: the one module that talks to the native host, through the
// bridge object that the host injects into the page as window.__PUENTE__.

/**
 * @typedef {{
 *   invocar(operacion: string, carga?: Uint8Array | ArrayBuffer | object, cabeceras?: Record<string, string>): Promise<any>,
 *   escuchar(evento: string, ventana: string, manejador: () => void): Promise<number>,
 *   dejarDeEscuchar(evento: string, numero: number): Promise<void>,
 * }} Puente
 */

const VENTANA = "main";

/**
 * A failure that the host answered with a text written for the user. The
 * bridge marks such a failure `delAnfitrion`; whatever else rejects a request
 * (the request refused on the way, an answer that is not JSON) is not the
 * host's text and is passed on as it came.
 */
export class FalloAnfitrion extends Error {
  /** @param {string} texto */
  constructor(texto) {
    super(texto);
    this.name = "FalloAnfitrion";
  }
}

/**
 * A failure that the host answered with a non-empty text.
 * @param {any} fallo
 * @returns {fallo is { message: string }}
 */
function esFalloAnfitrion(fallo) {
  return typeof fallo === "object" && fallo !== null && fallo.delAnfitrion === true && typeof fallo.message === "string" && fallo.message !== "";
}

/** @returns {Puente} */
function puente() {
  const p = /** @type {any} */ (globalThis).__PUENTE__;
  if (!p) throw new Error("El puente con el anfitrión no está disponible.");
  return p;
}

export const anfitrion = {
  /** @returns {Promise<string>} */
  version() {
    return puente().invocar("version");
  },

  /**
   * Lets the handler decide, on every close request of the window, whether it closes.
   * @param {() => Promise<boolean> | boolean} manejador
   */
  alCerrar(manejador) {
    puente()
      .escuchar("cierre-solicitado", VENTANA, async () => {
        let cerrar = false;
        try {
          cerrar = (await manejador()) === true;
        } catch (error) {
          console.error(error);
        }
        if (cerrar) await puente().invocar("destruir_ventana", { ventana: VENTANA });
      })
      .catch((error) => console.error(error));
  },

  /**
   * Hands the bytes to the host's save command as the raw body, with the
   * suggested name percent-encoded in the header `nombre`. Completes with the
   * host's answer; a failure the host reports comes back as a FalloAnfitrion
   * carrying the host's own text.
   * @param {string} nombre @param {Uint8Array} bytes
   * @returns {Promise<boolean>}
   */
  async guardar(nombre, bytes) {
    const cabeceras = { nombre: encodeURIComponent(nombre) };
    const p = puente();
    try {
      return await p.invocar("guardar_archivo", bytes, cabeceras);
    } catch (fallo) {
      throw esFalloAnfitrion(fallo) ? new FalloAnfitrion(fallo.message) : fallo;
    }
  },

  /**
   * Hands the session document of the unsaved work to the host, which keeps
   * it as this program's recovery record in its own state folder.
   * @param {string} documento
   * @returns {Promise<void>}
   */
  async guardarRecuperacion(documento) {
    await puente().invocar("guardar_recuperacion", new TextEncoder().encode(documento));
  },

  /** Deletes this program's recovery record: nothing is left to keep. @returns {Promise<void>} */
  async borrarRecuperacion() {
    await puente().invocar("borrar_recuperacion");
  },

  /**
   * The work to take back at start: after the page's process died, this
   * program's own record ("fallo"); otherwise the record of a program that is
   * no longer running ("anterior"); or null.
   * @returns {Promise<{ motivo: "fallo" | "anterior", documento: string } | null>}
   */
  leerRecuperacion() {
    return puente().invocar("leer_recuperacion");
  },

  /**
   * Settles the record that leerRecuperacion gave: "recuperar" makes it this
   * program's own (true when it was taken), "descartar" deletes it, "apartar"
   * sets it aside as damaged.
   * @param {"recuperar" | "descartar" | "apartar"} accion
   * @returns {Promise<boolean | null>}
   */
  resolverRecuperacion(accion) {
    return puente().invocar("resolver_recuperacion", { accion });
  },
};
