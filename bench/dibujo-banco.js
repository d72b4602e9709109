// In-page side of the drawing benchmark: builds a workspace with two prints
// drawn by code and times, on the page's own canvases, a redraw after a drag
// step, a redraw after a brightness step, and the raw cost of drawing the same
// bitmaps with the same transforms and no filter.
import { crearEspacio } from "../ui/model/estado.js";
import { capasVisibles } from "../ui/view/geometria.js";
import { dibujarCapa, dibujarPanel, prepararDibujo } from "../ui/view/dibujo.js";

/** A print-like picture: concentric ridges of about 9 pixels' period. */
async function huella(lado, fase) {
  const datos = new ImageData(lado, lado);
  const d = datos.data;
  const c = lado / 2;
  for (let y = 0; y < lado; y++) {
    for (let x = 0; x < lado; x++) {
      const r = Math.hypot(x - c + fase, y - c);
      const v = 128 + 110 * Math.sin(r / 1.4 + fase);
      const i = 4 * (y * lado + x);
      d[i] = v;
      d[i + 1] = v * 0.9;
      d[i + 2] = v * 0.8;
      d[i + 3] = 255;
    }
  }
  const fuente = await createImageBitmap(datos);
  return { identidad: { nombre: `huella-${lado}.png`, sha256: null }, fuente, ancho: lado, alto: lado };
}

function lienzo(vista, razon) {
  const c = document.createElement("canvas");
  c.style.width = `${vista.ancho}px`;
  c.style.height = `${vista.alto}px`;
  c.width = Math.round(vista.ancho * razon);
  c.height = Math.round(vista.alto * razon);
  document.body.append(c);
  return c;
}

/** The unfiltered reference: the same layers, transforms and smoothing, straight from the bitmaps. */
function dibujarCrudo(ctx, lista, calidad) {
  for (const { imagen, t, opacidad } of lista) {
    ctx.save();
    ctx.globalAlpha = opacidad;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = calidad;
    ctx.translate(t.centro.x, t.centro.y);
    ctx.rotate((t.grados * Math.PI) / 180);
    ctx.scale(t.escala, t.escala);
    ctx.drawImage(imagen.fuente, -imagen.ancho / 2, -imagen.alto / 2, imagen.ancho, imagen.alto);
    ctx.restore();
  }
}

const mediana = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

/**
 * @param {{ lado: number, superpuesta: boolean, repeticiones: number, calidadCruda: ImageSmoothingQuality }} o
 */
async function medir({ lado, superpuesta, repeticiones, calidadCruda }) {
  document.body.replaceChildren();
  const razon = window.devicePixelRatio || 1;
  const { estado } = crearEspacio();
  const { A, B } = estado.paneles;
  A.imagen = await huella(lado, 0);
  B.imagen = await huella(lado, 2);
  Object.assign(A, { rotacion: 12, grises: 100, brillo: 110 });
  Object.assign(B, { rotacion: -7, grises: 60, contraste: 120 });
  estado.superposicion.activa = superpuesta;
  // A full copy finished ahead of the background asks for a redraw; it finds nothing to repaint.
  const lupa = document.createElement("canvas");
  lupa.id = "lupa";
  lupa.hidden = true;
  document.body.append(lupa);
  const sinVista = { lienzo: lupa, vista: () => ({ ancho: 0, alto: 0 }) };
  prepararDibujo({ espacio: { estado, hayCambios: false }, controladores: { A: sinVista, B: sinVista } });
  const vistas = superpuesta ? { A: { ancho: 1800, alto: 600 } } : { A: { ancho: 900, alto: 600 }, B: { ancho: 900, alto: 600 } };
  const paneles = Object.entries(vistas).map(([id, vista]) => {
    const c = lienzo(vista, razon);
    const ctx = c.getContext("2d");
    return { panel: estado.paneles[id], vista, ctx };
  });
  // Drawing is recorded and rasterised later; reading one pixel makes it happen now.
  const terminar = () => { for (const { ctx } of paneles) ctx.getImageData(0, 0, 1, 1); };
  const redibujo = (dibujar) => {
    const t0 = performance.now();
    for (const p of paneles) {
      p.ctx.setTransform(razon, 0, 0, razon, 0, 0);
      dibujar(p);
    }
    terminar();
    return performance.now() - t0;
  };
  const pantalla = (p) => dibujarPanel(p.ctx, estado, p.panel, p.vista);
  const crudo = (p) => {
    p.ctx.clearRect(0, 0, p.vista.ancho, p.vista.alto);
    dibujarCrudo(p.ctx, capasVisibles(estado, p.panel.id, p.vista), calidadCruda);
  };

  // As on screen: a first redraw leaves copies at the displayed resolution; the
  // full-resolution ones, which the background would build, are completed now.
  const completar = (panel) => {
    const c = new OffscreenCanvas(1, 1).getContext("2d");
    dibujarCapa(c, { panel, imagen: panel.imagen, t: { centro: { x: 0, y: 0 }, escala: 1, grados: 0, ajuste: 1 }, opacidad: 1 });
  };
  redibujo(pantalla);
  const t0 = performance.now();
  completar(A);
  completar(B);
  const completa = (performance.now() - t0) / 2;

  const tiempos = { crudo: [], arrastre: [], brillo: [], crudoZoom: [], arrastreZoom: [] };
  for (let i = 0; i < 3; i++) { redibujo(crudo); redibujo(pantalla); }
  for (let i = 0; i < repeticiones; i++) {
    tiempos.crudo.push(redibujo(crudo));
    A.pan.x += i % 2 ? -3 : 3;
    tiempos.arrastre.push(redibujo(pantalla));
  }
  // One slider step changes one panel's brightness; both canvases are redrawn.
  for (let i = 0; i < repeticiones; i++) {
    A.brillo += i % 2 ? -1 : 1;
    tiempos.brillo.push(redibujo(pantalla));
  }
  // Zoomed in, the full-resolution copies are drawn.
  for (const panel of [A, B]) panel.zoom = 3;
  completar(A);
  for (let i = 0; i < 3; i++) { redibujo(crudo); redibujo(pantalla); }
  for (let i = 0; i < repeticiones; i++) {
    tiempos.crudoZoom.push(redibujo(crudo));
    A.pan.x += i % 2 ? -3 : 3;
    tiempos.arrastreZoom.push(redibujo(pantalla));
  }
  for (const p of [A, B]) p.imagen.fuente.close();
  const m = Object.fromEntries(Object.entries(tiempos).map(([k, v]) => [k, mediana(v)]));
  return { completa, ...m };
}

window.__BANCO__ = { medir };
