import { test } from "node:test";
import assert from "node:assert/strict";
import { crearEspacio } from "../../../ui/model/estado.js";
import {
  ESPERA_TRAS_CAMBIO,
  INTERVALO_ESCRITURAS,
  RegistroRecuperacion,
  documentoRecuperacion,
} from "../../../ui/interaction/recuperacion.js";
import { guardarSesion } from "../../../ui/interaction/sesion.js";

/** A clock that moves only when the test moves it; tasks run in time order. */
function relojFalso() {
  let t = 0;
  /** @type {{ en: number, tarea: () => void, viva: boolean }[]} */
  const tareas = [];
  return {
    ahora: () => t,
    despues(ms, tarea) {
      const entrada = { en: t + ms, tarea, viva: true };
      tareas.push(entrada);
      return () => {
        entrada.viva = false;
      };
    },
    /** Moves the clock to `hasta`, running each task that falls due and the promises it starts. */
    async avanzar(hasta) {
      for (;;) {
        await new Promise((r) => setImmediate(r));
        const vivas = tareas.filter((e) => e.viva && e.en <= hasta).sort((a, b) => a.en - b.en);
        if (vivas.length === 0) break;
        const siguiente = vivas[0];
        siguiente.viva = false;
        t = siguiente.en;
        siguiente.tarea();
      }
      t = hasta;
    },
  };
}

/**
 * A host that records the writes and deletions in order; `retener` keeps the
 * next write on its way until the test lets it go.
 */
function destinoFalso() {
  const pedidos = [];
  let soltar = null;
  const destino = {
    pedidos,
    retener: false,
    falla: false,
    soltar: () => soltar?.(),
    guardar(documento) {
      pedidos.push({ op: "guardar", documento });
      if (destino.falla) return Promise.reject(new Error("disco lleno"));
      if (!destino.retener) return Promise.resolve();
      return new Promise((r) => {
        soltar = r;
      });
    },
    borrar() {
      pedidos.push({ op: "borrar" });
      return Promise.resolve();
    },
  };
  return destino;
}

const sinMomento = (documento) => {
  const d = JSON.parse(documento);
  delete d.metadata.exportedAt;
  return d;
};

function preparar() {
  const espacio = crearEspacio();
  const reloj = relojFalso();
  const destino = destinoFalso();
  const registro = new RegistroRecuperacion(espacio, destino, reloj);
  return { espacio, reloj, destino, registro };
}

test("100 quick slider steps give at most one write per interval, and the last holds the last step", async () => {
  const { espacio, reloj, destino } = preparar();
  const panel = espacio.estado.paneles.A;
  for (let paso = 0; paso < 100; paso++) {
    await reloj.avanzar(paso * 25);
    panel.brillo = 100 + paso;
    espacio.hayCambios = true;
  }
  await reloj.avanzar(100 * 25 + 5 * INTERVALO_ESCRITURAS);
  const escrituras = destino.pedidos.filter((p) => p.op === "guardar");
  // 2.5 s of steps: the first write a moment after the first step, then one per interval.
  assert.ok(escrituras.length >= 1 && escrituras.length <= 1 + Math.ceil(2500 / INTERVALO_ESCRITURAS), `${escrituras.length} escrituras`);
  assert.deepEqual(sinMomento(escrituras.at(-1).documento), sinMomento(documentoRecuperacion(espacio)));
  assert.equal(JSON.parse(escrituras.at(-1).documento).panels[0].brightness, 199);
});

test("one change is written a moment later, with the case data", async () => {
  const { espacio, reloj, destino } = preparar();
  espacio.caso.caso = "Folio 7";
  espacio.hayCambios = true;
  await reloj.avanzar(ESPERA_TRAS_CAMBIO - 1);
  assert.equal(destino.pedidos.length, 0);
  await reloj.avanzar(ESPERA_TRAS_CAMBIO);
  assert.equal(destino.pedidos.length, 1);
  assert.equal(JSON.parse(destino.pedidos[0].documento).metadata.caseId, "Folio 7");
});

