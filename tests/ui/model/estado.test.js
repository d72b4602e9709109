import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEspacio, panelInicial, capas, mismaIdentidad, COLORES, COLOR_INICIAL, IDS_PANELES } from "../../../ui/model/estado.js";

test("a fresh panel holds the documented defaults, full grayscale included", () => {
  for (const id of IDS_PANELES) {
    const p = panelInicial(id);
    assert.equal(p.id, id);
    assert.deepEqual(
      { brillo: p.brillo, contraste: p.contraste, grises: p.grises, rotacion: p.rotacion, invertir: p.invertir, zoom: p.zoom, pan: p.pan, color: p.color },
      { brillo: 100, contraste: 100, grises: 100, rotacion: 0, invertir: false, zoom: 1, pan: { x: 0, y: 0 }, color: "#ef4444" },
    );
    assert.deepEqual(p.guia, { activa: false, tipo: "h", angulo: 0, desplazamiento: 0 });
    assert.equal(p.imagen, null);
    assert.equal(p.esperada, null);
    assert.equal(p.pantallaV1, null);
    assert.deepEqual(p.marcadores, []);
  }
  assert.equal(panelInicial("A").titulo, "Muestra A — Captura / Dubitada (FS88)");
  assert.equal(panelInicial("B").titulo, "Muestra B — Referencia / Cotejo");
});

test("fresh panels share no nested objects", () => {
  const { estado } = crearEspacio();
  estado.paneles.A.pan.x = 5;
  estado.paneles.A.guia.activa = true;
  assert.equal(estado.paneles.B.pan.x, 0);
  assert.equal(estado.paneles.B.guia.activa, false);
  assert.equal(panelInicial("A").pan.x, 0);
});

test("the workspace starts unchanged with the initial overlay", () => {
  const espacio = crearEspacio();
  assert.equal(espacio.hayCambios, false);
  assert.deepEqual(espacio.estado.superposicion, {
    activa: false, superior: "B", opacidad: 0.5, rotacion: 0, desplazamiento: { x: 0, y: 0 }, escala: 1, pantallaV1: null, colores: false,
  });
});

test("capas puts B on top only for 'B'", () => {
  const { estado } = crearEspacio();
  const { A, B } = estado.paneles;
  for (const [superior, base, arriba] of [["B", A, B], ["A", B, A], ["x", B, A]]) {
    estado.superposicion.superior = /** @type {any} */ (superior);
    const c = capas(estado);
    assert.equal(c.base, base);
    assert.equal(c.superior, arriba);
  }
});

test("mismaIdentidad compares digests when both have one, else names", () => {
  const d1 = "a".repeat(64), d2 = "b".repeat(64);
  const casos = [
    [{ nombre: "h.png", sha256: d1 }, { nombre: "h.png", sha256: d2 }, false],
    [{ nombre: "h.png", sha256: d1 }, { nombre: "h.png", sha256: null }, true],
    [{ nombre: "h.png", sha256: d1 }, { nombre: "otra.png", sha256: d1 }, true],
    [{ nombre: "h.png", sha256: null }, { nombre: "H.png", sha256: null }, false],
  ];
  for (const [a, b, esperado] of casos) assert.equal(mismaIdentidad(a, b), esperado);
});

test("palette order and initial colour", () => {
  assert.deepEqual(COLORES.map((c) => c.nombre), ["Rojo", "Ámbar", "Cian", "Lima"]);
  assert.equal(COLOR_INICIAL, "#ef4444");
});
