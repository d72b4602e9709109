// Start-up of the window's page.
import { crearEspacio } from "../model/estado.js";

export function iniciar() {
  const espacio = crearEspacio();
  const aplicacion = document.getElementById("aplicacion");
  if (aplicacion) aplicacion.hidden = false;
  return espacio;
}
