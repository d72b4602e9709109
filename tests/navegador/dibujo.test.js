// Panel drawing on real canvases in Chromium: images with their filters,
// markers, the guide, badges, hints, and the scheduling of redraws.
import { test } from "node:test";
import assert from "node:assert/strict";
import { colorCerca, pruebasDeDibujo } from "./dibujo-pagina.js";

const conPagina = pruebasDeDibujo();

const GRIS = [40, 40, 40, 255];
const ROJO = [239, 68, 68, 255];
const CONTORNO = [13, 17, 23, 255];

test("a marker sits on its mapped point with its disc up and to the right, also at rotation 90", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      { rotacion: 0, p: { x: 687.5, y: 350 } },
      { rotacion: 90, p: { x: 500, y: 537.5 } },
    ];
    for (const { rotacion, p } of casos) {
      const muestras = await pagina.evaluate(async ({ rotacion, p, gris }) => {
        const D = window.__DIBUJO__;
        const app = D.escenario({ A: { ancho: 1000, alto: 700 } });
        const A = app.espacio.estado.paneles.A;
        A.imagen = await D.imagen(500, 400, D.uniforme(gris));
        Object.assign(A, { grises: 0, rotacion });
        A.marcadores.push({ nx: 0.75, ny: 0.5, color: "#ef4444", nota: "" });
        D.dibujo.pintar();
        await D.cuadro();
        const lienzo = app.controladores.A.lienzo;
        const q = { x: p.x + 15, y: p.y - 15 };
        let numero = 0;
        for (let dy = -3; dy <= 3; dy++) for (let dx = -3; dx <= 3; dx++) numero = Math.max(numero, D.pixel(lienzo, q.x + dx, q.y + dy)[1]);
        return {
          punto: D.pixel(lienzo, p.x, p.y),
          disco: D.pixel(lienzo, q.x - 7, q.y),
          contorno: D.pixel(lienzo, q.x, q.y + 11),
          abajoIzquierda: D.pixel(lienzo, p.x - 15, p.y + 15),
          numero,
        };
      }, { rotacion, p, gris: GRIS });
      colorCerca(muestras.punto, ROJO, 2, `rotación ${rotacion}, punto`);
      colorCerca(muestras.disco, ROJO, 2, `rotación ${rotacion}, disco`);
      colorCerca(muestras.contorno, CONTORNO, 30, `rotación ${rotacion}, contorno`);
      colorCerca(muestras.abajoIzquierda, GRIS, 1, `rotación ${rotacion}, abajo a la izquierda`);
      assert.ok(muestras.numero > 200, `rotación ${rotacion}: falta el número blanco`);
    }
  });
});

