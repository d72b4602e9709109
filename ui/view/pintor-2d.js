// The 2D painter: prints and their markers drawn with the 2D context, through
// the colour filter computed by the program itself (the exact integer path of
// the exports). It draws the exports' surfaces, the panels where WebGL2 cannot
// be had, and stands in for the GPU painter while its context is lost.
import { aPantalla, pasosCentrado } from "./geometria.js";
import { imagenFiltrada } from "./filtro.js";
import { MARCADOR, alfaMarcadores } from "./forma.js";

/**
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {import("./pintor.js").Pintor} Pintor
 * @typedef {CanvasRenderingContext2D | OffscreenCanvasRenderingContext2D} Superficie
 */

/** @type {Pintor} */
export const PINTOR_2D = Object.freeze({
  // The filtered copies are kept and let go by the filter's own cache.
  conservar() {},

  en2d() {
    return true;
  },

  dibujar(lista, _vista, _razon, superficie) {
    dibujarCapas(superficie, lista, true);
  },

  lupa(superficie, lista, aLupa, lado, _razon, fondo) {
    const mitad = lado / 2;
    superficie.clearRect(0, 0, lado, lado);
    superficie.save();
    superficie.beginPath();
    superficie.arc(mitad, mitad, mitad, 0, 2 * Math.PI);
    superficie.clip();
    superficie.fillStyle = fondo;
    superficie.fillRect(0, 0, lado, lado);
    try {
      superficie.transform(...aLupa);
      for (const capa of lista) dibujarCapa(superficie, capa);
    } finally {
      superficie.restore();
    }
  },
});

/**
 * Draws layers in order, then, if asked, their markers, so that every image
 * lies under every marker.
 * @param {Superficie} superficie @param {Capa[]} lista @param {boolean} conMarcadores
 */
export function dibujarCapas(superficie, lista, conMarcadores) {
  for (const capa of lista) dibujarCapa(superficie, capa);
  if (conMarcadores) for (const capa of lista) dibujarMarcadores(superficie, capa);
}

/**
 * One layer's image on a 2D surface, filtered, at the layer's opacity and
 * placement, on top of the transform the surface already has. The image is
 * drawn from a filtered copy as sharp as the surface draws it.
 * @param {Superficie} superficie @param {Capa} capa
 */
export function dibujarCapa(superficie, capa) {
  const { imagen, tinte, panel } = capa;
  superficie.save();
  // Restored even when the filtered copy cannot be made (no memory for it).
  try {
    // In the colour view each print is drawn whole into its own channels: the
    // base over what lies below, the top added to it, so that where both lie
    // the pixel holds the base's grey in red and the top's in green and blue.
    superficie.globalAlpha = tinte ? 1 : capa.opacidad;
    superficie.globalCompositeOperation = tinte === "cian" ? "lighter" : "source-over";
    superficie.imageSmoothingEnabled = true;
    superficie.imageSmoothingQuality = "high";
    // The canvas composes the steps itself, as it always has: the same matrix
    // handed over whole rounds differently and moves the edges of a turned print.
    const pasos = pasosCentrado(capa.t);
    superficie.translate(pasos.x, pasos.y);
    superficie.rotate(pasos.radianes);
    superficie.scale(pasos.ex, pasos.ey);
    const m = superficie.getTransform();
    const densidad = Math.sqrt(Math.abs(m.a * m.d - m.b * m.c));
    const ajustes = tinte ? { brillo: panel.brillo, contraste: panel.contraste, grises: panel.grises, invertir: panel.invertir, tinte } : panel;
    const fuente = imagenFiltrada(ajustes, imagen, densidad);
    superficie.drawImage(fuente, -imagen.ancho / 2, -imagen.alto / 2, imagen.ancho, imagen.alto);
  } finally {
    superficie.restore();
  }
}

/**
 * A layer's numbered markers: a dot on the marked point and, up and to the
 * right on screen whatever the rotation, a disc with the marker's number. Sizes
 * are layout pixels and do not follow the zoom.
 * @param {Superficie} superficie @param {Capa} capa
 */
export function dibujarMarcadores(superficie, capa) {
  const m = MARCADOR;
  superficie.save();
  superficie.globalAlpha = alfaMarcadores(capa);
  superficie.globalCompositeOperation = "source-over";
  superficie.setLineDash([]);
  superficie.textAlign = "center";
  superficie.textBaseline = "middle";
  superficie.font = m.fuenteNumero;
  capa.panel.marcadores.forEach((marcador, i) => {
    const p = aPantalla(capa.t, capa.imagen, marcador.nx, marcador.ny);
    const q = { x: p.x + m.salto, y: p.y - m.salto };
    superficie.fillStyle = marcador.color;
    superficie.strokeStyle = marcador.color;

    superficie.beginPath();
    superficie.arc(p.x, p.y, m.radioPunto, 0, 2 * Math.PI);
    superficie.fill();

    superficie.beginPath();
    superficie.moveTo(p.x, p.y);
    superficie.lineTo(q.x, q.y);
    superficie.lineWidth = m.grosorGuia;
    superficie.stroke();

    superficie.beginPath();
    superficie.arc(q.x, q.y, m.radioDisco, 0, 2 * Math.PI);
    superficie.fill();
    superficie.lineWidth = m.grosorContorno;
    superficie.strokeStyle = m.colorContorno;
    superficie.stroke();

    superficie.fillStyle = m.colorNumero;
    superficie.fillText(String(i + 1), q.x, q.y + m.bajadaNumero);
  });
  superficie.restore();
}

