import { test, describe, afterEach, mock } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { COLOR_INICIAL, crearEstado } from "../../../ui/model/estado.js";
import { leerRegistroMarcadores, leerTxt, registroTxt, serializarMarcadores } from "../../../ui/files/marcadores.js";
import { limpiarTexto } from "../../../ui/files/lectura.js";

const SHA = "0123456789abcdef".repeat(4);

/** Panel A shows an image and holds two markers; B expects another image and holds none. */
function estadoDeEjemplo() {
  const estado = crearEstado();
  const { A, B } = estado.paneles;
  A.imagen = { identidad: { nombre: "huella A.png", sha256: SHA }, fuente: null, ancho: 10, alto: 10 };
  A.rotacion = 12.5;
  A.marcadores = [
    { nx: 0.125, ny: 0.4, color: "#ef4444", nota: 'núcleo "alto"' },
    // 1/128 × 100 is exactly 0.78125: the tie rounds up to 0.7813.
    { nx: 1 / 128, ny: 0.999999, color: "#06b6d4", nota: "" },
  ];
  B.esperada = { nombre: "ref.bmp", sha256: null };
  B.rotacion = -90;
  return estado;
}

afterEach(() => mock.timers.reset());

describe("writing", () => {
  test("the text record, byte for byte", () => {
    mock.timers.enable({ apis: ["Date"], now: new Date(2025, 2, 5, 9, 5, 7).getTime() });
    const texto = registroTxt(estadoDeEjemplo(), { caso: "EXP-1", operador: "", observacion: "" });
    assert.equal(
      texto,
      "COMPARADOR DE HUELLAS VELDORANTIKA PRINT — REGISTRO DE MARCADORES\r\n" +
        "=================================================================\r\n" +
        "Expediente / Caso: EXP-1\r\n" +
        "Operador / Perito: No especificado\r\n" +
        "Observación general: —\r\n" +
        "Fecha de exportación: 5/3/2025, 9:05:07 a.\u00A0m.\r\n" +
        "\r\n" +
        "--- Muestra A — Captura / Dubitada (FS88) (Archivo: huella A.png | Rotación: 12.5°) ---\r\n" +
        '  [A #1] (x=12.5000%, y=40.0000%, color #ef4444) | Nota: núcleo "alto"\r\n' +
        "  [A #2] (x=0.7813%, y=99.9999%, color #06b6d4) | Nota: (sin nota)\r\n" +
        "\r\n" +
        "--- Muestra B — Referencia / Cotejo (Archivo: ref.bmp | Rotación: -90°) ---\r\n" +
        "  Sin marcadores registrados.\r\n",
    );
  });

  test("the text record names a panel without any image and writes the case data as given", () => {
    mock.timers.enable({ apis: ["Date"], now: new Date(2026, 11, 31, 23, 59, 59).getTime() });
    const lineas = registroTxt(crearEstado(), { caso: "C-9", operador: "Ana", observacion: "Zona central" }).split("\r\n");
    assert.deepEqual(lineas.slice(2, 6), [
      "Expediente / Caso: C-9",
      "Operador / Perito: Ana",
      "Observación general: Zona central",
      "Fecha de exportación: 31/12/2026, 11:59:59 p.\u00A0m.",
    ]);
    assert.equal(lineas[7], "--- Muestra A — Captura / Dubitada (FS88) (Archivo: Sin imagen cargada | Rotación: 0°) ---");
  });

  test("the markers document, byte for byte", () => {
    mock.timers.enable({ apis: ["Date"], now: Date.UTC(2025, 11, 20, 16, 49, 3, 123) });
    const texto = serializarMarcadores(estadoDeEjemplo(), { caso: "", operador: "Ana Pérez", observacion: "Revisión" });
    assert.equal(
      texto,
      `{
  "application": "Comparador de huellas VELDORANTIKA PRINT",
  "type": "markers_only",
  "version": 2,
  "metadata": {
    "caseId": "Sin expediente",
    "operator": "Ana Pérez",
    "observation": "Revisión",
    "exportedAt": "2025-12-20T16:49:03.123Z"
  },
  "panels": [
    {
      "id": "A",
      "title": "Muestra A — Captura / Dubitada (FS88)",
      "fileName": "huella A.png",
      "sha256": "${SHA}",
      "rotation": 12.5,
      "markers": [
        {
          "num": 1,
          "nx": 0.125,
          "ny": 0.4,
          "color": "#ef4444",
          "label": "núcleo \\"alto\\""
        },
        {
          "num": 2,
          "nx": 0.0078125,
          "ny": 0.999999,
          "color": "#06b6d4",
          "label": ""
        }
      ]
    },
    {
      "id": "B",
      "title": "Muestra B — Referencia / Cotejo",
      "fileName": "ref.bmp",
      "sha256": null,
      "rotation": -90,
      "markers": []
    }
  ]
}`,
    );
  });

  test("the markers document reads back as the same markers, identities and rotations", () => {
    const estado = estadoDeEjemplo();
    const leido = leerRegistroMarcadores(serializarMarcadores(estado, { caso: "X", operador: "", observacion: "" }));
    assert.deepEqual(leido, {
      metadatos: { caso: "X", operador: "", observacion: "" },
      paneles: {
        A: { identidad: { nombre: "huella A.png", sha256: SHA }, rotacion: 12.5, marcadores: estado.paneles.A.marcadores },
        B: { identidad: { nombre: "ref.bmp", sha256: null }, rotacion: -90, marcadores: [] },
      },
    });
  });
});

