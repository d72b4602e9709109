// Prints drawn with WebGL2, for the panel canvases and the loupe. Each print
// becomes a texture (with its reduced levels, so that a reduced view is not
// aliased) the first time a canvas draws it, and stays one while it is loaded;
// a print larger than the largest texture is split into tiles. Every redraw
// draws the print's own pixels with the layer's placement and opacity, and the
// brightness, contrast, grayscale and inversion are computed per pixel by the
// fragment shader. On the panels the layers' numbered markers are drawn over
// the images in the same pass, as the 2D drawing of markers lays them (see
// MarcadoresGpu below). Nothing but the textures, and the storage they are
// drawn from, is kept between frames.
//
// The shader works on the sRGB-encoded, non-premultiplied channel values, as
// the 2D colour filter does. The textures hold premultiplied values, as a 2D
// canvas does, so that interpolation between a transparent and an opaque pixel
// does not bleed colour; the shader undoes the premultiplication before the
// filter and the drawing buffer receives premultiplied colour again.

import { MARCADOR, alfaMarcadores } from "./forma.js";
import { aPantalla } from "./geometria.js";

/**
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {[number, number, number, number, number, number]} Afin
 *   x' = a·x + c·y + e, y' = b·x + d·y + f, as a 2D canvas writes its transforms
 * @typedef {{ textura: WebGLTexture, x: number, y: number, ancho: number, alto: number,
 *   origenX: number, origenY: number, anchoTextura: number, altoTextura: number }} Tesela
 *   the image pixels x..x+ancho, y..y+alto drawn from a texture that starts at
 *   (origenX, origenY) of the image and has a margin around them
 */

/** Image pixels each tile texture holds beyond its side, so that interpolation meets no seam. */
const MARGEN_TESELA = 32;
/** Pixels read from the bitmap and sent to the texture in one go. */
const PIXELES_BANDA = 1 << 22;
const BYTES_POR_PIXEL = 4;

// A tile's quad, in image pixels, reaches a little beyond the image's own
// edges, so that the fragment shader can smooth them as a 2D canvas does.
const SOMBREADOR_VERTICES = `#version 300 es
in vec2 esquina;
uniform mat3 aRecorte;
uniform vec4 rectangulo;
uniform vec4 textura;
out vec2 punto;
out vec2 coordenada;
void main() {
  punto = rectangulo.xy + esquina * rectangulo.zw;
  coordenada = (punto - textura.xy) / textura.zw;
  gl_Position = vec4((aRecorte * vec3(punto, 1.0)).xy, 0.0, 1.0);
}`;

const SOMBREADOR_FRAGMENTOS = `#version 300 es
precision highp float;
uniform sampler2D imagen;
uniform float brillo;
uniform float contraste;
uniform float grises;
uniform bool invertir;
uniform float opacidad;
uniform vec2 tamano;
in vec2 punto;
in vec2 coordenada;
out vec4 color;
void main() {
  // How much of this pixel the image covers: its distance inside the nearer
  // edge, in screen pixels, plus half a pixel.
  vec2 dentro = min(punto, tamano - punto);
  vec2 porPixel = vec2(length(vec2(dFdx(punto.x), dFdy(punto.x))), length(vec2(dFdx(punto.y), dFdy(punto.y))));
  float cobertura = clamp(min(dentro.x / porPixel.x, dentro.y / porPixel.y) + 0.5, 0.0, 1.0);
  vec4 t = texture(imagen, coordenada);
  vec3 c = t.a > 0.0 ? t.rgb / t.a : vec3(0.0);
  c = clamp(c * brillo, 0.0, 1.0);
  c = clamp((c - 0.5) * contraste + 0.5, 0.0, 1.0);
  float luz = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = clamp((1.0 - grises) * c + grises * luz, 0.0, 1.0);
  if (invertir) c = 1.0 - c;
  float a = t.a * opacidad * cobertura;
  color = vec4(c * a, a);
}`;

/** @param {Afin} m @param {Afin} n @returns {Afin} m after n */
export function componer(m, n) {
  return [
    m[0] * n[0] + m[2] * n[1],
    m[1] * n[0] + m[3] * n[1],
    m[0] * n[2] + m[2] * n[3],
    m[1] * n[2] + m[3] * n[3],
    m[0] * n[4] + m[2] * n[5] + m[4],
    m[1] * n[4] + m[3] * n[5] + m[5],
  ];
}

