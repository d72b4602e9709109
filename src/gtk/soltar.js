// Injected by the host at document start, after puente.js. The host takes the
// drags of files over the window (the web view would not hand their files to
// the page) and calls window.__ARRASTRE__ with the pointer's position; this
// script fires at the element under the pointer the DOM drag events that a
// browser fires: dragenter, dragover, dragleave and, when the last dragover
// was cancelled, drop, with a DataTransfer of real File objects whose bytes it
// fetched from the host by the drop's single-use token.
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

  async function archivosSoltados(token) {
    const respuesta = await fetch(BASE + "leer_soltados", {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ token }),
    });
    if (!respuesta.ok) throw new Error(await respuesta.text());
    const bytes = new Uint8Array(await respuesta.arrayBuffer());
    const largo = new DataView(bytes.buffer).getUint32(bytes.length - 4);
    const fin = bytes.length - 4 - largo;
    const indice = JSON.parse(new TextDecoder().decode(bytes.subarray(fin, bytes.length - 4)));
    const archivos = [];
    let inicio = 0;
    for (const { nombre, tipo, tamano, modificado } of indice) {
      archivos.push(new File([bytes.subarray(inicio, inicio + tamano)], nombre, { type: tipo, lastModified: modificado }));
      inicio += tamano;
    }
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
