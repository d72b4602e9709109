// Panel markers drawn on the GPU, over the prints. Each marker is one quad
// about its point that covers its dot, leader, disc and number; the quads are
// drawn in list order, layer after layer, so that a marker lies over the one
// before it and the top layer's over the base's. The fragment shader lays the
// marker's own shapes over one another in the order the 2D drawing strokes and
// fills them (dot, leader, disc, outline, number), each with the share of the
// pixel it covers times the markers' alpha, and the blending lays the result
// over what lies below: as "over" is associative, this is the colour the 2D
// drawing's operations give one after another.
//
// A redraw whose markers are the same as the last one's (same points,
// colours, alphas, ratio and canvas: a step of the prints' filter) lays them
// from a transparent picture of their own, the size of the canvas, drawn at
// the first such redraw and kept while they stay the same; markers that moved
// or changed are drawn straight onto the canvas. Each channel of that picture
// is rounded to 8 bits once more than when the markers are laid on the prints
// one by one: a pixel a marker covers only in part may differ from that by a
// unit or two.
import { MARCADOR, alfaMarcadores } from "./forma.js";
import { aPantalla } from "./geometria.js";
import { iguales } from "./iguales.js";
import { compilar } from "./programa-gl.js";

/** @typedef {import("./geometria.js").Capa} Capa */

/** Floats (and one whole number) per marker: point x, y; red, green, blue, alpha; number. */
const DATOS_MARCADOR = 7;
/** Room left of each digit in its atlas cell for what it draws beyond its origin, layout pixels. */
const ORILLA_CIFRA = 3;
/** Height of the atlas and depth of its alphabetic baseline, layout pixels. */
const ALTO_CIFRAS = 24;
const BASE_CIFRAS = 16;
/**
 * The 2D context of the page's engine places a glyph's origin on the nearest
 * quarter of a device pixel across and the nearest whole pixel down: the atlas
 * holds every digit at each of the four quarters.
 */
const FASES = 4;
/** Cells of the atlas: each digit at each quarter. */
const CELDAS = 10 * FASES;

/** A GLSL float literal. @param {number} v */
const glsl = (v) => (Number.isInteger(v) ? `${v}.0` : String(v));

