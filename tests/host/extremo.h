// Helpers of the end-to-end host tests: the program run with helpers in its
// page, test prints drawn by Python's imaging library, the page as the display
// server sees it (pointer and keyboard through xdotool), files chosen in the
// system's dialogs, and what the canvases show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "sesion.h"

// After GoogleTest: Xlib defines macros (None, Bool) that clash with it.
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace extremo {

using prueba::Ventana;

constexpr const char* PYTHON = "/usr/bin/python3";

// A test print: a light background, a blue block up and to the left, a red
// block around the centre. Uniform areas, so that a pixel read anywhere inside
// one has a colour the filter formula gives exactly. With `raya`, also a black
// line three pixels wide from top to bottom, right of the red block: a detail
// that only a drawing from the print's own pixels keeps when zoomed in.
struct Huella {
  std::string nombre;
  int ancho, alto;
  bool raya = false;
};
constexpr double RAYA = 0.62;
constexpr int FONDO[3] = {230, 200, 150};
constexpr int AZUL[3] = {40, 90, 160};
constexpr int ROJO[3] = {180, 40, 40};
// The blocks, as fractions of the image: left, top, right, bottom.
constexpr double CAJA_AZUL[4] = {0.1, 0.13, 0.35, 0.4};
constexpr double CAJA_ROJA[4] = {0.4, 0.37, 0.6, 0.63};
// The centre of the blue block.
constexpr double AZUL_X = (CAJA_AZUL[0] + CAJA_AZUL[2]) / 2, AZUL_Y = (CAJA_AZUL[1] + CAJA_AZUL[3]) / 2;

inline void dibujar(const std::string& ruta, const Huella& h) {
  auto caja = [&](const double (&c)[4], const int (&color)[3]) {
    char texto[200];
    std::snprintf(texto, sizeof texto, "d.rectangle([%d, %d, %d, %d], fill=(%d, %d, %d)); ", int(c[0] * h.ancho),
                  int(c[1] * h.alto), int(c[2] * h.ancho) - 1, int(c[3] * h.alto) - 1, color[0], color[1], color[2]);
    return std::string(texto);
  };
  const std::string guion = "from PIL import Image, ImageDraw; import sys; "
                            "i = Image.new('RGB', (" + std::to_string(h.ancho) + ", " + std::to_string(h.alto) +
                            "), (" + std::to_string(FONDO[0]) + ", " + std::to_string(FONDO[1]) + ", " +
                            std::to_string(FONDO[2]) + ")); d = ImageDraw.Draw(i); " + caja(CAJA_AZUL, AZUL) +
                            caja(CAJA_ROJA, ROJO) +
                            (h.raya ? "d.rectangle([" + std::to_string(int(RAYA * h.ancho)) + ", 0, " +
                                          std::to_string(int(RAYA * h.ancho) + 2) + ", " + std::to_string(h.alto) +
                                          "], fill=(0, 0, 0)); "
                                    : "") +
                            "i.save(sys.argv[1])";
  ASSERT_EQ(prueba::sistema(std::string(PYTHON) + " -c \"" + guion + "\" '" + ruta + "'"), 0);
}

// A colour through the panel's filter: brightness, contrast, grayscale and
// inversion, in that order, each channel clamped after each step.
inline std::array<int, 4> filtrado(const int (&color)[3], double brillo, double contraste, double grises, bool invertir) {
  double c[3];
  for (int i = 0; i < 3; ++i) {
    const double b = std::clamp(color[i] / 255.0 * brillo / 100, 0.0, 1.0);
    c[i] = std::clamp((b - 0.5) * contraste / 100 + 0.5, 0.0, 1.0);
  }
  const double luz = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  const double g = grises / 100;
  std::array<int, 4> r{0, 0, 0, 255};
  for (int i = 0; i < 3; ++i) {
    const double v = (1 - g) * c[i] + g * luz;
    r[i] = int(std::lround(255 * (invertir ? 1 - v : v)));
  }
  return r;
}

// A pixel read from the page, [r, g, b, a], within a tolerance of every
// channel of the one expected.
inline testing::AssertionResult parecido(const std::string& leido, std::array<int, 4> esperado, int tolerancia = 1) {
  std::array<int, 4> p{};
  if (std::sscanf(leido.c_str(), "[%d,%d,%d,%d]", &p[0], &p[1], &p[2], &p[3]) != 4)
    return testing::AssertionFailure() << "no es un píxel: " << leido;
  for (int i = 0; i < 4; ++i)
    if (std::abs(p[i] - esperado[i]) > tolerancia)
      return testing::AssertionFailure() << leido << " en vez de [" << esperado[0] << "," << esperado[1] << ","
                                         << esperado[2] << "," << esperado[3] << "]";
  return testing::AssertionSuccess();
}

using prueba::aLaVez;

// Polls a condition of the page until it holds.
inline bool esperarPagina(Ventana& v, const std::string& condicion, double segundos = 60) {
  return prueba::esperar([&] { return v.js("return Boolean(" + condicion + ");").valor == "true"; }, segundos);
}

// The text of a JSON string that holds no escapes but of quotes and backslashes.
inline std::string textoDeJs(const std::string& json) {
  std::string r;
  for (std::size_t i = 1; i + 1 < json.size(); ++i) {
    if (json[i] == '\\') ++i;
    r += json[i];
  }
  return r;
}

// A text as a script's string literal.
inline std::string textoJs(const std::string& texto) {
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// The script that makes the panels readable as the screen shows them,
// `window.__LECTURA__`, the same the browser tests install.
inline std::string guionLectura() {
  std::ifstream archivo(FUENTES "/tests/navegador/lectura-lienzo.js");
  std::ostringstream texto;
  texto << archivo.rdbuf();
  return texto.str();
}

// Helpers in the page for reading what it shows, and a record of the failures
// that nobody caught there; installed again after a reload.
inline void instalarAyudas(Ventana& v) {
  ASSERT_TRUE(esperarPagina(v, "!document.getElementById('aplicacion').hidden"));
  const std::string lectura = guionLectura();
  ASSERT_FALSE(lectura.empty());
  const auto r = v.js(lectura + R"(
    const parte = (id, nombre) => document.querySelector(`#panel-${id} [data-parte="${nombre}"]`);
    window.__ERRORES__ = [];
    // Where the last drag over the page was, so that a drag lets go only once it got there.
    window.__SOBRE__ = null;
    addEventListener("dragover", (e) => { window.__SOBRE__ = [e.clientX, e.clientY]; }, true);
    addEventListener("error", (e) => __ERRORES__.push(String(e.message)));
    addEventListener("unhandledrejection", (e) => __ERRORES__.push(String(e.reason)));
    window.__P__ = {
      parte,
      texto: (id, nombre) => parte(id, nombre).textContent,
      // A pixel of a panel as shown at a point in layout pixels: [r, g, b, a].
      pixel(id, x, y) {
        const lienzo = parte(id, "lienzo");
        const razon = lienzo.width / lienzo.clientWidth;
        return __LECTURA__.pixel(lienzo, Math.floor(x * razon), Math.floor(y * razon));
      },
      // A digest of every pixel of a panel as shown.
      async huella(id) {
        const lienzo = parte(id, "lienzo");
        const { data } = __LECTURA__.datos(lienzo);
        const resumen = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
        return [...resumen].map((b) => b.toString(16).padStart(2, "0")).join("");
      },
      vista: (id) => ({ ancho: parte(id, "lienzo").clientWidth, alto: parte(id, "lienzo").clientHeight }),
      centro(elemento) {
        const c = elemento.getBoundingClientRect();
        return [c.left + c.width / 2, c.top + c.height / 2];
      },
      // Resolves after the next redraw has been painted.
      cuadro: () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
      dialogo: () => document.querySelector("dialog[open]"),
      boton: (texto) => [...document.querySelectorAll("dialog[open] button")].find((b) => b.textContent === texto),
    };
    return true;)");
  ASSERT_EQ(r.valor, "true") << r.valor;
}

// Runs the program with helpers in its page for reading what it shows, and,
// after the scenario, checks that nothing failed in the page unnoticed.
inline int enLaPagina(veldorantika::gtk::Anfitrion& anfitrion, const std::function<void(Ventana&)>& escenario) {
  return prueba::correr(anfitrion, [&](Ventana& v) {
    ASSERT_TRUE(v.esperarCargas());
    instalarAyudas(v);
    escenario(v);
    if (v.viva()) {
      EXPECT_EQ(v.js("return __ERRORES__;").valor, "[]");
    }
  });
}

// Gives the accented letters of Spanish keys of their own, as a Spanish
// keyboard has them, so that xdotool types them as it types any letter:
// without, it maps a key for each one and maps it back at once, and the
// window may look the key up after that.
inline void teclasEspanolas(Display* pantalla) {
  const KeySym letras[][2] = {{XK_aacute, XK_Aacute}, {XK_eacute, XK_Eacute}, {XK_iacute, XK_Iacute},
                              {XK_oacute, XK_Oacute}, {XK_uacute, XK_Uacute}, {XK_ntilde, XK_Ntilde}};
  int menor = 0, mayor = 0, porTecla = 0;
  XDisplayKeycodes(pantalla, &menor, &mayor);
  KeySym* mapa = XGetKeyboardMapping(pantalla, menor, mayor - menor + 1, &porTecla);
  int tecla = mayor;
  for (const auto& par : letras) {
    if (XKeysymToKeycode(pantalla, par[0]) != 0) continue;
    const auto libre = [&](int k) {
      for (int i = 0; i < porTecla; ++i)
        if (mapa[(k - menor) * porTecla + i] != NoSymbol) return false;
      return true;
    };
    while (tecla >= menor && !libre(tecla)) --tecla;
    ASSERT_GE(tecla, menor) << "no hay teclas libres";
    XChangeKeyboardMapping(pantalla, tecla, 2, const_cast<KeySym*>(par), 1);
    --tecla;
  }
  XFree(mapa);
  XSync(pantalla, False);
}

// The page as the display server sees it: where its layout pixels are on the
// screen, and the pointer and keyboard through xdotool.
class Usuario {
 public:
  explicit Usuario(Ventana& v) : v_(v) {
    GtkNative* nativa = GTK_NATIVE(v.ventana());
    GdkSurface* superficie = gtk_native_get_surface(nativa);
    graphene_point_t origen = GRAPHENE_POINT_INIT(0, 0), enVentana;
    EXPECT_TRUE(gtk_widget_compute_point(GTK_WIDGET(v.vista()), GTK_WIDGET(v.ventana()), &origen, &enVentana));
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(nativa, &sx, &sy);
    Display* pantalla = gdk_x11_display_get_xdisplay(gdk_surface_get_display(superficie));
    int rx = 0, ry = 0;
    Window hijo{};
    XTranslateCoordinates(pantalla, gdk_x11_surface_get_xid(superficie), DefaultRootWindow(pantalla), 0, 0, &rx, &ry,
                          &hijo);
    x0_ = rx + sx + enVentana.x;
    y0_ = ry + sy + enVentana.y;
    teclasEspanolas(pantalla);
  }

  // The screen position of a point of the page.
  std::string en(double x, double y) const {
    return std::to_string(int(std::lround(x0_ + x))) + " " + std::to_string(int(std::lround(y0_ + y)));
  }
  void mover(double x, double y) { ASSERT_EQ(aLaVez("xdotool mousemove " + en(x, y)), 0); }
  // One click; a click chained after a window-relative move would count twice.
  void clic(double x, double y, int boton = 1) {
    ASSERT_EQ(aLaVez("xdotool mousemove " + en(x, y) + " && sleep 0.05 && xdotool click " + std::to_string(boton)), 0);
  }
  // A click on the centre of the element the expression gives, scrolled into
  // the window first if it lies beyond its edge (the page is taller than the window).
  void clic(const std::string& elemento) {
    const auto c =
        v_.js("const e = " + elemento + "; if (!e) return null; e.scrollIntoView({ block: 'nearest' });"
              " await __P__.cuadro(); return __P__.centro(e);")
            .valor;
    ASSERT_NE(c, "null") << elemento;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(c.c_str(), "[%lf,%lf]", &x, &y), 2) << c;
    clic(x, y);
  }
  // Typed in a UTF-8 locale, so that xdotool reads accented letters as such.
  void escribir(const std::string& texto) {
    ASSERT_EQ(aLaVez("LC_ALL=C.UTF-8 xdotool type --delay 15 '" + texto + "'"), 0);
  }
  // A click on a text field, then the text once the page holds the keyboard
  // there: the keys of a window that has not yet taken the focus are lost.
  void escribirEn(const std::string& campo, const std::string& texto) {
    clic(campo);
    ASSERT_TRUE(esperarPagina(v_, "document.hasFocus() && document.activeElement === (" + campo + ")")) << campo;
    escribir(texto);
  }
  void teclas(const std::string& teclas) { ASSERT_EQ(aLaVez("xdotool key --clearmodifiers " + teclas), 0); }

 private:
  Ventana& v_;
  double x0_ = 0, y0_ = 0;
};

// Where a panel's canvas lies in the page, layout pixels.
struct Lienzo {
  double x, y, ancho, alto;
};
inline Lienzo lienzo(Ventana& v, const char* id) {
  const auto r = v.js(std::string("const c = __P__.parte('") + id +
                      "', 'lienzo').getBoundingClientRect(); return [c.left, c.top, c.width, c.height];");
  Lienzo l{};
  EXPECT_EQ(std::sscanf(r.valor.c_str(), "[%lf,%lf,%lf,%lf]", &l.x, &l.y, &l.ancho, &l.alto), 4) << r.valor;
  return l;
}

// Layout pixels per image pixel of a freshly loaded image: the image fitted
// into the canvas less a margin of 24, at most 1.5 times.
inline double ajuste(const Lienzo& l, const Huella& h) {
  return std::min({(l.ancho - 24) / h.ancho, (l.alto - 24) / h.alto, 1.5});
}

struct Punto {
  double x, y;
};

// Where a point of the unrotated image, given as fractions, lies on the canvas
// of a panel showing it fitted, turned by `grados`, zoomed and panned by `pan`
// (layout pixels).
inline Punto enLienzo(const Lienzo& l, const Huella& h, double nx, double ny, double grados = 0, double zoom = 1,
               Punto pan = {0, 0}) {
  const double e = ajuste(l, h) * zoom;
  const double dx = (nx - 0.5) * h.ancho * e, dy = (ny - 0.5) * h.alto * e;
  const double r = grados * M_PI / 180;
  return {l.ancho / 2 + pan.x + dx * std::cos(r) - dy * std::sin(r), l.alto / 2 + pan.y + dx * std::sin(r) + dy * std::cos(r)};
}

// A pixel of a panel's canvas, once the changes made so far are drawn.
inline std::string pixel(Ventana& v, const char* id, double x, double y) {
  return v.js(std::string("await __P__.cuadro(); return __P__.pixel('") + id + "', " + std::to_string(x) + ", " +
              std::to_string(y) + ");")
      .valor;
}

inline std::string pixelEn(Ventana& v, const char* id, Punto p) {
  return pixel(v, id, p.x, p.y);
}

// Another program's window from which a file can be dragged, as from a file
// manager; it stays open until the end, since the drop fetches its data from it.
class FuenteDeArrastre {
 public:
  FuenteDeArrastre(const std::string& ruta, const prueba::Carpeta& carpeta) : pid_(carpeta / "fuente.pid") {
    EXPECT_EQ(prueba::sistema(std::string(FUENTE_ARRASTRE) + " '" + ruta + "' & echo $! > '" + pid_ + "'"), 0);
    EXPECT_EQ(prueba::sistema("id=$(timeout 60 xdotool search --sync --onlyvisible --pid $(cat '" + pid_ +
                              "') --name fuente-de-arrastre | head -n1) && xdotool windowmove --sync $id 1700 860"),
              0);
  }
  // Gone before another source takes its place.
  ~FuenteDeArrastre() {
    prueba::sistema("p=$(cat '" + pid_ + "'); kill $p; timeout 60 sh -c \"while kill -0 $p 2>/dev/null; do sleep 0.05; done\"");
  }

  // Drags the file with the mouse onto a point of the page and lets it go
  // there once the page has seen the drag arrive at that point.
  void arrastrarA(Usuario& u, Ventana& v, double x, double y) {
    v.js("window.__SOBRE__ = null;");
    ASSERT_EQ(aLaVez("xdotool mousemove 1800 960 sleep 0.2 mousedown 1 sleep 0.2 "
                     "mousemove 1790 955 sleep 0.1 mousemove 1760 950 sleep 0.1 mousemove 1500 900 sleep 0.2 "
                     "mousemove " + u.en(x + 10, y + 2) + " sleep 0.3 mousemove " + u.en(x, y)),
              0);
    ASSERT_TRUE(esperarPagina(v, "__SOBRE__ && Math.abs(__SOBRE__[0] - " + std::to_string(x) +
                                     ") <= 1 && Math.abs(__SOBRE__[1] - " + std::to_string(y) + ") <= 1"))
        << v.js("return __SOBRE__;").valor;
    ASSERT_EQ(aLaVez("xdotool mouseup 1"), 0);
  }

 private:
  std::string pid_;
};

// Drops a file on a point of the page through the window's drop target, as
// GTK drives it when a drag from the desktop ends there: for loading images
// quickly where the drag itself is not what a test looks at.
inline void soltar(Ventana& v, const std::string& ruta, double x, double y) {
  GtkDropTarget* objetivo = nullptr;
  GListModel* controladores = gtk_widget_observe_controllers(GTK_WIDGET(v.vista()));
  for (guint i = 0; i < g_list_model_get_n_items(controladores); ++i) {
    auto* c = static_cast<GtkEventController*>(g_list_model_get_item(controladores, i));
    if (GTK_IS_DROP_TARGET(c) && gtk_event_controller_get_propagation_phase(c) == GTK_PHASE_CAPTURE)
      objetivo = GTK_DROP_TARGET(c);
    g_object_unref(c);
  }
  g_object_unref(controladores);
  ASSERT_NE(objetivo, nullptr);
  GdkDragAction accion{};
  g_signal_emit_by_name(objetivo, "enter", x, y, &accion);
  GSList* archivos = g_slist_prepend(nullptr, g_file_new_for_path(ruta.c_str()));
  GValue valor = G_VALUE_INIT;
  g_value_init(&valor, GDK_TYPE_FILE_LIST);
  g_value_take_boxed(&valor, gdk_file_list_new_from_list(archivos));
  gboolean tomado = FALSE;
  g_signal_emit_by_name(objetivo, "drop", &valor, x, y, &tomado);
  g_value_unset(&valor);
  g_slist_free_full(archivos, g_object_unref);
}

// Loads a drawn print into a panel by dropping it on the panel's canvas, and
// waits until the panel shows it.
inline void cargar(Ventana& v, const char* id, const Huella& h, const prueba::Carpeta& carpeta) {
  const std::string ruta = carpeta / h.nombre;
  dibujar(ruta, h);
  const Lienzo l = lienzo(v, id);
  soltar(v, ruta, l.x + l.ancho / 2, l.y + l.alto / 2);
  const std::string pildora = h.nombre + " (" + std::to_string(h.ancho) + "×" + std::to_string(h.alto) + " px)";
  ASSERT_TRUE(esperarPagina(v, std::string("__P__.texto('") + id + "', 'archivo-nombre') === " + textoJs(pildora)))
      << v.js(std::string("return __P__.texto('") + id + "', 'archivo-nombre');").valor;
}

// Sets a slider as moving it does: its value, then an input event.
inline void deslizar(Ventana& v, const std::string& deslizador, double valor) {
  v.js("const s = " + deslizador + "; s.value = '" + std::to_string(valor) +
       "'; s.dispatchEvent(new Event('input', { bubbles: true }));");
}

// A mapped window of this process of the given kind, once there is one.
inline GtkWindow* esperarVentana(GType tipo) {
  GtkWindow* encontrada = nullptr;
  prueba::esperar([&] {
    GList* ventanas = gtk_window_list_toplevels();
    for (GList* l = ventanas; l; l = l->next)
      if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, tipo) && gtk_widget_get_mapped(GTK_WIDGET(l->data)))
        encontrada = GTK_WINDOW(l->data);
    g_list_free(ventanas);
    return encontrada != nullptr;
  });
  return encontrada;
}

