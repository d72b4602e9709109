// The save command end to end in the real web view: the page's bytes through
// the bridge to the file, with a stand-in for the dialog, and once with the
// system's own dialog driven as a user would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "sesion.h"

// After GoogleTest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/x11/gdkx.h>

using prueba::Ventana;
namespace n = veldorantika::nucleo;

namespace {

// Stands in for the save dialog: answers with a fixed path, or as closed.
class SelectorDePrueba : public n::SelectorRuta {
 public:
  explicit SelectorDePrueba(std::optional<std::string> ruta) : ruta_(std::move(ruta)) {}
  std::optional<std::string> elegir(const n::OpcionesDialogo& opciones) override {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    llamadas_.push_back(opciones);
    return ruta_;
  }
  std::vector<n::OpcionesDialogo> llamadas() {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    return llamadas_;
  }

 private:
  std::optional<std::string> ruta_;
  std::mutex mutex_;
  std::vector<n::OpcionesDialogo> llamadas_;
};

// The bytes that the page writes: a pattern that shows any byte out of place.
std::string patron(std::size_t tamano) {
  std::string bytes(tamano, '\0');
  for (std::size_t i = 0; i < tamano; ++i) bytes[i] = static_cast<char>((i * 31 + (i >> 8) * 7 + 5) & 0xFF);
  return bytes;
}

std::string guardarDesdeLaPagina(Ventana& v, std::size_t tamano, const std::string& nombre) {
  const std::string guion =
      "const n = " + std::to_string(tamano) + ";"
      "const b = new Uint8Array(n);"
      "for (let i = 0; i < n; i++) b[i] = (i * 31 + Math.floor(i / 256) * 7 + 5) & 255;"
      "try { return await __PUENTE__.invocar('guardar_archivo', b, {nombre: encodeURIComponent(" + nombre + ")}); }"
      "catch (e) { return 'falla: ' + e.message; }";
  return v.js(guion).valor;
}

struct Guardado {
  std::unique_ptr<SelectorDePrueba> propio;
  SelectorDePrueba* selector;
  std::unique_ptr<veldorantika::gtk::Anfitrion> anfitrion;

  explicit Guardado(std::optional<std::string> ruta) : propio(std::make_unique<SelectorDePrueba>(ruta)) {
    selector = propio.get();
    anfitrion = std::make_unique<veldorantika::gtk::Anfitrion>(std::move(propio));
  }
};

class GuardarTamano : public testing::TestWithParam<std::size_t> {};

TEST_P(GuardarTamano, EscribeElCuerpoByteAByteYRespondeTrue) {
  prueba::Carpeta carpeta;
  const std::string ruta = carpeta / "salida.bin";
  Guardado g(ruta);
  const std::size_t tamano = GetParam();
  prueba::correr(*g.anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    EXPECT_EQ(guardarDesdeLaPagina(v, tamano, "'Sesión 1.json'"), "true");
  });
  const std::string escrito = prueba::contenido(ruta);
  EXPECT_EQ(escrito.size(), tamano);
  EXPECT_TRUE(escrito == patron(tamano));
  const auto llamadas = g.selector->llamadas();
  ASSERT_EQ(llamadas.size(), 1u);
  EXPECT_EQ(llamadas[0].nombre, "Sesión 1.json");
  ASSERT_TRUE(llamadas[0].filtro.has_value());
  EXPECT_EQ(llamadas[0].filtro->nombre, "JSON");
  EXPECT_EQ(llamadas[0].filtro->patron, "*.json");
  EXPECT_EQ(llamadas[0].extensionPredeterminada, "json");
}

INSTANTIATE_TEST_SUITE_P(Cuerpos, GuardarTamano, testing::Values(0, 10, 20 * 1000 * 1000));

TEST(Guardar, UnDialogoCerradoRespondeFalseYNoEscribeNada) {
  prueba::Carpeta carpeta;
  Guardado g(std::nullopt);
  prueba::correr(*g.anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    EXPECT_EQ(guardarDesdeLaPagina(v, 10, "'hoja.png'"), "false");
  });
  EXPECT_EQ(prueba::sistema("test -z \"$(ls -A '" + carpeta.ruta() + "')\""), 0);
  EXPECT_EQ(g.selector->llamadas().size(), 1u);
}

TEST(Guardar, UnaRutaDondeNoSePuedeEscribirDaElTextoDeLaFalla) {
  prueba::Carpeta carpeta;
  // Run as root, permissions stop nothing: a folder in the file's place does.
  const std::string ruta = carpeta / "ocupado.png";
  mkdir(ruta.c_str(), 0755);
  Guardado g(ruta);
  prueba::correr(*g.anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    const std::string r = guardarDesdeLaPagina(v, 10, "'ocupado.png'");
    const std::string inicio = "\"falla: No se pudo escribir en " + ruta + ": ";
    EXPECT_EQ(r.rfind(inicio, 0), 0u) << r;
    EXPECT_NE(r.find(" (os error 21)\""), std::string::npos) << r;
  });
}