/**
 * Image pixels to the surface's layout pixels: the layer's image centred on its
 * transform's centre, mirrored left to right about its own centre when the
 * transform asks for it, scaled and turned.
 * @param {Capa} capa @returns {Afin}
 */
export function afinCapa(capa) {
  const { t, imagen } = capa;
  const r = (t.grados * Math.PI) / 180;
  const cos = Math.cos(r);
  const sin = Math.sin(r);
  const espejo = /** @type {{ espejo?: boolean }} */ (t).espejo === true;
  const ex = espejo ? -t.escala : t.escala;
  const ey = t.escala;
  /** @type {Afin} */
  const giro = [cos * ex, sin * ex, -sin * ey, cos * ey, t.centro.x, t.centro.y];
  return componer(giro, [1, 0, 0, 1, -imagen.ancho / 2, -imagen.alto / 2]);
}

/**
 * The tiles of a W × H image for textures of at most `maximo` a side: one tile
 * without margin when the image fits, otherwise a grid whose tiles each carry
 * a margin of neighbouring pixels.
 * @param {number} ancho @param {number} alto @param {number} maximo
 */
export function particion(ancho, alto, maximo) {
  if (ancho <= maximo && alto <= maximo) return [{ x: 0, y: 0, ancho, alto, origenX: 0, origenY: 0, anchoTextura: ancho, altoTextura: alto }];
  const interior = maximo - 2 * MARGEN_TESELA;
  const teselas = [];
  for (let y = 0; y < alto; y += interior) {
    for (let x = 0; x < ancho; x += interior) {
      const w = Math.min(interior, ancho - x);
      const h = Math.min(interior, alto - y);
      const origenX = Math.max(0, x - MARGEN_TESELA);
      const origenY = Math.max(0, y - MARGEN_TESELA);
      teselas.push({
        x, y, ancho: w, alto: h, origenX, origenY,
        anchoTextura: Math.min(ancho, x + w + MARGEN_TESELA) - origenX,
        altoTextura: Math.min(alto, y + h + MARGEN_TESELA) - origenY,
      });
    }
  }
  return teselas;
}

/** Levels of a full chain of reduced copies for a texture of this size. */
function niveles(ancho, alto) {
  return Math.floor(Math.log2(Math.max(ancho, alto))) + 1;
}

/**
 * Bytes of GPU memory the textures of a W × H print take, with their reduced
 * levels, in one context.
 * @param {number} ancho @param {number} alto @param {number} maximo the context's largest texture side
 */
export function memoriaTexturas(ancho, alto, maximo) {
  let bytes = 0;
  for (const t of particion(ancho, alto, maximo)) {
    for (let n = 0, w = t.anchoTextura, h = t.altoTextura; n < niveles(t.anchoTextura, t.altoTextura); n++) {
      bytes += w * h * BYTES_POR_PIXEL;
      w = Math.max(1, w >> 1);
      h = Math.max(1, h >> 1);
    }
  }
  return bytes;
}

let sinWebgl2Dicho = false;
/** @type {WeakMap<HTMLCanvasElement, PintorGpu | null>} */
const pintores = new WeakMap();

/**
 * The GPU drawing of a canvas, made the first time it is asked for; null where
 * WebGL2 cannot be had, which the console is told once.
 * @param {HTMLCanvasElement} lienzo
 * @param {() => void} alRestaurar called when a lost context is back and its textures must be drawn again
 */
export function pintorGpu(lienzo, alRestaurar) {
  if (pintores.has(lienzo)) return /** @type {PintorGpu | null} */ (pintores.get(lienzo));
  const gl = lienzo.getContext("webgl2", { alpha: true, premultipliedAlpha: true, antialias: false, depth: false, stencil: false });
  const pintor = gl ? new PintorGpu(lienzo, gl, alRestaurar) : null;
  if (!gl && !sinWebgl2Dicho) {
    sinWebgl2Dicho = true;
    console.warn("WebGL2 no está disponible: las huellas se dibujan con el contexto 2D, más despacio.");
  }
  pintores.set(lienzo, pintor);
  return pintor;
}

/** One canvas's WebGL2 context with its program and the textures of the prints it draws. */
export class PintorGpu {
  /**
   * @param {HTMLCanvasElement} lienzo @param {WebGL2RenderingContext} gl @param {() => void} alRestaurar
   */
  constructor(lienzo, gl, alRestaurar) {
    this.lienzo = lienzo;
    this.gl = gl;
    /** @type {Map<ImagenCargada, Tesela[]>} */
    this.texturas = new Map();
    this.perdido = false;
    lienzo.addEventListener("webglcontextlost", (e) => {
      // Without this the context would never come back.
      e.preventDefault();
      this.perdido = true;
      this.texturas.clear();
      this.lupa = null;
    });
    lienzo.addEventListener("webglcontextrestored", () => {
      this.perdido = false;
      this.iniciar();
      alRestaurar();
    });
    this.iniciar();
  }

