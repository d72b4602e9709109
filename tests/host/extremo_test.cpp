// The whole program as a user meets it: the real page in the real web view,
// driven through the display server with the pointer and the keyboard, its
// files chosen in the system's dialogs, its pictures read back from the
// canvases and its files read back from the disk. The test images are drawn at
// run time by Python's imaging library.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <mutex>
#include <thread>

#include "sesion.h"

// After GoogleTest: Xlib defines macros (None, Bool) that clash with it.
#include <gdk/x11/gdkx.h>

using prueba::Ventana;

namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

// A test print: a light background, a blue block up and to the left, a red
// block around the centre. Uniform areas, so that a pixel read anywhere inside
// one has a colour the filter formula gives exactly.
struct Huella {
  std::string nombre;
  int ancho, alto;
};
constexpr int FONDO[3] = {230, 200, 150};
constexpr int AZUL[3] = {40, 90, 160};
constexpr int ROJO[3] = {180, 40, 40};
// The blocks, as fractions of the image: left, top, right, bottom.
constexpr double CAJA_AZUL[4] = {0.1, 0.13, 0.35, 0.4};
constexpr double CAJA_ROJA[4] = {0.4, 0.37, 0.6, 0.63};

void dibujar(const std::string& ruta, const Huella& h) {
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
                            caja(CAJA_ROJA, ROJO) + "i.save(sys.argv[1])";
  ASSERT_EQ(prueba::sistema(std::string(PYTHON) + " -c \"" + guion + "\" '" + ruta + "'"), 0);
}

// What brightness b (percent) and full grayscale make of a colour: each channel
// scaled and clamped, then the luminance.
int grisFiltrado(const int (&color)[3], double brillo = 100) {
  auto canal = [&](int v) { return std::min(1.0, v / 255.0 * brillo / 100); };
  return int(std::lround(255 * (0.2126 * canal(color[0]) + 0.7152 * canal(color[1]) + 0.0722 * canal(color[2]))));
}

// Runs a command beside the main loop, which must go on turning for the
// window to take what the command does; gives its exit status.
int aLaVez(const std::string& orden) {
  bool hecho = false;
  int estado = -1;
  std::thread hilo([&] {
    estado = prueba::sistema(orden);
    hecho = true;
  });
  prueba::esperar([&] { return hecho; }, 120);
  hilo.join();
  return estado;
}

// Polls a condition of the page until it holds.
bool esperarPagina(Ventana& v, const std::string& condicion, double segundos = 20) {
  return prueba::esperar([&] { return v.js("return Boolean(" + condicion + ");").valor == "true"; }, segundos);
}

std::string textoJs(const std::string& texto) {
  std::string r = "\"";
  for (char c : texto) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Helpers of the page for reading what the program shows; installed once the
// page has loaded.
void prepararPagina(Ventana& v) {
  ASSERT_TRUE(v.esperarCargas());
  ASSERT_TRUE(esperarPagina(v, "!document.getElementById('aplicacion').hidden"));
  const auto r = v.js(R"(
    const parte = (id, nombre) => document.querySelector(`#panel-${id} [data-parte="${nombre}"]`);
    window.__P__ = {
      parte,
      texto: (id, nombre) => parte(id, nombre).textContent,
      // A pixel of a panel's canvas at a point in layout pixels: [r, g, b, a].
      pixel(id, x, y) {
        const lienzo = parte(id, "lienzo");
        const razon = lienzo.width / lienzo.clientWidth;
        return [...lienzo.getContext("2d").getImageData(Math.floor(x * razon), Math.floor(y * razon), 1, 1).data];
      },
      vista: (id) => ({ ancho: parte(id, "lienzo").clientWidth, alto: parte(id, "lienzo").clientHeight }),
      centro(elemento) {
        const c = elemento.getBoundingClientRect();
        return [c.left + c.width / 2, c.top + c.height / 2];
      },
      // Resolves after the next redraw has been painted.
      cuadro: () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))),
      dialogo: () => document.querySelector("dialog[open]"),
    };
    return true;)");
  ASSERT_EQ(r.valor, "true") << r.valor;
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
  // A click on the centre of the element the expression gives.
  void clic(const std::string& elemento) {
    const auto c = v_.js("const e = " + elemento + "; return e ? __P__.centro(e) : null;").valor;
    ASSERT_NE(c, "null") << elemento;
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(c.c_str(), "[%lf,%lf]", &x, &y), 2) << c;
    clic(x, y);
  }
  void escribir(const std::string& texto) { ASSERT_EQ(aLaVez("xdotool type --delay 15 '" + texto + "'"), 0); }
  void teclas(const std::string& teclas) { ASSERT_EQ(aLaVez("xdotool key --clearmodifiers " + teclas), 0); }

 private:
  Ventana& v_;
  double x0_ = 0, y0_ = 0;
};