TEST(Guardar, UnCuerpoQueNoSonBytesFallaSinDialogo) {
  prueba::Carpeta carpeta;
  Guardado g(carpeta / "no.bin");
  prueba::correr(*g.anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    for (const char* carga : {"{}", "undefined", "new Blob([new Uint8Array([1, 2, 3])])", "'texto'"}) {
      const auto r = v.js(std::string("try { return await __PUENTE__.invocar('guardar_archivo', ") + carga +
                          ", {nombre: 'a.bin'}); } catch (e) { return e.message; }");
      EXPECT_EQ(r.valor, "\"El contenido no llegó completo.\"") << carga;
    }
  });
  EXPECT_TRUE(g.selector->llamadas().empty());
  EXPECT_EQ(prueba::contenido(carpeta / "no.bin"), "");
}

// A mapped window of this process of the given kind, or null.
GtkWindow* ventanaVisible(GType tipo) {
  GtkWindow* encontrada = nullptr;
  GList* ventanas = gtk_window_list_toplevels();
  for (GList* l = ventanas; l; l = l->next)
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, tipo) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
      encontrada = GTK_WINDOW(l->data);
  g_list_free(ventanas);
  return encontrada;
}

GtkWindow* esperarVentana(GType tipo) {
  GtkWindow* ventana = nullptr;
  prueba::esperar([&] { return (ventana = ventanaVisible(tipo)) != nullptr; });
  return ventana;
}

// Types into the dialog as a user would, replacing the suggested name, and
// presses Enter. xdotool runs beside the main loop, which must go on turning
// for the dialog to take the keys.
void escribirYAceptar(GtkWindow* dialogo, const std::string& texto) {
  const std::string id = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(dialogo))));
  bool hecho = false;
  std::thread usuario([&] {
    prueba::sistema("xdotool windowfocus --sync " + id + " mousemove --window " + id +
                    " 20 20 key --clearmodifiers ctrl+a BackSpace type --delay 5 '" + texto + "'");
    prueba::sistema("xdotool key Return");
    hecho = true;
  });
  prueba::esperar([&] { return hecho; }, 60);
  usuario.join();
}

// Starts a save of the pattern from the page; its answer lands in window.__GUARDADO__.
void empezarGuardado(Ventana& v, std::size_t tamano, const std::string& nombre) {
  v.js("const b = new Uint8Array(" + std::to_string(tamano) + ");"
       "for (let i = 0; i < b.length; i++) b[i] = (i * 31 + Math.floor(i / 256) * 7 + 5) & 255;"
       "window.__GUARDADO__ = null;"
       "__PUENTE__.invocar('guardar_archivo', b, {nombre: encodeURIComponent('" + nombre + "')})"
       "  .then((r) => { window.__GUARDADO__ = JSON.stringify(r); }, (e) => { window.__GUARDADO__ = 'falla: ' + e.message; });");
}

std::string esperarRespuesta(Ventana& v) {
  std::string r = "null";
  prueba::esperar([&] { return (r = v.js("return window.__GUARDADO__;").valor) != "null"; }, 60);
  return r;
}

std::string nombreSugeridoEn(GtkWindow* dialogo) {
  gchar* nombre = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialogo));
  std::string resultado = nombre ? nombre : "";
  g_free(nombre);
  return resultado;
}

unsigned long xidDe(GtkWindow* ventana) {
  return gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(ventana)));
}

// What the display server holds for a window, read through a connection of
// its own: its WM_TRANSIENT_FOR, and whether _NET_WM_STATE says modal.
struct EnElServidor {
  unsigned long transitoriaDe = 0;
  bool modal = false;
};

EnElServidor enElServidor(unsigned long xid) {
  EnElServidor resultado;
  Display* pantalla = XOpenDisplay(nullptr);
  if (!pantalla) return resultado;
  Window padre = 0;
  if (XGetTransientForHint(pantalla, xid, &padre)) resultado.transitoriaDe = padre;
  const Atom estado = XInternAtom(pantalla, "_NET_WM_STATE", False);
  const Atom modal = XInternAtom(pantalla, "_NET_WM_STATE_MODAL", False);
  Atom tipo;
  int formato;
  unsigned long cantidad, quedan;
  unsigned char* datos = nullptr;
  if (XGetWindowProperty(pantalla, xid, estado, 0, 64, False, XA_ATOM, &tipo, &formato, &cantidad, &quedan, &datos) ==
          Success && datos) {
    const auto* atomos = reinterpret_cast<const Atom*>(datos);
    for (unsigned long i = 0; i < cantidad; ++i) resultado.modal = resultado.modal || atomos[i] == modal;
  }
  if (datos) XFree(datos);
  XCloseDisplay(pantalla);
  return resultado;
}

