// Prints drawn with WebGL2, for the panel canvases and the loupe. Each print
// becomes a texture (with its reduced levels, so that a reduced view is not
// aliased) the first time a canvas draws it, and stays one while it is loaded;
// a print larger than the largest texture is split into tiles. Every redraw
// draws the print's own pixels with the layer's placement and opacity, and the
// brightness, contrast, grayscale and inversion are computed per pixel by the
// fragment shader. On the panels the layers' numbered markers are laid over
// the images, as the 2D drawing of markers lays them; a redraw that leaves
// them as they were lays them from a picture of their own (MarcadoresGpu, in
// marcadores-gpu.js).
// Nothing but the textures, the storage they are drawn from, the markers'
// picture, and what the canvas was last drawn with (a redraw with the same
// layers, uniforms and markers leaves the canvas as it is) is kept between
// frames. While the context is lost the 2D painter draws
// in its place, on the panel's 2D canvas.
//
// The shader works on the sRGB-encoded, non-premultiplied channel values, as
// the 2D colour filter does. The textures hold premultiplied values, as a 2D
// canvas does, so that interpolation between a transparent and an opaque pixel
// does not bleed colour; the shader undoes the premultiplication before the
// filter and the drawing buffer receives premultiplied colour again.

import { coeficientesFiltro } from "./filtro.js";
import { afinCapa, componer } from "./geometria.js";
import { MarcadoresGpu, rgb } from "./marcadores-gpu.js";
import { PINTOR_2D } from "./pintor-2d.js";
import { compilar } from "./programa-gl.js";
import { iguales } from "./iguales.js";

/**
 * @typedef {import("../model/estado.js").ImagenCargada} ImagenCargada
 * @typedef {import("./geometria.js").Capa} Capa
 * @typedef {import("./geometria.js").Afin} Afin
 * @typedef {import("./pintor.js").Pintor} Pintor
 * @typedef {import("./pintor.js").Superficie} Superficie
 * @typedef {{ textura: WebGLTexture, x: number, y: number, ancho: number, alto: number,
 *   origenX: number, origenY: number, anchoTextura: number, altoTextura: number }} Tesela
 *   the image pixels x..x+ancho, y..y+alto drawn from a texture that starts at
 *   (origenX, origenY) of the image and has a margin around them
 * @typedef {{ teselas: Tesela[], aRecorte: number[], ancho: number, alto: number, borde: number,
 *   filtro: number[], opacidad: number, tinte: number[], cian: boolean }} PasoCapa
 *   one layer's drawing: its tiles, the matrix from image pixels to clip space (3 × 3, by
 *   columns), the image's size, how far its quads reach beyond its edges (image pixels),
 *   brightness, contrast, grayscale and inversion (1 or 0), opacity, tint
 */