  /** The programs, the unit square the tiles and markers are drawn from, and the fixed state. */
  iniciar() {
    const gl = this.gl;
    this.programa = compilar(gl, SOMBREADOR_VERTICES, SOMBREADOR_FRAGMENTOS);
    gl.useProgram(this.programa);
    const u = (nombre) => gl.getUniformLocation(this.programa, nombre);
    this.u = {
      aRecorte: u("aRecorte"), rectangulo: u("rectangulo"), textura: u("textura"), tamano: u("tamano"),
      brillo: u("brillo"), contraste: u("contraste"), grises: u("grises"), invertir: u("invertir"), opacidad: u("opacidad"),
    };
    gl.uniform1i(u("imagen"), 0);
    this.vertices = gl.createVertexArray();
    gl.bindVertexArray(this.vertices);
    const cuadrado = /** @type {WebGLBuffer} */ (gl.createBuffer());
    gl.bindBuffer(gl.ARRAY_BUFFER, cuadrado);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
    const esquina = gl.getAttribLocation(this.programa, "esquina");
    gl.enableVertexAttribArray(esquina);
    gl.vertexAttribPointer(esquina, 2, gl.FLOAT, false, 0, 0);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, true);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    this.maximo = gl.getParameter(gl.MAX_TEXTURE_SIZE);
    /** The loupe's off-screen target, made at its first use. @type {{ lado: number, marco: WebGLFramebuffer, textura: WebGLTexture } | null} */
    this.lupa = null;
    this.marcadores = new MarcadoresGpu(gl, cuadrado);
  }

  /**
   * Lets go of the textures of every print not in the list (replaced or unloaded images).
   * @param {(ImagenCargada | null)[]} imagenes
   */
  conservar(imagenes) {
    for (const [imagen, teselas] of this.texturas) {
      if (imagenes.includes(imagen)) continue;
      if (!this.perdido) for (const t of teselas) this.gl.deleteTexture(t.textura);
      this.texturas.delete(imagen);
    }
  }

  /**
   * Draws the layers on the canvas, then their markers, whose backing store
   * becomes round(view × ratio) device pixels, set only when it differs; where
   * nothing is drawn it is transparent.
   * @param {Capa[]} lista @param {{ ancho: number, alto: number }} vista @param {number} razon
   */
  dibujar(lista, vista, razon) {
    const ancho = Math.round(vista.ancho * razon);
    const alto = Math.round(vista.alto * razon);
    if (this.lienzo.width !== ancho || this.lienzo.height !== alto) {
      this.lienzo.width = ancho;
      this.lienzo.height = alto;
    }
    if (this.perdido) return;
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.viewport(0, 0, ancho, alto);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
    this.capas(lista, [razon, 0, 0, razon, 0, 0], ancho, alto, false);
    this.marcadores.dibujar(lista, razon, ancho, alto);
  }

  /**
   * The loupe's picture, `lado` device pixels square, rows from the top: the
   * layers on the loupe's ground, seen through `aDispositivo` (the canvas's
   * layout pixels to the loupe's device pixels). Null while the context is lost.
   * @param {Capa[]} lista @param {Afin} aDispositivo @param {number} lado @param {[number, number, number]} suelo RGB, 0..255
   * @returns {ImageData | null}
   */
  imagenLupa(lista, aDispositivo, lado, suelo) {
    if (this.perdido) return null;
    const gl = this.gl;
    if (!this.lupa || this.lupa.lado !== lado) {
      if (this.lupa) {
        gl.deleteFramebuffer(this.lupa.marco);
        gl.deleteTexture(this.lupa.textura);
      }
      const textura = /** @type {WebGLTexture} */ (gl.createTexture());
      gl.bindTexture(gl.TEXTURE_2D, textura);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, lado, lado);
      const marco = /** @type {WebGLFramebuffer} */ (gl.createFramebuffer());
      gl.bindFramebuffer(gl.FRAMEBUFFER, marco);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, textura, 0);
      this.lupa = { lado, marco, textura };
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.lupa.marco);
    gl.viewport(0, 0, lado, lado);
    gl.clearColor(suelo[0] / 255, suelo[1] / 255, suelo[2] / 255, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    this.capas(lista, aDispositivo, lado, lado, true);
    const pixeles = new Uint8ClampedArray(lado * lado * BYTES_POR_PIXEL);
    gl.readPixels(0, 0, lado, lado, gl.RGBA, gl.UNSIGNED_BYTE, pixeles);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return new ImageData(pixeles, lado, lado);
  }

  /**
   * Each layer's tiles, filtered and blended in order, onto the bound target of W × H device pixels.
   * @param {Capa[]} lista @param {Afin} aDispositivo layout pixels to device pixels
   * @param {number} ancho @param {number} alto @param {boolean} filasDesdeArriba the target is read back, top row first
   */
  capas(lista, aDispositivo, ancho, alto, filasDesdeArriba) {
    const gl = this.gl;
    const sentido = filasDesdeArriba ? 1 : -1;
    /** @type {Afin} */
    const aRecorte = [2 / ancho, 0, 0, (2 * sentido) / alto, -1, -sentido];
    gl.useProgram(this.programa);
    gl.bindVertexArray(this.vertices);
    for (const capa of lista) {
      const teselas = this.teselas(capa.imagen);
      if (!teselas) continue;
      const aPixeles = componer(aDispositivo, afinCapa(capa));
      const m = componer(aRecorte, aPixeles);
      gl.uniformMatrix3fv(this.u.aRecorte, false, [m[0], m[1], 0, m[2], m[3], 0, m[4], m[5], 1]);
      const { ancho: w, alto: h } = capa.imagen;
      gl.uniform2f(this.u.tamano, w, h);
      // Two device pixels beyond the image's edges, in image pixels.
      const borde = 2 / Math.sqrt(Math.abs(aPixeles[0] * aPixeles[3] - aPixeles[1] * aPixeles[2]));
      const { panel } = capa;
      gl.uniform1f(this.u.brillo, panel.brillo / 100);
      gl.uniform1f(this.u.contraste, panel.contraste / 100);
      gl.uniform1f(this.u.grises, Math.min(1, Math.max(0, panel.grises / 100)));
      gl.uniform1i(this.u.invertir, panel.invertir ? 1 : 0);
      gl.uniform1f(this.u.opacidad, capa.opacidad);
      for (const t of teselas) {
        gl.bindTexture(gl.TEXTURE_2D, t.textura);
        const x0 = t.x === 0 ? -borde : t.x;
        const y0 = t.y === 0 ? -borde : t.y;
        const x1 = t.x + t.ancho === w ? w + borde : t.x + t.ancho;
        const y1 = t.y + t.alto === h ? h + borde : t.y + t.alto;
        gl.uniform4f(this.u.rectangulo, x0, y0, x1 - x0, y1 - y0);
        gl.uniform4f(this.u.textura, t.origenX, t.origenY, t.anchoTextura, t.altoTextura);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      }
    }
  }

  /**
   * The textures of a print, made from its bitmap at its first use. Null for a
   * bitmap that has been released.
   * @param {ImagenCargada} imagen @returns {Tesela[] | null}
   */
  teselas(imagen) {
    const hechas = this.texturas.get(imagen);
    if (hechas) return hechas;
    if (imagen.fuente.width === 0) return null;
    const gl = this.gl;
    const teselas = particion(imagen.ancho, imagen.alto, this.maximo).map((p) => {
      const textura = /** @type {WebGLTexture} */ (gl.createTexture());
      gl.bindTexture(gl.TEXTURE_2D, textura);
      gl.texStorage2D(gl.TEXTURE_2D, niveles(p.anchoTextura, p.altoTextura), gl.RGBA8, p.anchoTextura, p.altoTextura);
      subirPixeles(gl, imagen, p);
      gl.generateMipmap(gl.TEXTURE_2D);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return { ...p, textura };
    });
    this.texturas.set(imagen, teselas);
    return teselas;
  }
}