// The centre of a panel's canvas, in layout pixels of the page.
struct Lienzo {
  double x, y, ancho, alto;
};
Lienzo lienzo(Ventana& v, const char* id) {
  const auto r = v.js(std::string("const c = __P__.parte('") + id +
                      "', 'lienzo').getBoundingClientRect(); return [c.left, c.top, c.width, c.height];");
  Lienzo l{};
  EXPECT_EQ(std::sscanf(r.valor.c_str(), "[%lf,%lf,%lf,%lf]", &l.x, &l.y, &l.ancho, &l.alto), 4) << r.valor;
  return l;
}

// Layout pixels per image pixel of a freshly loaded image: the image fitted
// into the canvas less a margin of 24, at most 1.5 times.
double ajuste(const Lienzo& l, const Huella& h) {
  return std::min({(l.ancho - 24) / h.ancho, (l.alto - 24) / h.alto, 1.5});
}

std::string pixel(Ventana& v, const char* id, double x, double y) {
  return v.js(std::string("await __P__.cuadro(); return __P__.pixel('") + id + "', " + std::to_string(x) + ", " +
              std::to_string(y) + ");")
      .valor;
}

std::string gris(int g) {
  return "[" + std::to_string(g) + "," + std::to_string(g) + "," + std::to_string(g) + ",255]";
}

// Another program's window from which a file can be dragged, as from a file
// manager; it stays open until the end, since the drop fetches its data from it.
class FuenteDeArrastre {
 public:
  FuenteDeArrastre(const std::string& ruta, const prueba::Carpeta& carpeta) : pid_(carpeta / "fuente.pid") {
    EXPECT_EQ(prueba::sistema(std::string(FUENTE_ARRASTRE) + " '" + ruta + "' & echo $! > '" + pid_ + "'"), 0);
    EXPECT_EQ(prueba::sistema("id=$(timeout 20 xdotool search --sync --onlyvisible --name fuente-de-arrastre | head -n1)"
                              " && xdotool windowmove --sync $id 1700 860"),
              0);
  }
  ~FuenteDeArrastre() { prueba::sistema("kill $(cat '" + pid_ + "')"); }

  // Drags the file with the mouse onto a point of the page and lets it go there.
  void arrastrarA(Usuario& u, double x, double y) {
    ASSERT_EQ(aLaVez("xdotool mousemove 1800 960 sleep 0.2 mousedown 1 sleep 0.2 "
                     "mousemove 1790 955 sleep 0.1 mousemove 1760 950 sleep 0.1 mousemove 1500 900 sleep 0.2 "
                     "mousemove " + u.en(x + 10, y + 2) + " sleep 0.3 mousemove " + u.en(x, y) + " sleep 0.3 mouseup 1"),
              0);
  }

 private:
  std::string pid_;
};

