// Makes the pictures readable as the screen shows them: the prints lie on an
// image canvas drawn on the GPU under each panel's 2D canvas, and the GPU's
// drawing is gone once the page has shown it. So each canvas the GPU has
// cleared for a new picture is copied as soon as the script that drew it has
// finished, before the page can show it (the copy waits in a microtask, so it
// catches a redraw whatever callback ran it, also one asked for before this
// was installed), and `window.__LECTURA__` composites a panel canvas over the
// copy of the one below it. Install it before the redraws to be read;
// installing twice does nothing. A plain script, not a module: the browser
// tests evaluate it in the page (panel-apoyo.js) and the host tests run it in
// the real web view (tests/host/extremo.h).
(() => {
  if ("__LECTURA__" in window) return;
  /** @type {Set<HTMLCanvasElement>} */
  const dibujados = new Set();
  /** @type {WeakMap<Element, OffscreenCanvas>} */
  const copias = new WeakMap();
  const copiar = () => {
    for (const c of dibujados) {
      const copia = new OffscreenCanvas(c.width, c.height);
      copia.getContext("2d").drawImage(c, 0, 0);
      copias.set(c, copia);
    }
    dibujados.clear();
  };
  const borrar = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function (mascara) {
    // Clears of the painter's own targets (the loupe's, the markers' picture) leave the canvas as shown.
    if (this.getParameter(this.FRAMEBUFFER_BINDING) === null) {
      if (dibujados.size === 0) queueMicrotask(copiar);
      dibujados.add(/** @type {HTMLCanvasElement} */ (this.canvas));
    }
    return borrar.call(this, mascara);
  };
  /** @param {HTMLCanvasElement} lienzo */
  const compuesto = (lienzo) => {
    const salida = /** @type {OffscreenCanvasRenderingContext2D} */ (new OffscreenCanvas(lienzo.width, lienzo.height).getContext("2d"));
    const debajo = lienzo.previousElementSibling;
    const copia = debajo && copias.get(debajo);
    if (copia) salida.drawImage(copia, 0, 0);
    salida.drawImage(lienzo, 0, 0);
    return salida;
  };
  Object.assign(window, {
    __LECTURA__: {
      /** @param {HTMLCanvasElement} lienzo */
      datos: (lienzo) => compuesto(lienzo).getImageData(0, 0, lienzo.width, lienzo.height),
      /** @param {HTMLCanvasElement} lienzo @param {number} x @param {number} y device pixels */
      pixel: (lienzo, x, y) => Array.from(compuesto(lienzo).getImageData(x, y, 1, 1).data),
    },
  });
})();
