// The prints as the GPU draws them in Chromium: the shader's filter against
// the formulas, premultiplied blending, tiles of a print larger than a texture,
// the mirror, one texture per print, a lost context, and the page without WebGL2.
import { test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { colorCerca, pruebasDeDibujo } from "./dibujo-pagina.js";

const conPagina = pruebasDeDibujo();

/**
 * In the page: one 4 × 4 block per colour, drawn on the GPU pixel for pixel
 * (scale 1, whole-pixel placement) with the settings, at the opacity; gives each
 * block's centre as the drawing buffer holds it (premultiplied) and what the
 * formulas give, premultiplied by the pixel's alpha times the opacity.
 */
function filtrarEnGpu(pagina, colores, ajustes, opacidad = 1) {
  return pagina.evaluate(async ({ colores, ajustes, opacidad }) => {
    const D = window.__DIBUJO__;
    const { estado } = D.estado.crearEspacio();
    const panel = Object.assign(estado.paneles.A, ajustes);
    const ancho = 4 * colores.length;
    panel.imagen = await D.imagen(ancho, 4, (x) => colores[Math.floor(x / 4)]);
    const t = { centro: { x: ancho / 2, y: 2 }, escala: 1, grados: 0, ajuste: 1 };
    const g = D.leerGpu([{ panel, imagen: panel.imagen, t, opacidad }], { ancho, alto: 4 });
    return colores.map((c, i) => {
      const ref = D.filtroDeReferencia(c, ajustes);
      const a = (c[3] / 255) * opacidad;
      return { color: c, real: g.pixel(4 * i + 1, 1), esperado: [ref[0] * a, ref[1] * a, ref[2] * a, 255 * a] };
    });
  }, { colores, ajustes, opacidad });
}

test("the shader filters like the formulas, to within 1/255, for a table of settings", async () => {
  await conPagina(async (pagina) => {
    const { COLORES_PRUEBA, AJUSTES_PRUEBA } = await pagina.evaluate(() => ({ COLORES_PRUEBA: window.__DIBUJO__.COLORES_PRUEBA, AJUSTES_PRUEBA: window.__DIBUJO__.AJUSTES_PRUEBA }));
    for (const ajustes of AJUSTES_PRUEBA) {
      for (const { color, real, esperado } of await filtrarEnGpu(pagina, COLORES_PRUEBA, ajustes)) {
        colorCerca(real, esperado, 1, `${JSON.stringify(ajustes)} ${color}`);
      }
    }
  });
});

test("the shader filters like the formulas for any settings and colours", async () => {
  await conPagina(async (pagina) => {
    const nivel = fc.integer({ min: 0, max: 255 });
    const color = fc.tuple(nivel, nivel, nivel).map(([r, g, b]) => [r, g, b, 255]);
    const ajustes = fc.record({
      brillo: fc.integer({ min: 200, max: 2200 }).map((v) => v / 10),
      contraste: fc.integer({ min: 300, max: 3000 }).map((v) => v / 10),
      grises: fc.integer({ min: 0, max: 100 }),
      invertir: fc.boolean(),
    });
    await fc.assert(
      fc.asyncProperty(fc.array(color, { minLength: 1, maxLength: 12 }), ajustes, async (colores, a) => {
        for (const { color: c, real, esperado } of await filtrarEnGpu(pagina, colores, a)) {
          colorCerca(real, esperado, 1, `${JSON.stringify(a)} ${c}`);
        }
      }),
      { numRuns: 60 },
    );
  });
});

test("semi-transparent pixels and the layer's opacity blend as premultiplied colour", async () => {
  await conPagina(async (pagina) => {
    const colores = [[200, 100, 50, 128], [255, 255, 255, 64], [10, 240, 130, 200], [90, 60, 200, 255], [0, 0, 0, 0]];
    const casos = [
      { ajustes: { brillo: 100, contraste: 100, grises: 0, invertir: false }, opacidad: 1 },
      { ajustes: { brillo: 100, contraste: 100, grises: 0, invertir: false }, opacidad: 0.4 },
      { ajustes: { brillo: 150, contraste: 180, grises: 40, invertir: true }, opacidad: 0.7 },
    ];
    for (const { ajustes, opacidad } of casos) {
      for (const { color, real, esperado } of await filtrarEnGpu(pagina, colores, ajustes, opacidad)) {
        // An 8-bit premultiplied texel carries a semi-transparent colour to about half a level.
        colorCerca(real, esperado, 2, `${JSON.stringify(ajustes)} opacidad ${opacidad}, ${color}`);
      }
    }
  });
});

test("a print wider than the largest texture is drawn from tiles without a seam", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const maximo = D.leerGpu([], { ancho: 1, alto: 1 }).maximo;
      const { estado } = D.estado.crearEspacio();
      const panel = Object.assign(estado.paneles.A, { grises: 0 });
      const ancho = maximo + 300;
      // Every column has its own colour.
      const color = (x) => [x % 256, Math.floor(x / 256) % 256, (x * 7) % 256, 255];
      panel.imagen = await D.imagen(ancho, 8, color);
      // A 600-pixel window onto the columns around the first tile's edge, and the last columns.
      const salida = [];
      for (const desde of [maximo - 400, ancho - 600]) {
        const t = { centro: { x: ancho / 2 - desde, y: 4 }, escala: 1, grados: 0, ajuste: 1 };
        const g = D.leerGpu([{ panel, imagen: panel.imagen, t, opacidad: 1 }], { ancho: 600, alto: 8 });
        for (let x = 0; x < 600; x++) salida.push({ x: desde + x, real: g.pixel(x, 4), esperado: color(desde + x) });
      }
      return { maximo, salida };
    });
    assert.ok(r.maximo <= 16384);
    for (const { x, real, esperado } of r.salida) colorCerca(real, esperado, 1, `columna ${x}`);
  });
});

