// The loupe's header button: switches the loupe on or off and shows which.
import { alternarLupa } from "../view/lupa.js";

/** The header button `lupa-boton`: the loupe goes on or off and the button tells which. */
export function pulsarLupa() {
  const encendida = alternarLupa();
  const boton = /** @type {HTMLElement} */ (document.getElementById("lupa-boton"));
  boton.classList.toggle("active", encendida);
  boton.textContent = encendida ? "🔍 Lupa: ON" : "🔍 Lupa: OFF";
}
