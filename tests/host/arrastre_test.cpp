// Files dropped on the window reach the page as a browser delivers them: the
// DOM drag events at the element under the pointer and, on a drop that the
// element accepts, real File objects with the files' bytes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "sesion.h"

using prueba::Ventana;

namespace {

GtkDropTarget* objetivoDeArchivos(WebKitWebView* vista) {
  GtkDropTarget* encontrado = nullptr;
  GListModel* controladores = gtk_widget_observe_controllers(GTK_WIDGET(vista));
  for (guint i = 0; i < g_list_model_get_n_items(controladores); ++i) {
    auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controladores, i));
    if (GTK_IS_DROP_TARGET(c) && gtk_event_controller_get_propagation_phase(c) == GTK_PHASE_CAPTURE)
      encontrado = GTK_DROP_TARGET(c);
    g_object_unref(c);
  }
  g_object_unref(controladores);
  return encontrado;
}

// Drives the window's drop target as GTK does during a drag from the desktop.
class Arrastre {
 public:
  explicit Arrastre(Ventana& v) : objetivo_(objetivoDeArchivos(v.vista())) { EXPECT_NE(objetivo_, nullptr); }

  void entrar(double x, double y) {
    GdkDragAction accion{};
    g_signal_emit_by_name(objetivo_, "enter", x, y, &accion);
    EXPECT_EQ(accion, GDK_ACTION_COPY);
  }
  void mover(double x, double y) {
    GdkDragAction accion{};
    g_signal_emit_by_name(objetivo_, "motion", x, y, &accion);
  }
  void salir() { g_signal_emit_by_name(objetivo_, "leave"); }
  void soltar(const std::vector<std::string>& rutas, double x, double y) {
    GSList* archivos = nullptr;
    for (auto it = rutas.rbegin(); it != rutas.rend(); ++it)
      archivos = g_slist_prepend(archivos, g_file_new_for_path(it->c_str()));
    GValue valor = G_VALUE_INIT;
    g_value_init(&valor, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&valor, gdk_file_list_new_from_list(archivos));
    gboolean tomado = FALSE;
    g_signal_emit_by_name(objetivo_, "drop", &valor, x, y, &tomado);
    EXPECT_TRUE(tomado);
    g_value_unset(&valor);
    g_slist_free_full(archivos, g_object_unref);
  }

 private:
  GtkDropTarget* objetivo_;
};

// A page of the documents' origin with two areas: "zona" accepts drops,
// "ajena" has no handler of its own. Every drag event and every request to
// the host is recorded.
void prepararPagina(Ventana& v) {
  ASSERT_TRUE(v.esperarCargas());
  webkit_web_view_load_uri(v.vista(), "veldorantika://localhost/prueba-de-arrastre");
  ASSERT_TRUE(v.esperarCargas(2));
  const auto r = v.js(R"(
    document.body.replaceChildren();
    const area = (id, x) => {
      const el = document.createElement("div");
      el.id = id;
      el.style.cssText = `position: fixed; left: ${x}px; top: 0; width: 400px; height: 300px`;
      document.body.append(el);
      for (const tipo of ["dragenter", "dragover", "dragleave", "drop"])
        el.addEventListener(tipo, (e) => window.__EVENTOS__.push(`${id}:${tipo}:${[...e.dataTransfer.types]}`));
      return el;
    };
    // Large contents are told by their SHA-256.
    const resumen = async (b) =>
      [...new Uint8Array(await crypto.subtle.digest("SHA-256", b))].map((x) => x.toString(16).padStart(2, "0")).join("");
    window.__EVENTOS__ = [];
    window.__PEDIDOS__ = [];
    window.__SOLTADOS__ = null;
    const fetchOriginal = window.fetch;
    window.fetch = (uri, opciones) => {
      window.__PEDIDOS__.push({ uri: String(uri), cuerpo: opciones?.body });
      return fetchOriginal(uri, opciones);
    };
    const zona = area("zona", 0);
    area("ajena", 500);
    zona.addEventListener("dragover", (e) => e.preventDefault());
    zona.addEventListener("drop", async (e) => {
      e.preventDefault();
      const archivos = [...e.dataTransfer.files];
      window.__SOLTADOS__ = await Promise.all(archivos.map(async (f) =>
        [f instanceof File, f.name, f.type, f.size, f.lastModified,
         await f.arrayBuffer().then((b) => f.size > 100 ? resumen(b) : [...new Uint8Array(b)].join(","),
                                    (e) => `${e.name}: ${e.message}`)]));
    });
    return typeof window.__ARRASTRE__.soltar;)");
  ASSERT_EQ(r.valor, "\"function\"");
}