test("a mirrored layer is flipped left to right about its own centre before it is turned", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const { estado } = D.estado.crearEspacio();
      const panel = Object.assign(estado.paneles.A, { grises: 0 });
      // Red on the left half, blue on the right, green along the top rows.
      panel.imagen = await D.imagen(40, 20, (x, y) => (y < 4 ? [0, 255, 0, 255] : x < 20 ? [255, 0, 0, 255] : [0, 0, 255, 255]));
      const leer = (espejo, grados) => {
        const t = { centro: { x: 30, y: 30 }, escala: 1, grados, ajuste: 1, espejo };
        const g = D.leerGpu([{ panel, imagen: panel.imagen, t, opacidad: 1 }], { ancho: 60, alto: 60 });
        return { izquierda: g.pixel(15, 30), derecha: g.pixel(45, 30), arriba: g.pixel(30, 21), abajo: g.pixel(30, 38) };
      };
      return { llano: leer(undefined, 0), espejo: leer(true, 0), girado: leer(true, 90) };
    });
    const [ROJO, AZUL, VERDE] = [[255, 0, 0, 255], [0, 0, 255, 255], [0, 255, 0, 255]];
    colorCerca(r.llano.izquierda, ROJO, 0, "sin espejo, izquierda");
    colorCerca(r.llano.derecha, AZUL, 0, "sin espejo, derecha");
    colorCerca(r.espejo.izquierda, AZUL, 0, "espejo, izquierda");
    colorCerca(r.espejo.derecha, ROJO, 0, "espejo, derecha");
    colorCerca(r.espejo.arriba, VERDE, 0, "espejo: arriba sigue arriba");
    // Turned a quarter clockwise after the flip: the top rows go to the right, blue (now left) to the top.
    colorCerca(r.girado.arriba, AZUL, 0, "espejo y 90°, arriba");
    colorCerca(r.girado.abajo, ROJO, 0, "espejo y 90°, abajo");
  });
});