const M = MARCADOR;
const SOMBREADOR_VERTICES_MARCADOR = `#version 300 es
in vec2 esquina;
in vec2 punto;
in vec4 tinta;
in uint numero;
uniform vec2 aRecorte;
uniform float razon;
uniform float avance[10];
uniform float alfabetica;
uniform int celda;
uniform int orilla;
uniform int baseAtlas;
// Each atlas cell's first column with ink.
uniform int tintaCeldas[${CELDAS}];
out vec2 lugar;
flat out vec4 color;
flat out float mitadTexto;
// The number's digits, four to a vector, from the left: each one's atlas cell,
// the device column of its cell's left edge and of its ink's left edge (both
// counted from the first digit's cell), as 6, 13 and 12 bits; a place without
// a digit has its ink start at the far right.
flat out ivec4 digitos[3];
// The device column of the first digit's cell and the atlas row of the canvas's top row.
flat out ivec2 origenTexto;

const int SIN_DIGITO = 4095 << 19;

int empaquetar(int celdaAtlas, int columna, int tinta) {
  return celdaAtlas | (columna << 6) | (tinta << 19);
}

void main() {
  float ancho = 0.0;
  for (uint n = numero; n > 0u; n /= 10u) ancho += avance[n % 10u];
  // The number centred on the disc, on its middle baseline: where its first
  // glyph starts and the device row of its alphabetic baseline.
  vec2 texto = punto + vec2(${glsl(M.salto)} - ancho / 2.0, -${glsl(M.salto)} + ${glsl(M.bajadaNumero)});
  int base = int(floor((texto.y + alfabetica) * razon + 0.5));
  mitadTexto = ancho / 2.0;
  // Each digit's origin on the nearest quarter of a device pixel across, and
  // the atlas cell that holds it there.
  uint potencia = 1u;
  while (numero / potencia >= 10u) potencia *= 10u;
  float x = texto.x * razon;
  int primera = 0;
  int empaquetados[12] = int[12](SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO, SIN_DIGITO);
  int cuantos = 0;
  for (; potencia > 0u; potencia /= 10u) {
    uint d = (numero / potencia) % 10u;
    float cuartos = floor(x * ${glsl(FASES)} + 0.5);
    float entero = floor(cuartos / ${glsl(FASES)});
    int fase = int(cuartos - ${glsl(FASES)} * entero);
    int c = ${FASES} * int(d) + fase;
    int columna = int(entero) - orilla;
    if (cuantos == 0) primera = columna;
    empaquetados[cuantos] = empaquetar(c, columna - primera, columna - primera + tintaCeldas[c]);
    cuantos++;
    x += avance[d] * razon;
  }
  for (int k = 0; k < 3; k++) digitos[k] = ivec4(empaquetados[4 * k], empaquetados[4 * k + 1], empaquetados[4 * k + 2], empaquetados[4 * k + 3]);
  origenTexto = ivec2(primera, baseAtlas - base);
  // The smoothing reaches less than a device pixel beyond every edge; the
  // glyphs may reach beyond their advances.
  float margen = 1.0 / razon;
  float anchoDisco = ${glsl(M.radioDisco + M.grosorContorno / 2)};
  vec2 desde = vec2(min(-${glsl(M.radioPunto)}, ${glsl(M.salto)} - max(anchoDisco, ancho / 2.0 + ${glsl(ORILLA_CIFRA)})), -${glsl(M.salto)} - anchoDisco) - margen;
  vec2 hasta = vec2(${glsl(M.salto)} + max(anchoDisco, ancho / 2.0 + ${glsl(ORILLA_CIFRA)}), ${glsl(M.radioPunto)}) + margen;
  lugar = mix(desde, hasta, esquina);
  color = tinta;
  gl_Position = vec4((punto + lugar) * aRecorte + vec2(-1.0, 1.0), 0.0, 1.0);
}`;

// The markers' picture laid over the canvas pixel for pixel.
const SOMBREADOR_VERTICES_CAPA = `#version 300 es
in vec2 esquina;
void main() {
  gl_Position = vec4(esquina * 2.0 - 1.0, 0.0, 1.0);
}`;

const SOMBREADOR_FRAGMENTOS_CAPA = `#version 300 es
precision highp float;
uniform sampler2D capa;
out vec4 salida;
void main() {
  salida = texelFetch(capa, ivec2(gl_FragCoord.xy), 0);
}`;