std::string eventos(Ventana& v) {
  return v.js("return window.__EVENTOS__.join(' ');").valor;
}

long long modificado(const std::string& ruta) {
  struct stat datos {};
  stat(ruta.c_str(), &datos);
  return static_cast<long long>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000;
}

TEST(Arrastre, UnaSoltadaAceptadaEntregaLosArchivosConSusBytes) {
  prueba::Carpeta carpeta;
  const std::string huella = carpeta / "huella A.png";
  std::ofstream(huella, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
  const std::string notas = carpeta / "notas.txt";
  std::ofstream(notas) << "hola";
  mkdir((carpeta / "subcarpeta").c_str(), 0755);

  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Arrastre arrastre(v);
    arrastre.entrar(100, 100);
    arrastre.mover(150, 120);
    arrastre.soltar({huella, carpeta / "subcarpeta", notas}, 150, 120);
    ASSERT_TRUE(prueba::esperar([&] { return v.js("return window.__SOLTADOS__ !== null;").valor == "true"; }, 60));
    EXPECT_EQ(v.js("return window.__SOLTADOS__;").valor,
              "[[true,\"huella A.png\",\"image/png\",10," + std::to_string(modificado(huella)) +
                  ",\"137,80,78,71,13,10,26,10,0,255\"],"
                  "[true,\"notas.txt\",\"text/plain\",4," + std::to_string(modificado(notas)) + ",\"104,111,108,97\"]]");
    EXPECT_EQ(eventos(v),
              "\"zona:dragenter:Files zona:dragover:Files zona:dragover:Files zona:dragover:Files zona:drop:Files\"");
  });
}

std::string sha256(const std::string& ruta) {
  FILE* salida = popen(("sha256sum '" + ruta + "'").c_str(), "r");
  char texto[65] = {};
  EXPECT_EQ(std::fread(texto, 1, 64, salida), 64u);
  pclose(salida);
  return texto;
}

std::string pedidos(Ventana& v) {
  return v.js("return window.__PEDIDOS__.map((p) => Object.keys(JSON.parse(p.cuerpo)).length === 1 ? 'lista' :"
              " (({ archivo, desde, largo }) => `${archivo}:${desde}+${largo}`)(JSON.parse(p.cuerpo))).join(' ');")
      .valor;
}

// Drops the files on the accepting area and waits until the page has them.
void soltarEnLaZona(Ventana& v, const std::vector<std::string>& rutas) {
  Arrastre arrastre(v);
  arrastre.entrar(100, 100);
  arrastre.soltar(rutas, 100, 100);
  ASSERT_TRUE(prueba::esperar([&] { return v.js("return window.__SOLTADOS__ !== null;").valor == "true"; }, 60));
}

