import { test } from "node:test";
import assert from "node:assert/strict";
import { panelInicial } from "../../../ui/model/estado.js";
import { preguntaMarcadores, decisionDeRespuesta } from "../../../ui/intake/preguntas.js";

const SHA_1 = "1".repeat(64);
const SHA_2 = "2".repeat(64);
const marcador = () => ({ nx: 0.5, ny: 0.5, color: "#ef4444", nota: "" });

/** A panel in one of the image-slot states, with n markers. */
function panel({ id = "A", esperada = null, imagen = null, n = 0 } = {}) {
  const p = panelInicial(id);
  p.esperada = esperada;
  p.imagen = imagen && { identidad: imagen, fuente: null, ancho: 10, alto: 10 };
  p.marcadores = Array.from({ length: n }, marcador);
  return p;
}

const CONSERVAR_BORRAR = [
  { valor: "conservar", texto: "Conservarlos" },
  { valor: "borrar", texto: "Borrarlos", tipo: "primary" },
];

const CASOS = [
  {
    caso: "expecting, another content, no markers: a single choice to go on",
    panel: panel({ esperada: { nombre: "huella.png", sha256: SHA_1 } }),
    elegida: { nombre: "otra.png", sha256: SHA_2 },
    pregunta: {
      titulo: "La imagen no es la de la sesión",
      texto: "La sesión se guardó con «huella.png» y usted eligió «otra.png», que tiene otro contenido.",
      botones: [{ valor: "seguir", texto: "Cargar de todas formas", tipo: "primary" }],
    },
  },
  {
    caso: "expecting, same name but another digest, with markers",
    panel: panel({ esperada: { nombre: "huella.png", sha256: SHA_1 }, n: 3 }),
    elegida: { nombre: "huella.png", sha256: SHA_2 },
    pregunta: {
      titulo: "La imagen no es la de la sesión",
      texto: "La sesión se guardó con «huella.png» y usted eligió «huella.png», que tiene otro contenido.\n¿Qué hacemos con los marcadores?",
      botones: CONSERVAR_BORRAR,
    },
  },
  {
    caso: "expecting a name-only identity, another name, with markers: situation 1",
    panel: panel({ esperada: { nombre: "huella.bmp", sha256: null }, n: 2 }),
    elegida: { nombre: "copia.bmp", sha256: SHA_1 },
    pregunta: {
      titulo: "La imagen no es la de la sesión",
      texto: "La sesión se guardó con «huella.bmp» y usted eligió «copia.bmp», que tiene otro contenido.\n¿Qué hacemos con los marcadores?",
      botones: CONSERVAR_BORRAR,
    },
  },
  {
    caso: "expecting a name-only identity, the same name, with markers",
    panel: panel({ esperada: { nombre: "huella.bmp", sha256: null }, n: 2 }),
    elegida: { nombre: "huella.bmp", sha256: SHA_1 },
    pregunta: {
      titulo: "No se puede comprobar la imagen",
      texto:
        "La sesión es de la versión anterior y solo guardó el nombre «huella.bmp». Confirme que esta es la imagen sobre la que se pusieron los 2 marcador(es).\n¿Qué hacemos con los marcadores?",
      botones: CONSERVAR_BORRAR,
    },
  },
  {
    caso: "expecting a name-only identity, the same name, no markers",
    panel: panel({ esperada: { nombre: "huella.bmp", sha256: null } }),
    elegida: { nombre: "huella.bmp", sha256: SHA_1 },
    pregunta: null,
  },
  {
    caso: "expecting with a digest, the same content under another name, with markers",
    panel: panel({ esperada: { nombre: "huella.png", sha256: SHA_1 }, n: 4 }),
    elegida: { nombre: "renombrada.png", sha256: SHA_1 },
    pregunta: null,
  },
  {
    caso: "showing another image, with markers, panel B",
    panel: panel({ id: "B", imagen: { nombre: "anterior.jpg", sha256: SHA_1 }, n: 12 }),
    elegida: { nombre: "nueva.jpg", sha256: SHA_2 },
    pregunta: {
      titulo: "Hay marcadores de otra huella",
      texto: "El panel B tiene 12 marcador(es) puestos sobre «anterior.jpg».\n¿Qué hacemos con los marcadores?",
      botones: CONSERVAR_BORRAR,
    },
  },
  {
    caso: "showing another image, no markers",
    panel: panel({ imagen: { nombre: "anterior.jpg", sha256: SHA_1 } }),
    elegida: { nombre: "nueva.jpg", sha256: SHA_2 },
    pregunta: null,
  },
  {
    caso: "empty panel with markers (markers kept from a cleared image)",
    panel: panel({ n: 1 }),
    elegida: { nombre: "nueva.jpg", sha256: SHA_2 },
    pregunta: null,
  },
  { caso: "fresh panel", panel: panel(), elegida: { nombre: "nueva.jpg", sha256: SHA_2 }, pregunta: null },
];

test("the question for each image-slot situation, first applicable situation first", () => {
  for (const { caso, panel: p, elegida, pregunta } of CASOS) {
    assert.deepEqual(preguntaMarcadores(p, elegida), pregunta, caso);
  }
});

test("file names with markup characters are quoted as they are", () => {
  const p = panel({ imagen: { nombre: "<b>a</b>.png", sha256: SHA_1 }, n: 1 });
  assert.match(preguntaMarcadores(p, { nombre: "x.png", sha256: SHA_2 }).texto, /sobre «<b>a<\/b>\.png»\./);
});

test("each answer gives its decision; cancelling gives none", () => {
  const CASOS_RESPUESTA = [
    ["conservar", "conservar"],
    ["borrar", "borrar"],
    ["seguir", "borrar"],
    ["cancelar", null],
  ];
  for (const [valor, decision] of CASOS_RESPUESTA) assert.equal(decisionDeRespuesta(valor), decision, valor);
});