describe("reading text", () => {
  /** A marker as leerTxt gives it. */
  const m = (nx, ny, nota, color = COLOR_INICIAL) => ({ nx, ny, color, nota });

  test("each line form is read as a marker, an item, or nothing", () => {
    // Every line is read alone, in the initial section A.
    const casos = [
      { linea: "[b #7] (X=12.5%, Y=40%) | nota: borde", B: [m(0.125, 0.4, "borde")] },
      { linea: "[A #1] (x=150%, y=0%) | Nota:", A: [m(1, 0, "")] },
      { linea: "[a #1] (x=1.2.3%, y=.5%, COLOR #ABCDEF) | NOTA: (sin nota)", A: [m(0.012, 0.005, "", "#abcdef")] },
      { linea: "[A #1] (x=.%, y=..5%) | Nota: sin posición", A: [m(0.5, 0.5, "sin posición")] },
      { linea: "[A#1](x=1%,y=2%,color#000000)|Nota:pegado", A: [m(0.01, 0.02, "pegado", "#000000")] },
      { linea: "\t [B  #3]   (x=5.%, y=0.25%)  |  Nota:   con espacios  ", B: [m(0.05, 0.0025, "con espacios")] },
      { linea: "[A #1] (x=1%, y=2%) | Nota: a | Nota: b", A: [m(0.01, 0.02, "a | Nota: b")] },
      { linea: "1.- Núcleo", A: [m(0.25, 0.3, "Núcleo")] },
      { linea: "#3: delta", A: [m(0.25, 0.3, "delta")] },
      { linea: "3.: delta", A: [m(0.25, 0.3, "delta")] },
      { linea: "#12 – crestas", A: [m(0.25, 0.3, "crestas")] },
      { linea: "7.-(sin nota)", A: [m(0.25, 0.3, "(sin nota)")] },
      { linea: "2. :  x", A: [m(0.25, 0.3, "x")] },
      { linea: "[A #1] (x=1%, y=2%, color #12345) | Nota: a" },
      { linea: "[C #1] (x=1%, y=2%) | Nota: a" },
      { linea: "[A #1] (x=-5%, y=2%) | Nota: a" },
      { linea: "[A #] (x=1%, y=2%) | Nota: a" },
      { linea: "[A #1] (x=1 %, y=2%) | Nota: a" },
      { linea: "[A #1] (x=1%, y=2%) Nota: a" },
      { linea: "1. Núcleo" },
      { linea: "12 . – crestas" },
      { linea: "1.-" },
      { linea: "1.— raya" },
      { linea: "#3. delta" },
      { linea: "Muestra A" },
      { linea: "" },
    ];
    for (const { linea, A = [], B = [] } of casos) {
      if (A.length === 0 && B.length === 0) {
        assert.throws(() => leerTxt(linea), { name: "ErrorArchivo", message: "No se encontraron marcadores en el archivo TXT." }, linea);
      } else {
        assert.deepEqual(leerTxt(linea).paneles, {
          A: { identidad: null, rotacion: null, marcadores: A },
          B: { identidad: null, rotacion: null, marcadores: B },
        }, linea);
      }
    }
  });

  test("section lines decide where numbered items go", () => {
    const casos = [
      { lineas: ["1.- antes", "Muestra B", "2.- después"], A: ["antes"], B: ["después"] },
      { lineas: ["--- muestra b — Referencia ---", "1.- x"], B: ["x"] },
      { lineas: ["- -\tMUESTRA\u00A0B", "1.- x"], B: ["x"] },
      { lineas: ["Muestra B.", "1.- x"], B: ["x"] },
      { lineas: ["Muestra B-2", "1.- x"], B: ["x"] },
      { lineas: ["Muestra Bé", "1.- x"], B: ["x"] },
      { lineas: ["Muestra B_1", "1.- x"], A: ["x"] },
      { lineas: ["Muestra Bx", "1.- x"], A: ["x"] },
      { lineas: ["Muestra B2", "1.- x"], A: ["x"] },
      { lineas: ["MuestraB", "1.- x"], A: ["x"] },
      { lineas: ["– Muestra B", "1.- x"], A: ["x"] },
      { lineas: ["Muestra B", "Muestra A", "1.- x"], A: ["x"] },
      // A marker line goes to its own panel and leaves the section as it was.
      { lineas: ["Muestra B", "[A #1] (x=1%, y=1%) | Nota: m", "1.- x"], A: ["m"], B: ["x"] },
    ];
    for (const { lineas, A = [], B = [] } of casos) {
      const { paneles } = leerTxt(lineas.join("\n"));
      assert.deepEqual(paneles.A.marcadores.map((x) => x.nota), A, lineas.join(" / "));
      assert.deepEqual(paneles.B.marcadores.map((x) => x.nota), B, lineas.join(" / "));
    }
  });

  test("numbered items fill a grid of five columns, counting the section's marker lines, down to the bottom edge", () => {
    const lineas = ["Muestra B", "[B #1] (x=90%, y=90%) | Nota: fijo"];
    for (let k = 1; k <= 32; k++) lineas.push(`${k}.- item ${k}`);
    const b = leerTxt(lineas.join("\r\n")).paneles.B.marcadores;
    const lugar = (i) => [b[i].nx, b[i].ny];
    assert.deepEqual(lugar(0), [0.9, 0.9]);
    assert.deepEqual(lugar(1), [0.37, 0.3]);
    assert.deepEqual(lugar(4), [0.73, 0.3]);
    assert.deepEqual(lugar(5), [0.25, 0.44]);
    assert.deepEqual(lugar(29), [0.73, 1]);
    assert.deepEqual(lugar(30), [0.25, 1]);
    assert.deepEqual(lugar(32), [0.49, 1]);
  });

  test("the hand-written sample from two numbered lines", () => {
    const { paneles } = leerTxt("Muestra B\n1.- Núcleo\n2.- Delta\n");
    assert.deepEqual(paneles.A.marcadores, []);
    assert.deepEqual(paneles.B.marcadores, [m(0.25, 0.3, "Núcleo"), m(0.37, 0.3, "Delta")]);
  });

  test("lines split at line feeds only; a lone carriage return stays inside the note, cleaned to a space", () => {
    const { paneles } = leerTxt("Muestra B\r\n1.- a\r2.- b\r\n");
    assert.deepEqual(paneles.B.marcadores.map((x) => x.nota), ["a 2.- b"]);
  });

  test("a record without markers, a text without recognisable lines and more than 1000 markers in a section are refused", () => {
    const vacio = registroTxt(crearEstado(), { caso: "", operador: "", observacion: "" });
    const muchos = ["Muestra B", ...Array.from({ length: 1001 }, (_, i) => `${i + 1}.- x`)].join("\n");
    const casos = [
      { texto: vacio, mensaje: "No se encontraron marcadores en el archivo TXT." },
      { texto: "notas sueltas\nsin numerar", mensaje: "No se encontraron marcadores en el archivo TXT." },
      { texto: muchos, mensaje: "El archivo tiene más de 1000 marcadores en un panel." },
    ];
    for (const { texto, mensaje } of casos) assert.throws(() => leerTxt(texto), { name: "ErrorArchivo", message: mensaje });
    assert.equal(leerTxt(muchos.split("\n").slice(0, 1001).join("\n")).paneles.B.marcadores.length, 1000);
  });

  test("a written record reads back with the same markers, colours and notes, positions within four decimals of a percent", () => {
    const color = fc.integer({ min: 0, max: 0xffffff }).map((n) => `#${n.toString(16).padStart(6, "0")}`);
    const nota = fc.string({ maxLength: 40, unit: "grapheme" }).map((s) => limpiarTexto(s, 300));
    const marcador = fc.record({ nx: fc.double({ min: 0, max: 1, noNaN: true }), ny: fc.double({ min: 0, max: 1, noNaN: true }), color, nota });
    fc.assert(
      fc.property(fc.array(marcador, { maxLength: 12 }), fc.array(marcador, { maxLength: 12 }), (a, b) => {
        fc.pre(a.length + b.length > 0);
        const estado = crearEstado();
        estado.paneles.A.marcadores = a;
        estado.paneles.B.marcadores = b;
        const { metadatos, paneles } = leerTxt(registroTxt(estado, { caso: "1.- caso", operador: "", observacion: "" }));
        assert.equal(metadatos, null);
        for (const [id, originales] of [["A", a], ["B", b]]) {
          const leidos = paneles[id].marcadores;
          assert.equal(paneles[id].identidad, null);
          assert.equal(paneles[id].rotacion, null);
          assert.equal(leidos.length, originales.length);
          leidos.forEach((l, i) => {
            const o = originales[i];
            assert.equal(l.color, o.color);
            assert.equal(l.nota, o.nota === "(sin nota)" ? "" : o.nota);
            assert.ok(Math.abs(l.nx - o.nx) <= 0.5e-6 + 1e-12 && Math.abs(l.ny - o.ny) <= 0.5e-6 + 1e-12, `${o.nx},${o.ny}`);
          });
        }
      }),
    );
  });
});