// What a drop fetches of each kind of file: an image whole, piece by piece;
// of anything else its head alone, which shows that it is no image; of a file
// too large to read nothing but its size; of a pipe, nothing at all.
TEST(Arrastre, UnaSoltadaTraeDeCadaArchivoLoQueHaceFalta) {
  prueba::Carpeta carpeta;
  constexpr long long MiB = 1 << 20;
  const std::string imagen = carpeta / "grande.png";
  ASSERT_EQ(prueba::sistema("(printf '\\211PNG'; head -c 20000000 /dev/urandom) > '" + imagen + "'"), 0);
  const std::string ajeno = carpeta / "ajeno.png", enorme = carpeta / "enorme.png";
  std::ofstream(ajeno) << "GIF89a";
  ASSERT_EQ(truncate(ajeno.c_str(), 256 * MiB), 0);
  ASSERT_EQ(prueba::sistema("head -c 65536 '" + ajeno + "' > '" + (carpeta / "cabeza") + "'"), 0);
  std::ofstream(enorme) << "\x89PNG";
  ASSERT_EQ(truncate(enorme.c_str(), 64 * 1024 * MiB), 0);
  const std::string tubo = carpeta / "tubo.png";
  ASSERT_EQ(mkfifo(tubo.c_str(), 0644), 0);

  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    soltarEnLaZona(v, {tubo, imagen, ajeno, enorme});
    EXPECT_EQ(v.js("return window.__SOLTADOS__.map((f) => [f[0], f[1], f[3], f[5]]);").valor,
              "[[true,\"grande.png\",20000004,\"" + sha256(imagen) + "\"],"
              "[true,\"ajeno.png\",65536,\"" + sha256(carpeta / "cabeza") + "\"],"
              "[true,\"enorme.png\",68719476736,\"NotReadableError: El archivo pasa de 536870912 bytes.\"]]");
    EXPECT_EQ(pedidos(v), "\"lista 0:0+65536 1:0+65536 0:65536+8388608 0:8454144+8388608 0:16842752+3157252\"");
  });
}

// Of a drop of images, each one's head comes before the drop is delivered and
// the rest only when the page reads the file whole: a file the page looks at
// by its head alone (as the intake refuses a picture too large) never travels.
TEST(Arrastre, DeVariasImagenesSoloViajaEnteraLaQueSeLee) {
  prueba::Carpeta carpeta;
  const std::string primera = carpeta / "primera.png", segunda = carpeta / "segunda.png";
  for (const auto& ruta : {primera, segunda})
    ASSERT_EQ(prueba::sistema("(printf '\\211PNG'; head -c 10000000 /dev/urandom) > '" + ruta + "'"), 0);
  ASSERT_EQ(prueba::sistema("head -c 65536 '" + primera + "' > '" + (carpeta / "cabeza") + "'"), 0);

  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    // Ahead of the area's own handler: the first file by its head, the second whole.
    v.js(R"(window.addEventListener("drop", async (e) => {
      e.stopPropagation();
      e.preventDefault();
      const [a, b] = e.dataTransfer.files;
      const resumen = async (x) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", x))].map((y) => y.toString(16).padStart(2, "0")).join("");
      window.__SOLTADOS__ = [a.size, await resumen(await a.slice(0, 65536).arrayBuffer()), b.size, await resumen(await b.arrayBuffer())];
    }, true); return true;)");
    soltarEnLaZona(v, {primera, segunda});
    EXPECT_EQ(v.js("return window.__SOLTADOS__;").valor,
              "[10000004,\"" + sha256(carpeta / "cabeza") + "\",10000004,\"" + sha256(segunda) + "\"]");
    EXPECT_EQ(pedidos(v), "\"lista 0:0+65536 1:0+65536 1:65536+8388608 1:8454144+1545860\"");
  });
}