test("each print is uploaded once, whatever is redrawn, and its texture goes when the image is replaced", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const cuenta = { subidas: 0, borradas: 0 };
      const proto = WebGL2RenderingContext.prototype;
      const [reservar, borrar] = [proto.texStorage2D, proto.deleteTexture];
      proto.texStorage2D = function (...a) { cuenta.subidas += 1; return reservar.apply(this, a); };
      proto.deleteTexture = function (...a) { cuenta.borradas += 1; return borrar.apply(this, a); };
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 400, alto: 300 } });
      const { A, B } = app.espacio.estado.paneles;
      A.imagen = await D.imagen(300, 200, D.uniforme([200, 30, 30, 255]));
      B.imagen = await D.imagen(300, 200, D.uniforme([30, 30, 200, 255]));
      D.dibujo.pintar();
      await D.cuadro();
      const primero = { ...cuenta };
      for (const cambio of [{ brillo: 150 }, { contraste: 200 }, { rotacion: 33 }, { zoom: 4 }, { invertir: true }]) {
        Object.assign(A, cambio);
        D.dibujo.pintar();
        await D.cuadro();
      }
      const tras = { ...cuenta };
      A.imagen.fuente.close();
      A.imagen = await D.imagen(100, 100, D.uniforme([0, 200, 0, 255]));
      Object.assign(A, { brillo: 100, contraste: 100, grises: 0, invertir: false });
      D.dibujo.pintar();
      await D.cuadro();
      return { primero, tras, reemplazo: { ...cuenta }, verde: D.pixel(app.controladores.A.lienzo, 200, 150) };
    });
    assert.deepEqual(r.primero, { subidas: 2, borradas: 0 });
    assert.deepEqual(r.tras, r.primero);
    assert.deepEqual(r.reemplazo, { subidas: 3, borradas: 1 });
    colorCerca(r.verde, [0, 200, 0, 255], 0, "la imagen nueva");
  });
});

test("a lost context keeps the panel's state and draws it again once restored", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 0, alto: 0 } });
      const A = app.espacio.estado.paneles.A;
      A.imagen = await D.imagen(200, 100, (x) => (x < 100 ? [250, 250, 250, 255] : [20, 40, 60, 255]));
      Object.assign(A, { grises: 0, brillo: 80, rotacion: 180 });
      A.marcadores.push({ nx: 0.9, ny: 0.9, color: "#ef4444", nota: "" });
      D.dibujo.pintar();
      await D.cuadro();
      const lienzo = app.controladores.A.lienzo;
      // The marker's dot lies at (80, 90), its numbered disc at (95, 75).
      const disco = () => Array.from({ length: 23 * 23 }, (_, i) => D.pixel(lienzo, 84 + (i % 23), 64 + Math.floor(i / 23)));
      const leer = () => ({ izquierda: D.pixel(lienzo, 130, 150), derecha: D.pixel(lienzo, 270, 150), punto: D.pixel(lienzo, 80, 90), disco: disco() });
      const antes = leer();
      const estadoAntes = JSON.stringify(app.espacio.estado);
      const gl = app.controladores.A.lienzoImagen.getContext("webgl2");
      const perdida = gl.getExtension("WEBGL_lose_context");
      const restaurado = new Promise((listo) => app.controladores.A.lienzoImagen.addEventListener("webglcontextrestored", listo, { once: true }));
      await new Promise((listo) => {
        app.controladores.A.lienzoImagen.addEventListener("webglcontextlost", listo, { once: true });
        perdida.loseContext();
      });
      // Drawing while the context is lost draws the 2D canvas alone and fails nowhere.
      A.brillo = 90;
      D.dibujo.pintar();
      await D.cuadro();
      A.brillo = 80;
      perdida.restoreContext();
      await restaurado;
      await D.cuadro();
      return { antes, despues: leer(), mismoEstado: JSON.stringify(app.espacio.estado) === estadoAntes };
    });
    assert.ok(r.mismoEstado);
    // Turned half round: the light half lies on the right.
    colorCerca(r.antes.derecha, [200, 200, 200, 255], 1, "antes, derecha");
    colorCerca(r.antes.izquierda, [16, 32, 48, 255], 1, "antes, izquierda");
    colorCerca(r.antes.punto, [239, 68, 68, 255], 0, "antes, marcador");
    assert.ok(r.antes.disco.some((p) => Math.min(...p.slice(0, 3)) > 200), "antes, número del marcador");
    assert.deepEqual(r.despues, r.antes);
  });
});

