// Two prints whose corresponding features are known, for the overlay tests:
// the base print, 400 × 300, with round dots (red on black) at known points,
// and the same print as another reader took it: scaled by 0.75, turned by 10°
// and shifted, on a canvas of 300 × 240 (green dots on black). Laid over each
// other with the overlay's own controls (rotation −10°, the offset worked
// out below, scale 80 % once B's zoom is 1.25) every dot of one lies on its
// dot of the other.
import { readFile } from "node:fs/promises";
import { codificar } from "../ui/export/png.js";
import { rotarPunto } from "../../ui/view/geometria.js";

export const BASE = { ancho: 400, alto: 300 };
export const SUPERIOR = { ancho: 300, alto: 240 };
/** The dots' centres in the base print, pixels. */
export const PUNTOS = [[80, 70], [300, 60], [200, 150], [120, 240], [330, 220], [250, 110]];
const RADIO = 5;
const GIRO = 10;
const FACTOR = 0.75;
const CORRIDA = { x: 12, y: -8 };

/** Where a base point lies in the top print. @param {number[]} p */
function enSuperior([x, y]) {
  const v = rotarPunto({ x: (x - BASE.ancho / 2) * FACTOR, y: (y - BASE.alto / 2) * FACTOR }, GIRO);
  return [v.x + SUPERIOR.ancho / 2 + CORRIDA.x, v.y + SUPERIOR.alto / 2 + CORRIDA.y];
}

/** Round dots, their edges antialiased, of one colour channel on black. */
function puntos(tamano, centros, radio, canal) {
  const rgba = new Uint8Array(tamano.ancho * tamano.alto * 4);
  const n = 4;
  for (let y = 0; y < tamano.alto; y++) {
    for (let x = 0; x < tamano.ancho; x++) {
      let cubierto = 0;
      for (const [cx, cy] of centros) {
        if (Math.abs(x + 0.5 - cx) > radio + 1 || Math.abs(y + 0.5 - cy) > radio + 1) continue;
        for (let j = 0; j < n; j++) for (let i = 0; i < n; i++) {
          if (Math.hypot(x + (i + 0.5) / n - cx, y + (j + 0.5) / n - cy) <= radio) cubierto++;
        }
      }
      const o = (y * tamano.ancho + x) * 4;
      rgba[o + canal] = Math.round((255 * Math.min(cubierto, n * n)) / (n * n));
      rgba[o + 3] = 255;
    }
  }
  return codificar(tamano.ancho, tamano.alto, rgba);
}

export const pngBase = () => puntos(BASE, PUNTOS, RADIO, 0);
export const pngSuperior = () => puntos(SUPERIOR, PUNTOS.map(enSuperior), RADIO * FACTOR, 1);

/**
 * The overlay's offset that lays the top print on the base: the shift,
 * brought back from the top print's pixels into base pixels at the zoom
 * (zoom × ratio × overlay scale of the top) the top is drawn with.
 * @param {number} zoomSuperior @param {number} escala
 */
export function desplazamientoAlineado(zoomSuperior, escala) {
  const razon = BASE.ancho / SUPERIOR.ancho;
  const v = rotarPunto(CORRIDA, -GIRO);
  const k = razon * zoomSuperior * escala;
  return { x: -k * v.x, y: -k * v.y };
}

export const GIRO_ALINEADO = -GIRO;

const MANCHAS = await readFile(new URL("./manchas.js", import.meta.url), "utf8");

/**
 * The dots of both prints where panel A's canvas shows them after the next
 * redraw, paired: each base dot with the top dot nearest to where it is
 * expected, `corrida` (layout pixels) away from it.
 * @param {import("playwright-core").Page} pagina @param {{ x: number, y: number }} [corrida]
 */
export async function parejas(pagina, corrida = { x: 0, y: 0 }) {
  await pagina.evaluate(MANCHAS);
  const { base, superior } = await pagina.evaluate(async () => {
    await new Promise((listo) => requestAnimationFrame(() => requestAnimationFrame(listo)));
    return window.__MANCHAS__('#panel-A [data-parte="lienzo"]');
  });
  const lejos = (s, b) => Math.hypot(s.x - b.x - corrida.x, s.y - b.y - corrida.y);
  return base.flatMap((b) => {
    let mejor = null;
    for (const s of superior) if (!mejor || lejos(s, b) < lejos(mejor, b)) mejor = s;
    // A top dot off the canvas leaves its base dot without a pair.
    return mejor && lejos(mejor, b) < 10 ? [{ base: b, superior: mejor, distancia: lejos(mejor, b) }] : [];
  });
}