test("the guide draws its dashed line and a tick every 30 pixels from its centre, shifted by its offset", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      { tipo: "h", desplazamiento: 0 },
      { tipo: "h", desplazamiento: 20 },
      { tipo: "v", desplazamiento: 40 },
    ];
    for (const caso of casos) {
      const r = await pagina.evaluate(async (caso) => {
        const D = window.__DIBUJO__;
        // A 277 × 177 image fits at 1 in a 301 × 201 view, so offsets are layout pixels.
        const app = D.escenario({ A: { ancho: 301, alto: 201 } });
        const A = app.espacio.estado.paneles.A;
        A.imagen = await D.imagen(277, 177, D.uniforme([0, 0, 0, 255]));
        A.grises = 0;
        Object.assign(A.guia, { activa: true, tipo: caso.tipo, angulo: caso.tipo === "v" ? 90 : 0, desplazamiento: caso.desplazamiento });
        D.dibujo.pintar();
        await D.cuadro();
        const lienzo = app.controladores.A.lienzo;
        const a = caso.tipo === "v" ? Math.PI / 2 : 0;
        const u = { x: Math.cos(a), y: Math.sin(a) };
        const n = { x: -Math.sin(a), y: Math.cos(a) };
        const c = { x: 150.5, y: 100.5 + caso.desplazamiento };
        const d = Math.hypot(301, 201);
        const en = (t, s = 0) => ({ x: c.x + u.x * t + n.x * s, y: c.y + u.y * t + n.y * s });
        const dentro = (q) => q.x > 14 && q.x < 287 && q.y > 40 && q.y < 187;
        const lejosDeMarca = (t) => Math.abs(t - Math.round(t / 30) * 30) > 4;
        const trazos = [], huecos = [], marcas = [], entreMarcas = [];
        for (let k = 0; -d + 14 * k < d; k++) {
          const t1 = -d + 14 * k + 4, t2 = -d + 14 * k + 11;
          if (dentro(en(t1)) && lejosDeMarca(t1)) trazos.push(D.pixel(lienzo, en(t1).x, en(t1).y));
          if (dentro(en(t2)) && lejosDeMarca(t2)) huecos.push(D.pixel(lienzo, en(t2).x, en(t2).y));
        }
        for (let t = -270; t <= 270; t += 30) {
          if (dentro(en(t, 3))) marcas.push(D.pixel(lienzo, en(t, 3).x, en(t, 3).y));
          if (dentro(en(t + 15, 3))) entreMarcas.push(D.pixel(lienzo, en(t + 15, 3).x, en(t + 15, 3).y));
        }
        return { trazos, huecos, marcas, entreMarcas };
      }, caso);
      const nombre = `${caso.tipo} ${caso.desplazamiento}`;
      for (const [lista, color] of [[r.trazos, [50, 170, 223, 255]], [r.huecos, [0, 0, 0, 255]], [r.marcas, [81, 137, 164, 255]], [r.entreMarcas, [0, 0, 0, 255]]]) {
        assert.ok(lista.length >= 3, `${nombre}: pocas muestras`);
        for (const real of lista) colorCerca(real, color, 3, nombre);
      }
    }
  });
});

test("the guide is scaled by the fit of the panel's own layer, or 1 without one", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      { nombre: "lado a lado", superpuesta: false, superior: "B", imagenes: ["A"], ajuste: 1.5 },
      { nombre: "panel vacío", superpuesta: false, superior: "B", imagenes: [], ajuste: 1 },
      { nombre: "A es la base", superpuesta: true, superior: "B", imagenes: ["A", "B"], ajuste: 1.352 },
      { nombre: "A es la capa superior", superpuesta: true, superior: "A", imagenes: ["A", "B"], ajuste: 2.704 },
      { nombre: "solo B tiene imagen", superpuesta: true, superior: "B", imagenes: ["B"], ajuste: 1 },
    ];
    const centros = await pagina.evaluate(async (casos) => {
      const D = window.__DIBUJO__;
      const salida = [];
      for (const caso of casos) {
        const { estado } = D.estado.crearEspacio();
        Object.assign(estado.superposicion, { activa: caso.superpuesta, superior: caso.superior });
        // The base is 500 × 400 and the top 250 × 250 whichever panel they are in.
        for (const id of caso.imagenes) {
          const esBase = (id === "A") === (caso.superior === "B");
          estado.paneles[id].imagen = esBase ? await D.imagen(500, 400, D.uniforme([0, 0, 0, 255])) : await D.imagen(250, 250, D.uniforme([0, 0, 0, 255]));
        }
        Object.assign(estado.paneles.A.guia, { activa: true, desplazamiento: 10 });
        const lienzo = document.createElement("canvas");
        lienzo.width = 1000;
        lienzo.height = 700;
        const vista = { ancho: 1000, alto: 700 };
        const r = D.grabadora(lienzo.getContext("2d"));
        D.dibujo.dibujarPanel(r.ctx, estado, estado.paneles.A, vista);
        // The guide's centre is the last translation before its dashed line.
        const i = r.registro.findIndex((e) => e.llamada === "setLineDash" && e.args[0].length === 2);
        const traslado = r.registro.slice(0, i).filter((e) => e.llamada === "translate").at(-1);
        salida.push(traslado.args);
      }
      return salida;
    }, casos);
    casos.forEach((caso, i) => {
      assert.equal(centros[i][0], 500, caso.nombre);
      assert.ok(Math.abs(centros[i][1] - (350 + 10 * caso.ajuste)) < 1e-9, `${caso.nombre}: ${centros[i][1]}`);
    });
  });
});

