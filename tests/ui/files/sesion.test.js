import { test, describe, mock, before, after } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { COLOR_INICIAL, IDS_PANELES, LIMITES, crearEstado, panelInicial, superposicionInicial } from "../../../ui/model/estado.js";
import { ErrorArchivo } from "../../../ui/files/errores.js";
import { leerArchivoTexto } from "../../../ui/files/lectura.js";
import { aplicarSesion, leerPanel, leerSesion, serializarSesion } from "../../../ui/files/sesion.js";

const DIGESTO = "0123456789abcdef".repeat(4);
const AHORA = Date.UTC(2025, 11, 20, 16, 49, 3, 123);

function rechaza(accion, mensaje) {
  assert.throws(accion, (e) => e instanceof ErrorArchivo && e.message === mensaje);
}

/** A loaded image whose bitmap records its release. */
function imagen(nombre, sha256) {
  const fuente = { cerrada: false, close() { this.cerrada = true; } };
  return { identidad: { nombre, sha256 }, fuente: /** @type {any} */ (fuente), ancho: 640, alto: 480 };
}

/** A session text with the given panel entries and top-level keys. */
function sesion(paneles, extra = {}) {
  return JSON.stringify({ type: "full_session", version: 2, ...extra, panels: paneles });
}

/** The fields of a panel that a session carries. */
function camposLeidos(panel) {
  const { id, titulo, imagen: _imagen, ...resto } = panel;
  return resto;
}

describe("serializarSesion", () => {
  before(() => mock.timers.enable({ apis: ["Date"], now: AHORA }));
  after(() => mock.timers.reset());

  test("writes the session document byte for byte in its text form", () => {
    const estado = crearEstado();
    const { A, B } = estado.paneles;
    Object.assign(A, {
      imagen: imagen("huella dubitada ñ.png", DIGESTO),
      brillo: 120.5,
      grises: 0,
      rotacion: -0,
      invertir: true,
      zoom: 1.5,
      pan: { x: 0.1, y: 1e21 },
      guia: { activa: true, tipo: "angle", angulo: -12.5, desplazamiento: 3 },
      pantallaV1: { pan: { x: 9, y: 9 }, guia: 9 },
      color: "#06b6d4",
      marcadores: [
        { nx: 0.1, ny: 0.2, color: "#ef4444", nota: 'dice "núcleo"\nsegunda línea' },
        { nx: 1, ny: 0, color: "#84cc16", nota: "" },
        { nx: 1 / 3, ny: 5e-324, color: "#abcdef", nota: "😀 \u2028 \ud83d \u0001 \u007f" },
      ],
    });
    B.esperada = { nombre: "referencia.bmp", sha256: null };
    Object.assign(estado.superposicion, {
      activa: true,
      superior: "A",
      opacidad: 0.37,
      rotacion: 1e-7,
      desplazamiento: { x: -3.25, y: 0 },
      pantallaV1: { x: 5, y: 5 },
    });
    const datos = { caso: "EXP-2026/014 ñ", operador: "", observacion: "Barra \\ y tabulador\t€" };

    const esperado = String.raw`{
  "application": "Comparador de huellas VELDORANTIKA PRINT",
  "type": "full_session",
  "version": 2,
  "metadata": {
    "caseId": "EXP-2026/014 ñ",
    "operator": "No especificado",
    "observation": "Barra \\ y tabulador\t€",
    "exportedAt": "2025-12-20T16:49:03.123Z"
  },
  "overlay": {
    "enabled": true,
    "topLayer": "A",
    "alpha": 0.37,
    "rotation": 1e-7,
    "offsetX": -3.25,
    "offsetY": 0,
    "scale": 1
  },
  "panels": [
    {
      "id": "A",
      "title": "Muestra A — Captura / Dubitada (FS88)",
      "fileName": "huella dubitada ñ.png",
      "sha256": "${DIGESTO}",
      "brightness": 120.5,
      "contrast": 100,
      "grayscale": 0,
      "rotation": 0,
      "invert": true,
      "zoom": 1.5,
      "panX": 0.1,
      "panY": 1e+21,
      "guideEnabled": true,
      "guidePreset": "angle",
      "guideAngle": -12.5,
      "guideOffsetY": 3,
      "markerColor": "#06b6d4",
      "markers": [
        {
          "num": 1,
          "nx": 0.1,
          "ny": 0.2,
          "color": "#ef4444",
          "label": "dice \"núcleo\"\nsegunda línea"
        },
        {
          "num": 2,
          "nx": 1,
          "ny": 0,
          "color": "#84cc16",
          "label": ""
        },
        {
          "num": 3,
          "nx": 0.3333333333333333,
          "ny": 5e-324,
          "color": "#abcdef",
          "label": "😀 ${"\u2028"} \ud83d \u0001 ${"\u007f"}"
        }
      ]
    },
    {
      "id": "B",
      "title": "Muestra B — Referencia / Cotejo",
      "fileName": "referencia.bmp",
      "sha256": null,
      "brightness": 100,
      "contrast": 100,
      "grayscale": 100,
      "rotation": 0,
      "invert": false,
      "zoom": 1,
      "panX": 0,
      "panY": 0,
      "guideEnabled": false,
      "guidePreset": "h",
      "guideAngle": 0,
      "guideOffsetY": 0,
      "markerColor": "#ef4444",
      "markers": []
    }
  ]
}`;
    assert.equal(serializarSesion(estado, datos), esperado);
  });

  test("a panel with neither image nor expected image is written as such", () => {
    const documento = JSON.parse(serializarSesion(crearEstado(), { caso: "", operador: "Ana", observacion: "" }));
    assert.deepEqual(documento.metadata, { caseId: "Sin expediente", operator: "Ana", observation: "", exportedAt: "2025-12-20T16:49:03.123Z" });
    for (const panel of documento.panels) {
      assert.equal(panel.fileName, "Sin imagen cargada");
      assert.equal(panel.sha256, null);
    }
  });

  test("the loaded image's identity is written, not a leftover expected one", () => {
    const estado = crearEstado();
    estado.paneles.B.imagen = imagen("cargada.png", null);
    estado.paneles.B.esperada = { nombre: "otra.png", sha256: DIGESTO };
    const [, b] = JSON.parse(serializarSesion(estado, { caso: "", operador: "", observacion: "" })).panels;
    assert.equal(b.fileName, "cargada.png");
    assert.equal(b.sha256, null);
  });
});