test("the shader and the 2D filter take their factors from coeficientesFiltro, out-of-range grayscale included", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const casos = [...D.AJUSTES_PRUEBA, { brillo: 100, contraste: 100, grises: 130, invertir: false }, { brillo: 100, contraste: 100, grises: -20, invertir: true }];
      const { estado } = D.estado.crearEspacio();
      const panel = estado.paneles.A;
      panel.imagen = await D.imagen(4, 4, D.uniforme([90, 60, 200, 255]));
      const lienzo = document.createElement("canvas");
      const pintor = D.gpu.pintorGpu(lienzo, () => {});
      const { gl } = pintor;
      /** The factors the prints' program receives during one drawing. */
      const recibidos = () => {
        const valores = {};
        const f1 = gl.uniform1f;
        const i1 = gl.uniform1i;
        gl.uniform1f = function (lugar, v) {
          for (const nombre of ["brillo", "contraste", "grises"]) if (lugar === pintor.u[nombre]) valores[nombre] = v;
          return f1.call(this, lugar, v);
        };
        gl.uniform1i = function (lugar, v) {
          if (lugar === pintor.u.invertir) valores.invertir = v === 1;
          return i1.call(this, lugar, v);
        };
        try {
          pintor.dibujar([{ panel, imagen: panel.imagen, t: { centro: { x: 2, y: 2 }, escala: 1, grados: 0, ajuste: 1 }, opacidad: 1 }], { ancho: 4, alto: 4 }, 1);
        } finally {
          gl.uniform1f = f1;
          gl.uniform1i = i1;
        }
        return valores;
      };
      const salida = casos.map((ajustes) => {
        Object.assign(panel, ajustes);
        const coeficientes = D.filtro.coeficientesFiltro(ajustes);
        // The 2D filter of these settings is that of any settings with the same factors.
        const mismos = { ...ajustes, grises: coeficientes.grises * 100 };
        const filtrar = (a) => { const datos = new Uint8ClampedArray(D.COLORES_PRUEBA.flat()); D.filtro.filtrarPixeles(datos, a); return [...datos]; };
        return { ajustes, coeficientes, gpu: recibidos(), iguales2d: JSON.stringify(filtrar(ajustes)) === JSON.stringify(filtrar(mismos)) };
      });
      gl.getExtension("WEBGL_lose_context")?.loseContext();
      return salida;
    });
    for (const c of r) {
      assert.deepEqual(c.gpu, c.coeficientes, JSON.stringify(c.ajustes));
      assert.ok(c.iguales2d, JSON.stringify(c.ajustes));
    }
    assert.equal(r.at(-2).coeficientes.grises, 1);
    assert.equal(r.at(-1).coeficientes.grises, 0);
  });
});

test("while the context is lost the 2D painter stands in: the panel and the loupe show the print and its markers, and give way once it is back", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 0, alto: 0 } });
      const A = app.espacio.estado.paneles.A;
      A.imagen = await D.imagen(200, 100, (x) => (x < 100 ? [250, 250, 250, 255] : [20, 40, 60, 255]));
      Object.assign(A, { grises: 0, brillo: 80, rotacion: 180 });
      A.marcadores.push({ nx: 0.9, ny: 0.9, color: "#ef4444", nota: "" });
      D.lupa.alternarLupa();
      D.lupa.cursor(A, 130, 150, { clientX: 300, clientY: 300 });
      D.dibujo.pintar();
      await D.cuadro();
      const { lienzo, lienzoImagen } = app.controladores.A;
      const en2d = (l, x, y) => [...l.getContext("2d").getImageData(x, y, 1, 1).data];
      const loupe = document.getElementById("lupa");
      // Points of the print (its halves, turned half round) and of the marker's dot, at (80, 90).
      const leer = () => ({
        izquierda: D.pixel(lienzo, 130, 150), derecha: D.pixel(lienzo, 270, 150), punto: D.pixel(lienzo, 80, 90),
        lupa: en2d(loupe, 40, 85),
      });
      const antes = leer();
      const perdida = lienzoImagen.getContext("webgl2").getExtension("WEBGL_lose_context");
      await new Promise((listo) => {
        lienzoImagen.addEventListener("webglcontextlost", listo, { once: true });
        perdida.loseContext();
      });
      D.dibujo.pintar();
      await D.cuadro();
      // What the 2D canvas alone shows while the GPU's canvas shows nothing.
      const durante = {
        izquierda: en2d(lienzo, 130, 150), derecha: en2d(lienzo, 270, 150), punto: en2d(lienzo, 80, 90), lupa: en2d(loupe, 40, 85),
      };
      const restaurado = new Promise((listo) => lienzoImagen.addEventListener("webglcontextrestored", listo, { once: true }));
      perdida.restoreContext();
      await restaurado;
      await D.cuadro();
      return { antes, durante, despues: leer(), libre: en2d(lienzo, 130, 150) };
    });
    for (const clave of ["izquierda", "derecha", "punto", "lupa"]) colorCerca(r.durante[clave], r.antes[clave], 1, `durante la pérdida, ${clave}`);
    colorCerca(r.durante.izquierda, [16, 32, 48, 255], 1, "la mitad oscura");
    colorCerca(r.durante.lupa, [16, 32, 48, 255], 1, "la lupa");
    assert.deepEqual(r.despues, r.antes);
    assert.deepEqual(r.libre, [0, 0, 0, 0], "once restored, the 2D canvas leaves the print to the GPU");
  });
});