test("the badges read the guide and the overlay settings, drawn in that order", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      { guia: { tipo: "h", angulo: 0, desplazamiento: 0 }, guiaTexto: "Guía: 0° (0 px)" },
      { guia: { tipo: "angle", angulo: -12.5, desplazamiento: 3 }, guiaTexto: "Guía: -12.5° (3 px)" },
      { guia: { tipo: "h", angulo: 30, desplazamiento: -2.5 }, guiaTexto: "Guía: 0° (-2 px)" },
      { guia: { tipo: "v", angulo: 90, desplazamiento: 2.5 }, guiaTexto: "Guía: 90° (3 px)" },
      { guia: { tipo: "h", angulo: 0, desplazamiento: -0.4 }, guiaTexto: "Guía: 0° (0 px)" },
      {
        guia: { tipo: "h", angulo: 0, desplazamiento: 0 }, guiaTexto: "Guía: 0° (0 px)",
        superposicion: { activa: true, superior: "B", opacidad: 0.5, rotacion: 0 }, imagenes: ["A", "B"],
        supTexto: "Base: A · Sup: B (50% opacidad · Rot 0°)",
      },
      {
        guia: { tipo: "h", angulo: 0, desplazamiento: 0 }, guiaTexto: "Guía: 0° (0 px)",
        superposicion: { activa: true, superior: "A", opacidad: 0.375, rotacion: -7.5 }, imagenes: ["A"],
        supTexto: "Base: B · Sup: A (38% opacidad · Rot -7.5°)",
      },
    ];
    const resultados = await pagina.evaluate(async (casos) => {
      const D = window.__DIBUJO__;
      const salida = [];
      for (const caso of casos) {
        const { estado } = D.estado.crearEspacio();
        Object.assign(estado.superposicion, caso.superposicion ?? {});
        for (const id of caso.imagenes ?? ["A"]) estado.paneles[id].imagen = await D.imagen(50, 40, D.uniforme([0, 0, 0, 255]));
        Object.assign(estado.paneles.A.guia, { activa: true, ...caso.guia });
        const lienzo = document.createElement("canvas");
        lienzo.width = 600;
        lienzo.height = 400;
        const r = D.grabadora(lienzo.getContext("2d"));
        D.dibujo.dibujarPanel(r.ctx, estado, estado.paneles.A, { ancho: 600, alto: 400 });
        const medir = (t) => {
          const ctx = lienzo.getContext("2d");
          ctx.save();
          ctx.font = `12px ${D.dibujo.FUENTE_MONO}`;
          const w = ctx.measureText(t).width;
          ctx.restore();
          return w;
        };
        const insignias = r.registro
          .filter((e) => e.llamada === "fillText" || e.llamada === "fillRect")
          .map((e) => ({ llamada: e.llamada, args: e.args, font: e.estado.font }));
        salida.push({ insignias, anchoGuia: medir(caso.guiaTexto), anchoSup: caso.supTexto ? medir(caso.supTexto) : 0 });
      }
      return salida;
    }, casos);
    casos.forEach((caso, i) => {
      const { insignias, anchoGuia, anchoSup } = resultados[i];
      const textos = insignias.filter((e) => e.llamada === "fillText");
      assert.deepEqual(textos.map((e) => e.args[0]), caso.supTexto ? [caso.guiaTexto, caso.supTexto] : [caso.guiaTexto]);
      // The guide's box ends 12 pixels from the right edge; the overlay's starts 12 from the left.
      const wGuia = anchoGuia + 16;
      assert.deepEqual(insignias.find((e) => e.llamada === "fillRect").args, [600 - 12 - wGuia, 12, wGuia, 26]);
      assert.deepEqual(textos[0].args.slice(1), [600 - 12 - wGuia + 8, 29]);
      assert.match(textos[0].font, /^12px Consolas, "Courier New", monospace$/);
      if (caso.supTexto) {
        assert.deepEqual(insignias.filter((e) => e.llamada === "fillRect")[1].args, [12, 12, anchoSup + 16, 26]);
        assert.deepEqual(textos[1].args.slice(1), [20, 29]);
      }
    });
  });
});

