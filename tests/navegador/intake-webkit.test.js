// The intake with its worker in WebKitGTK, the engine of the real window,
// whose decoder hands back a blank picture for some files it cannot read: the
// table of intake-casos.js, run by a script in the page.
import { test } from "node:test";
import { casosDeIntake, comprobarIntake, intakeEnPagina, paraLaPagina } from "./intake-casos.js";
import { enWebKit, sinWebKit } from "./webkit.js";

test("WebKitGTK: an intake in the worker gives the picture and identity of the page's own decoder and the same messages, for files that load and files refused at each step", { skip: sinWebKit() }, async () => {
  const casos = casosDeIntake();
  const { resultado, guardados } = await enWebKit(/** @type {any} */ (`async () => (${intakeEnPagina})(${JSON.stringify(paraLaPagina(casos))})`));
  comprobarIntake(casos, resultado, guardados.map((g) => g.bytes));
});