describe("reading either kind", () => {
  const documento = (paneles, extra = {}) => JSON.stringify({ type: "markers_only", version: 2, ...extra, panels: paneles });

  test("white space then '{' makes a JSON document, refused as JSON when it does not parse", () => {
    const casos = [
      { texto: "  \n{ 1.- Núcleo", mensaje: "El archivo está dañado o no es un JSON." },
      { texto: "\u00A0{ 1.- Núcleo", mensaje: "El archivo está dañado o no es un JSON." },
      { texto: documento([{ id: "a" }, { id: 1 }]), mensaje: "El archivo no corresponde a un registro de marcadores del comparador." },
      { texto: '{"panels": {}}', mensaje: "El archivo no corresponde a un registro de marcadores del comparador." },
      { texto: documento([{ id: "A" }], { version: 3 }), mensaje: "El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo." },
      { texto: documento([{ id: "B", markers: new Array(1001).fill(null) }]), mensaje: "El archivo tiene más de 1000 marcadores en un panel." },
    ];
    for (const { texto, mensaje } of casos) {
      assert.throws(() => leerRegistroMarcadores(texto), { name: "ErrorArchivo", message: mensaje }, texto.slice(0, 40));
    }
    assert.equal(leerRegistroMarcadores(" [A #1] (x=1%, y=1%) | Nota: t").paneles.A.marcadores[0].nota, "t");
    const rodeado = "\u00A0\uFEFF" + documento([{ id: "A", markers: [{ label: "núcleo" }] }]) + "\u2028";
    assert.equal(leerRegistroMarcadores(rodeado).paneles.A.marcadores[0].nota, "núcleo");
  });

  test("an excess of markers is refused at the first one past the limit: a huge file costs what one with 1001 does", () => {
    const items = (n, linea) => Array.from({ length: n }, (_, i) => linea(i + 1)).join("\n");
    const CASOS = [
      { nombre: "numbered items in one section", texto: (n) => `Muestra B\n${items(n, (k) => `${k}.- x`)}` },
      {
        nombre: "marker lines for B after 1000 items in A",
        texto: (n) => `${items(1000, (k) => `#${k}: a`)}\n${items(n, (k) => `[B #${k}] (x=1%, y=2%) | Nota: n`)}`,
      },
      { nombre: "a JSON markers array", texto: (n) => documento([{ id: "A", markers: Array.from({ length: n }, () => ({ nx: 0.1, label: "n" })) }]) },
    ];
    // Every line rule, note cleaning and colour check goes through RegExp.prototype.exec.
    const pruebasDe = (texto) => {
      const exec = mock.method(RegExp.prototype, "exec");
      try {
        assert.throws(() => leerRegistroMarcadores(texto), { name: "ErrorArchivo", message: "El archivo tiene más de 1000 marcadores en un panel." });
        return exec.mock.callCount();
      } finally {
        exec.mock.restore();
      }
    };
    for (const { nombre, texto } of CASOS) {
      const enorme = texto(582000);
      assert.ok(enorme.length > 5 * 1024 * 1024 * 0.9, nombre);
      assert.equal(pruebasDe(enorme), pruebasDe(texto(1001)), nombre);
    }
  });

  test("a JSON file covers only the panels it has entries for, with the rotation only when it is a number", () => {
    // The rotation is given as JSON text, so that a number beyond double precision can be written.
    const casos = [
      { rotation: "45", rotacion: 45 },
      { rotation: "500", rotacion: 180 },
      { rotation: "1e400", rotacion: 0 },
      { rotation: '"90"', rotacion: null },
      { rotation: "null", rotacion: null },
      { rotacion: null },
    ];
    for (const { rotation, rotacion } of casos) {
      const giro = rotation === undefined ? "" : `"rotation": ${rotation}, `;
      const leido = leerRegistroMarcadores(`{"panels": [{"id": "B", "fileName": "b.png", ${giro}"markers": [{"nx": 0.2}]}]}`);
      assert.deepEqual(Object.keys(leido.paneles), ["B"]);
      assert.deepEqual(leido.paneles.B, {
        identidad: { nombre: "b.png", sha256: null },
        rotacion,
        marcadores: [{ nx: 0.2, ny: 0.5, color: COLOR_INICIAL, nota: "" }],
      }, String(rotation));
    }
  });

  test("a session file, an old version and any type are read as a marker file", () => {
    const sesion = JSON.stringify({
      type: "full_session",
      version: 1,
      metadata: { caseId: "Sin expediente", operator: "Luis", observation: " obs " },
      overlay: { enabled: true },
      panels: [{ id: "A", fileName: "a.png", sha256: SHA.toUpperCase(), rotation: -30, brightness: 150, markers: [{ nx: 0.1, ny: 0.2, color: "#ABCDEF", label: "n" }] }],
    });
    assert.deepEqual(leerRegistroMarcadores(sesion), {
      metadatos: { caso: "", operador: "Luis", observacion: "obs" },
      paneles: { A: { identidad: { nombre: "a.png", sha256: SHA }, rotacion: -30, marcadores: [{ nx: 0.1, ny: 0.2, color: "#abcdef", nota: "n" }] } },
    });
  });
});