/**
 * Copies a tile's pixels from the print's bitmap into the bound texture, in
 * bands of rows: each band is drawn pixel for pixel onto a 2D surface and read
 * back as non-premultiplied RGBA, which every engine gives alike, and the
 * upload premultiplies it.
 * @param {WebGL2RenderingContext} gl @param {ImagenCargada} imagen
 * @param {{ origenX: number, origenY: number, anchoTextura: number, altoTextura: number }} p
 */
function subirPixeles(gl, imagen, p) {
  const filas = Math.max(1, Math.min(p.altoTextura, Math.floor(PIXELES_BANDA / p.anchoTextura)));
  const banda = new OffscreenCanvas(p.anchoTextura, filas).getContext("2d", { willReadFrequently: true });
  if (!banda) throw new Error("sin superficie 2D para subir la imagen");
  banda.imageSmoothingEnabled = false;
  for (let y = 0; y < p.altoTextura; y += filas) {
    const h = Math.min(filas, p.altoTextura - y);
    banda.clearRect(0, 0, p.anchoTextura, h);
    banda.drawImage(imagen.fuente, p.origenX, p.origenY + y, p.anchoTextura, h, 0, 0, p.anchoTextura, h);
    const { data } = banda.getImageData(0, 0, p.anchoTextura, h);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, p.anchoTextura, h, gl.RGBA, gl.UNSIGNED_BYTE, data);
  }
}

