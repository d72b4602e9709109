// The content digest that identifies an image file.

/**
 * SHA-256 of the bytes as 64 lower-case hexadecimal digits, in digest order.
 * @param {Uint8Array<ArrayBuffer>} bytes
 * @returns {Promise<string>}
 */
export async function sha256Hex(bytes) {
  const resumen = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(resumen, (byte) => byte.toString(16).padStart(2, "0")).join("");
}