test("an empty panel shows its two hint lines, squeezed to the canvas and never wrapped", async () => {
  await conPagina(async (pagina) => {
    const casos = [
      {
        nombre: "sin imagen",
        lineas: ["Haga clic en «Cargar huella» o arrastre aquí una imagen (PNG, JPG o BMP)", "Conserve la resolución original del lector"],
      },
      {
        nombre: "imagen esperada", esperada: { nombre: "dubitada 7.png", sha256: null },
        lineas: ["La sesión necesita este archivo. Cárguelo o arrástrelo aquí:", "dubitada 7.png"],
      },
      { nombre: "superposición", superpuesta: true, lineas: ["Cargue la Muestra A y la Muestra B para superponerlas con transparencia", ""] },
    ];
    const r = await pagina.evaluate(async (casos) => {
      const D = window.__DIBUJO__;
      const dibujar = (caso, vista) => {
        const { estado } = D.estado.crearEspacio();
        estado.superposicion.activa = Boolean(caso.superpuesta);
        estado.paneles.A.esperada = caso.esperada ?? null;
        const lienzo = document.createElement("canvas");
        lienzo.width = vista.ancho;
        lienzo.height = vista.alto;
        const g = D.grabadora(lienzo.getContext("2d"));
        D.dibujo.dibujarPanel(g.ctx, estado, estado.paneles.A, vista);
        return { lienzo, textos: g.textos().map((e) => ({ args: e.args, ...e.estado })) };
      };
      const llamadas = casos.map((caso) => dibujar(caso, { ancho: 640, alto: 300 }).textos);

      // On a 200-pixel canvas the first line is far wider than its room: it fills it, squeezed.
      const { lienzo } = dibujar(casos[0], { ancho: 200, alto: 100 });
      const { data } = lienzo.getContext("2d").getImageData(0, 0, 200, 100);
      const columnas = [];
      const filas = new Set();
      for (let y = 0; y < 100; y++) for (let x = 0; x < 200; x++) if (data[4 * (y * 200 + x) + 3] > 0) { columnas.push(x); filas.add(y); }
      const tinta = { izquierda: Math.min(...columnas), derecha: Math.max(...columnas), arriba: Math.min(...filas), abajo: Math.max(...filas) };
      const sinSitio = dibujar(casos[0], { ancho: 24, alto: 100 }).textos;
      return { llamadas, tinta, sinSitio };
    }, casos);

    casos.forEach((caso, i) => {
      assert.deepEqual(r.llamadas[i].map((l) => l.args), [
        [caso.lineas[0], 320, 140, 616],
        [caso.lineas[1], 320, 164, 616],
      ], caso.nombre);
      for (const [j, l] of r.llamadas[i].entries()) {
        assert.equal(l.font, `${j === 0 ? 14 : 12}px "Segoe UI", sans-serif`);
        assert.equal(l.textAlign, "center");
        assert.equal(l.textBaseline, "alphabetic");
        assert.equal(l.fillStyle, "#9aa7b8");
      }
    });
    assert.ok(r.tinta.izquierda >= 11 && r.tinta.derecha <= 188, `tinta de ${r.tinta.izquierda} a ${r.tinta.derecha}`);
    assert.ok(r.tinta.izquierda <= 20 && r.tinta.derecha >= 180, `la línea no llena su ancho: ${r.tinta.izquierda} a ${r.tinta.derecha}`);
    assert.ok(r.tinta.abajo <= 70 && r.tinta.arriba >= 25, `la línea se partió: filas ${r.tinta.arriba} a ${r.tinta.abajo}`);
    assert.deepEqual(r.sinSitio, []);
  });
});

test("any number of redraw requests within one frame give one redraw", async () => {
  await conPagina(async (pagina) => {
    const consultas = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario();
      await D.cuadro();
      const antes = { ...app.consultas };
      for (let i = 0; i < 10; i++) D.dibujo.pintar();
      await D.cuadro();
      const diez = { A: app.consultas.A - antes.A, B: app.consultas.B - antes.B };
      D.dibujo.pintar();
      await D.cuadro();
      D.dibujo.pintar();
      await D.cuadro();
      return { diez, dos: { A: app.consultas.A - antes.A - diez.A, B: app.consultas.B - antes.B - diez.B } };
    });
    assert.deepEqual(consultas, { diez: { A: 1, B: 1 }, dos: { A: 2, B: 2 } });
  });
});

