// Whether two drawings are the same, from what each is drawn with: the GPU
// painter's layers, uniforms and marker data, and a 2D recording's calls.

/**
 * Whether two drawings are the same: numbers, texts and flags alike, lists
 * and plain records alike member by member, the bytes of buffers alike, and
 * anything else (a texture, a tile list) the same object.
 * @param {unknown} a @param {unknown} b
 * @returns {boolean}
 */
export function iguales(a, b) {
  if (Object.is(a, b)) return true;
  if (a instanceof ArrayBuffer && b instanceof ArrayBuffer) {
    if (a.byteLength !== b.byteLength) return false;
    const x = new Uint32Array(a);
    const y = new Uint32Array(b);
    return x.every((v, i) => v === y[i]);
  }
  if (Array.isArray(a)) return Array.isArray(b) && a.length === b.length && a.every((v, i) => iguales(v, b[i]));
  if (a && b && Object.getPrototypeOf(a) === Object.prototype && Object.getPrototypeOf(b) === Object.prototype) {
    const claves = Object.keys(a);
    return claves.length === Object.keys(b).length && claves.every((k) => iguales(a[k], b[k]));
  }
  return false;
}
