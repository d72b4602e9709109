import { test } from "node:test";
import assert from "node:assert/strict";
import { panelInicial } from "../../../ui/model/estado.js";
import {
  crearDeslizadores,
  zoomRueda,
  elegirTipoGuia,
  rotacionDeGuia,
  restablecer,
  textoArchivo,
  textoFicha,
  Pulsacion,
} from "../../../ui/interaction/panel.js";

test("wheel steps are 0.15, kept to two places and held inside the zoom range", () => {
  const casos = [
    { desde: 1, delta: 120, pasos: 5, esperados: [0.85, 0.7, 0.55, 0.4, 0.4] },
    { desde: 5.8, delta: -1, pasos: 3, esperados: [5.95, 6, 6] },
    // A wheel with no vertical movement (horizontal only) counts as a step out.
    { desde: 1, delta: 0, pasos: 1, esperados: [0.85] },
    // The size of the delta does not matter: one event, one step.
    { desde: 1, delta: -5000, pasos: 1, esperados: [1.15] },
    // A zoom read from a file off the step grid comes back to two places.
    { desde: 1.234, delta: -1, pasos: 1, esperados: [1.38] },
  ];
  for (const { desde, delta, pasos, esperados } of casos) {
    let zoom = desde;
    const vistos = [];
    for (let i = 0; i < pasos; i++) vistos.push((zoom = zoomRueda(zoom, delta)));
    assert.deepEqual(vistos, esperados, `desde ${desde} con delta ${delta}`);
  }
});

test("slider labels follow the shortest decimal form and round halves upwards", () => {
  const p = panelInicial("A");
  const formato = Object.fromEntries(crearDeslizadores(p).map((d) => [d.parte, d.formato]));
  const casos = [
    ["brillo", 12.5, "12.5%"],
    ["rotacion", -0.5, "-0.5°"],
    ["rotacion", 1e-7, "0.0000001°"],
    ["brillo", 1e21, "1000000000000000000000%"],
    ["zoom", 1, "100%"],
    ["zoom", 0.55, "55%"],
    ["zoom", 0.405, "41%"],
    ["guia-angulo", -37.5, "-37.5°"],
    ["guia-desplazamiento", -12.4, "-12 px"],
    ["guia-desplazamiento", -2.5, "-2 px"],
    ["guia-desplazamiento", 2.5, "3 px"],
    ["guia-desplazamiento", -0.4, "0 px"],
  ];
  for (const [parte, valor, texto] of casos) assert.equal(formato[parte](valor), texto, `${parte} ${valor}`);
});

test("the sliders come in their fixed order and write only their own field", () => {
  const p = panelInicial("A");
  const deslizadores = crearDeslizadores(p);
  assert.deepEqual(
    deslizadores.map((d) => d.parte),
    ["brillo", "contraste", "grises", "rotacion", "zoom", "guia-angulo", "guia-desplazamiento"],
  );
  const valores = { brillo: 150, contraste: 40, grises: 0, rotacion: 12.5, zoom: 2.3, "guia-angulo": -20, "guia-desplazamiento": 7 };
  for (const d of deslizadores) d.escribir(valores[d.parte]);
  for (const d of deslizadores) assert.equal(d.leer(), valores[d.parte], d.parte);
  assert.deepEqual(
    { brillo: p.brillo, contraste: p.contraste, grises: p.grises, rotacion: p.rotacion, zoom: p.zoom, guia: p.guia },
    { brillo: 150, contraste: 40, grises: 0, rotacion: 12.5, zoom: 2.3, guia: { activa: false, tipo: "angle", angulo: -20, desplazamiento: 7 } },
  );
});

test("moving the guide angle switches the guide to a custom angle, the offset does not", () => {
  const p = panelInicial("B");
  const porParte = Object.fromEntries(crearDeslizadores(p).map((d) => [d.parte, d]));
  porParte["guia-desplazamiento"].escribir(30);
  assert.equal(p.guia.tipo, "h");
  porParte["guia-angulo"].escribir(15);
  assert.equal(p.guia.tipo, "angle");
});

