// The one failure that the file readers raise for a file that cannot be used.

/**
 * A refused file. Its message is the finished Spanish text shown to the user,
 * full stop included. Readers raise it before touching the workspace, so a
 * refusal never leaves a change behind.
 */
export class ErrorArchivo extends Error {
  /** @param {string} mensaje */
  constructor(mensaje) {
    super(mensaje);
    this.name = "ErrorArchivo";
  }
}
