import { test } from "node:test";
import assert from "node:assert/strict";
import { fechaHoraLocal } from "../../../ui/files/fecha.js";

const NBSP = "\u00A0";

test("the es-CO date and time form for a table of local moments", () => {
  const casos = [
    { momento: [2025, 2, 5, 9, 5, 7], texto: `5/3/2025, 9:05:07 a.${NBSP}m.` },
    { momento: [2025, 0, 1, 0, 0, 0], texto: `1/1/2025, 12:00:00 a.${NBSP}m.` },
    { momento: [2025, 0, 1, 12, 0, 0], texto: `1/1/2025, 12:00:00 p.${NBSP}m.` },
    { momento: [2024, 11, 31, 23, 59, 59], texto: `31/12/2024, 11:59:59 p.${NBSP}m.` },
    { momento: [2026, 9, 9, 13, 0, 9], texto: `9/10/2026, 1:00:09 p.${NBSP}m.` },
    { momento: [2026, 10, 20, 11, 59, 59], texto: `20/11/2026, 11:59:59 a.${NBSP}m.` },
  ];
  for (const { momento, texto } of casos) {
    const [anio, mes, dia, h, m, s] = momento;
    assert.equal(fechaHoraLocal(new Date(anio, mes, dia, h, m, s)), texto, momento.join(","));
  }
});