test("guide type choices fix or keep the angle, and applying copies it to the rotation", () => {
  const guia = panelInicial("A").guia;
  const pasos = [
    { tipo: "v", angulo: 90, rotacion: 90 },
    { tipo: "angle", angulo: 90, rotacion: 90 },
    { tipo: "h", angulo: 0, rotacion: 0 },
  ];
  for (const { tipo, angulo, rotacion } of pasos) {
    elegirTipoGuia(guia, tipo);
    assert.deepEqual({ tipo: guia.tipo, angulo: guia.angulo }, { tipo, angulo });
    assert.equal(rotacionDeGuia(guia), rotacion);
  }
  guia.tipo = "angle";
  guia.angulo = -37.5;
  assert.equal(rotacionDeGuia(guia), -37.5);
  elegirTipoGuia(guia, "diagonal");
  assert.deepEqual({ tipo: guia.tipo, angulo: guia.angulo }, { tipo: "angle", angulo: -37.5 });
});

test("Restablecer resets the view but keeps the guide set-up, colour, markers and image", () => {
  const p = panelInicial("A");
  const imagen = { identidad: { nombre: "h.png", sha256: null }, fuente: null, ancho: 10, alto: 10 };
  const marcador = { nx: 0.5, ny: 0.5, color: "#06b6d4", nota: "" };
  Object.assign(p, { brillo: 50, contraste: 200, grises: 10, rotacion: 33, invertir: true, zoom: 3, pan: { x: 4, y: -9 }, color: "#84cc16", imagen });
  p.guia = { activa: true, tipo: "angle", angulo: 12.5, desplazamiento: -40 };
  p.marcadores.push(marcador);
  restablecer(p);
  assert.deepEqual(
    { brillo: p.brillo, contraste: p.contraste, grises: p.grises, rotacion: p.rotacion, invertir: p.invertir, zoom: p.zoom, pan: p.pan },
    { brillo: 100, contraste: 100, grises: 100, rotacion: 0, invertir: false, zoom: 1, pan: { x: 0, y: 0 } },
  );
  assert.deepEqual(p.guia, { activa: true, tipo: "angle", angulo: 12.5, desplazamiento: 0 });
  assert.equal(p.color, "#84cc16");
  assert.deepEqual(p.marcadores, [marcador]);
  assert.equal(p.imagen, imagen);
});

test("the file-name line tells a loaded image, an expected one, or none", () => {
  const p = panelInicial("A");
  assert.equal(textoArchivo(p), "Sin archivo");
  p.esperada = { nombre: "huella.png", sha256: null };
  assert.equal(textoArchivo(p), "huella.png (por cargar)");
  p.esperada = null;
  p.imagen = { identidad: { nombre: "huella.png", sha256: null }, fuente: null, ancho: 500, alto: 400 };
  assert.equal(textoArchivo(p), "huella.png (500×400 px)");
});

test("a chip reads the number and, when there is one, the note after an em dash", () => {
  assert.equal(textoFicha(3, ""), "#3");
  assert.equal(textoFicha(2, "bifurcación"), "#2 — bifurcación");
});

test("a press counts as a click while the length of its path stays within 4 px", () => {
  const casos = [
    { nombre: "no movement", camino: [], clic: true },
    { nombre: "4 px in one step", camino: [[4, 0]], clic: true },
    { nombre: "4 px in two steps", camino: [[2, 0], [4, 0]], clic: true },
    { nombre: "5 px diagonal step", camino: [[3, 4]], clic: false },
    { nombre: "3 px out and 3 back", camino: [[3, 0], [0, 0]], clic: false },
  ];
  for (const { nombre, camino, clic } of casos) {
    const pulsacion = new Pulsacion(0, 0);
    for (const [x, y] of camino) pulsacion.mover(x, y);
    assert.equal(pulsacion.esClic, clic, nombre);
  }
  const pulsacion = new Pulsacion(10, 10);
  assert.deepEqual(pulsacion.mover(13, 6), { dx: 3, dy: -4 });
  assert.deepEqual(pulsacion.mover(13, 8), { dx: 0, dy: 2 });
  assert.equal(pulsacion.recorrido, 7);
});
