// Injected by the host at document start, before the page's own script:
// defines window.__PUENTE__, the page's one way to reach the host.
//
// invocar(operacion, carga, cabeceras) sends POST ipc://localhost/<operacion>;
// a Uint8Array or ArrayBuffer goes as the raw body, anything else as JSON
// arguments. A Blob is never handed to fetch: the web view cannot carry one
// to the host. A failure that the host answered (a status other than 2xx,
// its body the host's text) rejects with an Error marked `delAnfitrion`;
// every other failure (the request refused on the way, an answer that is not
// JSON) rejects with the engine's own error, unmarked, so that the page never
// shows the engine's text as if the host had written it.
//
// The host delivers an event by calling window.__ANFITRION__.entregar(retorno)
// with the number under which escuchar registered the handler.
(() => {
  const BASE = "ipc://localhost/";
  /** @type {Map<number, () => unknown>} */
  const manejadores = new Map();
  /** @type {Map<number, number>} subscription number → callback number */
  const retornos = new Map();
  let siguienteRetorno = 1;

  class FalloAnfitrion extends Error {
    constructor(texto) {
      super(texto);
      this.name = "FalloAnfitrion";
      this.delAnfitrion = true;
    }
  }

  async function invocar(operacion, carga, cabeceras) {
    const enBruto = carga instanceof ArrayBuffer || ArrayBuffer.isView(carga);
    const encabezados = new Headers(cabeceras ?? {});
    encabezados.set("Content-Type", enBruto ? "application/octet-stream" : "application/json");
    const respuesta = await fetch(BASE + operacion, {
      method: "POST",
      headers: encabezados,
      body: enBruto ? carga : JSON.stringify(carga ?? {}),
    });
    const texto = await respuesta.text();
    if (!respuesta.ok) throw new FalloAnfitrion(texto);
    return JSON.parse(texto);
  }

  async function escuchar(evento, ventana, manejador) {
    const retorno = siguienteRetorno++;
    manejadores.set(retorno, manejador);
    try {
      const numero = await invocar("suscribir", { evento, ventana, retorno });
      retornos.set(numero, retorno);
      return numero;
    } catch (error) {
      manejadores.delete(retorno);
      throw error;
    }
  }

  async function dejarDeEscuchar(evento, numero) {
    manejadores.delete(retornos.get(numero));
    retornos.delete(numero);
    await invocar("cancelar_suscripcion", { evento, numero });
  }

  function entregar(retorno) {
    const manejador = manejadores.get(retorno);
    if (!manejador) return;
    Promise.resolve()
      .then(() => manejador())
      .catch((error) => console.error(error));
  }

  const fijo = { writable: false, enumerable: false, configurable: false };
  Object.defineProperty(window, "__PUENTE__", { ...fijo, value: Object.freeze({ invocar, escuchar, dejarDeEscuchar }) });
  Object.defineProperty(window, "__ANFITRION__", { ...fijo, value: Object.freeze({ entregar }) });
})();
