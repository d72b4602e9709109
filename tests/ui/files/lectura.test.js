import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { COLOR_INICIAL, LIMITES } from "../../../ui/model/estado.js";
import { ErrorArchivo } from "../../../ui/files/errores.js";
import {
  TAMANO_MAXIMO_ARCHIVO,
  acotar,
  colorValido,
  leerArchivoTexto,
  leerDocumento,
  leerIdentidad,
  leerMarcadores,
  leerMetadatos,
  leerPunto,
  limpiarTexto,
} from "../../../ui/files/lectura.js";

/** Asserts that `accion` raises an ErrorArchivo with exactly `mensaje`. */
function rechaza(accion, mensaje) {
  assert.throws(accion, (e) => e instanceof ErrorArchivo && e.message === mensaje);
}

const DAÑADO = "El archivo está dañado o no es un JSON.";
const AJENO = "El archivo no corresponde a una sesión del comparador.";
const NUEVA = "El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo.";
const DIGESTO = "0123456789abcdef".repeat(4);

describe("leerArchivoTexto", () => {
  test("the size limit is checked before a byte is read", async () => {
    let leido = false;
    const grande = { size: TAMANO_MAXIMO_ARCHIVO + 1, arrayBuffer: async () => ((leido = true), new ArrayBuffer(0)) };
    await assert.rejects(leerArchivoTexto(/** @type {any} */ (grande)), (e) => e instanceof ErrorArchivo && e.message === "El archivo es demasiado grande para ser del comparador.");
    assert.equal(leido, false);
  });

  test("a file of exactly the limit is read whole", async () => {
    const texto = await leerArchivoTexto(new Blob([new Uint8Array(TAMANO_MAXIMO_ARCHIVO).fill(0x61)]));
    assert.equal(texto.length, TAMANO_MAXIMO_ARCHIVO);
  });

  const casos = [
    { nombre: "leading byte-order mark dropped", bytes: [0xef, 0xbb, 0xbf, 0x7b, 0x7d], texto: "{}" },
    { nombre: "a second byte-order mark is kept", bytes: [0xef, 0xbb, 0xbf, 0xef, 0xbb, 0xbf, 0x61], texto: "\ufeffa" },
    { nombre: "accented letters decoded", bytes: [0xc3, 0xb1, 0x61], texto: "ña" },
    { nombre: "a lone continuation byte", bytes: [0x61, 0x80, 0x62], texto: "a\ufffdb" },
    { nombre: "a truncated sequence at the end", bytes: [0x61, 0xe2, 0x82], texto: "a\ufffd" },
    { nombre: "an invalid lead byte", bytes: [0xff, 0x61], texto: "\ufffda" },
  ];
  for (const { nombre, bytes, texto } of casos) {
    test(`UTF-8: ${nombre}`, async () => {
      assert.equal(await leerArchivoTexto(new Blob([new Uint8Array(bytes)])), texto);
    });
  }
});

