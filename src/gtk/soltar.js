// Injected by the host at document start, after puente.js. The host takes the
// drags of files over the window (the web view would not hand their files to
// the page) and calls window.__ARRASTRE__ with the pointer's position; this
// script fires at the element under the pointer the DOM drag events that a
// browser fires: dragenter, dragover, dragleave and, when the last dragover
// was cancelled, drop, with a DataTransfer of real File objects whose bytes it
// fetched from the host by the drop's token.
(() => {
  const BASE = "ipc://localhost/";
  /** @type {Element | null} */
  let actual = null;
  let aceptado = false;
  let ultimoX = 0;
  let ultimoY = 0;

  function elementoEn(x, y) {
    return document.elementFromPoint(x, y) ?? document.documentElement;
  }

  // While dragging, a browser shows that files are coming but not which.
  function transferenciaEnCurso() {
    const transferencia = new DataTransfer();
    Object.defineProperty(transferencia, "types", { value: Object.freeze(["Files"]) });
    return transferencia;
  }

  /** Fires one drag event; true when a handler cancelled it. */
  function disparar(tipo, destino, x, y, transferencia, relacionado = null) {
    const evento = new DragEvent(tipo, {
      bubbles: true,
      cancelable: tipo !== "dragleave",
      composed: true,
      clientX: x,
      clientY: y,
      screenX: x + screenX,
      screenY: y + screenY,
      dataTransfer: transferencia,
      relatedTarget: relacionado,
    });
    return !destino.dispatchEvent(evento);
  }

  // Follows the pointer to the element under it, then asks that element.
  function seguir(x, y) {
    ultimoX = x;
    ultimoY = y;
    const destino = elementoEn(x, y);
    if (destino !== actual) {
      const anterior = actual;
      disparar("dragenter", destino, x, y, transferenciaEnCurso(), anterior);
      if (anterior) disparar("dragleave", anterior, x, y, transferenciaEnCurso(), destino);
      actual = destino;
    }
    aceptado = disparar("dragover", destino, x, y, transferenciaEnCurso());
  }

  // The largest file read, and how a file is fetched: its head first, so that
  // a file that is no image is refused before the rest travels, then, when
  // the page reads it, pieces that the host reads off its main thread, kept
  // as Blobs so that the bytes need not pass through this page to make the File.
  const MAX_BYTES = 512 * 1024 * 1024;
  const BYTES_CABEZA = 64 * 1024;
  const BYTES_TROZO = 8 * 1024 * 1024;
  const TROZOS_A_LA_VEZ = 4;
  // The leading bytes of the images that are read: PNG, JPEG and BMP.
  const FIRMAS = [[0x89, 0x50, 0x4e, 0x47], [0xff, 0xd8, 0xff], [0x42, 0x4d]];

  async function pedir(args) {
    const respuesta = await fetch(BASE + "leer_soltados", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
    if (!respuesta.ok) throw new Error(await respuesta.text());
    return respuesta;
  }

  async function trozo(token, archivo, desde, largo) {
    const parte = await (await pedir({ token, archivo, desde, largo })).blob();
    if (parte.size !== largo) throw new Error(`Llegaron ${parte.size} de ${largo} bytes del archivo soltado.`);
    return parte;
  }

  /** @param {Uint8Array} bytes */
  const esImagen = (bytes) => FIRMAS.some((firma) => firma.every((b, i) => bytes[i] === b));

  // A file too large to be read: it tells its size, and its bytes are never fetched.
  class ArchivoNoLeido extends File {
    #tamano;
    constructor(nombre, tamano, opciones) {
      super([], nombre, opciones);
      this.#tamano = tamano;
    }
    get size() {
      return this.#tamano;
    }
    #rechazo() {
      return Promise.reject(new DOMException(`El archivo pasa de ${MAX_BYTES} bytes.`, "NotReadableError"));
    }
    arrayBuffer() {
      return this.#rechazo();
    }
    text() {
      return this.#rechazo();
    }
    bytes() {
      return this.#rechazo();
    }
    stream() {
      throw new DOMException(`El archivo pasa de ${MAX_BYTES} bytes.`, "NotReadableError");
    }
    slice() {
      throw new DOMException(`El archivo pasa de ${MAX_BYTES} bytes.`, "NotReadableError");
    }
  }

  // An image file of which only the head has come: the rest is fetched when
  // the page first reads it whole, so that a drop of several files fetches
  // only the one the page takes, and a file refused from its head never
  // travels. A slice within the head is the head's; the page reads no other.
  class ArchivoDiferido extends File {
    #cabeza;
    #tamano;
    #leer;
    #entero = null;
    constructor(cabeza, tamano, leer, nombre, opciones) {
      super([], nombre, opciones);
      this.#cabeza = cabeza;
      this.#tamano = tamano;
      this.#leer = leer;
    }
    get size() {
      return this.#tamano;
    }
    #todo() {
      this.#entero ??= this.#leer();
      return this.#entero;
    }
    // Read a piece at a time: the engine copies a Blob's bytes on the page's thread, and a large
    // file read at once would hold the page (500 MiB, half a second).
    async arrayBuffer() {
      const entero = await this.#todo();
      const bytes = new Uint8Array(entero.size);
      for (let desde = 0; desde < entero.size; desde += BYTES_TROZO) {
        bytes.set(new Uint8Array(await entero.slice(desde, desde + BYTES_TROZO).arrayBuffer()), desde);
      }
      return bytes.buffer;
    }
    async text() {
      return (await this.#todo()).text();
    }
    async bytes() {
      return new Uint8Array(await this.arrayBuffer());
    }
    stream() {
      throw new DOMException("El archivo soltado se lee entero o por su cabeza.", "NotReadableError");
    }
    slice(desde = 0, hasta = this.#tamano, tipo) {
      if (desde >= 0 && hasta <= this.#cabeza.size) return this.#cabeza.slice(desde, hasta, tipo);
      throw new DOMException("El archivo soltado se lee entero o por su cabeza.", "NotReadableError");
    }
  }

  // The rest of an image file after its head, in pieces fetched a few at a time.
  async function resto(token, numero, cabeza, tamano, nombre, opciones) {
    const partes = [cabeza];
    const desdes = [];
    for (let desde = cabeza.size; desde < tamano; desde += BYTES_TROZO) desdes.push(desde);
    let siguiente = 0;
    const leer = async () => {
      while (siguiente < desdes.length) {
        const i = siguiente++;
        partes[i + 1] = await trozo(token, numero, desdes[i], Math.min(BYTES_TROZO, tamano - desdes[i]));
      }
    };
    await Promise.all(Array.from({ length: TROZOS_A_LA_VEZ }, leer));
    return new File(partes, nombre, opciones);
  }

  // One listed file: its head, and the rest when read if it is an image; only
  // its head when it is not, which is all that shows that it is not.
  async function archivoSoltado(token, numero, { nombre, tipo, tamano, modificado }) {
    const opciones = { type: tipo, lastModified: modificado };
    if (tamano > MAX_BYTES) return new ArchivoNoLeido(nombre, tamano, opciones);
    const cabeza = await trozo(token, numero, 0, Math.min(tamano, BYTES_CABEZA));
    if (cabeza.size < tamano && esImagen(new Uint8Array(await cabeza.slice(0, 4).arrayBuffer()))) {
      return new ArchivoDiferido(cabeza, tamano, () => resto(token, numero, cabeza, tamano, nombre, opciones), nombre, opciones);
    }
    return new File([cabeza], nombre, opciones);
  }

  // What the host named but could not open (a folder, a pipe) comes, when
  // the drop holds nothing else, as an empty file of this type, which the
  // page refuses by name.
  const TIPO_NO_ABRIBLE = "inode/x-no-abrible";

  async function archivosSoltados(token) {
    const lista = await (await pedir({ token })).json();
    const archivos = [];
    for (const [numero, entrada] of lista.entries()) {
      if (entrada.abrible !== false) archivos.push(await archivoSoltado(token, numero, entrada));
    }
    const otro = lista.find((entrada) => entrada.abrible === false);
    if (archivos.length === 0 && otro) archivos.push(new File([], otro.nombre, { type: TIPO_NO_ABRIBLE }));
    return archivos;
  }

  const arrastre = {
    entrar(x, y) {
      actual = null;
      seguir(x, y);
    },
    mover(x, y) {
      seguir(x, y);
    },
    salir() {
      if (actual) disparar("dragleave", actual, ultimoX, ultimoY, transferenciaEnCurso());
      actual = null;
    },
    async soltar(x, y, token) {
      seguir(x, y);
      const destino = actual;
      actual = null;
      if (!aceptado) {
        disparar("dragleave", destino, x, y, transferenciaEnCurso());
        return;
      }
      let archivos;
      try {
        archivos = await archivosSoltados(token);
      } catch (error) {
        console.error(error);
        disparar("dragleave", destino, x, y, transferenciaEnCurso());
        return;
      }
      const transferencia = new DataTransfer();
      for (const archivo of archivos) transferencia.items.add(archivo);
      disparar("drop", destino, x, y, transferencia);
    },
  };

  Object.defineProperty(window, "__ARRASTRE__", {
    value: Object.freeze(arrastre),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
