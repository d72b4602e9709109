// The loupe on real canvases in Chromium: when it shows, where it goes, and
// what its picture holds.
import { test } from "node:test";
import assert from "node:assert/strict";
import { colorCerca, pruebasDeDibujo } from "./dibujo-pagina.js";

const conPagina = pruebasDeDibujo();

/**
 * In the page: a 1000 × 700 panel A with a 500 × 400 image whose left half is
 * black and right half white (no grayscale needed), and an empty panel B.
 */
async function preparar(pagina) {
  await pagina.evaluate(async () => {
    const D = window.__DIBUJO__;
    const app = D.escenario({ A: { ancho: 1000, alto: 700 }, B: { ancho: 600, alto: 700 } });
    const A = app.espacio.estado.paneles.A;
    A.imagen = await D.imagen(500, 400, (x) => (x < 250 ? [0, 0, 0, 255] : [255, 255, 255, 255]));
    window.__APP__ = app;
    D.dibujo.pintar();
    await D.cuadro();
  });
}

/** Moves the pointer over a panel's canvas (canvas and window positions), then lets a frame pass. */
function mover(pagina, id, x, y, cx, cy) {
  return pagina.evaluate(async ([id, x, y, cx, cy]) => {
    const D = window.__DIBUJO__;
    D.lupa.cursor(window.__APP__.espacio.estado.paneles[id], x, y, { clientX: cx, clientY: cy });
    await D.cuadro();
  }, [id, x, y, cx, cy]);
}

const lupa = (pagina) =>
  pagina.evaluate(() => {
    const l = document.getElementById("lupa");
    const b = document.getElementById("lupa-boton");
    return { oculta: l.hidden, left: l.style.left, top: l.style.top, ancho: l.width, alto: l.height, boton: b.textContent, activo: b.classList.contains("active") };
  });

const alternar = (pagina) => pagina.evaluate(() => window.__DIBUJO__.botonLupa.pulsarLupa());

test("the header button switches the loupe, which shows only over a panel with an image", async () => {
  await conPagina(async (pagina) => {
    await preparar(pagina);
    assert.deepEqual(await lupa(pagina), { oculta: true, left: "", top: "", ancho: 300, alto: 150, boton: "🔍 Lupa: OFF", activo: false });

    await alternar(pagina);
    let l = await lupa(pagina);
    assert.deepEqual([l.oculta, l.boton, l.activo], [true, "🔍 Lupa: ON", true]);

    await mover(pagina, "A", 500, 350, 600, 400);
    assert.equal((await lupa(pagina)).oculta, false);
    await mover(pagina, "B", 300, 350, 1200, 400);
    assert.equal((await lupa(pagina)).oculta, true);
    await mover(pagina, "A", 500, 350, 600, 400);
    await pagina.evaluate(() => window.__DIBUJO__.lupa.sinCursor());
    assert.equal((await lupa(pagina)).oculta, true);

    await mover(pagina, "A", 500, 350, 600, 400);
    await alternar(pagina);
    l = await lupa(pagina);
    assert.deepEqual([l.oculta, l.boton, l.activo], [true, "🔍 Lupa: OFF", false]);
  });
});

test("pointer movement draws nothing while the loupe is off, and the loupe alone while it is on", async () => {
  await conPagina(async (pagina) => {
    await preparar(pagina);
    const consultas = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = window.__APP__;
      const desde = () => ({ ...app.consultas });
      const hasta = (antes) => ({ A: app.consultas.A - antes.A, B: app.consultas.B - antes.B });
      let antes = desde();
      for (let i = 0; i < 5; i++) D.lupa.cursor(app.espacio.estado.paneles.A, 100 + i, 100, { clientX: 100 + i, clientY: 100 });
      await D.cuadro();
      const apagada = hasta(antes);
      D.lupa.alternarLupa();
      await D.cuadro();
      antes = desde();
      for (let i = 0; i < 5; i++) D.lupa.cursor(app.espacio.estado.paneles.A, 100 + i, 100, { clientX: 100 + i, clientY: 100 });
      await D.cuadro();
      return { apagada, encendida: hasta(antes) };
    });
    // A redraw of the panels asks for both views; the loupe, over panel A, for A's alone.
    assert.deepEqual(consultas, { apagada: { A: 0, B: 0 }, encendida: { A: 1, B: 0 } });
  });
});

test("the loupe sits 18 pixels below and right of the pointer, held 8 pixels inside the window", async () => {
  await conPagina(async (pagina) => {
    await preparar(pagina);
    await alternar(pagina);
    const casos = [
      { cx: 600, cy: 400, left: "618px", top: "418px" },
      { cx: 1900, cy: 500, left: "1742px", top: "518px" },
      { cx: 300, cy: 1070, left: "318px", top: "902px" },
      { cx: -40, cy: -30, left: "-22px", top: "-12px" },
    ];
    for (const { cx, cy, left, top } of casos) {
      await mover(pagina, "A", 500, 350, cx, cy);
      const l = await lupa(pagina);
      assert.deepEqual({ left: l.left, top: l.top }, { left, top }, `puntero en ${cx}, ${cy}`);
    }
  }, { ancho: 1920, alto: 1080 });
});

test("the loupe's backing store is 170 layout pixels at the display's pixel ratio", async () => {
  for (const [escala, lado] of [[1, 170], [2, 340], [1.25, 213]]) {
    await conPagina(async (pagina) => {
      await preparar(pagina);
      await alternar(pagina);
      await mover(pagina, "A", 500, 350, 600, 400);
      const l = await lupa(pagina);
      assert.deepEqual([l.ancho, l.alto], [lado, lado], `razón ${escala}`);
    }, { escala });
  }
});

test("the loupe magnifies the images 2.5 times about the pointer, on its dark ground, without markers or guide", async () => {
  await conPagina(async (pagina) => {
    await preparar(pagina);
    const r = await pagina.evaluate(async () => {
      const D = window.__DIBUJO__;
      const app = window.__APP__;
      const A = app.espacio.estado.paneles.A;
      // The image (fit 1.5) spans x 125..875 and y 50..650; black turns white at x 500.
      A.marcadores.push({ nx: 0.48, ny: 0.5, color: "#84cc16", nota: "" });
      Object.assign(A.guia, { activa: true, tipo: "h" });
      D.lupa.alternarLupa();
      D.lupa.cursor(A, 490, 350, { clientX: 500, clientY: 400 });
      await D.cuadro();
      const l = document.getElementById("lupa");
      const px = (x, y) => D.pixel(l, x, y);
      // 10 pixels right of the pointer lies the edge: 25 pixels right of the loupe's centre.
      const fila = [];
      // Row 60 crosses where the marker's disc would be; row 85 is the guide's line.
      for (const y of [60, 85]) for (let x = 20; x <= 150; x += 2) if (Math.abs(x - 85) > 13) fila.push({ x, y, color: px(x, y) });
      // Near the image's left edge the loupe shows its ground beside the picture.
      D.lupa.cursor(A, 130, 350, { clientX: 140, clientY: 400 });
      await D.cuadro();
      return { fila, suelo: px(40, 85), imagen: px(120, 85), esquina: px(2, 2) };
    });
    for (const { x, y, color } of r.fila) {
      colorCerca(color, x < 108 ? [0, 0, 0, 255] : x > 112 ? [255, 255, 255, 255] : color, 0, `${x}, ${y}`);
    }
    colorCerca(r.suelo, [11, 14, 19, 255], 0, "fondo");
    colorCerca(r.imagen, [0, 0, 0, 255], 0, "imagen");
    assert.equal(r.esquina[3], 0, "fuera del círculo");
  });
});