// The text of the field that has the keyboard in a window, or nothing.
inline std::optional<std::string> textoEnfocado(GtkWindow* ventana) {
  GtkWidget* foco = gtk_root_get_focus(GTK_ROOT(ventana));
  if (!foco || !GTK_IS_EDITABLE(foco)) return std::nullopt;
  return std::string(gtk_editable_get_text(GTK_EDITABLE(foco)));
}

// Answers a file dialog as a user does, typing the path: in a save dialog over
// the suggested name, in an open dialog into its location field; then Enter,
// once the field shows the whole path. Without a window manager the keyboard
// follows the pointer, so it rests on the dialog. The open dialog may let a
// first Enter pass while it still settles what was typed (after a while it
// takes it); as a user does, Enter is pressed again while the dialog stays
// open with the path in its field. The caller's pointer becomes null when
// the dialog is gone.
inline void responderDialogo(GtkWindow*& dialogo, const std::string& ruta) {
  const bool guardar = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialogo)) == GTK_FILE_CHOOSER_ACTION_SAVE;
  const std::string id = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(dialogo))));
  ASSERT_EQ(aLaVez("xdotool windowfocus --sync " + id + " && xdotool mousemove --window " + id + " 30 30"), 0);
  ASSERT_EQ(aLaVez(std::string("xdotool key --clearmodifiers ") + (guardar ? "ctrl+a BackSpace" : "ctrl+l")), 0);
  ASSERT_TRUE(prueba::esperar([&] { return textoEnfocado(dialogo) == std::string(); }, 60))
      << "el campo del diálogo no quedó vacío: " << textoEnfocado(dialogo).value_or("(sin campo)");
  ASSERT_EQ(aLaVez("LC_ALL=C.UTF-8 xdotool type --delay 5 '" + ruta + "'"), 0);
  ASSERT_TRUE(prueba::esperar([&] { return textoEnfocado(dialogo) == ruta; }, 60))
      << "el campo del diálogo dice " << textoEnfocado(dialogo).value_or("(sin campo)");
  g_object_add_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&dialogo));
  const auto abierto = [&] { return dialogo && gtk_widget_get_mapped(GTK_WIDGET(dialogo)); };
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (abierto() && textoEnfocado(dialogo) == ruta && std::chrono::steady_clock::now() < hasta) {
    ASSERT_EQ(aLaVez("xdotool key Return"), 0);
    prueba::esperar([&] { return !abierto(); }, 3);
  }
  if (dialogo) g_object_remove_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&dialogo));
}

