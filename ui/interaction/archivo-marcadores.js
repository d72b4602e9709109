// The marker-file flows: importing a chosen marker file into the panels, and
// the header buttons that export both panels' markers as JSON or as text.
import { CAMPOS_CASO, IDS_PANELES, datosCaso, mismaIdentidad } from "../model/estado.js";
import { avisar, preguntar } from "../dialogos.js";
import { guardarArchivo } from "../guardar.js";
import { leerArchivoTexto } from "../files/lectura.js";
import { leerRegistroMarcadores, registroTxt, serializarMarcadores } from "../files/marcadores.js";
import { nombreMarcadoresJson, nombreMarcadoresTxt } from "../files/nombres.js";
import { confirmarReemplazo } from "./sesion.js";

/**
 * @typedef {{
 *   espacio: import("../model/estado.js").EspacioTrabajo,
 *   sincronizarVista: () => void,
 * }} AppMarcadores
 */

/**
 * Reads a chosen marker file and puts its markers into the panels it covers.
 * The file is read and checked whole before anything is asked or changed.
 * @param {AppMarcadores} app @param {Blob} archivo
 */
export async function importarMarcadores(app, archivo) {
  const registro = leerRegistroMarcadores(await leerArchivoTexto(archivo));
  if (!(await confirmarReemplazo(app))) return;

  const { estado } = app.espacio;
  const ajenos = IDS_PANELES.filter((id) => {
    const panel = estado.paneles[id];
    const delArchivo = registro.paneles[id];
    return (
      panel.imagen !== null &&
      delArchivo?.identidad &&
      delArchivo.marcadores.length > 0 &&
      !mismaIdentidad(panel.imagen.identidad, delArchivo.identidad)
    );
  });
  if (ajenos.length > 0) {
    const texto = ajenos
      .map((id) => `Muestra ${id}: los marcadores son de «${registro.paneles[id].identidad.nombre}»`)
      .join("\n");
    const respuesta = await preguntar("Los marcadores son de otra imagen", texto, [
      { valor: "seguir", texto: "Importar de todas formas", tipo: "danger" },
    ]);
    if (respuesta !== "seguir") return;
  }

  if (registro.metadatos) {
    for (const campo of CAMPOS_CASO) {
      const valor = registro.metadatos[campo];
      if (valor !== "") app.espacio.caso[campo] = valor;
    }
  }
  let importados = 0;
  for (const id of IDS_PANELES) {
    const delArchivo = registro.paneles[id];
    if (!delArchivo) continue;
    const panel = estado.paneles[id];
    panel.marcadores = delArchivo.marcadores;
    if (delArchivo.rotacion !== null) panel.rotacion = delArchivo.rotacion;
    if (panel.imagen === null && delArchivo.marcadores.length > 0) panel.esperada = delArchivo.identidad;
    importados += delArchivo.marcadores.length;
  }
  app.espacio.hayCambios = true;
  app.sincronizarVista();
  await avisar("Marcadores importados", `Se cargaron ${importados} marcador(es).`);
}

/**
 * Header button "exportar-json": saves both panels' markers as a JSON document.
 * @param {AppMarcadores} app
 */
export function exportarMarcadoresJson(app) {
  const datos = datosCaso(app.espacio.caso);
  const texto = serializarMarcadores(app.espacio.estado, datos);
  return guardarArchivo(nombreMarcadoresJson(datos), texto);
}

/**
 * Header button "exportar-txt": saves both panels' markers as a text record.
 * @param {AppMarcadores} app
 */
export function exportarMarcadoresTxt(app) {
  const datos = datosCaso(app.espacio.caso);
  const texto = registroTxt(app.espacio.estado, datos);
  return guardarArchivo(nombreMarcadoresTxt(datos), texto);
}
