import { test } from "node:test";
import assert from "node:assert/strict";
import { Grabacion } from "../../../ui/view/grabacion.js";

/**
 * A stand-in for a 2D surface that logs what reaches it and keeps its font
 * across save and restore; text is 7 units wide per character in a font of
 * "14px" and 5 in any other.
 */
function superficie() {
  const registro = [];
  const guardadas = [];
  const s = {
    font: "10px sans-serif",
    fillStyle: "#000000",
    registro,
    save: () => registro.push("save") && guardadas.push(s.font),
    restore: () => registro.push("restore") && (s.font = guardadas.pop()),
    setLineDash: (d) => registro.push(`setLineDash ${d}`),
    fillRect: (...a) => registro.push(`fillRect ${a}`),
    fillText: (...a) => registro.push(`fillText ${a}`),
    measureText: (t) => ({ width: t.length * (s.font.startsWith("14px") ? 7 : 5) }),
  };
  return s;
}

/** A drawing of a badge as the panels draw theirs, with its dash and colour. */
function dibujo(grabacion, { color = "#ff0000", guiones = [8, 6], texto = "Guía" } = {}) {
  const s = grabacion.superficie;
  const discontinua = [...guiones];
  s.save();
  s.font = "14px mono";
  s.fillStyle = color;
  s.setLineDash(discontinua);
  discontinua.push(99);
  const ancho = s.measureText(texto).width;
  s.fillRect(0, 0, ancho, 10);
  s.restore();
  s.fillText(texto, s.measureText(texto).width, 0);
}

test("a recording draws on its surface only when replayed, as the drawing code would have", () => {
  const directa = superficie();
  dibujo({ superficie: directa });
  const real = superficie();
  const grabacion = new Grabacion(real);
  dibujo(grabacion);
  assert.deepEqual(real.registro, [], "measuring draws nothing");
  assert.equal(real.font, "10px sans-serif", "measuring leaves the surface's font as it was");
  grabacion.reproducir();
  // Measured in the font set by then: 14px inside the save, the surface's own after the restore.
  assert.deepEqual(real.registro, directa.registro);
  assert.deepEqual(real.registro, ["save", "setLineDash 8,6", "fillRect 0,0,28,10", "restore", "fillText Guía,20,0"]);
});

test("two recordings compare equal exactly when they make the same drawing", () => {
  const grabar = (opciones) => {
    const g = new Grabacion(superficie());
    dibujo(g, opciones);
    return g;
  };
  const base = grabar();
  for (const [caso, opciones, igual] of [
    ["the same drawing", {}, true],
    ["another colour", { color: "#00ff00" }, false],
    ["another dash", { guiones: [8, 5] }, false],
    ["another text", { texto: "Guía 2" }, false],
  ]) {
    assert.equal(grabar(opciones).igualA(base), igual, caso);
  }
  const mas = grabar();
  mas.superficie.fillRect(1, 1, 1, 1);
  assert.equal(mas.igualA(base), false, "one call more");
  assert.equal(base.igualA(null), false, "nothing shown yet");
});

test("a drawing that reads the surface or hands it an object cannot be recorded", () => {
  const g = new Grabacion(superficie());
  assert.throws(() => g.superficie.fillStyle, TypeError);
  assert.throws(() => g.superficie.fillRect({ x: 1 }, 0, 1, 1), TypeError);
  assert.throws(() => (g.superficie.fillStyle = { degradado: true }), TypeError);
});