// Waits until the display server has the window as transient for the main window.
bool esperarTransitoria(GtkWindow* ventana, Ventana& v) {
  const unsigned long principal = xidDe(v.ventana());
  return prueba::esperar([&] { return enElServidor(xidDe(ventana)).transitoriaDe == principal; }, 10);
}

// The save dialog opens over the main window (so the system places it there)
// and leaves it usable.
TEST(GuardarConElDialogoDelSistema, ElDialogoEsTransitorioDeLaVentanaPrincipalSinBloquearla) {
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    empezarGuardado(v, 10, "hoja.png");
    GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_TRUE(esperarTransitoria(dialogo, v)) << "WM_TRANSIENT_FOR " << enElServidor(xidDe(dialogo)).transitoriaDe
                                                 << ", ventana principal " << xidDe(v.ventana());
    EXPECT_FALSE(gtk_window_get_modal(dialogo));
    EXPECT_FALSE(enElServidor(xidDe(dialogo)).modal);
    gtk_dialog_response(GTK_DIALOG(dialogo), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(esperarRespuesta(v), "\"false\"");
  });
}

// The system's dialog, as the user meets it: a name typed without its
// extension receives it, and the file holds exactly the body.
TEST(GuardarConElDialogoDelSistema, ElNombreEscritoRecibeLaExtensionYElArchivoTieneElCuerpo) {
  prueba::Carpeta carpeta;
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    empezarGuardado(v, 100000, "marcadores.txt");
    GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(nombreSugeridoEn(dialogo), "marcadores.txt");
    GtkFileFilter* filtro = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialogo));
    ASSERT_NE(filtro, nullptr);
    EXPECT_STREQ(gtk_file_filter_get_name(filtro), "TXT");
    escribirYAceptar(dialogo, carpeta / "mis marcadores");
    EXPECT_EQ(esperarRespuesta(v), "\"true\"");
  });
  EXPECT_TRUE(prueba::contenido(carpeta / "mis marcadores.txt") == patron(100000));
}

// The dialog asked about "informe"; "informe.txt" exists, so the user is
// asked again before it is replaced.
TEST(GuardarConElDialogoDelSistema, LaExtensionAnadidaNoReemplazaSinConfirmar) {
  prueba::Carpeta carpeta;
  const std::string existente = carpeta / "informe.txt";
  std::FILE* f = std::fopen(existente.c_str(), "wb");
  std::fputs("contenido anterior", f);
  std::fclose(f);
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    empezarGuardado(v, 1000, "informe.txt");
    GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    escribirYAceptar(dialogo, carpeta / "informe");

    GtkWindow* pregunta = esperarVentana(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(pregunta, nullptr);
    EXPECT_TRUE(esperarTransitoria(pregunta, v));
    EXPECT_EQ(prueba::contenido(existente), "contenido anterior");
    // Refused: the dialog comes back in the same folder with the full name.
    gtk_dialog_response(GTK_DIALOG(pregunta), GTK_RESPONSE_CANCEL);
    dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(nombreSugeridoEn(dialogo), "informe.txt");
    GFile* carpetaActual = nullptr;
    prueba::esperar([&] { return (carpetaActual = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialogo))); }, 10);
    ASSERT_NE(carpetaActual, nullptr);
    gchar* rutaCarpeta = g_file_get_path(carpetaActual);
    EXPECT_EQ(std::string(rutaCarpeta), carpeta.ruta());
    g_free(rutaCarpeta);
    g_object_unref(carpetaActual);
    EXPECT_EQ(v.js("return window.__GUARDADO__;").valor, "null");

    escribirYAceptar(dialogo, carpeta / "informe");
    pregunta = esperarVentana(GTK_TYPE_MESSAGE_DIALOG);
    ASSERT_NE(pregunta, nullptr);
    gtk_dialog_response(GTK_DIALOG(pregunta), GTK_RESPONSE_ACCEPT);
    EXPECT_EQ(esperarRespuesta(v), "\"true\"");
  });
  EXPECT_TRUE(prueba::contenido(existente) == patron(1000));
}

TEST(GuardarConElDialogoDelSistema, CerrarLaVentanaConElDialogoAbiertoTerminaElPrograma) {
  prueba::Carpeta carpeta;
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    empezarGuardado(v, 10, "hoja.png");
    ASSERT_NE(esperarVentana(GTK_TYPE_FILE_CHOOSER), nullptr);
    v.js("await __PUENTE__.invocar('destruir_ventana', {ventana: 'main'});");
    EXPECT_FALSE(v.viva());
  });
  EXPECT_EQ(estado, 0);
  EXPECT_EQ(ventanaVisible(GTK_TYPE_FILE_CHOOSER), nullptr);
}

}  // namespace