const SOMBREADOR_FRAGMENTOS_MARCADOR = `#version 300 es
precision highp float;
precision highp int;
uniform float razon;
uniform float alto;
uniform sampler2D atlas;
uniform int celda;
uniform int altoAtlas;
uniform vec3 contorno;
uniform vec3 colorNumero;
in vec2 lugar;
flat in vec4 color;
flat in float mitadTexto;
flat in ivec4 digitos[3];
flat in ivec2 origenTexto;
out vec4 salida;

// The share of a device pixel on the inner side of a straight edge whose normal
// is n, the pixel's centre lying s device pixels inside it: the area of the
// square cut off by the edge, as a 2D context smooths its shapes.
float area(float s, vec2 n) {
  // The square's extent across the edge is that of two boxes a and b wide
  // laid end to end; the area is their spread's cumulative share at u.
  vec2 m = max(abs(n), 1e-3);
  float a = max(m.x, m.y);
  float b = min(m.x, m.y);
  float u = clamp(s + 0.5 * (a + b), 0.0, a + b);
  vec4 t = max(vec4(u, u - a, u - b, u - a - b), 0.0);
  t *= t;
  return clamp((t.x - t.y - t.z + t.w) / (2.0 * a * b), 0.0, 1.0);
}

// The share of the pixel at v from a circle's centre (layout pixels) inside
// the circle of radius r.
float circulo(vec2 v, float r) {
  float d = length(v);
  return area((r - d) * razon, d > 0.0 ? v / d : vec2(1.0, 0.0));
}

// The share inside a line of half-width h from the origin to q, with square ends.
float linea(vec2 p, vec2 q, float h) {
  float largo = length(q);
  vec2 eje = q / largo;
  vec2 normal = vec2(-eje.y, eje.x);
  float a = dot(p, eje);
  float lado = dot(p, normal);
  float ancho = area((h - lado) * razon, normal) - area((-h - lado) * razon, normal);
  float tramo = area((largo - a) * razon, eje) - area(-a * razon, eje);
  return ancho * tramo;
}

vec4 sobre(vec4 abajo, vec3 c, float a) {
  return vec4(c * a, a) + abajo * (1.0 - a);
}

// The k-th digit's packed place (0 for none), picked by masks rather than by
// an index, which a software renderer would follow pixel by pixel.
int digito(int k) {
  ivec4 k4 = ivec4(k);
  ivec4 lugares = ivec4(0, 1, 2, 3);
  ivec4 v = (digitos[0] & -ivec4(equal(lugares, k4))) | (digitos[1] & -ivec4(equal(lugares + 4, k4))) | (digitos[2] & -ivec4(equal(lugares + 8, k4)));
  return v.x | v.y | v.z | v.w;
}

// How much one digit's glyph covers the pixel in this column and atlas row.
float glifo(int k, int columna, int fila) {
  int d = digito(k);
  int x = columna - ((d >> 6) & 8191);
  bool dentro = k >= 0 && x >= 0 && x < celda && fila >= 0 && fila < altoAtlas;
  float g = texelFetch(atlas, ivec2((d & 63) * celda + clamp(x, 0, celda - 1), clamp(fila, 0, altoAtlas - 1)), 0).a;
  return dentro ? g : 0.0;
}

// How much the number's glyphs cover this device pixel: each digit from the
// atlas, taken at its origin's quarter of a pixel and moved by whole pixels.
// A digit's ink is narrower than two advances: a pixel lies in the ink of the
// last digit whose ink starts at or left of it, or of the one before, or of none.
float texto() {
  ivec2 pixel = ivec2(gl_FragCoord.x, alto - gl_FragCoord.y);
  int columna = pixel.x - origenTexto.x;
  int fila = pixel.y + origenTexto.y;
  ivec4 desde0 = digitos[0] >> 19;
  ivec4 desde1 = digitos[1] >> 19;
  ivec4 desde2 = digitos[2] >> 19;
  ivec4 antes = ivec4(lessThanEqual(desde0, ivec4(columna))) + ivec4(lessThanEqual(desde1, ivec4(columna))) + ivec4(lessThanEqual(desde2, ivec4(columna)));
  int k = antes.x + antes.y + antes.z + antes.w - 1;
  float g = glifo(k - 1, columna, fila);
  return g + glifo(k, columna, fila) * (1.0 - g);
}

void main() {
  float alfa = color.a;
  vec2 q = vec2(${glsl(M.salto)}, -${glsl(M.salto)});
  vec2 desdeQ = lugar - q;
  bool enTexto = abs(desdeQ.x) < mitadTexto + ${glsl(ORILLA_CIFRA)} && abs(desdeQ.y) < ${glsl(ALTO_CIFRAS / 2)};
  vec4 r = vec4(0.0);
  // Dot.
  r = sobre(r, color.rgb, circulo(lugar, ${glsl(M.radioPunto)}) * alfa);
  // Leader.
  r = sobre(r, color.rgb, linea(lugar, q, ${glsl(M.grosorGuia / 2)}) * alfa);
  // Disc and its outline.
  r = sobre(r, color.rgb, circulo(desdeQ, ${glsl(M.radioDisco)}) * alfa);
  float fuera = circulo(desdeQ, ${glsl(M.radioDisco + M.grosorContorno / 2)});
  float dentro = circulo(desdeQ, ${glsl(M.radioDisco - M.grosorContorno / 2)});
  r = sobre(r, contorno, (fuera - dentro) * alfa);
  // Number.
  r = sobre(r, colorNumero, (enTexto ? texto() : 0.0) * alfa);
  if (r.a <= 0.0) discard;
  salida = r;
}`;

