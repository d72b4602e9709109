import { test, describe, mock, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { datosCaso, panelInicial } from "../../../ui/model/estado.js";
import {
  casoParaNombre,
  nombreHoja,
  nombreMarcadoresJson,
  nombreMarcadoresTxt,
  nombreRealzada,
  nombreSesion,
  nombreSeguro,
} from "../../../ui/files/nombres.js";

/** The case data as the case bar's three fields would hold them, trimmed as the files use them. */
function barraCaso(caso = "", operador = "", observacion = "") {
  return datosCaso({ caso, operador, observacion });
}

describe("nombreSeguro", () => {
  const casos = [
    { texto: "", nombre: "" },
    { texto: "EXP-2026/014 ñ", nombre: "EXP-2026_014__" },
    { texto: "Sin expediente", nombre: "Sin_expediente" },
    { texto: "informe.final.png", nombre: "informe_final_png" },
    { texto: "a😀b", nombre: "a__b" },
    { texto: "á\u0301", nombre: "__" },
    { texto: "Az09_-", nombre: "Az09_-" },
    { texto: "x".repeat(150), nombre: "x".repeat(100) },
    { texto: "ñ".repeat(99) + "😀", nombre: "_".repeat(100) },
    { texto: "\n\t %", nombre: "____" },
  ];
  for (const { texto, nombre } of casos) {
    test(`${JSON.stringify(texto).slice(0, 30)} gives ${JSON.stringify(nombre).slice(0, 30)}`, () => assert.equal(nombreSeguro(texto), nombre));
  }
});

describe("case data and the names built from it", () => {
  const AHORA = Date.UTC(2026, 0, 5, 8, 30, 0, 7);
  beforeEach(() => mock.timers.enable({ apis: ["Date"], now: AHORA }));
  afterEach(() => mock.timers.reset());

  test("datosCaso trims every field", () => {
    assert.deepEqual(barraCaso("  EXP-1 \u00a0", "\tAna\n", " nota "), { caso: "EXP-1", operador: "Ana", observacion: "nota" });
  });

  const casos = [
    { caso: "", parte: "Sin_expediente" },
    { caso: "   \u3000 ", parte: "Sin_expediente" },
    { caso: "EXP-2026/014 ñ", parte: "EXP-2026_014__" },
    { caso: " EXP-7 ", parte: "EXP-7" },
    { caso: "c".repeat(120), parte: "c".repeat(100) },
  ];
  for (const { caso, parte } of casos) {
    test(`case ${JSON.stringify(caso).slice(0, 20)} names files with ${parte.slice(0, 20)}`, () => {
      const datos = barraCaso(caso);
      assert.equal(casoParaNombre(datos), parte);
      assert.equal(nombreSesion(datos), `VELDORANTIKA_Sesion_${parte}_${AHORA}.json`);
      assert.equal(nombreMarcadoresJson(datos), `VELDORANTIKA_Marcadores_${parte}_${AHORA}.json`);
      assert.equal(nombreMarcadoresTxt(datos), `VELDORANTIKA_Marcadores_${parte}_${AHORA}.txt`);
      assert.equal(nombreHoja(datos), `VELDORANTIKA_PRINT_${parte}_${AHORA}.png`);
    });
  }

  test("the milliseconds are those of the request", () => {
    const datos = barraCaso();
    const primero = nombreSesion(datos);
    mock.timers.tick(1234);
    assert.equal(primero, `VELDORANTIKA_Sesion_Sin_expediente_${AHORA}.json`);
    assert.equal(nombreSesion(datos), `VELDORANTIKA_Sesion_Sin_expediente_${AHORA + 1234}.json`);
  });

  test("every generated name survives percent-encoding unchanged", () => {
    const datos = barraCaso("EXP 2026/ñ😀");
    for (const nombre of [nombreSesion(datos), nombreMarcadoresJson(datos), nombreMarcadoresTxt(datos), nombreHoja(datos)]) {
      assert.equal(encodeURIComponent(nombre), nombre);
    }
  });
});

describe("nombreRealzada", () => {
  function panel(id, nombre, ajustes = {}) {
    const p = { ...panelInicial(id), ...ajustes };
    if (nombre !== null) p.imagen = { identidad: { nombre, sha256: null }, fuente: /** @type {any} */ ({}), ancho: 1, alto: 1 };
    return p;
  }
  const casos = [
    { panel: panel("A", "huella.final.png"), nombre: "huella_final_REALZADA_B100_C100_G100.png" },
    { panel: panel("A", ".png"), nombre: "huella_A_REALZADA_B100_C100_G100.png" },
    { panel: panel("B", ".png"), nombre: "huella_B_REALZADA_B100_C100_G100.png" },
    { panel: panel("A", "ñandú.bmp"), nombre: "_and__REALZADA_B100_C100_G100.png" },
    { panel: panel("A", "informe."), nombre: "informe__REALZADA_B100_C100_G100.png" },
    { panel: panel("A", "sin-extension"), nombre: "sin-extension_REALZADA_B100_C100_G100.png" },
    { panel: panel("B", ""), nombre: "huella_B_REALZADA_B100_C100_G100.png" },
    { panel: panel("A", "h.png", { brillo: 100.5, contraste: 30, grises: 0 }), nombre: "h_REALZADA_B100.5_C30_G0.png" },
    { panel: panel("A", "h.png", { rotacion: -12.5 }), nombre: "h_REALZADA_B100_C100_G100_R-12.5.png" },
    { panel: panel("A", "h.png", { rotacion: 90, invertir: true }), nombre: "h_REALZADA_B100_C100_G100_R90_INV.png" },
    { panel: panel("A", "h.png", { rotacion: 1e-7, brillo: 20.000001 }), nombre: "h_REALZADA_B20.000001_C100_G100_R0.0000001.png" },
    { panel: panel("A", "h.png", { rotacion: -0, invertir: true }), nombre: "h_REALZADA_B100_C100_G100_INV.png" },
    { panel: panel("A", "n".repeat(120) + ".jpg"), nombre: "n".repeat(100) + "_REALZADA_B100_C100_G100.png" },
  ];
  for (const { panel, nombre } of casos) {
    test(nombre, () => assert.equal(nombreRealzada(panel), nombre));
  }
});