// A second drop while the first's file is still to be read whole: the first
// file stays readable, as a dropped file does in a browser.
TEST(Arrastre, OtraSoltadaNoDejaSinLeerLaAnterior) {
  prueba::Carpeta carpeta;
  const std::string primera = carpeta / "primera.png", segunda = carpeta / "segunda.png";
  for (const auto& ruta : {primera, segunda})
    ASSERT_EQ(prueba::sistema("(printf '\\211PNG'; head -c 1000000 /dev/urandom) > '" + ruta + "'"), 0);

  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    // Ahead of the area's own handler: the first drop's file is kept unread; at the second, both are read.
    v.js(R"(window.addEventListener("drop", async (e) => {
      e.stopPropagation();
      e.preventDefault();
      const [archivo] = e.dataTransfer.files;
      if (!window.__PRIMERO__) {
        window.__PRIMERO__ = archivo;
        return;
      }
      const resumen = async (x) => [...new Uint8Array(await crypto.subtle.digest("SHA-256", x))].map((y) => y.toString(16).padStart(2, "0")).join("");
      const leer = (f) => f.arrayBuffer().then(resumen, (error) => `${error.name}: ${error.message}`);
      window.__SOLTADOS__ = [await leer(window.__PRIMERO__), await leer(archivo)];
    }, true); return true;)");
    Arrastre arrastre(v);
    arrastre.entrar(100, 100);
    arrastre.soltar({primera}, 100, 100);
    ASSERT_TRUE(prueba::esperar([&] { return v.js("return window.__PRIMERO__ !== undefined;").valor == "true"; }, 60));
    soltarEnLaZona(v, {segunda});
    EXPECT_EQ(v.js("return window.__SOLTADOS__;").valor, "[\"" + sha256(primera) + "\",\"" + sha256(segunda) + "\"]");
  });
}

// Only what is not a regular file was dropped: the drop arrives without files.
// Nothing of the drop can be opened as a file: the page gets the first one's
// name alone, as an empty file of the type that says so, and no byte is read.
TEST(Arrastre, UnaSoltadaDeUnTuboLlegaConSuNombreSolo) {
  prueba::Carpeta carpeta;
  const std::string tubo = carpeta / "tubo.png";
  ASSERT_EQ(mkfifo(tubo.c_str(), 0644), 0);
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    soltarEnLaZona(v, {tubo, "/dev/zero"});
    EXPECT_EQ(v.js("return window.__SOLTADOS__.map(([esArchivo, nombre, tipo, tamano, , bytes]) => [esArchivo, nombre, tipo, tamano, bytes]);").valor,
              "[[true,\"tubo.png\",\"inode/x-no-abrible\",0,\"\"]]");
    EXPECT_EQ(pedidos(v), "\"lista\"");
  });
}

TEST(Arrastre, SobreUnLugarQueNoLaAceptaNoCargaNadaNiNavega) {
  prueba::Carpeta carpeta;
  const std::string huella = carpeta / "huella.png";
  std::ofstream(huella) << "PNG";
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Arrastre arrastre(v);
    arrastre.entrar(600, 100);
    arrastre.soltar({huella}, 600, 100);
    ASSERT_TRUE(prueba::esperar([&] { return eventos(v).find("ajena:dragleave") != std::string::npos; }));
    EXPECT_EQ(eventos(v), "\"ajena:dragenter:Files ajena:dragover:Files ajena:dragover:Files ajena:dragleave:Files\"");
    // The host was not even asked for the bytes.
    EXPECT_EQ(v.js("return window.__PEDIDOS__.length;").valor, "0");
    EXPECT_EQ(v.js("return window.__SOLTADOS__;").valor, "null");
    EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/prueba-de-arrastre");
  });
}

TEST(Arrastre, DeUnElementoAOtroYFueraDeLaVentana) {
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Arrastre arrastre(v);
    arrastre.entrar(100, 100);
    arrastre.mover(600, 100);
    arrastre.salir();
    ASSERT_TRUE(prueba::esperar([&] { return eventos(v).find("ajena:dragleave") != std::string::npos; }));
    EXPECT_EQ(eventos(v),
              "\"zona:dragenter:Files zona:dragover:Files ajena:dragenter:Files zona:dragleave:Files "
              "ajena:dragover:Files ajena:dragleave:Files\"");
  });
}