/** The channels of each tint of the colour view. */
const TINTES = Object.freeze({ ninguno: [0, 0, 0], rojo: [1, 0, 0], cian: [0, 1, 1] });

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
// The overlay's colour view: the filtered grey into these channels; (0, 0, 0) draws the colour as it is.
uniform vec3 tinte;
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
  if (tinte != vec3(0.0)) c = dot(c, vec3(0.2126, 0.7152, 0.0722)) * tinte;
  float a = t.a * opacidad * cobertura;
  color = vec4(c * a, a);
}`;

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

/**
 * One canvas's WebGL2 context with its program and the textures of the prints it draws.
 * @implements {Pintor}
 */
export class PintorGpu {
  /**
   * @param {HTMLCanvasElement} lienzo @param {WebGL2RenderingContext} gl @param {() => void} alRestaurar
   */
  constructor(lienzo, gl, alRestaurar) {
    this.lienzo = lienzo;
    this.gl = gl;
    /** @type {Map<ImagenCargada, Tesela[]>} */
    this.texturas = new Map();
    /** Prints whose textures the GPU could not allocate. @type {WeakSet<ImagenCargada>} */
    this.sinMemoria = new WeakSet();
    this.perdido = false;
    lienzo.addEventListener("webglcontextlost", (e) => {
      // Without this the context would never come back.
      e.preventDefault();
      this.perdido = true;
      this.texturas.clear();
      this.destinoLupa = null;
      this.mostrado = null;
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
      tinte: u("tinte"),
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
    this.destinoLupa = null;
    /** What the canvas shows, as it was drawn; null while that is not known. @type {{ capas: PasoCapa[], marcadores: ArrayBuffer | null, razon: number } | null} */
    this.mostrado = null;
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
   * Whether these layers are drawn by the 2D painter on the panel's 2D canvas:
   * while the context is lost, or where a print cannot be held on the GPU.
   * @param {Capa[]} lista
   */
  en2d(lista) {
    return this.perdido || this.sinSitio(lista);
  }

  /**
   * Draws the layers on the canvas, then their markers, whose backing store
   * becomes round(view × ratio) device pixels, set only when it differs; where
   * nothing is drawn it is transparent. While the context is lost the 2D
   * painter draws them on the panel's 2D canvas instead.
   * @param {Capa[]} lista @param {{ ancho: number, alto: number }} vista @param {number} razon
   * @param {Superficie} superficie the panel's 2D canvas, over this one
   */
  dibujar(lista, vista, razon, superficie) {
    const ancho = Math.round(vista.ancho * razon);
    const alto = Math.round(vista.alto * razon);
    if (this.lienzo.width !== ancho || this.lienzo.height !== alto) {
      this.lienzo.width = ancho;
      this.lienzo.height = alto;
      this.mostrado = null;
    }
    if (this.perdido) {
      PINTOR_2D.dibujar(lista, vista, razon, superficie);
      return;
    }
    const gl = this.gl;
    if (this.sinSitio(lista)) {
      this.mostrado = null;
      this.limpiar(ancho, alto);
      PINTOR_2D.dibujar(lista, vista, razon, superficie);
      return;
    }
    // The same commands as the picture on screen was drawn with draw the same
    // picture: the canvas is left as it is, and the engine has nothing new of it
    // to compose (a step on the other panel, a step of a control that changes
    // nothing here).
    const dibujo = {
      capas: this.planCapas(lista, [razon, 0, 0, razon, 0, 0], ancho, alto, false),
      marcadores: this.marcadores.instancias(lista),
      razon,
    };
    if (this.mostrado && iguales(dibujo, this.mostrado)) return;
    this.mostrado = dibujo;
    this.limpiar(ancho, alto);
    this.capas(dibujo.capas);
    this.marcadores.dibujar(dibujo.marcadores, razon, ancho, alto);
  }

  /** Clears the canvas's drawing buffer of W × H device pixels to transparent. @param {number} ancho @param {number} alto */
  limpiar(ancho, alto) {
    const gl = this.gl;
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.viewport(0, 0, ancho, alto);
    gl.clearColor(0, 0, 0, 0);
    gl.clear(gl.COLOR_BUFFER_BIT);
  }

  /**
   * The loupe's picture, drawn from this context's textures and put on the
   * loupe's surface pixel for pixel, then cut to the circle; while the context
   * is lost the 2D painter draws it.
   * @param {Superficie} superficie @param {Capa[]} lista @param {Afin} aLupa
   * @param {number} lado @param {number} razon @param {string} fondo
   */
  lupa(superficie, lista, aLupa, lado, razon, fondo) {
    if (this.perdido || this.sinSitio(lista)) {
      PINTOR_2D.lupa(superficie, lista, aLupa, lado, razon, fondo);
      return;
    }
    const mitad = lado / 2;
    const imagen = this.imagenLupa(lista, componer([razon, 0, 0, razon, 0, 0], aLupa), Math.round(lado * razon), rgb(fondo));
    superficie.clearRect(0, 0, lado, lado);
    // Put pixel for pixel, which ignores any clip, then cut to the circle.
    superficie.putImageData(imagen, 0, 0);
    superficie.save();
    superficie.globalCompositeOperation = "destination-in";
    superficie.beginPath();
    superficie.arc(mitad, mitad, mitad, 0, 2 * Math.PI);
    superficie.fill();
    superficie.restore();
  }

  /**
   * The loupe's picture, `lado` device pixels square, rows from the top: the
   * layers on the loupe's ground, seen through `aDispositivo` (the canvas's
   * layout pixels to the loupe's device pixels).
   * @param {Capa[]} lista @param {Afin} aDispositivo @param {number} lado @param {[number, number, number]} suelo RGB, 0..1
   * @returns {ImageData}
   */
  imagenLupa(lista, aDispositivo, lado, suelo) {
    const gl = this.gl;
    if (!this.destinoLupa || this.destinoLupa.lado !== lado) {
      if (this.destinoLupa) {
        gl.deleteFramebuffer(this.destinoLupa.marco);
        gl.deleteTexture(this.destinoLupa.textura);
      }
      const textura = /** @type {WebGLTexture} */ (gl.createTexture());
      gl.bindTexture(gl.TEXTURE_2D, textura);
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, lado, lado);
      const marco = /** @type {WebGLFramebuffer} */ (gl.createFramebuffer());
      gl.bindFramebuffer(gl.FRAMEBUFFER, marco);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, textura, 0);
      this.destinoLupa = { lado, marco, textura };
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, this.destinoLupa.marco);
    gl.viewport(0, 0, lado, lado);
    gl.clearColor(suelo[0], suelo[1], suelo[2], 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    this.capas(this.planCapas(lista, aDispositivo, lado, lado, true));
    const pixeles = new Uint8ClampedArray(lado * lado * BYTES_POR_PIXEL);
    gl.readPixels(0, 0, lado, lado, gl.RGBA, gl.UNSIGNED_BYTE, pixeles);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return new ImageData(pixeles, lado, lado);
  }

  /**
   * What drawing each layer takes, in order: its tiles, the uniforms of its
   * placement and filter, and whether it is drawn into green and blue only.
   * @param {Capa[]} lista @param {Afin} aDispositivo layout pixels to device pixels
   * @param {number} ancho @param {number} alto the target's size, device pixels
   * @param {boolean} filasDesdeArriba the target is read back, top row first
   * @returns {PasoCapa[]}
   */
  planCapas(lista, aDispositivo, ancho, alto, filasDesdeArriba) {
    const sentido = filasDesdeArriba ? 1 : -1;
    /** @type {Afin} */
    const aRecorte = [2 / ancho, 0, 0, (2 * sentido) / alto, -1, -sentido];
    /** @type {PasoCapa[]} */
    const plan = [];
    for (const capa of lista) {
      const teselas = this.teselas(capa.imagen);
      if (!teselas) continue;
      const aPixeles = componer(aDispositivo, afinCapa(capa));
      const m = componer(aRecorte, aPixeles);
      const { ancho: w, alto: h } = capa.imagen;
      const f = coeficientesFiltro(capa.panel);
      plan.push({
        teselas,
        aRecorte: [m[0], m[1], 0, m[2], m[3], 0, m[4], m[5], 1],
        ancho: w,
        alto: h,
        // Two device pixels beyond the image's edges, in image pixels.
        borde: 2 / Math.sqrt(Math.abs(aPixeles[0] * aPixeles[3] - aPixeles[1] * aPixeles[2])),
        filtro: [f.brillo, f.contraste, f.grises, f.invertir ? 1 : 0],
        // In the colour view each print is drawn whole into its own channels: the
        // base into red (its green and blue 0), then the top into green and blue only.
        opacidad: capa.tinte ? 1 : capa.opacidad,
        tinte: TINTES[capa.tinte ?? "ninguno"],
        cian: capa.tinte === "cian",
      });
    }
    return plan;
  }

  /**
   * Each layer's tiles, filtered and blended in order, onto the bound target.
   * @param {PasoCapa[]} plan
   */
  capas(plan) {
    const gl = this.gl;
    gl.useProgram(this.programa);
    gl.bindVertexArray(this.vertices);
    for (const paso of plan) {
      const { ancho: w, alto: h, borde } = paso;
      gl.uniformMatrix3fv(this.u.aRecorte, false, paso.aRecorte);
      gl.uniform2f(this.u.tamano, w, h);
      gl.uniform1f(this.u.brillo, paso.filtro[0]);
      gl.uniform1f(this.u.contraste, paso.filtro[1]);
      gl.uniform1f(this.u.grises, paso.filtro[2]);
      gl.uniform1i(this.u.invertir, paso.filtro[3]);
      gl.uniform1f(this.u.opacidad, paso.opacidad);
      gl.uniform3fv(this.u.tinte, paso.tinte);
      if (paso.cian) gl.colorMask(false, true, true, true);
      for (const t of paso.teselas) {
        gl.bindTexture(gl.TEXTURE_2D, t.textura);
        const x0 = t.x === 0 ? -borde : t.x;
        const y0 = t.y === 0 ? -borde : t.y;
        const x1 = t.x + t.ancho === w ? w + borde : t.x + t.ancho;
        const y1 = t.y + t.alto === h ? h + borde : t.y + t.alto;
        gl.uniform4f(this.u.rectangulo, x0, y0, x1 - x0, y1 - y0);
        gl.uniform4f(this.u.textura, t.origenX, t.origenY, t.anchoTextura, t.altoTextura);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      }
      gl.colorMask(true, true, true, true);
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
    if (imagen.fuente.width === 0 || this.sinMemoria.has(imagen)) return null;
    const gl = this.gl;
    /** @type {Tesela[]} */
    const teselas = [];
    try {
      for (const p of particion(imagen.ancho, imagen.alto, this.maximo)) {
        const textura = /** @type {WebGLTexture} */ (gl.createTexture());
        teselas.push({ ...p, textura });
        gl.bindTexture(gl.TEXTURE_2D, textura);
        gl.texStorage2D(gl.TEXTURE_2D, niveles(p.anchoTextura, p.altoTextura), gl.RGBA8, p.anchoTextura, p.altoTextura);
        if (agotada(gl)) throw new RangeError("sin memoria para la textura");
        subirPixeles(gl, imagen, p);
        gl.generateMipmap(gl.TEXTURE_2D);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
        if (agotada(gl)) throw new RangeError("sin memoria para la textura");
      }
    } catch (error) {
      // The GPU (or the software renderer) cannot hold this print: what was
      // made of it goes, and the 2D painter draws the views it is in.
      for (const t of teselas) gl.deleteTexture(t.textura);
      if (!(error instanceof RangeError)) throw error;
      console.warn("La huella no cabe en la memoria de la GPU; se dibuja con el contexto 2D.", error);
      this.sinMemoria.add(imagen);
      return null;
    }
    this.texturas.set(imagen, teselas);
    return teselas;
  }

  /**
   * Whether some layer's print cannot be held on the GPU, so that its view is
   * drawn with the 2D painter instead.
   * @param {Capa[]} lista
   */
  sinSitio(lista) {
    return lista.some((c) => this.teselas(c.imagen) === null && this.sinMemoria.has(c.imagen));
  }
}


/**
 * Whether the GPU ran out of memory since the last look: the errors it holds
 * are all read, so that none is left for the next look.
 * @param {WebGL2RenderingContext} gl
 */
function agotada(gl) {
  let sinMemoria = false;
  for (let e = gl.getError(); e !== gl.NO_ERROR && e !== gl.CONTEXT_LOST_WEBGL; e = gl.getError()) {
    if (e === gl.OUT_OF_MEMORY) sinMemoria = true;
  }
  return sinMemoria;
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
  if (!banda) throw new RangeError("sin superficie 2D para subir la imagen");
  banda.imageSmoothingEnabled = false;
  for (let y = 0; y < p.altoTextura; y += filas) {
    const h = Math.min(filas, p.altoTextura - y);
    banda.clearRect(0, 0, p.anchoTextura, h);
    banda.drawImage(imagen.fuente, p.origenX, p.origenY + y, p.anchoTextura, h, 0, 0, p.anchoTextura, h);
    const { data } = banda.getImageData(0, 0, p.anchoTextura, h);
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, y, p.anchoTextura, h, gl.RGBA, gl.UNSIGNED_BYTE, data);
  }
}