// Waits until a dialog has been hidden or destroyed.
inline bool esperarCierre(GtkWindow* dialogo) {
  if (!dialogo) return true;
  g_object_add_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&dialogo));
  const bool cerrado = prueba::esperar([&] { return !dialogo || !gtk_widget_get_mapped(GTK_WIDGET(dialogo)); }, 60);
  if (dialogo) g_object_remove_weak_pointer(G_OBJECT(dialogo), reinterpret_cast<gpointer*>(&dialogo));
  return cerrado;
}

// Chooses a file for the page through the dialog that a click opens.
inline void elegirConDialogo(Usuario& u, const std::string& boton, const std::string& ruta, std::string* sugerido = nullptr) {
  u.clic(boton);
  GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
  ASSERT_NE(dialogo, nullptr) << boton;
  if (sugerido) {
    gchar* nombre = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(dialogo));
    *sugerido = nombre ? nombre : "";
    g_free(nombre);
  }
  responderDialogo(dialogo, ruta);
  EXPECT_TRUE(esperarCierre(dialogo));
}

// The marker list as the chips read, or the text of the empty list.
inline std::string fichas(Ventana& v, const char* id) {
  return v.js(std::string("const l = __P__.parte('") + id + "', 'marcadores');"
              "const f = [...l.querySelectorAll('.marker-chip')];"
              "return f.length ? f.map((c) => c.children[1].textContent).join(' | ') : l.textContent;")
      .valor;
}

// The open dialog's title and paragraphs, once one is open.
inline std::string dialogo(Ventana& v) {
  if (!esperarPagina(v, "__P__.dialogo()")) return "ninguno";
  return v.js("const d = __P__.dialogo(); return [...d.querySelectorAll('h2, p')].map((e) => e.textContent).join(' / ');")
      .valor;
}

// For a scenario in a process of its own, which must end with status 0: a
// step that goes wrong ends it with a status of its own and says which on its
// error stream, which the test then shows.
inline void exigir(bool cumplido, const std::string& paso) {
  if (cumplido) return;
  std::fprintf(stderr, "falló: %s\n", paso.c_str());
  std::_Exit(3);
}

// Counts the drops that reach the page, wherever they land.
inline void contarSoltadas(Ventana& v) {
  v.js("window.__SOLTADAS__ = 0; addEventListener('drop', () => { window.__SOLTADAS__++; }, true);");
}

}  // namespace extremo