TEST(Arrastre, ElTokenDeUnaSoltadaSirveUnaVezYNingunaRutaSirve) {
  prueba::Carpeta carpeta;
  const std::string huella = carpeta / "huella.png";
  std::ofstream(huella) << "PNG";
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Arrastre arrastre(v);
    arrastre.entrar(100, 100);
    arrastre.soltar({huella}, 100, 100);
    ASSERT_TRUE(prueba::esperar([&] { return v.js("return window.__SOLTADOS__ !== null;").valor == "true"; }, 60));
    const auto otraVez = v.js(R"(
      const { token } = JSON.parse(window.__PEDIDOS__[0].cuerpo);
      try { await __PUENTE__.invocar("leer_soltados", { token }); return "servida"; } catch (e) { return e.message; })");
    EXPECT_EQ(otraVez.valor, "\"Los archivos soltados ya no están disponibles.\"");
    const auto ruta = v.js(std::string(R"(
      try { await __PUENTE__.invocar("leer_soltados", { ruta: ")") + huella + R"(" }); return "servida"; }
      catch (e) { return e.message; })");
    EXPECT_EQ(ruta.valor, "\"Argumentos no válidos para leer_soltados.\"");
  });
}

// A real drag through the display server, from another process's window.
TEST(Arrastre, DesdeOtroProgramaConElRaton) {
  prueba::Carpeta carpeta;
  const std::string huella = carpeta / "arrastrada.bmp";
  std::ofstream(huella, std::ios::binary) << "BM arrastrada";
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    const std::string fuente = std::string(FUENTE_ARRASTRE) + " '" + huella + "' & echo $! > '" + (carpeta / "pid") + "'";
    ASSERT_EQ(prueba::sistema(fuente), 0);
    ASSERT_EQ(prueba::aLaVez("id=$(timeout 20 xdotool search --sync --onlyvisible --name fuente-de-arrastre | head -n1) && "
                     "xdotool windowmove --sync $id 1500 0 && sleep 0.3 && "
                     "xdotool mousemove 1600 100 sleep 0.2 mousedown 1 sleep 0.2 "
                     "mousemove 1590 105 sleep 0.1 mousemove 1560 110 sleep 0.1 mousemove 1300 115 sleep 0.2 "
                     "mousemove 400 118 sleep 0.2 mousemove 160 120 sleep 0.3 mousemove 150 120"),
              0);
    // Let go only once the page has seen the drag over the area.
    ASSERT_TRUE(prueba::esperar([&] { return eventos(v).find("zona:dragover") != std::string::npos; }, 60))
        << eventos(v);
    ASSERT_EQ(prueba::aLaVez("xdotool mouseup 1"), 0);
    EXPECT_TRUE(prueba::esperar([&] { return v.js("return window.__SOLTADOS__ !== null;").valor == "true"; }, 60));
    EXPECT_EQ(v.js("return window.__SOLTADOS__.map((f) => f[1] + ' ' + f[5]).join();").valor,
              "\"arrastrada.bmp 66,77,32,97,114,114,97,115,116,114,97,100,97\"");
    prueba::sistema("kill $(cat '" + (carpeta / "pid") + "')");
  });
}

TEST(Arrastre, EnLaPaginaRealUnaSoltadaEnLaCabeceraNoNavega) {
  prueba::Carpeta carpeta;
  const std::string huella = carpeta / "huella.png";
  std::ofstream(huella) << "PNG";
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    v.js("window.__SOLTADAS__ = 0; addEventListener('drop', () => { window.__SOLTADAS__++; }, true);");
    Arrastre arrastre(v);
    arrastre.entrar(300, 10);
    arrastre.soltar({huella}, 300, 10);
    ASSERT_TRUE(prueba::esperar([&] { return v.js("return window.__SOLTADAS__;").valor == "1"; }));
    v.js("await new Promise((r) => requestAnimationFrame(r));");
    EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/index.html");
    EXPECT_EQ(v.js("return document.getElementById('aplicacion').hidden;").valor, "false");
  });
}

}  // namespace