/** "#rrggbb" as red, green and blue from 0 to 1. @param {string} color @returns {[number, number, number]} */
export function rgb(color) {
  const v = parseInt(color.slice(1), 16);
  return [(v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
}

/** The markers' program with its quads, the buffer of their data, the atlas of digits, and the markers' picture. */
export class MarcadoresGpu {
  /** @param {WebGL2RenderingContext} gl @param {WebGLBuffer} cuadrado the unit square */
  constructor(gl, cuadrado) {
    this.gl = gl;
    this.programa = compilar(gl, SOMBREADOR_VERTICES_MARCADOR, SOMBREADOR_FRAGMENTOS_MARCADOR);
    const u = (nombre) => gl.getUniformLocation(this.programa, nombre);
    this.u = {
      aRecorte: u("aRecorte"), razon: u("razon"), alto: u("alto"), avance: u("avance"), alfabetica: u("alfabetica"),
      celda: u("celda"), orilla: u("orilla"), baseAtlas: u("baseAtlas"), altoAtlas: u("altoAtlas"), tintaCeldas: u("tintaCeldas"),
    };
    gl.useProgram(this.programa);
    gl.uniform1i(u("atlas"), 0);
    gl.uniform3fv(u("contorno"), rgb(MARCADOR.colorContorno));
    gl.uniform3fv(u("colorNumero"), rgb(MARCADOR.colorNumero));
    this.vertices = gl.createVertexArray();
    gl.bindVertexArray(this.vertices);
    const a = (nombre) => gl.getAttribLocation(this.programa, nombre);
    gl.bindBuffer(gl.ARRAY_BUFFER, cuadrado);
    gl.enableVertexAttribArray(a("esquina"));
    gl.vertexAttribPointer(a("esquina"), 2, gl.FLOAT, false, 0, 0);
    this.datos = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, this.datos);
    const paso = DATOS_MARCADOR * 4;
    for (const [nombre, cuantos, desde] of /** @type {[string, number, number][]} */ ([["punto", 2, 0], ["tinta", 4, 2]])) {
      gl.enableVertexAttribArray(a(nombre));
      gl.vertexAttribPointer(a(nombre), cuantos, gl.FLOAT, false, paso, desde * 4);
      gl.vertexAttribDivisor(a(nombre), 1);
    }
    gl.enableVertexAttribArray(a("numero"));
    gl.vertexAttribIPointer(a("numero"), 1, gl.UNSIGNED_INT, paso, 6 * 4);
    gl.vertexAttribDivisor(a("numero"), 1);
    this.programaCapa = compilar(gl, SOMBREADOR_VERTICES_CAPA, SOMBREADOR_FRAGMENTOS_CAPA);
    gl.useProgram(this.programaCapa);
    gl.uniform1i(gl.getUniformLocation(this.programaCapa, "capa"), 0);
    this.verticesCapa = gl.createVertexArray();
    gl.bindVertexArray(this.verticesCapa);
    const esquina = gl.getAttribLocation(this.programaCapa, "esquina");
    gl.bindBuffer(gl.ARRAY_BUFFER, cuadrado);
    gl.enableVertexAttribArray(esquina);
    gl.vertexAttribPointer(esquina, 2, gl.FLOAT, false, 0, 0);
    /** The markers' picture and what it was drawn from. @type {{ ancho: number, alto: number, textura: WebGLTexture, marco: WebGLFramebuffer, dibujo: object | null } | null} */
    this.capa = null;
    /** What the last redraw's markers were drawn from. @type {object | null} */
    this.ultimo = null;
    /** @type {{ razon: number, textura: WebGLTexture, celda: number, orilla: number, base: number, alto: number, avances: number[], alfabetica: number, tintaCeldas: Int32Array } | null} */
    this.atlas = null;
  }

  /**
   * The data of every layer's markers, in order: each one's point on the
   * canvas (layout pixels), colour, alpha and number; null without markers.
   * @param {Capa[]} lista
   * @returns {ArrayBuffer | null}
   */
  instancias(lista) {
    const total = lista.reduce((n, capa) => n + capa.panel.marcadores.length, 0);
    if (total === 0) return null;
    const bytes = new ArrayBuffer(total * DATOS_MARCADOR * 4);
    const reales = new Float32Array(bytes);
    const enteros = new Uint32Array(bytes);
    let k = 0;
    for (const capa of lista) {
      const alfa = alfaMarcadores(capa);
      capa.panel.marcadores.forEach((marcador, i) => {
        const p = aPantalla(capa.t, capa.imagen, marcador.nx, marcador.ny);
        reales.set([p.x, p.y, ...rgb(marcador.color), alfa], k);
        enteros[k + 6] = i + 1;
        k += DATOS_MARCADOR;
      });
    }
    return bytes;
  }

  /**
   * Lays markers from their data (`instancias`), in order, over what the
   * canvas of W × H device pixels holds. Markers that moved or changed since
   * the last redraw are drawn straight onto the canvas; the same markers
   * again are laid from their picture, drawn first when it holds others or
   * none (a software renderer finishes a picture before it is read, in the
   * frame that reads it: once per run of steps that leave the markers as
   * they are). Straight onto the canvas, too, where that picture cannot be had.
   * @param {ArrayBuffer | null} bytes @param {number} razon device pixels per layout pixel @param {number} ancho @param {number} alto
   */
  dibujar(bytes, razon, ancho, alto) {
    const dibujo = bytes && { bytes, razon, ancho, alto };
    const repetido = dibujo !== null && this.ultimo !== null && iguales(dibujo, this.ultimo);
    this.ultimo = dibujo;
    if (!bytes) return;
    const capa = repetido ? this.lienzoCapa(ancho, alto) : null;
    if (!capa) {
      this.trazar(bytes, razon, ancho, alto);
      return;
    }
    const gl = this.gl;
    if (!capa.dibujo || !iguales(capa.dibujo, dibujo)) {
      gl.bindFramebuffer(gl.FRAMEBUFFER, capa.marco);
      gl.clearColor(0, 0, 0, 0);
      gl.clear(gl.COLOR_BUFFER_BIT);
      this.trazar(bytes, razon, ancho, alto);
      gl.bindFramebuffer(gl.FRAMEBUFFER, null);
      capa.dibujo = dibujo;
    }
    gl.useProgram(this.programaCapa);
    gl.bindVertexArray(this.verticesCapa);
    gl.bindTexture(gl.TEXTURE_2D, capa.textura);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  }

  /**
   * The markers' picture for a canvas of W × H device pixels, made anew when
   * the size changes; null when the GPU has no room for it.
   * @param {number} ancho @param {number} alto
   */
  lienzoCapa(ancho, alto) {
    if (this.capa && this.capa.ancho === ancho && this.capa.alto === alto) return this.capa;
    const gl = this.gl;
    if (this.capa) {
      gl.deleteFramebuffer(this.capa.marco);
      gl.deleteTexture(this.capa.textura);
      this.capa = null;
    }
    const textura = /** @type {WebGLTexture} */ (gl.createTexture());
    gl.bindTexture(gl.TEXTURE_2D, textura);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, ancho, alto);
    const marco = /** @type {WebGLFramebuffer} */ (gl.createFramebuffer());
    gl.bindFramebuffer(gl.FRAMEBUFFER, marco);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, textura, 0);
    const completo = gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE;
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    if (!completo) {
      gl.deleteFramebuffer(marco);
      gl.deleteTexture(textura);
      return null;
    }
    this.capa = { ancho, alto, textura, marco, dibujo: null };
    return this.capa;
  }

  /**
   * Draws markers from their data, in order, over what the bound target of W × H device pixels holds.
   * @param {ArrayBuffer} bytes @param {number} razon @param {number} ancho @param {number} alto
   */
  trazar(bytes, razon, ancho, alto) {
    const total = bytes.byteLength / (DATOS_MARCADOR * 4);
    const gl = this.gl;
    const atlas = this.cifras(razon);
    gl.useProgram(this.programa);
    gl.bindVertexArray(this.vertices);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.datos);
    gl.bufferData(gl.ARRAY_BUFFER, bytes, gl.STREAM_DRAW);
    gl.bindTexture(gl.TEXTURE_2D, atlas.textura);
    gl.uniform2f(this.u.aRecorte, (2 * razon) / ancho, (-2 * razon) / alto);
    gl.uniform1f(this.u.razon, razon);
    gl.uniform1f(this.u.alto, alto);
    gl.uniform1fv(this.u.avance, atlas.avances);
    gl.uniform1f(this.u.alfabetica, atlas.alfabetica);
    gl.uniform1i(this.u.celda, atlas.celda);
    gl.uniform1i(this.u.orilla, atlas.orilla);
    gl.uniform1i(this.u.baseAtlas, atlas.base);
    gl.uniform1i(this.u.altoAtlas, atlas.alto);
    gl.uniform1iv(this.u.tintaCeldas, atlas.tintaCeldas);
    gl.drawArraysInstanced(gl.TRIANGLE_STRIP, 0, 4, total);
  }

  /**
   * The atlas of the digits 0 to 9 at this device-pixel ratio, drawn with the
   * 2D context in the number's font, each at the four quarters of a pixel in a
   * cell of its own, in device pixels; with each digit's advance and the depth
   * of the alphabetic baseline below the middle one, as the 2D context measures them.
   * @param {number} razon
   */
  cifras(razon) {
    if (this.atlas && this.atlas.razon === razon) return this.atlas;
    const gl = this.gl;
    if (this.atlas) gl.deleteTexture(this.atlas.textura);
    const medida = /** @type {OffscreenCanvasRenderingContext2D} */ (new OffscreenCanvas(1, 1).getContext("2d"));
    medida.font = MARCADOR.fuenteNumero;
    medida.textBaseline = "middle";
    const avances = Array.from({ length: 10 }, (_, d) => medida.measureText(String(d)).width);
    const alfabetica = -medida.measureText("0").alphabeticBaseline;
    const orilla = Math.ceil(ORILLA_CIFRA * razon);
    const celda = Math.ceil(Math.max(...avances) * razon) + 2 * orilla + 1;
    const base = Math.round(BASE_CIFRAS * razon);
    const ancho = CELDAS * celda;
    const alto = Math.ceil(ALTO_CIFRAS * razon);
    const superficie = /** @type {OffscreenCanvasRenderingContext2D} */ (new OffscreenCanvas(ancho, alto).getContext("2d", { willReadFrequently: true }));
    superficie.setTransform(razon, 0, 0, razon, 0, 0);
    superficie.font = MARCADOR.fuenteNumero;
    superficie.textAlign = "left";
    superficie.textBaseline = "alphabetic";
    superficie.fillStyle = MARCADOR.colorNumero;
    for (let d = 0; d < 10; d++) {
      for (let fase = 0; fase < FASES; fase++) {
        superficie.fillText(String(d), ((FASES * d + fase) * celda + orilla + fase / FASES) / razon, base / razon);
      }
    }
    const textura = /** @type {WebGLTexture} */ (gl.createTexture());
    gl.bindTexture(gl.TEXTURE_2D, textura);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, ancho, alto);
    const pixeles = superficie.getImageData(0, 0, ancho, alto).data;
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, ancho, alto, gl.RGBA, gl.UNSIGNED_BYTE, pixeles);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    this.atlas = { razon, textura, celda, orilla, base, avances, alfabetica, alto, tintaCeldas: tintaDeCeldas(pixeles, celda, alto) };
    return this.atlas;
  }
}

/**
 * The first column holding a pixel not wholly transparent of each cell of an
 * atlas of RGBA pixels, cells `celda` wide side by side and H high (the cell's
 * width for a cell without ink).
 * @param {Uint8ClampedArray} pixeles @param {number} celda @param {number} alto
 * @returns {Int32Array}
 */
export function tintaDeCeldas(pixeles, celda, alto) {
  const ancho = pixeles.length / 4 / alto;
  return Int32Array.from({ length: ancho / celda }, (_, c) => {
    let primera = celda;
    for (let y = 0; y < alto; y++) {
      for (let x = 0; x < primera; x++) if (pixeles[4 * (y * ancho + c * celda + x) + 3] !== 0) primera = x;
    }
    return primera;
  });
}