describe("leerDocumento", () => {
  const rechazos = [
    { texto: "", mensaje: DAÑADO },
    { texto: "{panels: []}", mensaje: DAÑADO },
    { texto: '{"panels": [],}', mensaje: DAÑADO },
    { texto: "null", mensaje: AJENO },
    { texto: '[{"id": "A"}]', mensaje: AJENO },
    { texto: '"texto"', mensaje: AJENO },
    { texto: '{"version": 2}', mensaje: AJENO },
    { texto: '{"panels": {"0": {"id": "A"}}}', mensaje: AJENO },
    { texto: '{"panels": [{"id": "A"}], "version": 3}', mensaje: NUEVA },
    { texto: '{"panels": [{"id": "A"}], "version": 2.5}', mensaje: NUEVA },
    { texto: '{"panels": [{"id": "A"}], "version": 1e400}', mensaje: NUEVA },
    // The version is checked before the entries are matched.
    { texto: '{"panels": [], "version": 3}', mensaje: NUEVA },
    { texto: '{"panels": []}', mensaje: AJENO },
    { texto: '{"panels": [{"id": "a"}, {"id": 1}, {"id": ["A"]}, null, "A", ["A"]]}', mensaje: AJENO },
    { texto: '{"panels": [{"id": " A"}, {"id": "B "}]}', mensaje: AJENO },
  ];
  for (const { texto, mensaje } of rechazos) {
    test(`refuses ${JSON.stringify(texto)}`, () => rechaza(() => leerDocumento(texto, "una sesión"), mensaje));
  }

  test("the caller's phrase names the kind of document", () => {
    rechaza(() => leerDocumento("{}", "un registro de marcadores"), "El archivo no corresponde a un registro de marcadores del comparador.");
  });

  const versiones = [
    { version: "2", leida: 2 },
    { version: "1", leida: 1 },
    { version: '"2"', leida: 1 },
    { version: "null", leida: 1 },
    { version: "true", leida: 1 },
    { version: "0", leida: 0 },
    { version: "-4", leida: -4 },
    { version: "1.5", leida: 1.5 },
  ];
  for (const { version, leida } of versiones) {
    test(`version ${version} reads as ${leida}`, () => {
      assert.equal(leerDocumento(`{"panels": [{"id": "B"}], "version": ${version}}`, "una sesión").version, leida);
    });
  }

  test("a missing version reads as 1", () => {
    assert.equal(leerDocumento('{"panels": [{"id": "A"}]}', "una sesión").version, 1);
  });

  const espacios = [
    { nombre: "JSON's own", antes: " \n\t", despues: "\r\n " },
    { nombre: "no-break space and byte-order mark", antes: "\u00A0\uFEFF", despues: "\u00A0" },
    { nombre: "vertical tab and form feed", antes: "\v\f", despues: "\f" },
    { nombre: "other space separators", antes: "\u2003\u3000\u1680", despues: "\u202F\u205F" },
    { nombre: "line and paragraph separators", antes: "\u2028", despues: "\u2029" },
  ];
  for (const { nombre, antes, despues } of espacios) {
    test(`white space around the value is allowed: ${nombre}`, () => {
      assert.ok(leerDocumento(`${antes}{"panels": [{"id": "A"}]}${despues}`, "una sesión").paneles.A);
    });
  }

  test("white space inside the document stays JSON's own", () => {
    rechaza(() => leerDocumento('{"panels":\u00A0[{"id": "A"}]}', "una sesión"), DAÑADO);
  });

  test("the first entry for a panel counts; odd elements are ignored", () => {
    const { paneles } = leerDocumento(
      '{"panels": [null, 7, {"id": "a"}, {"id": "A", "n": 1}, {"id": "A", "n": 2}, {"id": "B", "n": 3}, {"id": "B", "n": 4}]}',
      "una sesión",
    );
    assert.equal(paneles.A.n, 1);
    assert.equal(paneles.B.n, 3);
  });

  test("a repeated key takes its last value", () => {
    const { datos, paneles } = leerDocumento('{"panels": 5, "version": 3, "panels": [{"id": "A", "id": "B"}], "version": 1}', "x");
    assert.equal(datos.version, 1);
    assert.equal(paneles.A, undefined);
    assert.ok(paneles.B);
  });
});

