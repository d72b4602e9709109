import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEstado } from "../../../ui/model/estado.js";
import {
  areaImagen,
  cajasPaneles,
  disposicionHoja,
  encuadre,
  geometriaHoja,
  lineaCaso,
  nombreImagen,
  partirLineas,
  resumenAjustes,
  resumenSuperposicion,
  textoMarcadores,
  textoObservacion,
  tituloHoja,
} from "../../../ui/export/hoja.js";

/** A measuring surface on which every character is 10 pixels wide. */
const medidor = () => ({ font: "", measureText: (/** @type {string} */ t) => ({ width: t.length * 10 }) });

const marcador = (nota = "") => ({ nx: 0.5, ny: 0.5, color: "#ef4444", nota });
const imagen = (nombre, sha256 = "f".repeat(64)) => ({ identidad: { nombre, sha256 }, fuente: null, ancho: 500, alto: 400 });
const DATOS = { caso: "", operador: "", observacion: "" };

test("partirLineas splits at single spaces and never breaks a word", () => {
  const casos = [
    // texto, ancho, líneas
    ["", 50, [""]],
    ["uno", 50, ["uno"]],
    ["uno dos tres", 70, ["uno dos", "tres"]],
    ["uno dos tres", 69, ["uno", "dos", "tres"]],
    ["palabralarguísima corta", 50, ["palabralarguísima", "corta"]],
    ["a  b", 100, ["a  b"]],
    ["aaaa  bbbb", 50, ["aaaa ", "bbbb"]],
    ["  a", 100, ["a"]],
    ["a ", 100, ["a "]],
  ];
  for (const [texto, ancho, lineas] of casos) {
    assert.deepEqual(partirLineas(medidor(), texto, ancho), lineas, JSON.stringify([texto, ancho]));
  }
});

test("the sheet's vertical layout follows the observation and the longer marker list", () => {
  const casos = [
    // L, M, hT, yP, yM, hM, alto
    [1, 1, 92, 128, 884, 172, 1080],
    [1, 6, 92, 128, 884, 172, 1080],
    [1, 7, 92, 128, 884, 189, 1097],
    [3, 1, 128, 164, 920, 172, 1116],
    [1, 8, 92, 128, 884, 208, 1116],
  ];
  for (const [L, M, hT, yP, yM, hM, alto] of casos) {
    assert.deepEqual(geometriaHoja(L, M), { hT, yP, yM, hM, alto }, `L=${L} M=${M}`);
  }
});

test("the wrapped texts of a workspace give the sheet's size", () => {
  // At 10 px a character, the observation wraps at 183 characters and each list at 89,
  // so a marker with an 80-character note fills a list line alone.
  const palabras = (n) => Array.from({ length: n }, () => "abcdefghi").join(" ");
  const larga = "n".repeat(80);
  const casos = [
    { nombre: "empty observation, no markers", obs: "", A: 0, B: 0, L: 1, M: 1, hT: 92, hM: 172, alto: 1080 },
    { nombre: "three observation lines", obs: palabras(50), A: 0, B: 0, L: 3, M: 1, hT: 128, hM: 172, alto: 1116 },
    { nombre: "eight lines in B, two in A", obs: "", A: 2, B: 8, L: 1, M: 8, hT: 92, hM: 208, alto: 1116 },
  ];
  for (const c of casos) {
    const estado = crearEstado();
    estado.paneles.A.marcadores = Array.from({ length: c.A }, () => marcador(larga));
    estado.paneles.B.marcadores = Array.from({ length: c.B }, () => marcador(larga));
    const d = disposicionHoja(medidor(), estado, { ...DATOS, observacion: c.obs });
    assert.equal(d.observacion.length, c.L, c.nombre);
    assert.equal(Math.max(d.listas[0].length, d.listas[1].length), c.M, c.nombre);
    assert.deepEqual([d.hT, d.hM, d.alto], [c.hT, c.hM, c.alto], c.nombre);
  }
  const vacio = disposicionHoja(medidor(), crearEstado(), DATOS);
  assert.deepEqual(vacio.observacion, ["Observación: —"]);
  assert.deepEqual(vacio.listas, [["Sin marcadores registrados."], ["Sin marcadores registrados."]]);
});

test("the measuring font is the 13 px text font", () => {
  const m = medidor();
  disposicionHoja(m, crearEstado(), DATOS);
  assert.match(m.font, /^13px .*Segoe UI/);
});

test("marker lists number the markers and put notes in parentheses", () => {
  const estado = crearEstado();
  const p = estado.paneles.A;
  assert.equal(textoMarcadores(p), "Sin marcadores registrados.");
  p.marcadores = [marcador(), marcador("delta"), marcador("bifurcación (izq.)")];
  assert.equal(textoMarcadores(p), "#1 · #2 (delta) · #3 (bifurcación (izq.))");
});

