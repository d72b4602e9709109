// The one step both GPU programs share: compiling and linking a pair of shaders.

/**
 * A linked program of the two shaders. A lost context links nothing and is
 * not an error: everything is made again once it is restored.
 * @param {WebGL2RenderingContext} gl @param {string} vertices @param {string} fragmentos
 */
export function compilar(gl, vertices, fragmentos) {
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
