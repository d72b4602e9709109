// Takes a Chromium screenshot of the built page (build/ui) for checking the theme by eye.
//   node tools/captura.mjs [salida.png] [--ancho N] [--alto N] [--superpuesta]
// When the panel grid is still empty (no panel controllers in the bundle), two copies of
// the panel template are stamped into it, with sample colour dots and marker chips, so
// every styled part of a panel is on the picture.
import { parseArgs } from "node:util";
import { servir, lanzarNavegador, abrirPagina } from "../tests/navegador/pagina.js";

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    ancho: { type: "string", default: "1400" },
    alto: { type: "string", default: "900" },
    superpuesta: { type: "boolean", default: false },
  },
});
const salida = positionals[0] ?? "build/captura-chromium.png";

function estamparMuestra(superpuesta) {
  const paneles = document.getElementById("paneles");
  if (paneles.children.length > 0) return;
  const plantilla = /** @type {HTMLTemplateElement} */ (document.getElementById("plantilla-panel"));
  const colores = ["#ef4444", "#22c55e", "#3b82f6", "#eab308", "#a855f7", "#f97316"];
  for (const id of ["A", "B"]) {
    const copia = /** @type {DocumentFragment} */ (plantilla.content.cloneNode(true));
    const parte = (nombre) => copia.querySelector(`[data-parte="${nombre}"]`);
    parte("titulo").textContent = id === "A" ? "Muestra A — Captura / Dubitada (FS88)" : "Muestra B — Referencia / Cotejo";
    parte("archivo-nombre").textContent = id === "A" ? "captura_indice_derecho_2026-05-14_FS88_resolucion_500ppi.png" : "Sin imagen";
    for (const [nombre, valor] of Object.entries({ brillo: "100", contraste: "100", grises: "0", rotacion: "0", zoom: "1" })) {
      parte(nombre).value = valor;
      parte(`${nombre}-valor`).textContent = valor;
    }
    for (const hex of colores) {
      const punto = document.createElement("button");
      punto.type = "button";
      punto.className = "color-dot" + (hex === colores[0] ? " selected" : "");
      punto.style.background = hex;
      parte("colores").append(punto);
    }
    parte("modo-mover").classList.add("active");
    if (id === "A") {
      parte("guia-caja").classList.add("visible");
      parte("guia").classList.add("active");
      parte("guia-angulo-valor").textContent = "0";
      parte("guia-desplazamiento-valor").textContent = "0";
      for (const [n, nota] of [[1, "Bifurcación"], [2, ""], [3, "Final de cresta cerca del núcleo"]]) {
        const ficha = document.createElement("span");
        ficha.className = "marker-chip";
        const disco = document.createElement("span");
        disco.className = "marker-num";
        disco.style.background = colores[n - 1];
        disco.textContent = String(n);
        const borrar = document.createElement("button");
        borrar.type = "button";
        borrar.textContent = "✕";
        ficha.append(disco, nota ? `#${n} — ${nota}` : `#${n}`, borrar);
        parte("marcadores").append(ficha);
      }
    } else {
      const vacio = document.createElement("div");
      vacio.className = "markers-empty";
      vacio.textContent = "Sin marcadores en B. Active «Marcador» y haga clic sobre la huella.";
      parte("marcadores").append(vacio);
      parte("deshacer").disabled = true;
    }
    if (superpuesta && id === "B") copia.querySelector(".panel").hidden = true;
    paneles.append(copia);
  }
  if (superpuesta) {
    paneles.classList.add("overlay-layout");
    document.getElementById("barra-superposicion").classList.add("visible");
    document.getElementById("ver-superpuesta").classList.add("active");
  } else {
    document.getElementById("ver-lado").classList.add("active");
  }
}

const servidor = await servir();
const navegador = await lanzarNavegador();
try {
  const { pagina, errores } = await abrirPagina(navegador, servidor.base, { ancho: Number(values.ancho), alto: Number(values.alto) });
  await pagina.evaluate(estamparMuestra, values.superpuesta);
  await pagina.evaluate(() => document.fonts.ready);
  await pagina.screenshot({ path: salida });
  console.log(`captura: ${salida}`);
  for (const e of errores) console.error(`error de la página: ${e}`);
} finally {
  await navegador.close();
  await servidor.cerrar();
}