test("without WebGL2 the page says so once and draws the prints and their markers on the 2D canvases, loupe included", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const avisos = [];
      const avisar = console.warn;
      console.warn = (...a) => avisos.push(a.join(" "));
      const pedir = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (tipo, ...resto) {
        return tipo === "webgl2" ? null : pedir.call(this, tipo, ...resto);
      };
      try {
        const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 400, alto: 300 } });
        const { A, B } = app.espacio.estado.paneles;
        A.imagen = await D.imagen(200, 100, D.uniforme([100, 150, 200, 255]));
        B.imagen = await D.imagen(200, 100, D.uniforme([100, 150, 200, 255]));
        Object.assign(A, { grises: 0, invertir: true });
        A.marcadores.push({ nx: 0.25, ny: 0.5, color: "#84cc16", nota: "" });
        D.lupa.alternarLupa();
        D.lupa.cursor(A, 200, 150, { clientX: 300, clientY: 300 });
        D.dibujo.pintar();
        await D.cuadro();
        D.dibujo.pintar();
        await D.cuadro();
        const en2d = (l, x, y) => [...l.getContext("2d").getImageData(x, y, 1, 1).data];
        return {
          avisos, panel: en2d(app.controladores.A.lienzo, 200, 150), lupa: en2d(document.getElementById("lupa"), 60, 85),
          marcador: en2d(app.controladores.A.lienzo, 125, 150),
        };
      } finally {
        HTMLCanvasElement.prototype.getContext = pedir;
        console.warn = avisar;
      }
    });
    assert.deepEqual(r.avisos, ["WebGL2 no está disponible: las huellas se dibujan con el contexto 2D, más despacio."]);
    colorCerca(r.panel, [155, 105, 55, 255], 1, "panel");
    colorCerca(r.marcador, [132, 204, 22, 255], 1, "marcador");
    colorCerca(r.lupa, [155, 105, 55, 255], 1, "lupa");
  });
});

test("a turned print's edges are smoothed as on a 2D canvas", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const { estado } = D.estado.crearEspacio();
      const panel = Object.assign(estado.paneles.A, { grises: 0 });
      panel.imagen = await D.imagen(60, 60, D.uniforme([255, 255, 255, 255]));
      const capa = { panel, imagen: panel.imagen, t: { centro: { x: 50, y: 50 }, escala: 1, grados: 30, ajuste: 1 }, opacidad: 1 };
      const g = D.leerGpu([capa], { ancho: 100, alto: 100 });
      const plano = new OffscreenCanvas(100, 100).getContext("2d");
      D.dibujo.dibujarCapa(plano, capa);
      // Along a row through the centre, across both turned edges.
      return Array.from({ length: 100 }, (_, x) => ({ x, gpu: g.pixel(x, 50)[3], plano: plano.getImageData(x, 50, 1, 1).data[3] }));
    });
    const intermedios = r.filter((p) => p.gpu > 20 && p.gpu < 235);
    assert.ok(intermedios.length >= 2, JSON.stringify(r.filter((p) => p.gpu > 0 && p.gpu < 255)));
    for (const { x, gpu, plano } of r) assert.ok(Math.abs(gpu - plano) <= 64, `columna ${x}: ${gpu} frente a ${plano}`);
  });
});
