import { test } from "node:test";
import assert from "node:assert/strict";
import { construyendo, enCurso, lineaProgreso, nuevaExportacion } from "../../../ui/model/exportaciones.js";

/** @param {Partial<import("../../../ui/model/exportaciones.js").Exportacion> & { clase: any }} e */
const exportacion = (e) => ({ ...nuevaExportacion(e.clase), ...e });

test("the progress line: the first export still being built, once it lasts, in whole percent", () => {
  const casos = [
    { lista: [], linea: null },
    { lista: [exportacion({ clase: "realzada-A", progreso: 0.4 })], linea: null },
    { lista: [exportacion({ clase: "realzada-A", progreso: 0.4, larga: true })], linea: "Preparando la imagen realzada… 40 %" },
    { lista: [exportacion({ clase: "realzada-B", progreso: 0.999, larga: true })], linea: "Preparando la imagen realzada… 99 %" },
    { lista: [exportacion({ clase: "hoja", progreso: 1, larga: true })], linea: "Preparando la hoja de comparación… 100 %" },
    { lista: [exportacion({ clase: "sesion", progreso: 0, larga: true })], linea: "Preparando la sesión… 0 %" },
    // Once handed to the host, its dialog is open: the line goes, and a waiting one shows only once it lasts itself.
    { lista: [exportacion({ clase: "hoja", progreso: 1, larga: true, entregada: true }), exportacion({ clase: "realzada-A" })], linea: null },
    {
      lista: [exportacion({ clase: "hoja", larga: true, entregada: true }), exportacion({ clase: "marcadores-json", progreso: 0.25, larga: true })],
      linea: "Preparando los marcadores… 25 %",
    },
  ];
  for (const { lista, linea } of casos) assert.equal(lineaProgreso(lista), linea, JSON.stringify(lista));
});

test("an export is being built from its request until it reaches the host", () => {
  const hoja = exportacion({ clase: "hoja" });
  const lista = [hoja, exportacion({ clase: "realzada-A", entregada: true })];
  assert.equal(enCurso(lista, "hoja"), true);
  assert.equal(enCurso(lista, "realzada-A"), false);
  assert.equal(enCurso(lista, "realzada-B"), false);
  assert.equal(construyendo(lista), true);
  hoja.entregada = true;
  assert.equal(enCurso(lista, "hoja"), false);
  assert.equal(construyendo(lista), false);
  assert.equal(construyendo([]), false);
});