test("the flag cleared: a planned write is dropped, a written record deleted, each once", async () => {
  const casos = [
    { nombre: "before the write", escribir: false, esperados: [] },
    { nombre: "after the write", escribir: true, esperados: ["guardar", "borrar"] },
  ];
  for (const { nombre, escribir, esperados } of casos) {
    const { espacio, reloj, destino } = preparar();
    espacio.hayCambios = true;
    if (escribir) await reloj.avanzar(ESPERA_TRAS_CAMBIO);
    espacio.hayCambios = false;
    espacio.hayCambios = false;
    await reloj.avanzar(10 * INTERVALO_ESCRITURAS);
    assert.deepEqual(destino.pedidos.map((p) => p.op), esperados, nombre);
  }
});

test("cleared while a write is on its way, the record is deleted after that write, not before", async () => {
  const { espacio, reloj, destino } = preparar();
  destino.retener = true;
  espacio.hayCambios = true;
  await reloj.avanzar(ESPERA_TRAS_CAMBIO);
  espacio.hayCambios = false;
  assert.deepEqual(destino.pedidos.map((p) => p.op), ["guardar"]);
  destino.soltar();
  await reloj.avanzar(ESPERA_TRAS_CAMBIO * 2);
  assert.deepEqual(destino.pedidos.map((p) => p.op), ["guardar", "borrar"]);
});

test("a change while a write is on its way is written after it", async () => {
  const { espacio, reloj, destino } = preparar();
  destino.retener = true;
  espacio.hayCambios = true;
  await reloj.avanzar(ESPERA_TRAS_CAMBIO);
  espacio.estado.paneles.B.rotacion = 90;
  espacio.hayCambios = true;
  await reloj.avanzar(5 * INTERVALO_ESCRITURAS);
  assert.equal(destino.pedidos.length, 1, "nothing more while the first is on its way");
  destino.retener = false;
  destino.soltar();
  await reloj.avanzar(10 * INTERVALO_ESCRITURAS);
  assert.equal(destino.pedidos.length, 2);
  assert.equal(JSON.parse(destino.pedidos[1].documento).panels[1].rotation, 90);
});

test("a failed write is logged and the next change is written all the same", async (t) => {
  const { espacio, reloj, destino } = preparar();
  const errores = [];
  t.mock.method(console, "error", (...args) => errores.push(args.join(" ")));
  destino.falla = true;
  espacio.hayCambios = true;
  await reloj.avanzar(ESPERA_TRAS_CAMBIO);
  assert.equal(errores.length, 1);
  destino.falla = false;
  espacio.hayCambios = true;
  await reloj.avanzar(5 * INTERVALO_ESCRITURAS);
  assert.equal(destino.pedidos.length, 2);
});

test("work just taken back is not written again until it changes", async () => {
  const { espacio, reloj, destino, registro } = preparar();
  espacio.hayCambios = true;
  registro.alDia();
  await reloj.avanzar(5 * INTERVALO_ESCRITURAS);
  assert.equal(destino.pedidos.length, 0);
  // Saved afterwards: the record it took over is deleted.
  espacio.hayCambios = false;
  await reloj.avanzar(6 * INTERVALO_ESCRITURAS);
  assert.deepEqual(destino.pedidos.map((p) => p.op), ["borrar"]);
});

test("the record is the document that Guardar sesión writes", async (t) => {
  const espacio = crearEspacio();
  Object.assign(espacio.caso, { caso: " Caso 12 ", operador: "Ana", observacion: "línea «uno»" });
  espacio.estado.paneles.A.marcadores.push({ nx: 0.25, ny: 0.5, color: "#06b6d4", nota: "bifurcación" });
  espacio.estado.paneles.B.esperada = { nombre: "b.png", sha256: "a".repeat(64) };
  const enviados = [];
  globalThis.__PUENTE__ = {
    async invocar(operacion, carga) {
      enviados.push(new TextDecoder().decode(carga));
      return true;
    },
  };
  t.after(() => delete globalThis.__PUENTE__);
  assert.equal(await guardarSesion({ espacio }), true);
  assert.deepEqual(sinMomento(documentoRecuperacion(espacio)), sinMomento(enviados[0]));
});