// A mapped window of this process of the given kind, once there is one.
GtkWindow* esperarVentana(GType tipo) {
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

// Answers a file dialog as a user does, typing the path: in a save dialog over
// the suggested name, in an open dialog into its location field; then Enter.
// Without a window manager the keyboard follows the pointer, so it rests on the dialog.
void responderDialogo(GtkWindow* dialogo, const std::string& ruta) {
  const bool guardar = gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialogo)) == GTK_FILE_CHOOSER_ACTION_SAVE;
  const std::string id = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(dialogo))));
  ASSERT_EQ(aLaVez("xdotool windowfocus --sync " + id + " && xdotool mousemove --window " + id + " 30 30 && " +
                   "xdotool key --clearmodifiers " + (guardar ? "ctrl+a BackSpace" : "ctrl+l") +
                   " && xdotool type --delay 5 '" + ruta + "' && sleep 0.2 && xdotool key Return"),
            0);
}

// Counts the drops that reach the page, wherever they land.
void contarSoltadas(Ventana& v) {
  v.js("window.__SOLTADAS__ = 0; addEventListener('drop', () => { window.__SOLTADAS__++; }, true);");
}

TEST(Usuario, UnaHuellaSoltadaEnElMarcoSeCargaYEnLaCabeceraNo) {
  prueba::Carpeta carpeta;
  const Huella h{"huella A.png", 400, 300};
  const std::string ruta = carpeta / h.nombre;
  dibujar(ruta, h);
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Usuario u(v);
    contarSoltadas(v);
    const Lienzo l = lienzo(v, "A");
    const double cx = l.x + l.ancho / 2, cy = l.y + l.alto / 2;
    EXPECT_EQ(pixel(v, "A", l.ancho / 2, l.alto / 2), "[0,0,0,0]");

    const auto cabecera = v.js("return __P__.centro(document.querySelector('.app-header h1'));").valor;
    double hx = 0, hy = 0;
    ASSERT_EQ(std::sscanf(cabecera.c_str(), "[%lf,%lf]", &hx, &hy), 2);
    FuenteDeArrastre fuente(ruta, carpeta);
    fuente.arrastrarA(u, hx, hy);
    ASSERT_TRUE(esperarPagina(v, "window.__SOLTADAS__ === 1"));
    v.js("await __P__.cuadro();");
    EXPECT_EQ(v.js("return __P__.texto('A', 'archivo-nombre');").valor, "\"Sin archivo\"");
    EXPECT_EQ(pixel(v, "A", l.ancho / 2, l.alto / 2), "[0,0,0,0]");
    EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/index.html");

    fuente.arrastrarA(u, cx, cy);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === 'huella A.png (400×300 px)'"))
        << v.js("return __P__.texto('A', 'archivo-nombre');").valor;
    EXPECT_EQ(pixel(v, "A", l.ancho / 2, l.alto / 2), gris(grisFiltrado(ROJO)));
    EXPECT_EQ(v.js("return __P__.texto('B', 'archivo-nombre');").valor, "\"Sin archivo\"");
    EXPECT_EQ(v.js("return __P__.parte('A', 'marco').classList.contains('soltar');").valor, "false");
  });
}

TEST(Usuario, LaMuestraBSeCargaConElSelectorDeArchivosDelSistema) {
  prueba::Carpeta carpeta;
  const Huella h{"referencia.png", 360, 480};
  dibujar(carpeta / h.nombre, h);
  veldorantika::gtk::Anfitrion anfitrion;
  prueba::correr(anfitrion, [&](Ventana& v) {
    prepararPagina(v);
    Usuario u(v);
    u.clic("__P__.parte('B', 'cargar')");
    GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialogo)), GTK_FILE_CHOOSER_ACTION_OPEN);
    responderDialogo(dialogo, carpeta / h.nombre);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('B', 'archivo-nombre') === 'referencia.png (360×480 px)'"))
        << v.js("return __P__.texto('B', 'archivo-nombre');").valor;
    const Lienzo l = lienzo(v, "B");
    EXPECT_EQ(pixel(v, "B", l.ancho / 2, l.alto / 2), gris(grisFiltrado(ROJO)));
    EXPECT_EQ(v.js("return __P__.texto('A', 'archivo-nombre');").valor, "\"Sin archivo\"");
  });
}

}  // namespace