/**
 * A linked program of the two shaders. A lost context links nothing and is
 * not an error: everything is made again once it is restored.
 * @param {WebGL2RenderingContext} gl @param {string} vertices @param {string} fragmentos
 */
function compilar(gl, vertices, fragmentos) {
  const programa = /** @type {WebGLProgram} */ (gl.createProgram());
  /** @type {[number, string][]} */
  const partes = [[gl.VERTEX_SHADER, vertices], [gl.FRAGMENT_SHADER, fragmentos]];
  for (const [tipo, fuente] of partes) {
    const s = /** @type {WebGLShader} */ (gl.createShader(tipo));
    gl.shaderSource(s, fuente);
    gl.compileShader(s);
    gl.attachShader(programa, s);
  }
  gl.linkProgram(programa);
  if (!gl.getProgramParameter(programa, gl.LINK_STATUS) && !gl.isContextLost()) {
    throw new Error(`sombreadores: ${gl.getProgramInfoLog(programa)}`);
  }
  return programa;
}

// Markers. Each is one quad about its point that covers its dot, leader, disc
// and number; the quads are drawn in list order, layer after layer, so that a
// marker lies over the one before it and the top layer's over the base's. The
// fragment shader lays the marker's own shapes over one another in the order
// the 2D drawing strokes and fills them (dot, leader, disc, outline, number),
// each with the share of the pixel it covers times the markers' alpha, and the
// blending lays the result over what lies below: as "over" is associative,
// this is the colour the 2D drawing's operations give one after another.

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
out vec2 lugar;
flat out vec4 color;
flat out uint cifras;
flat out float inicio;
flat out int base;
flat out float mitadTexto;
void main() {
  float ancho = 0.0;
  for (uint n = numero; n > 0u; n /= 10u) ancho += avance[n % 10u];
  // The number centred on the disc, on its middle baseline: where its first
  // glyph starts and the device row of its alphabetic baseline.
  vec2 texto = punto + vec2(${glsl(M.salto)} - ancho / 2.0, -${glsl(M.salto)} + ${glsl(M.bajadaNumero)});
  inicio = texto.x * razon;
  base = int(floor((texto.y + alfabetica) * razon + 0.5));
  mitadTexto = ancho / 2.0;
  // The smoothing reaches less than a device pixel beyond every edge; the
  // glyphs may reach beyond their advances.
  float margen = 1.0 / razon;
  float anchoDisco = ${glsl(M.radioDisco + M.grosorContorno / 2)};
  vec2 desde = vec2(min(-${glsl(M.radioPunto)}, ${glsl(M.salto)} - max(anchoDisco, ancho / 2.0 + ${glsl(ORILLA_CIFRA)})), -${glsl(M.salto)} - anchoDisco) - margen;
  vec2 hasta = vec2(${glsl(M.salto)} + max(anchoDisco, ancho / 2.0 + ${glsl(ORILLA_CIFRA)}), ${glsl(M.radioPunto)}) + margen;
  lugar = mix(desde, hasta, esquina);
  color = tinta;
  cifras = numero;
  gl_Position = vec4((punto + lugar) * aRecorte + vec2(-1.0, 1.0), 0.0, 1.0);
}`;

const SOMBREADOR_FRAGMENTOS_MARCADOR = `#version 300 es
precision highp float;
precision highp int;
uniform float razon;
uniform float alto;
uniform float avance[10];
uniform sampler2D atlas;
uniform int celda;
uniform int orilla;
uniform int baseAtlas;
uniform vec3 contorno;
uniform vec3 colorNumero;
in vec2 lugar;
flat in vec4 color;
flat in uint cifras;
flat in float inicio;
flat in int base;
flat in float mitadTexto;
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