test("the backing store follows the view and the pixel ratio, and is reset only when that size changes", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 801, alto: 431 } });
      const lienzo = app.controladores.A.lienzo;
      const propio = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, "width");
      let asignaciones = 0;
      Object.defineProperty(lienzo, "width", {
        get() { return propio.get.call(this); },
        set(v) { asignaciones += 1; propio.set.call(this, v); },
      });
      D.dibujo.pintar();
      await D.cuadro();
      const primero = { ancho: lienzo.width, alto: lienzo.height, transformacion: lienzo.getContext("2d").getTransform().a };
      D.dibujo.pintar();
      await D.cuadro();
      const tras2 = asignaciones;
      Object.assign(app.controladores.A.vistaActual, { ancho: 400 });
      D.dibujo.pintar();
      await D.cuadro();
      return { primero, tras2, tras3: asignaciones, ancho3: lienzo.width };
    });
    assert.deepEqual(r.primero, { ancho: 1001, alto: 539, transformacion: 1.25 });
    assert.equal(r.tras2, 1);
    assert.equal(r.tras3, 2);
    assert.equal(r.ancho3, 500);
  }, { escala: 1.25 });
});

test("a panel's 2D canvas is drawn again only when what it shows changes, and then at the same frame", async () => {
  await conPagina(async (pagina) => {
    const pasos = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario();
      const A = app.espacio.estado.paneles.A;
      A.imagen = await D.imagen(80, 60, D.uniforme([40, 40, 40, 255]));
      // Every drawing of a panel canvas starts by clearing it.
      const dibujados = { A: 0, B: 0 };
      const limpiar = CanvasRenderingContext2D.prototype.clearRect;
      CanvasRenderingContext2D.prototype.clearRect = function (...args) {
        if (this.canvas.dataset.panel) dibujados[this.canvas.dataset.panel] += 1;
        return limpiar.apply(this, args);
      };
      const tinta = (id) => {
        const { width, height } = app.controladores[id].lienzo;
        const { data } = app.controladores[id].lienzo.getContext("2d").getImageData(0, 0, width, height);
        let n = 0;
        for (let i = 3; i < data.length; i += 4) if (data[i] > 0) n++;
        return n;
      };
      const centro = () => D.pixel(app.controladores.A.lienzo, 200, 150)[0];
      const salida = [];
      for (const [nombre, cambio] of [
        ["first", () => {}],
        ["brightness of A", () => (A.brillo = 200)],
        ["A's guide on", () => (A.guia.activa = true)],
        ["A moved", () => (A.pan = { x: 30, y: 10 })],
        ["A's guide off", () => (A.guia.activa = false)],
        ["B's view resized", () => (app.controladores.B.vistaActual.ancho = 300)],
      ]) {
        const antes = { ...dibujados };
        cambio();
        D.dibujo.pintar();
        await D.cuadro();
        salida.push({ nombre, A: dibujados.A - antes.A, B: dibujados.B - antes.B, tintaA: tinta("A") > 0, tintaB: tinta("B") > 0, gris: centro() });
      }
      return salida;
    });
    const [primero, brillo] = pasos;
    const dibujos = pasos.map(({ nombre, A, B }) => ({ nombre, A, B }));
    assert.deepEqual(dibujos, [
      { nombre: "first", A: 1, B: 1 },
      { nombre: "brightness of A", A: 0, B: 0 },
      { nombre: "A's guide on", A: 1, B: 0 },
      { nombre: "A moved", A: 0, B: 0 },
      { nombre: "A's guide off", A: 1, B: 0 },
      { nombre: "B's view resized", A: 0, B: 1 },
    ]);
    // The print is drawn on the GPU whatever its 2D canvas does: brighter from the second step on.
    assert.ok(brillo.gris > primero.gris + 20, `gris ${primero.gris} → ${brillo.gris}`);
    assert.deepEqual(
      pasos.map((p) => [p.tintaA, p.tintaB]),
      // A shows its guide while it is on; B, empty, its hint throughout, also after the resize cleared it.
      [[false, true], [false, true], [true, true], [true, true], [false, true], [false, true]],
    );
  });
});