describe("a saved session opened again", () => {
  const numero = (min, max) => fc.double({ min, max, noNaN: true }).map((v) => v + 0);
  const rango = (r) => numero(r.min, r.max);
  const texto = (n) =>
    fc
      .oneof(fc.string({ maxLength: n + 20 }), fc.string({ unit: "binary", maxLength: n }), fc.string({ unit: "grapheme", maxLength: 40 }))
      .map((s) => s.replace(/[\u0000-\u001f\u007f-\u009f]+/g, " ").trim().slice(0, n));
  const color = fc.stringMatching(/^#[0-9a-f]{6}$/);
  const nombre = texto(260).filter((s) => s !== "" && s !== "Sin imagen cargada");
  const identidad = fc.record({ nombre, sha256: fc.option(fc.stringMatching(/^[0-9a-f]{64}$/), { nil: null }) });
  const marcador = fc.record({ nx: numero(0, 1), ny: numero(0, 1), color, nota: texto(300) });
  const panel = (id) =>
    fc.record({
      id: fc.constant(id),
      imagenOEsperada: fc.oneof(fc.constant(null), identidad.map((i) => ({ imagen: i })), identidad.map((i) => ({ esperada: i }))),
      brillo: rango(LIMITES.brillo),
      contraste: rango(LIMITES.contraste),
      grises: rango(LIMITES.grises),
      rotacion: rango(LIMITES.rotacion),
      invertir: fc.boolean(),
      zoom: rango(LIMITES.zoom),
      pan: fc.record({ x: numero(-1e5, 1e5), y: numero(-1e5, 1e5) }),
      guia: fc.record({ activa: fc.boolean(), tipo: fc.constantFrom("h", "v", "angle"), angulo: rango(LIMITES.rotacion), desplazamiento: numero(-1e5, 1e5) }),
      color,
      marcadores: fc.array(marcador, { maxLength: 12 }),
    });
  const superposicion = fc.record({
    activa: fc.boolean(),
    superior: fc.constantFrom("A", "B"),
    opacidad: numero(0, 1),
    rotacion: rango(LIMITES.rotacion),
    desplazamiento: fc.record({ x: numero(-1e5, 1e5), y: numero(-1e5, 1e5) }),
    escala: rango(LIMITES.escala),
    pantallaV1: fc.constant(null),
  });
  const datos = fc.record({
    caso: texto(200).filter((s) => s !== "Sin expediente"),
    operador: texto(200).filter((s) => s !== "No especificado"),
    observacion: texto(1000),
  });

  /** Builds the saved workspace and the one that opens the file, with the saved images already loaded. */
  function espacios(generado) {
    const guardado = crearEstado();
    const abierto = crearEstado();
    Object.assign(guardado.superposicion, generado.superposicion);
    for (const id of IDS_PANELES) {
      const { imagenOEsperada, ...campos } = generado[id];
      Object.assign(guardado.paneles[id], campos);
      if (imagenOEsperada?.imagen) {
        const cargada = imagen(imagenOEsperada.imagen.nombre, imagenOEsperada.imagen.sha256);
        guardado.paneles[id].imagen = cargada;
        abierto.paneles[id].imagen = cargada;
      }
      if (imagenOEsperada?.esperada) guardado.paneles[id].esperada = imagenOEsperada.esperada;
    }
    return { guardado, abierto };
  }

  test("restores every written field exactly", () => {
    fc.assert(
      fc.property(fc.record({ A: panel("A"), B: panel("B"), superposicion, datos }).map((g) => structuredClone(g)), (generado) => {
        const { guardado, abierto } = espacios(generado);
        const leida = leerSesion(serializarSesion(guardado, generado.datos));
        assert.deepEqual(leida.metadatos, generado.datos);
        const porCargar = IDS_PANELES.filter((id) => guardado.paneles[id].esperada).map((id) => `Muestra ${id}: ${guardado.paneles[id].esperada.nombre}`);
        assert.deepEqual(aplicarSesion(abierto, leida), porCargar);
        assert.deepEqual(abierto, guardado);
      }),
      { numRuns: 300 },
    );
  });
});

describe("leerSesion", () => {
  const AJENO = "El archivo no corresponde a una sesión del comparador.";
  const SOLO_MARCADORES = "El archivo solo tiene marcadores, no una sesión. Se abre con la función de cargar marcadores.";
  const NUEVA = "El archivo se guardó con una versión más nueva del programa. Actualícelo para abrirlo.";
  const MUCHOS = "El archivo tiene más de 1000 marcadores en un panel.";
  const mil = (n) => Array.from({ length: n }, () => ({ nx: 0.5 }));

  const rechazos = [
    { nombre: "markers_only", texto: sesion([{ id: "A" }], { type: "markers_only" }), mensaje: SOLO_MARCADORES },
    { nombre: "version 3", texto: sesion([{ id: "A" }], { version: 3 }), mensaje: NUEVA },
    { nombre: "version 2.5", texto: sesion([{ id: "A" }], { version: 2.5 }), mensaje: NUEVA },
    { nombre: "only an entry with id a", texto: sesion([{ id: "a" }]), mensaje: AJENO },
    { nombre: "only an entry with a numeric id", texto: sesion([{ id: 1 }]), mensaje: AJENO },
    { nombre: "1001 markers in panel B", texto: sesion([{ id: "A" }, { id: "B", markers: mil(1001) }]), mensaje: MUCHOS },
    { nombre: "1001 elements, most of them null", texto: sesion([{ id: "A", markers: [...mil(3), ...Array(998).fill(null)] }]), mensaje: MUCHOS },
    // The checks run in their order: envelope, version, entries, type, markers.
    { nombre: "markers_only of a newer version", texto: sesion([{ id: "A" }], { type: "markers_only", version: 3 }), mensaje: NUEVA },
    { nombre: "markers_only without entries", texto: sesion([{ id: "c" }], { type: "markers_only" }), mensaje: AJENO },
    { nombre: "markers_only with too many markers", texto: sesion([{ id: "A", markers: mil(1001) }], { type: "markers_only" }), mensaje: SOLO_MARCADORES },
    { nombre: "markers_only without panels", texto: JSON.stringify({ type: "markers_only" }), mensaje: AJENO },
  ];
  for (const { nombre, texto, mensaje } of rechazos) {
    test(`refuses ${nombre}`, () => rechaza(() => leerSesion(texto), mensaje));
  }

  const tipos = [{ type: "full_session" }, {}, { type: "Markers_only" }, { type: null }, { type: ["markers_only"] }];
  for (const extra of tipos) {
    test(`accepts type ${JSON.stringify(extra.type)}`, () => assert.ok(leerSesion(sesion([{ id: "A" }], { ...extra, type: extra.type })).paneles.A));
  }

  test("exactly 1000 markers in a panel are read", () => {
    assert.equal(leerSesion(sesion([{ id: "B", markers: mil(1000) }])).paneles.B.marcadores.length, 1000);
  });

  test("a file whose only entry is for panel B gives panel A every default", () => {
    const leida = leerSesion(sesion([{ id: "B", brightness: 150, fileName: "b.png" }]));
    assert.deepEqual(leida.paneles.A, camposLeidos(panelInicial("A")));
    assert.equal(leida.paneles.A.color, COLOR_INICIAL);
    assert.equal(leida.paneles.B.brillo, 150);
  });

  test("the first of two entries with id A is used", () => {
    const leida = leerSesion(sesion([{ id: "A", zoom: 2 }, { id: "A", zoom: 3 }]));
    assert.equal(leida.paneles.A.zoom, 2);
  });

  test("a file without metadata and overlay reads their defaults", () => {
    const leida = leerSesion(sesion([{ id: "A" }], { metadata: "x", overlay: [1] }));
    assert.deepEqual(leida.metadatos, { caso: "", operador: "", observacion: "" });
    assert.deepEqual(leida.superposicion, superposicionInicial());
  });

  const superposiciones = [
    { overlay: { alpha: 2 }, campo: "opacidad", valor: 1 },
    { overlay: { alpha: -1 }, campo: "opacidad", valor: 0 },
    { overlay: { alpha: "0.2" }, campo: "opacidad", valor: 0.5 },
    { overlay: { topLayer: "a" }, campo: "superior", valor: "B" },
    { overlay: { topLayer: "A" }, campo: "superior", valor: "A" },
    { overlay: { topLayer: "C" }, campo: "superior", valor: "B" },
    { overlay: { enabled: "true" }, campo: "activa", valor: false },
    { overlay: { enabled: 1 }, campo: "activa", valor: false },
    { overlay: { enabled: true }, campo: "activa", valor: true },
    { overlay: { rotation: 400 }, campo: "rotacion", valor: 180 },
    { overlay: { scale: 3 }, campo: "escala", valor: 1.5 },
    { overlay: { scale: 0 }, campo: "escala", valor: 0.5 },
    { overlay: { scale: null }, campo: "escala", valor: 1 },
    { overlay: { offsetX: 2e5, offsetY: "4" }, campo: "desplazamiento", valor: { x: 100000, y: 0 } },
  ];
  for (const { overlay, campo, valor } of superposiciones) {
    test(`overlay ${JSON.stringify(overlay)} gives ${campo} ${JSON.stringify(valor)}`, () => {
      assert.deepEqual(leerSesion(sesion([{ id: "A" }], { overlay })).superposicion[campo], valor);
    });
  }

  const paneles = [
    { entrada: { brightness: 500 }, campo: "brillo", valor: 220 },
    { entrada: { brightness: -5 }, campo: "brillo", valor: 20 },
    { entrada: { brightness: "150" }, campo: "brillo", valor: 100 },
    { entrada: { brightness: null }, campo: "brillo", valor: 100 },
    { entrada: { contrast: 301 }, campo: "contraste", valor: 300 },
    { entrada: { grayscale: -1 }, campo: "grises", valor: 0 },
    { entrada: { rotation: -181 }, campo: "rotacion", valor: -180 },
    { entrada: { zoom: 0.1 }, campo: "zoom", valor: 0.4 },
    { entrada: { zoom: 7 }, campo: "zoom", valor: 6 },
    { entrada: { invert: "true" }, campo: "invertir", valor: false },
    { entrada: { invert: true }, campo: "invertir", valor: true },
    { entrada: { markerColor: "#ABCDEF" }, campo: "color", valor: "#abcdef" },
    { entrada: { markerColor: "red" }, campo: "color", valor: COLOR_INICIAL },
    { entrada: { markerColor: "#abc" }, campo: "color", valor: COLOR_INICIAL },
    { entrada: { guidePreset: "v", guideAngle: 33 }, campo: "guia", valor: { activa: false, tipo: "v", angulo: 33, desplazamiento: 0 } },
    { entrada: { guidePreset: "H", guideEnabled: true }, campo: "guia", valor: { activa: true, tipo: "h", angulo: 0, desplazamiento: 0 } },
    { entrada: { guidePreset: "angle", guideAngle: 999, guideOffsetY: -2e5 }, campo: "guia", valor: { activa: false, tipo: "angle", angulo: 180, desplazamiento: -100000 } },
    { entrada: { guideEnabled: "yes", guideOffsetY: 12.5 }, campo: "guia", valor: { activa: false, tipo: "h", angulo: 0, desplazamiento: 12.5 } },
    { entrada: { fileName: "x.png", sha256: DIGESTO.slice(1) }, campo: "esperada", valor: { nombre: "x.png", sha256: null } },
    { entrada: { fileName: "Sin imagen cargada", sha256: DIGESTO }, campo: "esperada", valor: null },
    { entrada: { fileName: "f".repeat(300), sha256: DIGESTO }, campo: "esperada", valor: { nombre: "f".repeat(260), sha256: DIGESTO } },
    { entrada: { markers: [{ nx: 1.7 }, null, { label: "a\nb" }] }, campo: "marcadores", valor: [
      { nx: 1, ny: 0.5, color: COLOR_INICIAL, nota: "" },
      { nx: 0.5, ny: 0.5, color: COLOR_INICIAL, nota: "a b" },
    ] },
  ];
  for (const { entrada, campo, valor } of paneles) {
    test(`panel ${JSON.stringify(entrada).slice(0, 70)} gives ${campo}`, () => {
      assert.deepEqual(leerSesion(sesion([{ id: "A", ...entrada }])).paneles.A[campo], valor);
    });
  }

  const legados = [
    { nombre: "version 1", extra: { version: 1 } },
    { nombre: "no version", extra: { version: undefined } },
    { nombre: "a version that is text", extra: { version: "2" } },
    { nombre: "version 0", extra: { version: 0 } },
    { nombre: "version 1.9", extra: { version: 1.9 } },
  ];
  for (const { nombre, extra } of legados) {
    test(`${nombre} is legacy: positions wait in pantallaV1`, () => {
      const leida = leerSesion(
        sesion([{ id: "A", panX: 40, panY: -7, guideOffsetY: 12 }, { id: "B", panX: 0, panY: 0, guideOffsetY: 5 }], {
          ...extra,
          overlay: { offsetX: 3, offsetY: 0 },
        }),
      );
      const { A, B } = leida.paneles;
      assert.deepEqual([A.pan, A.guia.desplazamiento, A.pantallaV1], [{ x: 0, y: 0 }, 0, { pan: { x: 40, y: -7 }, guia: 12 }]);
      assert.deepEqual([B.pan, B.guia.desplazamiento, B.pantallaV1], [{ x: 0, y: 0 }, 0, { pan: { x: 0, y: 0 }, guia: 5 }]);
      assert.deepEqual([leida.superposicion.desplazamiento, leida.superposicion.pantallaV1], [{ x: 0, y: 0 }, { x: 3, y: 0 }]);
    });
  }

  test("a legacy session with all positions zero waits for nothing", () => {
    const leida = leerSesion(sesion([{ id: "A", panX: 0, guideOffsetY: 0 }, { id: "B" }], { version: 1, overlay: { offsetX: 0, offsetY: 0 } }));
    assert.equal(leida.paneles.A.pantallaV1, null);
    assert.equal(leida.paneles.B.pantallaV1, null);
    assert.equal(leida.superposicion.pantallaV1, null);
  });

  test("legacy positions are clamped like current ones", () => {
    const A = leerPanel({ panX: 1e9, panY: "8", guideOffsetY: -1e9 }, true);
    assert.deepEqual(A.pantallaV1, { pan: { x: 100000, y: 0 }, guia: -100000 });
  });

  test("a version 2 session keeps its positions in the model", () => {
    const leida = leerSesion(sesion([{ id: "A", panX: 40, panY: -7, guideOffsetY: 12 }], { overlay: { offsetX: 3, offsetY: 4 } }));
    assert.deepEqual([leida.paneles.A.pan, leida.paneles.A.guia.desplazamiento, leida.paneles.A.pantallaV1], [{ x: 40, y: -7 }, 12, null]);
    assert.deepEqual([leida.superposicion.desplazamiento, leida.superposicion.pantallaV1], [{ x: 3, y: 4 }, null]);
  });
});

describe("leerSesion on arbitrary input", () => {
  const CLAVES_PANEL = ["id", "fileName", "sha256", "brightness", "contrast", "grayscale", "rotation", "invert", "zoom", "panX", "panY", "guideEnabled", "guidePreset", "guideAngle", "guideOffsetY", "markerColor", "markers"];
  const CLAVES_SUPERPOSICION = ["enabled", "topLayer", "alpha", "rotation", "offsetX", "offsetY", "scale"];
  const valor = fc.oneof(
    { depthSize: "small" },
    fc.jsonValue({ maxDepth: 2 }),
    fc.double(),
    fc.constantFrom("A", "B", "a", "h", "v", "angle", "#ABCDEF", "Sin imagen cargada", DIGESTO, 1e308, -0),
  );
  const objetoCon = (claves) => fc.dictionary(fc.constantFrom(...claves), valor, { maxKeys: claves.length });
  const marcadores = fc.oneof(
    { arbitrary: fc.array(fc.oneof(objetoCon(["nx", "ny", "color", "label", "num"]), valor), { maxLength: 8 }), weight: 8 },
    { arbitrary: fc.constant(Array(1001).fill({})), weight: 1 },
    { arbitrary: valor, weight: 1 },
  );
  const entrada = fc.oneof(
    {
      arbitrary: fc.record({ id: fc.constantFrom("A", "B", "a", 1, null) }).chain((base) =>
        objetoCon(CLAVES_PANEL).chain((resto) => marcadores.map((m) => ({ ...resto, ...base, markers: m }))),
      ),
      weight: 4,
    },
    { arbitrary: valor, weight: 1 },
  );
  const documento = fc.record(
    {
      application: valor,
      type: fc.oneof(valor, fc.constantFrom("full_session", "markers_only")),
      version: fc.oneof(valor, fc.constantFrom(1, 2, 3, 2.5)),
      metadata: fc.oneof(valor, objetoCon(["caseId", "operator", "observation"])),
      overlay: fc.oneof(valor, objetoCon(CLAVES_SUPERPOSICION)),
      panels: fc.oneof({ arbitrary: fc.array(entrada, { maxLength: 4 }), weight: 4 }, { arbitrary: valor, weight: 1 }),
    },
    { requiredKeys: [] },
  );

  const enRango = (n, r) => typeof n === "number" && Number.isFinite(n) && n >= r.min && n <= r.max;
  const color = (c) => /^#[0-9a-f]{6}$/.test(c);
  const identidadValida = (i) => i === null || (typeof i.nombre === "string" && i.nombre !== "" && i.nombre.length <= 260 && (i.sha256 === null || /^[0-9a-f]{64}$/.test(i.sha256)));
  const punto = (p, r) => enRango(p.x, r) && enRango(p.y, r);
  const POS = { min: -1e5, max: 1e5 };

  /** Every field of a SesionLeida is present, of its type and inside its range. */
  function completa(leida) {
    const { metadatos: m, superposicion: s, paneles } = leida;
    assert.ok(typeof m.caso === "string" && m.caso.length <= 200 && typeof m.operador === "string" && m.operador.length <= 200);
    assert.ok(typeof m.observacion === "string" && m.observacion.length <= 1000);
    assert.deepEqual(Object.keys(s), Object.keys(superposicionInicial()));
    assert.ok(typeof s.activa === "boolean" && (s.superior === "A" || s.superior === "B"));
    assert.ok(enRango(s.opacidad, { min: 0, max: 1 }) && enRango(s.rotacion, LIMITES.rotacion) && enRango(s.escala, LIMITES.escala));
    assert.ok(punto(s.desplazamiento, POS) && (s.pantallaV1 === null || punto(s.pantallaV1, POS)));
    assert.deepEqual(Object.keys(paneles), ["A", "B"]);
    for (const p of Object.values(paneles)) {
      assert.deepEqual(Object.keys(p).sort(), Object.keys(camposLeidos(panelInicial("A"))).sort());
      assert.ok(identidadValida(p.esperada));
      for (const campo of ["brillo", "contraste", "grises", "rotacion", "zoom"]) assert.ok(enRango(p[campo], LIMITES[campo]), campo);
      assert.ok(typeof p.invertir === "boolean" && color(p.color) && punto(p.pan, POS));
      assert.ok(typeof p.guia.activa === "boolean" && ["h", "v", "angle"].includes(p.guia.tipo));
      assert.ok(enRango(p.guia.angulo, LIMITES.rotacion) && enRango(p.guia.desplazamiento, POS));
      assert.ok(p.pantallaV1 === null || (punto(p.pantallaV1.pan, POS) && enRango(p.pantallaV1.guia, POS)));
      assert.ok(Array.isArray(p.marcadores) && p.marcadores.length <= 1000);
      for (const k of p.marcadores) {
        assert.ok(enRango(k.nx, { min: 0, max: 1 }) && enRango(k.ny, { min: 0, max: 1 }) && color(k.color));
        assert.ok(typeof k.nota === "string" && k.nota.length <= 300);
      }
    }
  }

  function leidaOError(texto) {
    let leida;
    try {
      leida = leerSesion(texto);
    } catch (e) {
      assert.ok(e instanceof ErrorArchivo, `not an ErrorArchivo: ${e}`);
      return;
    }
    completa(leida);
  }

  test("random JSON values", () => {
    fc.assert(fc.property(fc.jsonValue(), (v) => leidaOError(JSON.stringify(v) ?? "")), { numRuns: 500 });
  });

  test("random session-shaped documents", () => {
    fc.assert(fc.property(documento, (d) => leidaOError(JSON.stringify(d))), { numRuns: 1000 });
  });

  test("random bytes, as read from a file", async () => {
    await fc.assert(
      fc.asyncProperty(fc.uint8Array({ maxLength: 200 }), async (bytes) => leidaOError(await leerArchivoTexto(new Blob([bytes])))),
      { numRuns: 500 },
    );
  });
});

describe("aplicarSesion", () => {
  function leidaCon(entradas, extra) {
    return leerSesion(sesion(entradas, extra));
  }

  test("keeps an image with the same digest whatever its name, and lists a different one", () => {
    const estado = crearEstado();
    const a = imagen("otro-nombre.png", DIGESTO);
    const b = imagen("b.png", "f".repeat(64));
    estado.paneles.A.imagen = a;
    estado.paneles.B.imagen = b;
    const porCargar = aplicarSesion(estado, leidaCon([
      { id: "A", fileName: "a.png", sha256: DIGESTO.toUpperCase(), markers: [{}] },
      { id: "B", fileName: "b.png", sha256: DIGESTO },
    ]));
    assert.deepEqual(porCargar, ["Muestra B: b.png"]);
    assert.equal(estado.paneles.A.imagen, a);
    assert.equal(estado.paneles.A.esperada, null);
    assert.equal(a.fuente.cerrada, false);
    assert.equal(estado.paneles.B.imagen, null);
    assert.deepEqual(estado.paneles.B.esperada, { nombre: "b.png", sha256: DIGESTO });
    assert.equal(b.fuente.cerrada, true);
  });

  test("a name-only identity keeps a loaded image of that name", () => {
    const estado = crearEstado();
    const a = imagen("huella.png", DIGESTO);
    estado.paneles.A.imagen = a;
    assert.deepEqual(aplicarSesion(estado, leidaCon([{ id: "A", fileName: "huella.png" }], { version: 1 })), []);
    assert.equal(estado.paneles.A.imagen, a);
  });

  test("a panel the session names no image for is left empty, without a line", () => {
    const estado = crearEstado();
    const a = imagen("a.png", DIGESTO);
    estado.paneles.A.imagen = a;
    estado.paneles.A.marcadores = [{ nx: 0.2, ny: 0.2, color: "#ef4444", nota: "vieja" }];
    assert.deepEqual(aplicarSesion(estado, leidaCon([{ id: "B", fileName: "b.png" }])), ["Muestra B: b.png"]);
    assert.deepEqual(camposLeidos(estado.paneles.A), camposLeidos(panelInicial("A")));
    assert.equal(estado.paneles.A.imagen, null);
    assert.equal(a.fuente.cerrada, true);
  });

  test("changes the workspace objects in place, never replacing them", () => {
    const estado = crearEstado();
    const { A, B } = estado.paneles;
    const superposicion = estado.superposicion;
    aplicarSesion(estado, leidaCon([{ id: "A" }, { id: "B" }], { overlay: { enabled: true, topLayer: "A" } }));
    assert.equal(estado.paneles.A, A);
    assert.equal(estado.paneles.B, B);
    assert.equal(estado.superposicion, superposicion);
    assert.equal(superposicion.superior, "A");
    assert.equal(A.titulo, panelInicial("A").titulo);
  });
});
