// Finds the known features of the two prints of the overlay tests where the
// screen shows them: the base print's dots are red on black, the top print's
// green on black, so that in the overlay the red channel shows only the base
// and the green channel only the top, even where the dots lie over each
// other. `window.__MANCHAS__(selector)` answers, for the panel canvas named,
// the centroid (layout pixels) of every dot of each channel that lies wholly
// inside the canvas and below the badges. A plain script, not a module: the
// browser tests evaluate it in the page and the host tests in the real web
// view; it reads through `window.__LECTURA__` (lectura-lienzo.js).
(() => {
  if ("__MANCHAS__" in window) return;
  // The badges and the checkerboard carry blue; the dots and the prints' black have none.
  const SIN_AZUL = 24;
  const UMBRAL = 12;
  const ARRIBA = 44;

  /** Connected dots of one channel, each as its weighted centroid in device pixels. */
  function manchas(datos, ancho, alto, canal) {
    const visto = new Uint8Array(ancho * alto);
    const lista = [];
    const valor = (i) => {
      const b = datos[i * 4 + 2];
      return b < SIN_AZUL ? datos[i * 4 + canal] - UMBRAL : 0;
    };
    for (let inicio = 0; inicio < ancho * alto; inicio++) {
      if (visto[inicio] || valor(inicio) <= 0) continue;
      const pila = [inicio];
      visto[inicio] = 1;
      let suma = 0, sx = 0, sy = 0, borde = false;
      while (pila.length) {
        const i = pila.pop();
        const x = i % ancho, y = (i - x) / ancho;
        const v = valor(i);
        suma += v; sx += v * x; sy += v * y;
        if (x === 0 || y <= ARRIBA || x === ancho - 1 || y === alto - 1) borde = true;
        for (const j of [i - 1, i + 1, i - ancho, i + ancho]) {
          if (j < 0 || j >= ancho * alto || visto[j]) continue;
          if (Math.abs((j % ancho) - x) > 1) continue;
          if (valor(j) <= 0) continue;
          visto[j] = 1;
          pila.push(j);
        }
      }
      if (!borde) lista.push({ x: sx / suma + 0.5, y: sy / suma + 0.5, peso: suma });
    }
    return lista;
  }

  Object.assign(window, {
    /** @param {string} selector */
    __MANCHAS__: (selector) => {
      const lienzo = document.querySelector(selector);
      const { data, width, height } = window.__LECTURA__.datos(lienzo);
      const escala = width / lienzo.clientWidth;
      const capa = (canal) => manchas(data, width, height, canal).map((m) => ({ x: m.x / escala, y: m.y / escala, peso: m.peso }));
      return { base: capa(0), superior: capa(1) };
    },
  });
})();