test("a hidden canvas is not drawn; the visible one is", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 300, alto: 200 }, B: { ancho: 0, alto: 0 } });
      const { A, B } = app.espacio.estado.paneles;
      A.imagen = await D.imagen(100, 100, D.uniforme([255, 255, 255, 255]));
      B.imagen = await D.imagen(100, 100, D.uniforme([255, 255, 255, 255]));
      const lienzoB = app.controladores.B.lienzo;
      lienzoB.width = 7;
      lienzoB.height = 7;
      const ctx = lienzoB.getContext("2d");
      ctx.fillStyle = "#ff0000";
      ctx.fillRect(0, 0, 7, 7);
      D.dibujo.pintar();
      await D.cuadro();
      return { b: [lienzoB.width, lienzoB.height, ...D.pixel(lienzoB, 3, 3)], a: D.pixel(app.controladores.A.lienzo, 150, 100) };
    });
    assert.deepEqual(r.b, [7, 7, 255, 0, 0, 255]);
    assert.deepEqual(r.a, [255, 255, 255, 255]);
  });
});

test("a top layer at opacity 0 is invisible while its markers show at alpha 0.35", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 0, alto: 0 } });
      const { estado } = app.espacio;
      const { A, B } = estado.paneles;
      A.imagen = await D.imagen(200, 200, D.uniforme([0, 0, 255, 255]));
      B.imagen = await D.imagen(100, 100, D.uniforme([255, 0, 0, 255]));
      A.grises = 0;
      B.grises = 0;
      B.marcadores.push({ nx: 0.5, ny: 0.5, color: "#84cc16", nota: "" });
      Object.assign(estado.superposicion, { activa: true, opacidad: 0 });
      D.dibujo.pintar();
      await D.cuadro();
      const lienzo = app.controladores.A.lienzo;
      // Inside the marker's dot, clear of its leader (which leaves it up and to the right).
      return { imagen: D.pixel(lienzo, 150, 200), marcador: D.pixel(lienzo, 198, 151) };
    });
    assert.deepEqual(r.imagen, [0, 0, 255, 255]);
    colorCerca(r.marcador, [0.35 * 132, 0.35 * 204, 0.35 * 22 + 0.65 * 255, 255], 3);
  });
});

test("the filter follows the formulas on a surface at the image's own resolution", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const colores = D.COLORES_PRUEBA;
      const { estado } = D.estado.crearEspacio();
      const panel = estado.paneles.A;
      // One 4 × 4 block per colour, side by side.
      panel.imagen = await D.imagen(4 * colores.length, 4, (x) => colores[Math.floor(x / 4)]);
      const salida = [];
      for (const ajustes of D.AJUSTES_PRUEBA) {
        Object.assign(panel, ajustes);
        const superficie = new OffscreenCanvas(panel.imagen.ancho, 4);
        const ctx = superficie.getContext("2d");
        const t = { centro: { x: panel.imagen.ancho / 2, y: 2 }, escala: 1, grados: 0, ajuste: 1 };
        D.dibujo.dibujarCapa(ctx, { panel, imagen: panel.imagen, t, opacidad: 1 });
        const real = colores.map((_, i) => [...ctx.getImageData(4 * i + 1, 1, 1, 1).data]);
        salida.push({ ajustes, real, esperado: colores.map((c) => D.filtroDeReferencia(c, ajustes)) });
      }
      return salida;
    });
    for (const { ajustes, real, esperado } of r) {
      real.forEach((color, i) => colorCerca(color, esperado[i], 1, JSON.stringify(ajustes)));
    }
  });
});