// How much the number's glyphs cover this device pixel: each digit from the
// atlas, taken at its origin's quarter of a pixel and moved by whole pixels.
float texto() {
  ivec2 pixel = ivec2(gl_FragCoord.x, alto - gl_FragCoord.y);
  int fila = pixel.y - base + baseAtlas;
  if (fila < 0 || fila >= textureSize(atlas, 0).y) return 0.0;
  uint potencia = 1u;
  while (cifras / potencia >= 10u) potencia *= 10u;
  float x = inicio;
  float cubierto = 0.0;
  for (; potencia > 0u; potencia /= 10u) {
    uint d = (cifras / potencia) % 10u;
    float cuartos = floor(x * ${glsl(FASES)} + 0.5);
    float entero = floor(cuartos / ${glsl(FASES)});
    int fase = int(cuartos - ${glsl(FASES)} * entero);
    int columna = pixel.x - int(entero) + orilla;
    if (columna >= 0 && columna < celda) {
      float g = texelFetch(atlas, ivec2((${FASES} * int(d) + fase) * celda + columna, fila), 0).a;
      cubierto += g * (1.0 - cubierto);
    }
    x += avance[d] * razon;
  }
  return cubierto;
}

void main() {
  float alfa = color.a;
  vec2 q = vec2(${glsl(M.salto)}, -${glsl(M.salto)});
  // Most of the quad lies clear of every shape: nothing to lay there.
  float suavizado = 1.0 / razon;
  vec2 desdeQ = lugar - q;
  float eje = dot(lugar, normalize(q));
  bool enTexto = abs(desdeQ.x) < mitadTexto + ${glsl(ORILLA_CIFRA)} && abs(desdeQ.y) < ${glsl(ALTO_CIFRAS / 2)};
  bool cerca = enTexto || length(desdeQ) < ${glsl(M.radioDisco + M.grosorContorno / 2)} + suavizado
    || length(lugar) < ${glsl(M.radioPunto)} + suavizado
    || (abs(dot(lugar, normalize(vec2(q.y, -q.x)))) < ${glsl(M.grosorGuia / 2)} + suavizado && eje > -suavizado && eje < length(q) + suavizado);
  if (!cerca) discard;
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
  if (enTexto) r = sobre(r, colorNumero, texto() * alfa);
  if (r.a <= 0.0) discard;
  salida = r;
}`;

/** "#rrggbb" as red, green and blue from 0 to 1. @param {string} color @returns {[number, number, number]} */
function rgb(color) {
  const v = parseInt(color.slice(1), 16);
  return [(v >> 16) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255];
}

/** The markers' program with its quads, the buffer of their data, and the atlas of digits. */
class MarcadoresGpu {
  /** @param {WebGL2RenderingContext} gl @param {WebGLBuffer} cuadrado the unit square */
  constructor(gl, cuadrado) {
    this.gl = gl;
    this.programa = compilar(gl, SOMBREADOR_VERTICES_MARCADOR, SOMBREADOR_FRAGMENTOS_MARCADOR);
    const u = (nombre) => gl.getUniformLocation(this.programa, nombre);
    this.u = {
      aRecorte: u("aRecorte"), razon: u("razon"), alto: u("alto"), avance: u("avance"), alfabetica: u("alfabetica"),
      celda: u("celda"), orilla: u("orilla"), baseAtlas: u("baseAtlas"),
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
    /** @type {{ razon: number, textura: WebGLTexture, celda: number, orilla: number, base: number, avances: number[], alfabetica: number } | null} */
    this.atlas = null;
  }

  /**
   * Every layer's markers, in order, over what the canvas of W × H device pixels holds.
   * @param {Capa[]} lista @param {number} razon device pixels per layout pixel @param {number} ancho @param {number} alto
   */
  dibujar(lista, razon, ancho, alto) {
    const total = lista.reduce((n, capa) => n + capa.panel.marcadores.length, 0);
    if (total === 0) return;
    const gl = this.gl;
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
    const ancho = 10 * FASES * celda;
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
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, ancho, alto, gl.RGBA, gl.UNSIGNED_BYTE, superficie.getImageData(0, 0, ancho, alto).data);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    this.atlas = { razon, textura, celda, orilla, base, avances, alfabetica };
    return this.atlas;
  }
}