test("panel settings and overlay settings are summarised in one line", () => {
  const estado = crearEstado();
  assert.equal(resumenAjustes(estado.paneles.A), "Brillo:100% Contraste:100% Grises:100% Rot:0° Invertir:No Zoom:100%");
  Object.assign(estado.paneles.B, { brillo: 120.5, contraste: 30, grises: 0, rotacion: -12.5, invertir: true, zoom: 1.25 });
  assert.equal(resumenAjustes(estado.paneles.B), "Brillo:120.5% Contraste:30% Grises:0% Rot:-12.5° Invertir:Sí Zoom:125%");

  const s = estado.superposicion;
  assert.equal(resumenSuperposicion(s), "Opacidad superior:50% · Rot sup:0° · Desplazamiento:(0, 0) px de la base · Escala sup:100%");
  Object.assign(s, { opacidad: 0.35, rotacion: 7.25, desplazamiento: { x: 12.5, y: -2.5 }, escala: 1.5 });
  assert.equal(resumenSuperposicion(s), "Opacidad superior:35% · Rot sup:7.25° · Desplazamiento:(13, -2) px de la base · Escala sup:150%");
  s.desplazamiento = { x: -0.4, y: -731.5 };
  assert.match(resumenSuperposicion(s), /Desplazamiento:\(0, -731\) px/);
  s.colores = true;
  assert.match(resumenSuperposicion(s), /Escala sup:150% Colores:Sí$/, "the colour view ends the line");
  Object.assign(estado.paneles.A, { rotacion: 1e-7, brillo: 20.0000005 });
  assert.match(resumenAjustes(estado.paneles.A), /^Brillo:20.0000005% .* Rot:0.0000001° /);
});

test("title, case line and observation carry their placeholders", () => {
  const estado = crearEstado();
  assert.equal(tituloHoja(estado), "Comparador de huellas VELDORANTIKA PRINT — Modo Lado a Lado");
  estado.superposicion.activa = true;
  assert.equal(tituloHoja(estado), "Comparador de huellas VELDORANTIKA PRINT — Modo Superposición");

  const momento = new Date(2025, 2, 5, 21, 5, 7);
  assert.equal(
    lineaCaso(DATOS, momento),
    "Caso / Folio: Sin expediente   |   Operador: No especificado   |   Fecha/Hora: 5/3/2025, 9:05:07 p.\u00a0m.",
  );
  assert.match(lineaCaso({ caso: "EXP-1", operador: "Ana", observacion: "" }, momento), /^Caso \/ Folio: EXP-1 {3}\| {3}Operador: Ana {3}\|/);
  assert.equal(textoObservacion({ ...DATOS, observacion: "crestas tenues" }), "Observación: crestas tenues");
});

test("an image that is only expected is not named on the sheet", () => {
  const estado = crearEstado();
  const { A, B } = estado.paneles;
  A.imagen = imagen("muestra.png");
  B.esperada = { nombre: "referencia.bmp", sha256: null };
  assert.deepEqual([nombreImagen(A), nombreImagen(B)], ["muestra.png", "Sin imagen cargada"]);
});

test("side by side gives two boxes, the overlay one wide box of panel A", () => {
  const estado = crearEstado();
  const { A, B } = estado.paneles;
  A.imagen = imagen("a.png");
  B.imagen = imagen("b.jpg");
  const lado = cajasPaneles(estado);
  assert.deepEqual(
    lado.map(({ panel, x, ancho, cabecera }) => [panel.id, x, ancho, cabecera]),
    [
      ["A", 24, 924, "Muestra A — Captura / Dubitada (FS88) — a.png"],
      ["B", 972, 924, "Muestra B — Referencia / Cotejo — b.jpg"],
    ],
  );
  assert.equal(lado[1].resumen, resumenAjustes(B));

  estado.superposicion.activa = true;
  estado.superposicion.superior = "A";
  B.imagen = null;
  const [caja, ...otras] = cajasPaneles(estado);
  assert.deepEqual(otras, []);
  assert.deepEqual([caja.panel, caja.x, caja.ancho], [A, 24, 1872]);
  assert.equal(caja.cabecera, "Superposición: Base B (Sin imagen cargada) + Superior A (a.png)");
  assert.equal(caja.resumen, resumenSuperposicion(estado.superposicion));
});

test("a panel's view is scaled uniformly and centred in its image area", () => {
  const yP = 128;
  const lado = areaImagen(24, 924, yP);
  const ancha = areaImagen(24, 1872, yP);
  assert.deepEqual(lado, { x: 38, y: 192, ancho: 896, alto: 660 });
  assert.deepEqual(ancha, { x: 38, y: 192, ancho: 1844, alto: 660 });
  const casos = [
    // área, vista, resultado
    [lado, { ancho: 448, alto: 330 }, { x: 38, y: 192, escala: 2 }],
    [lado, { ancho: 896, alto: 330 }, { x: 38, y: 192 + 165, escala: 1 }],
    [lado, { ancho: 100, alto: 660 }, { x: 38 + 398, y: 192, escala: 1 }],
    [lado, { ancho: 40, alto: 30 }, { x: 38 + 8, y: 192, escala: 22 }],
    [ancha, { ancho: 1200, alto: 600 }, { x: 38 + 262, y: 192, escala: 1.1 }],
  ];
  for (const [area, vista, esperado] of casos) {
    const e = encuadre(area, vista);
    assert.ok(Math.abs(e.x - esperado.x) < 1e-9 && Math.abs(e.y - esperado.y) < 1e-9 && Math.abs(e.escala - esperado.escala) < 1e-12, JSON.stringify([vista, e]));
  }
  for (const vista of [{ ancho: 0, alto: 0 }, { ancho: 0, alto: 300 }, { ancho: 400, alto: 0 }]) {
    assert.equal(encuadre(lado, vista), null);
  }
});