test("on screen the filtered picture follows every change of the settings and blends by the layer's opacity", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const colores = D.COLORES_PRUEBA;
      // Blocks of 40 × 40 drawn at about half size: the picture comes from a reduced copy.
      const app = D.escenario({ A: { ancho: 224, alto: 128 }, B: { ancho: 0, alto: 0 } });
      const { estado } = app.espacio;
      const A = estado.paneles.A;
      A.imagen = await D.imagen(40 * colores.length, 40, (x) => colores[Math.floor(x / 40)]);
      const lienzo = app.controladores.A.lienzo;
      const t = () => D.geometria.capasVisibles(estado, "A", app.controladores.A.vistaActual)[0].t;
      const muestras = () => colores.map((_, i) => {
        const p = D.geometria.aPantalla(t(), A.imagen, (40 * i + 20) / A.imagen.ancho, 0.5);
        return D.pixel(lienzo, p.x, p.y);
      });
      const salida = [];
      for (const ajustes of D.AJUSTES_PRUEBA) {
        Object.assign(A, ajustes);
        D.dibujo.pintar();
        await D.cuadro();
        salida.push({ ajustes, real: muestras(), esperado: colores.map((c) => D.filtroDeReferencia(c, ajustes)) });
      }

      // The overlay: a white base under this image at opacity 0.4.
      const B = estado.paneles.B;
      B.imagen = await D.imagen(40 * colores.length, 40, D.uniforme([255, 255, 255, 255]));
      Object.assign(estado.superposicion, { activa: true, superior: "A", opacidad: 0.4 });
      Object.assign(A, { brillo: 100, contraste: 100, grises: 0, invertir: false });
      D.dibujo.pintar();
      await D.cuadro();
      const mezcla = { real: muestras(), esperado: colores.map((c) => c.map((v, k) => (k < 3 ? 0.4 * v + 0.6 * 255 : 255))) };
      return { salida, mezcla };
    });
    for (const { ajustes, real, esperado } of r.salida) {
      real.forEach((color, i) => colorCerca(color, esperado[i], 1, JSON.stringify(ajustes)));
    }
    r.mezcla.real.forEach((color, i) => colorCerca(color, r.mezcla.esperado[i], 2, "opacidad 0.4"));
  });
});

test("the frame right after a filter step at zoom 6 shows the print's own pixels, on the panel and in the loupe", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 0, alto: 0 } });
      const A = app.espacio.estado.paneles.A;
      // Stripes two pixels wide, far finer than the fitted view shows them.
      A.imagen = await D.imagen(800, 800, (x) => (Math.floor(x / 2) % 2 ? [255, 255, 255, 255] : [0, 0, 0, 255]));
      Object.assign(A, { grises: 0, zoom: 6 });
      D.lupa.alternarLupa();
      D.lupa.cursor(A, 200, 150, { clientX: 300, clientY: 300 });
      await D.cuadro();
      const lienzo = app.controladores.A.lienzo;
      const lupa = document.getElementById("lupa");
      const extremos = (leer) => {
        const fila = leer().map((c) => c[0]);
        return [Math.min(...fila), Math.max(...fila)];
      };
      const salida = [];
      for (const brillo of [90, 80, 120]) {
        A.brillo = brillo;
        D.dibujo.pintar();
        await D.cuadro();
        salida.push({
          brillo,
          panel: extremos(() => Array.from({ length: 40 }, (_, i) => D.pixel(lienzo, 180 + i, 140))),
          lupa: extremos(() => Array.from({ length: 60 }, (_, i) => D.pixel(lupa, 55 + i, 60))),
        });
      }
      return salida;
    });
    for (const { brillo, panel, lupa } of r) {
      const claro = Math.min(255, 2.55 * brillo);
      for (const [donde, [min, max]] of [["panel", panel], ["lupa", lupa]]) {
        assert.ok(min <= 1 && max >= claro - 1, `brillo ${brillo}, ${donde}: ${min}..${max}`);
      }
    }
  });
});

test("an off-screen surface gets the full detail at once, whatever the screen shows", async () => {
  await conPagina(async (pagina) => {
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = D.escenario({ A: { ancho: 400, alto: 300 }, B: { ancho: 0, alto: 0 } });
      const A = app.espacio.estado.paneles.A;
      A.imagen = await D.imagen(800, 800, D.tablero(1));
      Object.assign(A, { grises: 0, invertir: true });
      D.dibujo.pintar();
      await D.cuadro();
      const superficie = new OffscreenCanvas(800, 800);
      const ctx = superficie.getContext("2d");
      const t = { centro: { x: 400, y: 400 }, escala: 1, grados: 0, ajuste: 1 };
      D.dibujo.dibujarCapa(ctx, { panel: A, imagen: A.imagen, t, opacidad: 1 });
      return [...ctx.getImageData(300, 300, 4, 1).data].filter((_, i) => i % 4 === 0);
    });
    assert.deepEqual(r, [255, 0, 255, 0]);
  });
});
