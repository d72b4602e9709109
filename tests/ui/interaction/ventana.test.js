import { test } from "node:test";
import assert from "node:assert/strict";
import { superposicionInicial } from "../../../ui/model/estado.js";
import { centrarCapa, crearDeslizadoresSuperposicion } from "../../../ui/interaction/ventana.js";

const porId = (s) => Object.fromEntries(crearDeslizadoresSuperposicion(s).map((d) => [d.id, d]));

test("overlay sliders write percent sliders as fractions and show them as whole percents", () => {
  const s = superposicionInicial();
  const d = porId(s);
  const casos = [
    ["sup-opacidad", 37, () => s.opacidad, 0.37, "37%"],
    ["sup-escala", 50, () => s.escala, 0.5, "50%"],
    ["sup-rotacion", -12.5, () => s.rotacion, -12.5, "-12.5°"],
    ["sup-rotacion", -1e-7, () => s.rotacion, -1e-7, "-0.0000001°"],
    ["sup-x", -731.2, () => s.desplazamiento.x, -731.2, "-731 px"],
    ["sup-y", 2.5, () => s.desplazamiento.y, 2.5, "3 px"],
  ];
  for (const [id, posicion, campo, valor, texto] of casos) {
    d[id].escribir(posicion);
    assert.equal(campo(), valor, id);
    assert.equal(d[id].leer(), posicion, id);
    assert.equal(d[id].formato(d[id].leer()), texto, id);
  }
});

test("a fraction read from a file shows as the nearest whole percent, halves upwards", () => {
  const s = superposicionInicial();
  Object.assign(s, { opacidad: 0.125, escala: 0.625 });
  const d = porId(s);
  assert.equal(d["sup-opacidad"].leer(), 13);
  assert.equal(d["sup-escala"].formato(d["sup-escala"].leer()), "63%");
});

test("the sliders follow a replaced offset object, as an opened session leaves it", () => {
  const s = superposicionInicial();
  const d = porId(s);
  Object.assign(s, { desplazamiento: { x: 7, y: -3 } });
  assert.deepEqual([d["sup-x"].leer(), d["sup-y"].leer()], [7, -3]);
});

test("Centrar capa resets rotation, offset and scale; opacity and the top layer stay", () => {
  const s = { ...superposicionInicial(), superior: "A", opacidad: 0.3, rotacion: 20, desplazamiento: { x: 5, y: -8 }, escala: 1.4 };
  centrarCapa(s);
  assert.deepEqual(
    { superior: s.superior, opacidad: s.opacidad, rotacion: s.rotacion, desplazamiento: s.desplazamiento, escala: s.escala },
    { superior: "A", opacidad: 0.3, rotacion: 0, desplazamiento: { x: 0, y: 0 }, escala: 1 },
  );
});