describe("value readers", () => {
  const brillo = LIMITES.brillo;
  const acotados = [
    { valor: 500, resultado: 220 },
    { valor: -5, resultado: 20 },
    { valor: 150.25, resultado: 150.25 },
    { valor: 20, resultado: 20 },
    { valor: "150", resultado: 100 },
    { valor: null, resultado: 100 },
    { valor: undefined, resultado: 100 },
    { valor: true, resultado: 100 },
    { valor: [150], resultado: 100 },
    { valor: { v: 150 }, resultado: 100 },
    { valor: Infinity, resultado: 100 },
    { valor: -Infinity, resultado: 100 },
    { valor: NaN, resultado: 100 },
  ];
  for (const { valor, resultado } of acotados) {
    test(`acotar(${String(valor)}) in the brightness range gives ${resultado}`, () => {
      assert.equal(acotar(valor, 100, brillo), resultado);
    });
  }

  test("a number too large for double precision reads as the default", () => {
    const { datos } = leerDocumento('{"panels": [{"id": "A", "zoom": 1e999}]}', "x");
    assert.equal(acotar(datos.panels[0].zoom, 1, LIMITES.zoom), 1);
  });

  const textos = [
    { valor: "  nota  ", n: 300, resultado: "nota" },
    { valor: "línea\nsegunda", n: 300, resultado: "línea segunda" },
    { valor: "a\r\n\t\u0000b", n: 300, resultado: "a b" },
    { valor: "a\u007f\u0085\u009fb", n: 300, resultado: "a b" },
    { valor: "a\u00a0b", n: 300, resultado: "a\u00a0b" },
    { valor: "\n\tx\u0001", n: 300, resultado: "x" },
    { valor: "\u00a0\u3000\ufeff\u2028\u2029\u2003x\u202f\u205f\u1680", n: 300, resultado: "x" },
    // U+180E has not been a space separator for years, and U+200B never was.
    { valor: "\u180ex\u200b", n: 300, resultado: "\u180ex\u200b" },
    { valor: "x".repeat(400), n: 300, resultado: "x".repeat(300) },
    { valor: "  " + "y".repeat(300) + "  ", n: 300, resultado: "y".repeat(300) },
    { valor: "😀😀", n: 3, resultado: "😀\ud83d" },
    { valor: 12, n: 300, resultado: "" },
    { valor: null, n: 300, resultado: "" },
    { valor: undefined, n: 300, resultado: "" },
    { valor: ["a"], n: 300, resultado: "" },
  ];
  for (const { valor, n, resultado } of textos) {
    test(`limpiarTexto(${JSON.stringify(valor)?.slice(0, 40)}, ${n})`, () => {
      assert.equal(limpiarTexto(valor, n), resultado);
    });
  }

  const colores = [
    { valor: "#ABCDEF", resultado: "#abcdef" },
    { valor: "#06b6d4", resultado: "#06b6d4" },
    { valor: "red", resultado: COLOR_INICIAL },
    { valor: "#abc", resultado: COLOR_INICIAL },
    { valor: "#abcdeg", resultado: COLOR_INICIAL },
    { valor: "#abcdef0", resultado: COLOR_INICIAL },
    { valor: "abcdef", resultado: COLOR_INICIAL },
    { valor: "#abcdef\n", resultado: COLOR_INICIAL },
    { valor: " #abcdef", resultado: COLOR_INICIAL },
    { valor: 0xabcdef, resultado: COLOR_INICIAL },
    { valor: null, resultado: COLOR_INICIAL },
  ];
  for (const { valor, resultado } of colores) {
    test(`colorValido(${JSON.stringify(valor)})`, () => assert.equal(colorValido(valor), resultado));
  }

  test("leerPunto clamps into ±100000 and defaults to 0", () => {
    assert.deepEqual(leerPunto(250000, -1e6), { x: 100000, y: -100000 });
    assert.deepEqual(leerPunto("5", null), { x: 0, y: 0 });
    assert.deepEqual(leerPunto(-12.5, 3), { x: -12.5, y: 3 });
  });

  const identidades = [
    { entrada: { fileName: "huella.png", sha256: DIGESTO }, identidad: { nombre: "huella.png", sha256: DIGESTO } },
    { entrada: { fileName: "huella.png", sha256: DIGESTO.toUpperCase() }, identidad: { nombre: "huella.png", sha256: DIGESTO } },
    { entrada: { fileName: "huella.png", sha256: DIGESTO.slice(1) }, identidad: { nombre: "huella.png", sha256: null } },
    { entrada: { fileName: "huella.png", sha256: DIGESTO + "0" }, identidad: { nombre: "huella.png", sha256: null } },
    { entrada: { fileName: "huella.png", sha256: DIGESTO.slice(1) + "g" }, identidad: { nombre: "huella.png", sha256: null } },
    { entrada: { fileName: "huella.png", sha256: null }, identidad: { nombre: "huella.png", sha256: null } },
    { entrada: { fileName: "huella.png" }, identidad: { nombre: "huella.png", sha256: null } },
    { entrada: { fileName: "  dos\nlíneas.png " }, identidad: { nombre: "dos líneas.png", sha256: null } },
    { entrada: { fileName: "Sin imagen cargada", sha256: DIGESTO }, identidad: null },
    { entrada: { fileName: " Sin imagen cargada\t", sha256: DIGESTO }, identidad: null },
    { entrada: { fileName: "", sha256: DIGESTO }, identidad: null },
    { entrada: { fileName: " \u00a0 ", sha256: DIGESTO }, identidad: null },
    { entrada: { fileName: 7, sha256: DIGESTO }, identidad: null },
    { entrada: { sha256: DIGESTO }, identidad: null },
    { entrada: { fileName: "n".repeat(300) }, identidad: { nombre: "n".repeat(260), sha256: null } },
  ];
  for (const { entrada, identidad } of identidades) {
    test(`leerIdentidad(${JSON.stringify(entrada).slice(0, 60)})`, () => assert.deepEqual(leerIdentidad(entrada), identidad));
  }

  const metadatos = [
    { valor: { caseId: "Sin expediente", operator: "No especificado", observation: "" }, datos: { caso: "", operador: "", observacion: "" } },
    { valor: { caseId: " Sin expediente ", operator: "No especificado." }, datos: { caso: "", operador: "No especificado.", observacion: "" } },
    { valor: { caseId: "sin expediente", operator: "No  especificado" }, datos: { caso: "sin expediente", operador: "No  especificado", observacion: "" } },
    { valor: { caseId: "EXP-1", operator: "Perito", observation: "Vista\ngeneral" }, datos: { caso: "EXP-1", operador: "Perito", observacion: "Vista general" } },
    { valor: { caseId: "c".repeat(260), operator: "o".repeat(201), observation: "x".repeat(1200) }, datos: { caso: "c".repeat(200), operador: "o".repeat(200), observacion: "x".repeat(1000) } },
    { valor: { caseId: 5, operator: null, observation: ["x"] }, datos: { caso: "", operador: "", observacion: "" } },
    { valor: null, datos: { caso: "", operador: "", observacion: "" } },
    { valor: ["EXP"], datos: { caso: "", operador: "", observacion: "" } },
    { valor: "EXP", datos: { caso: "", operador: "", observacion: "" } },
  ];
  for (const { valor, datos } of metadatos) {
    test(`leerMetadatos(${JSON.stringify(valor).slice(0, 60)})`, () => assert.deepEqual(leerMetadatos(valor), datos));
  }
});

