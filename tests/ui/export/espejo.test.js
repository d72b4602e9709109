// The mirror in the exports' texts and pixels: the enhanced image's name, the
// sheet's settings line, and rows flipped pixel for pixel.
import { test } from "node:test";
import assert from "node:assert/strict";
import { panelInicial } from "../../../ui/model/estado.js";
import { nombreRealzada } from "../../../ui/files/nombres.js";
import { resumenAjustes } from "../../../ui/export/hoja.js";
import { voltearFilas } from "../../../ui/export/giro.js";

function panel(ajustes) {
  const p = { ...panelInicial("A"), ...ajustes };
  p.imagen = { identidad: { nombre: "huella.png", sha256: null }, fuente: /** @type {any} */ ({}), ancho: 1, alto: 1 };
  return p;
}

test("the mirror shows in the name and in the settings line only when on, after the inversion", () => {
  const casos = [
    { ajustes: {}, nombre: "huella_REALZADA_B100_C100_G100.png", resumen: "Invertir:No Zoom:100%" },
    { ajustes: { espejo: true }, nombre: "huella_REALZADA_B100_C100_G100_ESP.png", resumen: "Invertir:No Espejo:Sí Zoom:100%" },
    { ajustes: { espejo: true, invertir: true, rotacion: -90 }, nombre: "huella_REALZADA_B100_C100_G100_R-90_INV_ESP.png", resumen: "Rot:-90° Invertir:Sí Espejo:Sí Zoom:100%" },
  ];
  for (const { ajustes, nombre, resumen } of casos) {
    const p = panel(ajustes);
    assert.equal(nombreRealzada(p), nombre);
    assert.ok(resumenAjustes(p).endsWith(resumen), resumenAjustes(p));
  }
});

test("rows are flipped in place, every pixel to exactly one place", () => {
  const pixeles = Uint32Array.from([1, 2, 3, 4, 5, 6]);
  voltearFilas(pixeles, 3);
  assert.deepEqual([...pixeles], [3, 2, 1, 6, 5, 4]);
  voltearFilas(pixeles, 3);
  assert.deepEqual([...pixeles], [1, 2, 3, 4, 5, 6]);
  const columna = Uint32Array.from([7, 8]);
  voltearFilas(columna, 1);
  assert.deepEqual([...columna], [7, 8]);
});