describe("leerMarcadores", () => {
  const MUCHOS = "El archivo tiene más de 1000 marcadores en un panel.";

  test("reads each marker with clamped positions, valid colour and cleaned note", () => {
    const leidos = leerMarcadores([
      { num: 9, nx: 1.7, ny: -0.2, color: "#84CC16", label: 'dice "delta"\ny más' },
      {},
      null,
      "marcador",
      [0.1, 0.2],
      { nx: "0.3", ny: 0.25, color: "verde", label: 12 },
      { nx: 0.4, ny: 0.6, label: "n".repeat(400) },
    ]);
    assert.deepEqual(leidos, [
      { nx: 1, ny: 0, color: "#84cc16", nota: 'dice "delta" y más' },
      { nx: 0.5, ny: 0.5, color: COLOR_INICIAL, nota: "" },
      { nx: 0.5, ny: 0.25, color: COLOR_INICIAL, nota: "" },
      { nx: 0.4, ny: 0.6, color: COLOR_INICIAL, nota: "n".repeat(300) },
    ]);
  });

  const listas = [
    { valor: null, largo: 0 },
    { valor: { 0: { nx: 1 } }, largo: 0 },
    { valor: "[]", largo: 0 },
    { valor: Array.from({ length: 1000 }, () => ({})), largo: 1000 },
    { valor: [...Array.from({ length: 999 }, () => ({})), null], largo: 999 },
  ];
  for (const { valor, largo } of listas) {
    test(`${JSON.stringify(valor).slice(0, 30)} gives ${largo} markers`, () => assert.equal(leerMarcadores(valor).length, largo));
  }

  test("1001 elements are refused, counted before any is skipped", () => {
    rechaza(() => leerMarcadores(Array.from({ length: 1001 }, () => ({}))), MUCHOS);
    rechaza(() => leerMarcadores([...Array.from({ length: 10 }, () => ({})), ...Array(991).fill(null)]), MUCHOS);
  });
});
