// The whole program as a user meets it: the real page in the real web view,
// driven through the display server with the pointer and the keyboard, its
// files chosen in the system's dialogs, its pictures read back from the
// canvases and its files read back from the disk. The test images are drawn at
// run time by Python's imaging library.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <tuple>

#include "extremo.h"

using prueba::Ventana;

namespace {

using namespace extremo;

// Drops one file twice from the same drag source: on the page's heading, where nothing may happen,
// and then on the canvas, where it must load. The refusal comes first, while panel A is empty, so
// a wrongly accepted file would show in the file name and in the pixels. The second drop proves
// that the source itself works, which gives the first result its meaning.
TEST(Usuario, UnaHuellaSoltadaEnElMarcoSeCargaYEnLaCabeceraNo) {
  prueba::Carpeta carpeta;
  const Huella h{"huella A.png", 400, 300};
  const std::string ruta = carpeta / h.nombre;
  dibujar(ruta, h);
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    contarSoltadas(v);
    const Lienzo l = lienzo(v, "A");
    // The pointer needs a point of the page, so the canvas origin is added here. The pixel
    // readings below take points counted from the canvas's own corner and leave the origin out.
    const double cx = l.x + l.ancho / 2, cy = l.y + l.alto / 2;
    EXPECT_EQ(pixel(v, "A", l.ancho / 2, l.alto / 2), "[0,0,0,0]");

    // The script's result comes back as JSON text, so the heading's centre is parsed out of a form
    // like "[512,24]". Both numbers must be found, or the drop would go to 0,0 and prove nothing
    // about the heading.
    const auto cabecera = v.js("return __P__.centro(document.querySelector('.app-header h1'));").valor;
    double hx = 0, hy = 0;
    ASSERT_EQ(std::sscanf(cabecera.c_str(), "[%lf,%lf]", &hx, &hy), 2);
    FuenteDeArrastre fuente(ruta, carpeta);
    fuente.arrastrarA(u, v, hx, hy);
    // The page has to have counted the drop before the name is read. Without this wait the check
    // for "Sin archivo" would pass merely because the drop had not arrived yet; the frame after it
    // gives the page time to act on the drop.
    ASSERT_TRUE(esperarPagina(v, "window.__SOLTADAS__ === 1"));
    v.js("await __P__.cuadro();");
    EXPECT_EQ(v.js("return __P__.texto('A', 'archivo-nombre');").valor, "\"Sin archivo\"");
    EXPECT_EQ(pixel(v, "A", l.ancho / 2, l.alto / 2), "[0,0,0,0]");
    // A browser's usual answer to a dropped file is to navigate to it. The address must still be
    // the program's own page.
    EXPECT_STREQ(webkit_web_view_get_uri(v.vista()), "veldorantika://localhost/index.html");

    fuente.arrastrarA(u, v, cx, cy);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === 'huella A.png (400×300 px)'"))
        << v.js("return __P__.texto('A', 'archivo-nombre');").valor;
    // The expected colour goes through `filtrado`, since the panel paints with its filter
    // settings: a freshly loaded panel stands at 100, 100 and 100, not inverted. The comparison is
    // thus with the filtered red and not with the red of the file.
    EXPECT_TRUE(parecido(pixel(v, "A", l.ancho / 2, l.alto / 2), filtrado(ROJO, 100, 100, 100, false)));
    EXPECT_EQ(v.js("return __P__.texto('B', 'archivo-nombre');").valor, "\"Sin archivo\"");
    // The frame's `soltar` class must be gone once the drop is over, or the panel would go on
    // looking like a drop target.
    EXPECT_EQ(v.js("return __P__.parte('A', 'marco').classList.contains('soltar');").valor, "false");
  });
}

// Opens the chooser twice from the same button. Cancelling the first one must leave the panel
// empty, and the second must still open and load the file, so a cancelled choice may not leave the
// button or the host waiting.
TEST(Usuario, LaMuestraBSeCargaConElSelectorDeArchivosDelSistema) {
  prueba::Carpeta carpeta;
  const Huella h{"referencia.png", 360, 480};
  dibujar(carpeta / h.nombre, h);
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    // Closed without a choice, the chooser changes nothing.
    u.clic("__P__.parte('B', 'cargar')");
    GtkWindow* cerrado = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(cerrado, nullptr);
    // xdotool addresses windows by their X11 number, so the chooser's is taken from its surface.
    // The pointer moves to 30,30 inside that window before Escape is sent, because the key command
    // names no window and goes to whatever holds the keyboard input.
    const std::string id = std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(cerrado))));
    ASSERT_EQ(aLaVez("xdotool mousemove --window " + id + " 30 30 && xdotool key Escape"), 0);
    ASSERT_TRUE(esperarCierre(cerrado));
    // One frame passes before the name is read, so that a change caused by the cancelled dialog
    // would have had time to show.
    EXPECT_EQ(v.js("await __P__.cuadro(); return __P__.texto('B', 'archivo-nombre');").valor, "\"Sin archivo\"");

    u.clic("__P__.parte('B', 'cargar')");
    GtkWindow* dialogo = esperarVentana(GTK_TYPE_FILE_CHOOSER);
    ASSERT_NE(dialogo, nullptr);
    // Tells a dialog for opening a file from one for saving or for choosing a folder, which are
    // choosers of the same GTK type and would satisfy the wait above as well.
    EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(dialogo)), GTK_FILE_CHOOSER_ACTION_OPEN);
    responderDialogo(dialogo, carpeta / h.nombre);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('B', 'archivo-nombre') === 'referencia.png (360×480 px)'"))
        << v.js("return __P__.texto('B', 'archivo-nombre');").valor;
    const Lienzo l = lienzo(v, "B");
    EXPECT_TRUE(parecido(pixel(v, "B", l.ancho / 2, l.alto / 2), filtrado(ROJO, 100, 100, 100, false)));
    EXPECT_EQ(v.js("return __P__.texto('A', 'archivo-nombre');").valor, "\"Sin archivo\"");
  });
}

// Files of every common kind from independent encoders, written by the same
// recipes as the browser tests' (Python's imaging library, ImageMagick): a
// picture of four grey quadrants, so that a decoder that flips, turns or
// mis-reads a file shows it.
struct Decodificable {
  // Used for the file on disk and for the text the panel must show, so it is also what the tests
  // wait for. The extension need not match the content.
  const char* archivo;
  // A run of JSON members without the outer braces. The test sets it behind the name, width and
  // height to complete one object, so it must not start or end with a comma.
  const char* receta;
  // The tolerance handed to `parecido` for this file: 1 for the lossless files, 3 for the
  // interlaced one with its gamma tag, and 8 for JPEG, whose compression shifts the greys
  // slightly.
  int tolerancia;
  // The upper left quadrant is expected as [0,0,0,0] instead of opaque black, which shows that the
  // alpha channel was read.
  bool esquinaTransparente = false;
  // The quadrants are 0, 255, 255, 0 instead of 0, 255, 170, 85, since a file of one bit per pixel
  // has no room for the two middle greys.
  bool ajedrez = false;
};

// The order matters at the end: the last entry stays loaded in panel A, and the test later expects
// exactly its name after each refused file. "gris8.png" and "base.jpg" are also read back by name
// to build the damaged files, so they must stay in the table.
const Decodificable DECODIFICABLES[] = {
    {"gris8.png", R"("formato": "PNG", "modo": "L")", 1},
    {"16bits.png", R"("formato": "PNG", "modo": "I;16")", 1},
    {"paleta.png", R"("formato": "PNG", "modo": "P")", 1},
    // ImageMagick tags the file with a gamma, which the decoder honours.
    {"entrelazada.png", R"("formato": "PNG", "modo": "RGB", "entrelazado": true)", 3},
    {"alfa.png", R"("formato": "PNG", "modo": "RGBA", "esquinaTransparente": true)", 1, true},
    {"base.jpg", R"("formato": "JPEG", "modo": "RGB", "opciones": {"quality": 95})", 8},
    {"progresiva.jpg", R"("formato": "JPEG", "modo": "RGB", "opciones": {"quality": 95, "progressive": true})", 8},
    {"gris.jpg", R"("formato": "JPEG", "modo": "L", "opciones": {"quality": 95})", 8},
    // Stored turned a quarter to the left and tagged to be shown turned back.
    {"orientada.jpg", R"("formato": "JPEG", "modo": "RGB", "orientacion": 6, "opciones": {"quality": 95})", 8},
    {"1bit.bmp", R"("formato": "BMP", "modo": "1", "niveles": [0, 255, 255, 0])", 1, false, true},
    {"8bits-paleta.bmp", R"("formato": "BMP", "modo": "L")", 1},
    {"8bits-arriba-abajo.bmp", R"("formato": "BMP", "modo": "L", "arribaAbajo": true)", 1},
    {"24bits.bmp", R"("formato": "BMP", "modo": "RGB")", 1},
    {"24bits-arriba-abajo.bmp", R"("formato": "BMP", "modo": "RGB", "arribaAbajo": true)", 1},
    {"32bits.bmp", R"("formato": "BMP", "modo": "RGBA")", 1},
    // The name says nothing: the content decides.
    {"jpeg-con-nombre.png", R"("formato": "JPEG", "modo": "RGB", "opciones": {"quality": 95})", 8},
    {"bmp-con-nombre.jpg", R"("formato": "BMP", "modo": "RGB")", 1},
};

// Runs three rounds on panel A. First each file of the table must load and show its quadrants the
// right way round, then files that cannot be shown must be refused without disturbing the last
// picture, and finally slightly irregular files are tried, where the web view's decoder sets the
// limit. The later rounds build their files from bytes written in the first.
TEST(Usuario, LosDecodificadoresDeLaVistaWebMuestranCadaTipoDeArchivoDerecho) {
  prueba::Carpeta carpeta;
  // The texts expected from the panel repeat this size as "240×160 px", so both have to change
  // together.
  constexpr int ANCHO = 240, ALTO = 160;
  std::string recetas = "[";
  // Builds one JSON array with an object per file, such as {"archivo": "gris8.png", "ancho": 240,
  // "alto": 160, "formato": "PNG", ...}. The text already holds "[" before the loop, so a size
  // above 1 means that an object came before and a comma is due.
  for (const auto& d : DECODIFICABLES)
    recetas += std::string(recetas.size() > 1 ? ", " : "") + "{\"archivo\": \"" + d.archivo + "\", \"ancho\": " +
               std::to_string(ANCHO) + ", \"alto\": " + std::to_string(ALTO) + ", " + d.receta + "}";
  recetas += "]";
  // Node runs a small module given on the command line, so process.argv[1] is the recipe list and
  // process.argv[2] the folder. The module stands in double quotes and the recipes in single
  // quotes for the shell: the module therefore uses no double quote and a recipe must contain no
  // single quote.
  ASSERT_EQ(prueba::sistema(std::string(NODO) + " --input-type=module -e \"" +
                            "import { crearImagenes } from '" FUENTES "/tests/navegador/intake-imagenes.js';"
                            "import { writeFileSync } from 'node:fs';"
                            "const imagenes = crearImagenes(JSON.parse(process.argv[1]));"
                            "for (const [nombre, bytes] of Object.entries(imagenes)) writeFileSync(process.argv[2] + '/' + nombre, bytes);\" '" +
                            recetas + "' '" + carpeta.ruta() + "'"),
            0);
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    const Lienzo l = lienzo(v, "A");
    for (const auto& d : DECODIFICABLES) {
      SCOPED_TRACE(d.archivo);
      soltar(v, carpeta / d.archivo, l.x + l.ancho / 2, l.y + l.alto / 2);
      const std::string pildora = std::string(d.archivo) + " (240×160 px)";
      // Waits for name and size together. For "orientada.jpg" the size is a check of its own: the
      // picture is stored on its side, so 240×160 appears only if its orientation tag was applied.
      ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === " + textoJs(pildora)))
          << v.js("return __P__.texto('A', 'archivo-nombre');").valor;
      // In the order upper left, upper right, lower left, lower right, the same as `centros`. Four
      // different greys make each turn or flip visible: mirrored left to right, for example, the
      // first quadrant would read 255 instead of 0.
      const int niveles[4] = {0, 255, d.ajedrez ? 255 : 170, d.ajedrez ? 0 : 85};
      const Huella h{d.archivo, ANCHO, ALTO};
      // The middle of each quadrant, in image pixels (60,40), (180,40), (60,120) and (180,120). So
      // far from the borders neither the scaling to the canvas nor the JPEG compression mixes two
      // greys.
      const Punto centros[4] = {enLienzo(l, h, 0.25, 0.25), enLienzo(l, h, 0.75, 0.25), enLienzo(l, h, 0.25, 0.75),
                                enLienzo(l, h, 0.75, 0.75)};
      for (int i = 0; i < 4; ++i) {
        const int g = niveles[i];
        const std::array<int, 4> esperado =
            d.esquinaTransparente && i == 0 ? std::array<int, 4>{0, 0, 0, 0} : std::array<int, 4>{g, g, g, 255};
        EXPECT_TRUE(parecido(pixelEn(v, "A", centros[i]), esperado, d.tolerancia)) << "cuadrante " << i;
      }
    }
    // Checked once after the whole table: an error dialog raised by one of the files would still
    // be open here, since nothing in the loop closes one.
    EXPECT_EQ(v.js("return Boolean(__P__.dialogo());").valor, "false");

    // Files that cannot be shown are refused with their reason, and the panel keeps its image.
    const std::string png = prueba::contenido(carpeta / "gris8.png"), jpeg = prueba::contenido(carpeta / "base.jpg");
    const std::string danado = "El archivo está dañado o incompleto.";
    struct Rehusado {
      std::string nombre, bytes, razon;
    };
    // The cut PNG and JPEG keep a valid beginning, so their signature alone cannot get them
    // refused; the failure has to be noticed while decoding. The TIFF signature is given with its
    // length, 4, because it ends in a zero byte that would otherwise end the string early.
    const Rehusado rehusados[] = {
        {"cortada.png", png.substr(0, png.size() / 2), danado},
        {"cortada.jpg", jpeg.substr(0, jpeg.size() * 9 / 10), danado},
        {"basura.bmp", "BM" + std::string(200, '\x5a'), danado},
        {"escaneo.tif", std::string("II*\0", 4) + std::string(100, '\0'), "El formato TIFF todavía no se admite. Use PNG, JPG o BMP."},
        {"notas.txt", "hola", "El archivo no es una imagen admitida. Use PNG, JPG o BMP."},
    };
    Usuario u(v);
    for (const auto& [nombre, bytes, razon] : rehusados) {
      SCOPED_TRACE(nombre);
      // Written in binary and by size, not as a C string, since the contents hold zero bytes.
      std::FILE* f = std::fopen((carpeta / nombre).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      soltar(v, carpeta / nombre, l.x + l.ancho / 2, l.y + l.alto / 2);
      // The dialog is read as title, file name and reason joined by " / ". It is then closed and
      // seen to be gone before the next drop, so that the next reading cannot pick up this message
      // again.
      EXPECT_EQ(dialogo(v), "\"No se pudo abrir la imagen / " + nombre + " / " + razon + "\"");
      u.clic("__P__.boton('Entendido')");
      ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
      // The last picture of the first round is still named after each refusal, so a failed load
      // did not empty the panel.
      EXPECT_EQ(v.js("return __P__.texto('A', 'archivo-nombre');").valor, "\"bmp-con-nombre.jpg (240×160 px)\"");
    }

    // What the web view's decoders read whole loads and shows its picture: stray
    // bytes after a JPEG's first segment, a wrong CRC on an ancillary PNG chunk.
    const std::size_t trasApp0 = 4 + ((static_cast<unsigned char>(jpeg[4]) << 8) | static_cast<unsigned char>(jpeg[5]));
    // A complete text chunk: length 5, the type, the five data bytes "k", zero, "abc", then four
    // bytes in the place of the checksum. The first part is 4 + 4 + 5 = 13 bytes long, stated
    // outright because of the zeros in it.
    const std::string texto = std::string("\0\0\0\x05tEXtk\0abc", 13) + "\x01\x02\x03\x04";  // its CRC is wrong
    // Offset 33 is just behind the header chunk, which has to stay the first one: 8 bytes of
    // signature, then 4 for the length, 4 for the type, 13 of data and 4 of checksum.
    const std::string conTexto = png.substr(0, 33) + texto + png.substr(33);
    // An empty reason means that the file must load. The third file loses its last 12 bytes, which
    // are the whole closing chunk of a PNG, and must be refused although its pixel data is
    // complete.
    const Rehusado leidos[] = {
        {"con-basura.jpg", jpeg.substr(0, trasApp0) + std::string("\0\x41\xff\0\x12", 5) + jpeg.substr(trasApp0), ""},
        {"con-texto.png", conTexto, ""},
        {"sin-final.png", conTexto.substr(0, conTexto.size() - 12), danado},
    };
    for (const auto& [nombre, bytes, razon] : leidos) {
      SCOPED_TRACE(nombre);
      std::FILE* f = std::fopen((carpeta / nombre).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      soltar(v, carpeta / nombre, l.x + l.ancho / 2, l.y + l.alto / 2);
      // The refused file goes through the dialog and skips the pixel checks, since the panel still
      // shows the picture loaded before it.
      if (!razon.empty()) {
        EXPECT_EQ(dialogo(v), "\"No se pudo abrir la imagen / " + nombre + " / " + razon + "\"");
        u.clic("__P__.boton('Entendido')");
        ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
        continue;
      }
      ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === " + textoJs(nombre + " (240×160 px)")))
          << dialogo(v);
      // The image size in here is what `enLienzo` needs to find the quadrants; these files keep
      // the 240 × 160 of the ones they were made from.
      const Huella h{nombre, ANCHO, ALTO};
      const int niveles[4] = {0, 255, 170, 85};
      const double cuartos[4][2] = {{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, cuartos[i][0], cuartos[i][1])),
                             {niveles[i], niveles[i], niveles[i], 255}, 8))
            << "cuadrante " << i;
    }
  });
}

// Sets the filters through the page's own controls and compares canvas pixels with `filtrado`, the
// test's own calculation. The rotation part then goes on with the settings of the last filter
// case, so the two halves cannot be reordered on their own.
TEST(Usuario, LosFiltrosYElGiroSeVenEnLosPixelesDelLienzo) {
  prueba::Carpeta carpeta;
  const Huella h{"huella.png", 400, 300};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    const Lienzo l = lienzo(v, "A");
    // One point in the red block and one on the light background: a strong colour and a pale one
    // react differently to contrast and greys, so a wrong order of the filters is likelier to
    // show.
    const Punto centro = enLienzo(l, h, 0.5, 0.5), fondo = enLienzo(l, h, 0.8, 0.8);

    struct Caso {
      double brillo, contraste, grises;
      bool invertir;
    };
    // Each case sets all three sliders, so nothing carries over from the case before. The last
    // one, 60, 140, 40 and inverted, stays in force for the rotation checks below.
    for (const Caso& c : {Caso{100, 100, 100, false}, Caso{150, 100, 100, false}, Caso{150, 100, 0, false},
                          Caso{100, 200, 0, false}, Caso{60, 140, 40, true}}) {
      SCOPED_TRACE(testing::Message() << c.brillo << " " << c.contraste << " " << c.grises << " " << c.invertir);
      deslizar(v, "__P__.parte('A', 'brillo')", c.brillo);
      deslizar(v, "__P__.parte('A', 'contraste')", c.contraste);
      deslizar(v, "__P__.parte('A', 'grises')", c.grises);
      // A page condition used twice: read once to decide whether a click is needed, then waited
      // for.
      const std::string invertido = "__P__.parte('A', 'invertir').getAttribute('aria-pressed') === '" +
                                    std::string(c.invertir ? "true" : "false") + "'";
      // The button toggles, so it is clicked just when its state differs from the wanted one.
      // Starting from not inverted, the first four cases leave it alone and the fifth presses it.
      if (v.js("return " + invertido + ";").valor == "false") Usuario(v).clic("__P__.parte('A', 'invertir')");
      ASSERT_TRUE(esperarPagina(v, invertido));
      // The labels must agree with the sliders as well, for the last case "60% 140% 40%". The
      // conversion to int loses nothing, as the values are whole numbers.
      EXPECT_EQ(v.js("return ['brillo', 'contraste', 'grises'].map((n) => __P__.texto('A', n + '-valor')).join(' ');").valor,
                "\"" + std::to_string(int(c.brillo)) + "% " + std::to_string(int(c.contraste)) + "% " +
                    std::to_string(int(c.grises)) + "%\"");
      EXPECT_TRUE(parecido(pixelEn(v, "A", centro), filtrado(ROJO, c.brillo, c.contraste, c.grises, c.invertir)));
      EXPECT_TRUE(parecido(pixelEn(v, "A", fondo), filtrado(FONDO, c.brillo, c.contraste, c.grises, c.invertir)));
    }

    // Turned a quarter clockwise, the blue block goes from the upper left to the upper right.
    const auto azul = filtrado(AZUL, 60, 140, 40, true), claro = filtrado(FONDO, 60, 140, 40, true);
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), azul));
    deslizar(v, "__P__.parte('A', 'rotacion')", 90);
    EXPECT_EQ(v.js("return __P__.texto('A', 'rotacion-valor');").valor, "\"90°\"");
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y, 90)), azul));
    // The block's old place must now show background. Together with the reading before it, this
    // tells a block that moved from one painted in both places.
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), claro));
    // Where the image's right part lay, beside the turned outline, the canvas is clear.
    EXPECT_EQ(pixelEn(v, "A", enLienzo(l, h, 0.9, 0.5)), "[0,0,0,0]");
    Usuario(v).clic("__P__.parte('A', 'cero')");
    EXPECT_TRUE(esperarPagina(v, "__P__.texto('A', 'rotacion-valor') === '0°'"));
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, AZUL_X, AZUL_Y)), azul));
  });
}

// A print larger than its canvas is shown filtered, and zoomed in it shows its
// own pixels, filtered, at full detail.
TEST(Usuario, UnaHuellaGrandeSeVeFiltradaYAlAmpliarANitidezCompleta) {
  // Brightness is raised first, so both the reduced view and the enlarged one must carry the
  // filter. The zoom then asks for detail that a reduced copy of the print no longer has.
  prueba::Carpeta carpeta;
  const Huella h{"grande.png", 2400, 1800, true};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    const Lienzo l = lienzo(v, "A");
    deslizar(v, "__P__.parte('A', 'brillo')", 150);
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, 0.5, 0.5)), filtrado(ROJO, 150, 100, 100, false)));
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, 0.8, 0.8)), filtrado(FONDO, 150, 100, 100, false)));
    deslizar(v, "__P__.parte('A', 'zoom')", 3);
    EXPECT_EQ(v.js("return __P__.texto('A', 'zoom-valor');").valor, "\"300%\"");
    // The black line, 2.4 layout pixels wide at this zoom, is black in its middle
    // only when drawn from the print's own pixels.
    const Punto raya = enLienzo(l, h, RAYA + 1.5 / h.ancho, 0.5, 0, 3);
    // Polled and not read once, since the zoom label can change before the detailed drawing is on
    // the canvas. The tolerance of 40 allows for some blending on so thin a line, yet the light
    // background is far outside it.
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "A", raya), {0, 0, 0, 255}, 40); }, 60))
        << pixelEn(v, "A", raya);
    EXPECT_TRUE(parecido(pixelEn(v, "A", enLienzo(l, h, 0.5, 0.5, 0, 3)), filtrado(ROJO, 150, 100, 100, false)));
  });
}

// Follows the zoom and the drag as one story: the wheel leaves the zoom at 115%, the first drag
// shifts the image by 60,42, and the second changes that shift to 60,12. Each expected position
// builds on the state left by the step before.
TEST(Usuario, LaRuedaAmpliaYElRatonArrastraLaImagen) {
  prueba::Carpeta carpeta;
  const Huella h{"huella.png", 400, 300};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    Usuario u(v);
    const Lienzo l = lienzo(v, "A");
    const auto rojo = filtrado(ROJO, 100, 100, 100, false), claro = filtrado(FONDO, 100, 100, 100, false);
    // Just beyond the image's right edge at zoom 1; inside it from 115% on.
    const Punto fuera = {enLienzo(l, h, 1, 0.5).x + 8, l.alto / 2};
    EXPECT_EQ(pixelEn(v, "A", fuera), "[0,0,0,0]");

    struct Paso {
      // The mouse button by which X11 reports the wheel: 4 for a notch up, 5 for a notch down.
      int boton;
      const char* zoom;
    };
    // Wheel events go to what lies under the pointer, so it has to rest on the canvas before the
    // first notch.
    u.mover(l.x + l.ancho / 2, l.y + l.alto / 2);
    // A notch is worth 15 points: 100, 115, 130, and back by way of 115 and 100 to 85. Each label
    // is awaited before the next notch, so no step can hide behind another. Two notches up
    // afterwards bring the zoom to the 115% that the drags count on.
    for (const Paso& p : {Paso{4, "115%"}, Paso{4, "130%"}, Paso{5, "115%"}, Paso{5, "100%"}, Paso{5, "85%"}}) {
      ASSERT_EQ(aLaVez("xdotool click " + std::to_string(p.boton)), 0);
      EXPECT_TRUE(esperarPagina(v, std::string("__P__.texto('A', 'zoom-valor') === '") + p.zoom + "'"))
          << p.boton << " " << p.zoom << " " << v.js("return __P__.texto('A', 'zoom-valor');").valor;
    }
    EXPECT_EQ(pixelEn(v, "A", fuera), "[0,0,0,0]");
    ASSERT_EQ(aLaVez("xdotool click 4"), 0);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'zoom-valor') === '100%'"));
    ASSERT_EQ(aLaVez("xdotool click 4"), 0);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'zoom-valor') === '115%'"));
    EXPECT_TRUE(parecido(pixelEn(v, "A", fuera), claro));
    // The wheel over the canvas never scrolls the page, which is taller than the window.
    EXPECT_EQ(v.js("return [document.scrollingElement.scrollHeight > innerHeight, scrollY];").valor, "[true,0]");

    // A press, a path of moves and a release: the image follows the pointer.
    const std::string desde = u.en(l.x + l.ancho / 2, l.y + l.alto / 2);
    std::string camino;
    // Six steps of 10,7 add up to the 60,42 expected below. The pauses spread them out, so the
    // page sees a path of moves and not a single jump.
    for (int i = 1; i <= 6; ++i) camino += " mousemove " + u.en(l.x + l.ancho / 2 + 10 * i, l.y + l.alto / 2 + 7 * i) + " sleep 0.05";
    ASSERT_EQ(aLaVez("xdotool mousemove " + desde + " sleep 0.1 mousedown 1 sleep 0.1" + camino + " sleep 0.1 mouseup 1"), 0);
    // The image's centre at zoom 1.15, shifted by the whole drag. An image that lagged behind, or
    // a shift scaled by the zoom, would put something else here.
    const Punto movido = enLienzo(l, h, 0.5, 0.5, 0, 1.15, {60, 42});
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "A", movido), rojo); }, 60));
    // Close to where the image's centre was before the drag. Seen from the moved centre this point
    // is 70 pixels to the left and 52 up, outside the red block, so a copy left at the old place
    // would show.
    EXPECT_TRUE(parecido(pixelEn(v, "A", {l.ancho / 2 - 10, l.alto / 2 - 10}), claro));
    // The red block's left edge came along too.
    const Punto borde = enLienzo(l, h, CAJA_ROJA[0], 0.5, 0, 1.15, {60, 42});
    // Three pixels to either side of the edge, to stay clear of the blended pixels on the edge
    // itself.
    EXPECT_TRUE(parecido(pixelEn(v, "A", {borde.x + 3, borde.y}), rojo));
    EXPECT_TRUE(parecido(pixelEn(v, "A", {borde.x - 3, borde.y}), claro));

    // A press that leaves the canvas and ends outside it: the canvas holds the
    // pointer, so the image follows out there and the press ends with the
    // release; moving back over the canvas without a button moves nothing.
    const double x = l.x + l.ancho / 2;
    // Pressed 12 pixels below the canvas's top and released 18 above it, the drag moves the image
    // up by 30, so its shift goes from 42 to 12. The two moves after the release pass over the
    // canvas again; if the drag were still held they would push the image down once more and spoil
    // the readings below.
    ASSERT_EQ(aLaVez("xdotool mousemove " + u.en(x, l.y + 12) + " sleep 0.1 mousedown 1 sleep 0.1 mousemove " +
                     u.en(x, l.y - 3) + " sleep 0.05 mousemove " + u.en(x, l.y - 18) + " sleep 0.1 mouseup 1 sleep 0.1 " +
                     "mousemove " + u.en(x, l.y + 60) + " sleep 0.05 mousemove " + u.en(x + 5, l.y + 80)),
              0);
    const Punto arriba = enLienzo(l, h, 0.5, CAJA_ROJA[1], 0, 1.15, {60, 12});
    EXPECT_TRUE(prueba::esperar([&] { return parecido(pixelEn(v, "A", {arriba.x, arriba.y + 3}), rojo); }, 60))
        << pixelEn(v, "A", {arriba.x, arriba.y + 3});
    EXPECT_TRUE(parecido(pixelEn(v, "A", {arriba.x, arriba.y - 3}), claro));
  });
}

// A pixel of the loupe's picture, at a point of its 170 × 170 drawing units.
std::string lupa(Ventana& v, double x, double y) {
  // The loupe's canvas may have more pixels than its 170 drawing units, so the point is scaled by
  // width / 170: on a canvas 340 pixels wide, unit 85 is pixel 170. The width serves for both axes
  // because the loupe is square. A frame passes first, so the latest drawing is the one read.
  return v.js("await __P__.cuadro(); const l = document.getElementById('lupa');"
              "return [...l.getContext('2d').getImageData(" + std::to_string(x) + " * l.width / 170, " + std::to_string(y) +
              " * l.width / 170, 1, 1).data];")
      .valor;
}

// Goes from the two panels to the overlay and back, then over to the loupe. The state of the page
// is taken before the overlay and must be exactly the same after it, so a title, bar or button
// left behind would show.
TEST(Usuario, LaSuperposicionYVueltaYLaLupaSobreLaImagen) {
  prueba::Carpeta carpeta;
  const Huella a{"huella A.png", 400, 300}, b{"referencia.png", 360, 480};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    cargar(v, "B", b, carpeta);
    Usuario u(v);
    // Five facts in one text: the title of panel A, whether panel B is hidden, whether the overlay
    // bar is visible, whether the overlay button is active, and whether A's canvas has any width.
    // One comparison then covers them together.
    const auto vistaDeA = [&] {
      return v.js("return [__P__.texto('A', 'titulo'), document.getElementById('panel-B').hidden,"
                  " document.getElementById('barra-superposicion').classList.contains('visible'),"
                  " document.getElementById('ver-superpuesta').classList.contains('active'), __P__.vista('A').ancho > 0];")
          .valor;
    };
    const std::string lado = vistaDeA();
    EXPECT_EQ(lado, R"j(["Muestra A — Captura / Dubitada (FS88)",false,false,false,true])j");
    EXPECT_EQ(pixel(v, "A", 15, 15), "[0,0,0,0]");

    u.clic("document.getElementById('ver-superpuesta')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('panel-B').hidden"));
    EXPECT_EQ(vistaDeA(), R"(["Vista superpuesta — Muestra A y Muestra B",true,true,true,true])");
    const Lienzo l = lienzo(v, "A");
    // Both images fitted together: B, the top layer, scaled so that both larger sides match.
    const Huella union_{"", 400, 400};
    const double e = ajuste(l, union_);
    // Points are given in A's pixels counted from the common centre, x to the right and y
    // downwards.
    const auto en = [&](double x, double y) { return Punto{l.ancho / 2 + x * e, l.alto / 2 + y * e}; };
    // Where both are red, red; above A's top edge only B's light background, at half opacity.
    EXPECT_TRUE(parecido(pixelEn(v, "A", en(0, 0)), filtrado(ROJO, 100, 100, 100, false)));
    auto claroMedio = filtrado(FONDO, 100, 100, 100, false);
    // Half of 255, rounded. The canvas gives colour and alpha separately, so the colour stays that
    // of the background and the opacity shows in the fourth value.
    claroMedio[3] = 128;
    // At 175 above the centre the point is beyond A, which reaches up to 150, and still inside B,
    // which reaches up to 200.
    EXPECT_TRUE(parecido(pixelEn(v, "A", en(0, -175)), claroMedio, 2));
    // The overlay badge in the top left corner.
    EXPECT_TRUE(parecido(pixel(v, "A", 15, 15), {13, 17, 23, 217}, 2));
    deslizar(v, "document.getElementById('sup-opacidad')", 0);
    EXPECT_EQ(v.js("return document.getElementById('sup-opacidad-valor').textContent;").valor, "\"0%\"");
    // With the top layer at 0% nothing is left at this point, since A does not reach it. This also
    // confirms that B is the layer the slider acts on.
    EXPECT_EQ(pixelEn(v, "A", en(0, -175)), "[0,0,0,0]");

    u.clic("document.getElementById('ver-lado')");
    ASSERT_TRUE(esperarPagina(v, "!document.getElementById('panel-B').hidden"));
    EXPECT_EQ(vistaDeA(), lado);
    EXPECT_EQ(pixel(v, "A", 15, 15), "[0,0,0,0]");
    // Panel B was hidden meanwhile; its canvas must show its picture again once it is back.
    EXPECT_TRUE(parecido(pixelEn(v, "B", enLienzo(lienzo(v, "B"), b, 0.5, 0.5)), filtrado(ROJO, 100, 100, 100, false)));

    // The loupe: on with its button, then shown once the pointer moves over an image.
    u.clic("document.getElementById('lupa-boton')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('lupa-boton').classList.contains('active')"));
    // Switching the loupe on does not show it yet: the last value says that it is still hidden, as
    // the pointer has not moved over an image.
    EXPECT_EQ(v.js("const b = document.getElementById('lupa-boton'); return [b.textContent, b.classList.contains('active'),"
                   " document.getElementById('lupa').hidden];")
                  .valor,
              R"(["🔍 Lupa: ON",true,true])");
    // Ten layout pixels left of the red block's left edge, near the block's top
    // so that the loupe stays clear of the window's bottom: magnified 2.5 times
    // the edge lies 25 pixels right of the loupe's centre.
    const Lienzo la = lienzo(v, "A");
    const Punto borde = enLienzo(la, a, CAJA_ROJA[0], 0.4);
    // The pointer moves in whole pixels, and the loupe's expected position is worked out from the
    // same rounded numbers.
    const double px = std::round(la.x + borde.x - 10), py = std::round(la.y + borde.y);
    u.mover(px, py);
    ASSERT_TRUE(esperarPagina(v, "!document.getElementById('lupa').hidden"));
    // 18 pixels below and right of the pointer, held 8 pixels inside the window's bottom edge.
    const int arriba = std::min(int(py) + 18, std::stoi(v.js("return innerHeight;").valor) - 170 - 8);
    EXPECT_EQ(v.js("const l = document.getElementById('lupa'); return [l.style.left, l.style.top];").valor,
              "[\"" + std::to_string(int(px) + 18) + "px\",\"" + std::to_string(arriba) + "px\"]");
    // The loupe's centre is unit 85, and the block's edge is expected 25 further right. Unit 103
    // is 18 / 2.5 = 7.2 page pixels from the pointer, before the edge at about 10, and unit 117 is
    // 12.8 away, past it. The two readings leave about 7 units on either side for the rounding of
    // the pointer.
    EXPECT_TRUE(parecido(lupa(v, 85 + 18, 90), filtrado(FONDO, 100, 100, 100, false)));
    EXPECT_TRUE(parecido(lupa(v, 85 + 32, 90), filtrado(ROJO, 100, 100, 100, false)));
    // Outside its circle, in the corners, the loupe's picture is clear.
    EXPECT_EQ(lupa(v, 2, 2), "[0,0,0,0]");
    // Over the header the loupe goes away.
    u.mover(300, 20);
    EXPECT_TRUE(esperarPagina(v, "document.getElementById('lupa').hidden"));
  });
}

// A window made smaller through the display server: both canvases follow
// their new size and the image is fitted and drawn again.
TEST(Usuario, AlCambiarElTamanoDeLaVentanaLosLienzosSeRedibujan) {
  // Checks three things in turn after the window shrinks: that the page has its new size, that
  // each canvas bitmap follows its layout size, and that the picture is fitted afresh inside it.
  prueba::Carpeta carpeta;
  const Huella a{"huella A.png", 400, 300}, b{"referencia.png", 360, 480};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    cargar(v, "B", b, carpeta);
    // Kept for its width: a different width is the sign that the new layout has reached the
    // canvas.
    const Lienzo antes = lienzo(v, "A");
    const std::string id =
        std::to_string(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(v.ventana()))));
    ASSERT_EQ(aLaVez("xdotool windowsize --sync " + id + " 1000 700"), 0);
    // The window has its new size before the page hears of it, so the page's own measure is
    // awaited as well.
    ASSERT_TRUE(esperarPagina(v, "innerWidth === 1000 && innerHeight === 700"))
        << v.js("return [innerWidth, innerHeight];").valor;
    // Below 1020 pixels the panels stack in one column, each as wide as the window.
    ASSERT_TRUE(esperarPagina(v, "__P__.vista('A').ancho !== " + std::to_string(antes.ancho)));
    // From here `id` is the panel's letter and hides the X11 window number of the same name above.
    for (const auto& [id, h] : {std::pair{"A", a}, std::pair{"B", b}}) {
      SCOPED_TRACE(id);
      // A bitmap that kept its old size would be stretched by the browser and look right but
      // blurred. The two sizes must therefore be equal, not merely the picture plausible.
      EXPECT_TRUE(esperarPagina(v, std::string("(() => { const c = __P__.parte('") + id +
                                       "', 'lienzo'); return c.width === c.clientWidth && c.height === c.clientHeight; })()", 5));
      const Lienzo l = lienzo(v, id);
      EXPECT_TRUE(parecido(pixelEn(v, id, enLienzo(l, h, 0.5, 0.5)), filtrado(ROJO, 100, 100, 100, false)));
      EXPECT_TRUE(parecido(pixelEn(v, id, enLienzo(l, h, AZUL_X, AZUL_Y)), filtrado(AZUL, 100, 100, 100, false)));
      // A point 2% of the image's height above its top edge. It must be clear, which shows that
      // the old drawing was wiped and the image fitted to the new canvas.
      EXPECT_EQ(pixelEn(v, id, enLienzo(l, h, 0.5, -0.02)), "[0,0,0,0]");
    }
  });
}

// Walks through the life of a panel's markers: placing with and without a note, cancelling,
// deleting, undoing, clearing and leaving the mode. The numbering is checked all the way, as it
// must follow the markers that exist and not the questions that were asked.
TEST(Usuario, MarcadoresConElRatonYElTeclado) {
  prueba::Carpeta carpeta;
  const Huella h{"huella.png", 400, 300};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    Usuario u(v);
    const Lienzo l = lienzo(v, "A");
    // The canvas is looked up at each click: clicking a chip may have scrolled the page.
    const auto clicEnImagen = [&](double nx, double ny) {
      const Lienzo ahora = lienzo(v, "A");
      // The place within the canvas comes from the first measurement, as its size stays the same
      // here; just its position on the page is measured anew.
      const Punto p = enLienzo(l, h, nx, ny);
      u.clic(ahora.x + p.x, ahora.y + p.y);
    };
    const std::string sinDialogo = "!__P__.dialogo()";

    u.clic("__P__.parte('A', 'modo-marcar')");
    EXPECT_TRUE(esperarPagina(v, "__P__.parte('A', 'modo-marcar').getAttribute('aria-pressed') === 'true'"));
    EXPECT_EQ(v.js("return [__P__.parte('A', 'modo-mover').getAttribute('aria-pressed'),"
                   " __P__.parte('A', 'marco').classList.contains('mode-mark')];")
                  .valor,
              R"(["false",true])");

    clicEnImagen(AZUL_X, AZUL_Y);
    EXPECT_EQ(dialogo(v), "\"Marcador #1 / Nota o detalle (opcional).\"");
    u.escribir("bifurcación");
    // The typed letters travel through the display server, so the field must hold the whole word,
    // accent included, before Return confirms it.
    EXPECT_TRUE(esperarPagina(v, "__P__.dialogo().querySelector('input').value === 'bifurcación'"))
        << v.js("return __P__.dialogo().querySelector('input').value;").valor;
    u.teclas("Return");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    EXPECT_EQ(fichas(v, "A"), "\"#1 — bifurcación\"");
    // The marker's dot on the canvas, in the panel's colour.
    const Punto punto = enLienzo(l, h, AZUL_X, AZUL_Y);
    // The marker sits on the middle of the blue block, so its red dot hides the blue there. The
    // same point is read again after the markers are cleared and must then be blue.
    EXPECT_TRUE(parecido(pixelEn(v, "A", punto), {0xef, 0x44, 0x44, 255}));

    // Escape asks nothing more; a click beside the image asks nothing at all, so
    // the next question is for marker 2 still.
    clicEnImagen(0.5, 0.5);
    EXPECT_EQ(dialogo(v), "\"Marcador #2 / Nota o detalle (opcional).\"");
    u.teclas("Escape");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    // Five pixels from the canvas's corner, beside the fitted image. A question opened by this
    // click would have taken the next number or blocked the click after it.
    u.clic(l.x + 5, l.y + 5);
    clicEnImagen(0.5, 0.5);
    EXPECT_EQ(dialogo(v), "\"Marcador #2 / Nota o detalle (opcional).\"");
    // Return on an empty note places the marker all the same; its chip is then just "#2".
    u.teclas("Return");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    clicEnImagen(0.8, 0.8);
    EXPECT_EQ(dialogo(v), "\"Marcador #3 / Nota o detalle (opcional).\"");
    u.escribir("final de cresta");
    u.teclas("Return");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    EXPECT_EQ(fichas(v, "A"), "\"#1 — bifurcación | #2 | #3 — final de cresta\"");

    // Deleting the middle marker closes the gap: the third becomes the second and keeps its own
    // note.
    u.clic("__P__.parte('A', 'marcadores').querySelector('[title=\"Eliminar el marcador 2\"]')");
    EXPECT_TRUE(esperarPagina(v, "__P__.parte('A', 'marcadores').querySelectorAll('.marker-chip').length === 2"));
    EXPECT_EQ(fichas(v, "A"), "\"#1 — bifurcación | #2 — final de cresta\"");
    // Undo takes away the newest marker that is left. It does not bring back the one deleted just
    // before.
    u.clic("__P__.parte('A', 'deshacer')");
    EXPECT_TRUE(esperarPagina(v, "__P__.parte('A', 'marcadores').querySelectorAll('.marker-chip').length === 1"));
    EXPECT_EQ(fichas(v, "A"), "\"#1 — bifurcación\"");

    u.clic("__P__.parte('A', 'limpiar')");
    EXPECT_EQ(dialogo(v), "\"Borrar todos los marcadores / Se borrarán los 1 marcadores de la Muestra A.\"");
    // Escape counts as a refusal here, so the marker must still be there before the deletion is
    // asked for again and confirmed.
    u.teclas("Escape");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    EXPECT_EQ(fichas(v, "A"), "\"#1 — bifurcación\"");
    u.clic("__P__.parte('A', 'limpiar')");
    ASSERT_NE(dialogo(v), "ninguno");
    u.clic("__P__.boton('Borrar')");
    ASSERT_TRUE(esperarPagina(v, sinDialogo));
    EXPECT_EQ(fichas(v, "A"), "\"Sin marcadores en A. Active «Marcador» y haga clic sobre la huella.\"");
    EXPECT_TRUE(parecido(pixelEn(v, "A", punto), filtrado(AZUL, 100, 100, 100, false)));

    // Back in move mode a click places nothing.
    u.clic("__P__.parte('A', 'modo-mover')");
    ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'modo-mover').getAttribute('aria-pressed') === 'true'"));
    clicEnImagen(0.5, 0.5);
    // There is no event to wait for when nothing should happen, so one frame is given to a
    // question that might appear wrongly.
    v.js("await __P__.cuadro();");
    EXPECT_EQ(v.js("return Boolean(__P__.dialogo());").valor, "false");
  });
}

// Everything the controls of the window show, for comparing the workspace
// before a save and after the session is opened again: the page's JSON text.
std::string controles(Ventana& v) {
  // Mostly read from the labels and pressed states the user sees, not from the program's data. The
  // script returns JSON text with its keys in a fixed order, so two states can be compared as
  // plain strings; `textoDeJs` undoes the extra quoting that the result itself received on its way
  // back.
  return textoDeJs(v.js(R"(
    const panel = (id) => ({
      pildora: __P__.texto(id, "archivo-nombre"),
      etiquetas: ["brillo", "contraste", "grises", "rotacion", "zoom", "guia-angulo", "guia-desplazamiento"]
        .map((n) => __P__.texto(id, n + "-valor")).join(" "),
      tipoGuia: __P__.parte(id, "guia-tipo").value,
      pulsados: ["modo-mover", "guia", "invertir"].map((n) => __P__.parte(id, n).getAttribute("aria-pressed")).join(" "),
      color: __P__.parte(id, "colores").querySelector(".selected")?.dataset.color ?? null,
      fichas: [...__P__.parte(id, "marcadores").querySelectorAll(".marker-chip")].map((c) => c.textContent).join(" | "),
    });
    const valor = (id) => document.getElementById(id).value;
    const texto = (id) => document.getElementById(id).textContent;
    return JSON.stringify({
      A: panel("A"), B: panel("B"),
      caso: ["caso", "operador", "observacion"].map(valor),
      superposicion: [valor("sup-capa"), ...["sup-opacidad", "sup-rotacion", "sup-x", "sup-y", "sup-escala"].map((id) => texto(id + "-valor"))],
      vista: document.getElementById("ver-superpuesta").classList.contains("active") ? "superpuesta" : "lado",
    });)")
                       .valor);
}

// Sets nearly every control to a value other than its default, saves, and opens the file twice:
// over a changed workspace, and in a reloaded page without images. Both the text of `controles`
// and a fingerprint of panel A's canvas taken before the save are the measure for what comes back.
TEST(Usuario, LaSesionSeGuardaConElDialogoDelSistemaYSeAbreDeNuevo) {
  prueba::Carpeta carpeta;
  const Huella a{"huella A.png", 400, 300}, b{"referencia.png", 360, 480};
  veldorantika::gtk::Anfitrion anfitrion;
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    cargar(v, "B", b, carpeta);
    Usuario u(v);
    const auto esperarPulsado = [&](const std::string& parte) {
      ASSERT_TRUE(esperarPagina(v, parte + ".getAttribute('aria-pressed') === 'true'")) << parte;
    };

    // A comparison worked on as a user does.
    for (const auto& [parte, valor] : std::vector<std::pair<std::string, double>>{
             {"brillo", 130}, {"contraste", 120}, {"grises", 50}, {"rotacion", -12.5}}) {
      deslizar(v, "__P__.parte('A', '" + parte + "')", valor);
    }
    deslizar(v, "__P__.parte('B', 'brillo')", 80);
    u.clic("__P__.parte('A', 'invertir')");
    esperarPulsado("__P__.parte('A', 'invertir')");
    u.clic("__P__.parte('A', 'guia')");
    esperarPulsado("__P__.parte('A', 'guia')");
    // Setting a value from a script raises no event by itself, so the change event is sent by
    // hand; without it the page would not learn of the new guide type.
    v.js("const t = __P__.parte('A', 'guia-tipo'); t.value = 'angle'; t.dispatchEvent(new Event('change', { bubbles: true }));");
    deslizar(v, "__P__.parte('A', 'guia-angulo')", 30);
    deslizar(v, "__P__.parte('A', 'guia-desplazamiento')", 15);
    const Lienzo l = lienzo(v, "A");
    u.mover(l.x + l.ancho / 2, l.y + l.alto / 2);
    ASSERT_EQ(aLaVez("xdotool click 4"), 0);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'zoom-valor') === '115%'"));
    // Relative moves of 10,5 and 20,10 shift the image by 30,15 in all. The shift has no label, so
    // the file's `panX` and the canvas fingerprint are what show that it was kept.
    ASSERT_EQ(aLaVez("xdotool mousedown 1 mousemove_relative 10 5 sleep 0.05 mousemove_relative 20 10 sleep 0.05 mouseup 1"), 0);
    // Chosen before the marker is placed, since the saved marker is expected in this colour.
    u.clic("__P__.parte('A', 'colores').querySelector('[data-color=\"#f59e0b\"]')");
    ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'colores').querySelector('.selected')?.dataset.color === '#f59e0b'"));
    u.clic("__P__.parte('A', 'modo-marcar')");
    esperarPulsado("__P__.parte('A', 'modo-marcar')");
    // Measured again, as the clicks on the controls may have scrolled the page since `l` was
    // taken.
    const Lienzo ahora = lienzo(v, "A");
    u.clic(ahora.x + ahora.ancho / 2, ahora.y + ahora.alto / 2);
    ASSERT_NE(dialogo(v), "ninguno");
    u.escribir("núcleo");
    u.teclas("Return");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    // Leaves the panel in move mode, which is the state that the expected text below records as
    // the first "true".
    u.clic("__P__.parte('A', 'modo-mover')");
    esperarPulsado("__P__.parte('A', 'modo-mover')");
    deslizar(v, "document.getElementById('sup-opacidad')", 37);
    deslizar(v, "document.getElementById('sup-rotacion')", 5);
    deslizar(v, "document.getElementById('sup-x')", 10);
    deslizar(v, "document.getElementById('sup-y')", -6);
    deslizar(v, "document.getElementById('sup-escala')", 120);
    v.js("const c = document.getElementById('sup-capa'); c.value = 'A'; c.dispatchEvent(new Event('change', { bubbles: true }));");
    for (const auto& [campo, texto] : std::vector<std::pair<std::string, std::string>>{
             {"caso", "EXP-2026-014"}, {"operador", "Perito Núñez"}, {"observacion", "Crestas tenues"}}) {
      u.escribirEn("document.getElementById('" + campo + "')", texto);
      ASSERT_TRUE(esperarPagina(v, "document.getElementById('" + campo + "').value === " + textoJs(texto))) << campo;
    }
    const std::string antes = controles(v);
    // Compared with a written-out text first. Otherwise the later comparisons could pass with two
    // states that are equal and both wrong, for instance if a slider had not moved at all. The
    // chip's text includes its number badge and its delete button, hence "1#1 — núcleo✕".
    EXPECT_EQ(antes,
              R"j({"A":{"pildora":"huella A.png (400×300 px)","etiquetas":"130% 120% 50% -12.5° 115% 30° 15 px",)j"
              R"j("tipoGuia":"angle","pulsados":"true true true","color":"#f59e0b","fichas":"1#1 — núcleo✕"},)j"
              R"j("B":{"pildora":"referencia.png (360×480 px)","etiquetas":"80% 100% 100% 0° 100% 0° 0 px",)j"
              R"j("tipoGuia":"h","pulsados":"true false false","color":"#ef4444","fichas":""},)j"
              R"j("caso":["EXP-2026-014","Perito Núñez","Crestas tenues"],)j"
              R"j("superposicion":["A","37%","5°","10 px","-6 px","120%"],"vista":"lado"})j");
    // Notes and settings can be right while the drawing is wrong, so the canvas is kept as well
    // and compared after each opening.
    const std::string lienzoAntes = v.js("await __P__.cuadro(); return await __P__.huella('A');").valor;

    // Saved through the system's dialog, under a name typed there.
    std::string sugerido;
    // The path is typed without an extension; the file is then looked for as "mi sesión.json", so
    // the ending has to be added by the program.
    elegirConDialogo(u, "document.getElementById('guardar-sesion')", carpeta / "mi sesión", &sugerido);
    EXPECT_EQ(sugerido.rfind("VELDORANTIKA_Sesion_EXP-2026-014_", 0), 0u) << sugerido;
    // Between the case number and the extension the suggested name has 13 characters that differ
    // from run to run. Their number is checked and their content left open.
    EXPECT_EQ(sugerido.size(), std::string("VELDORANTIKA_Sesion_EXP-2026-014_.json").size() + 13) << sugerido;
    const std::string ruta = carpeta / "mi sesión.json";
    // The dialog closes before the file is written, so the test waits until there is something in
    // it.
    ASSERT_TRUE(prueba::esperar([&] { return !prueba::contenido(ruta).empty(); }, 60));
    const std::string texto = prueba::contenido(ruta);
    EXPECT_EQ(texto.rfind("{\n  \"application\": \"Comparador de huellas VELDORANTIKA PRINT\",\n  \"type\": \"full_session\",\n  \"version\": 2,\n", 0), 0u)
        << texto.substr(0, 200);
    EXPECT_EQ(texto.back(), '}');
    // The file's text is put into the script as it stands, since JSON is also a JavaScript
    // expression. The values are read as numbers: the labels 115%, 37% and 120% are stored as
    // 1.15, 0.37 and 1.2. The digest is checked for its 64 characters.
    const auto campos = v.js("const d = " + texto + ";"
                             "const [A, B] = d.panels;"
                             "return [d.metadata.caseId, d.metadata.operator, d.metadata.observation, A.fileName, A.sha256.length,"
                             " A.brightness, A.contrast, A.grayscale, A.rotation, A.invert, A.zoom, A.guidePreset, A.guideAngle,"
                             " A.guideOffsetY, A.markerColor, A.markers.length, A.markers[0].label, A.markers[0].color, B.fileName,"
                             " B.brightness, d.overlay.topLayer, d.overlay.alpha, d.overlay.scale, Math.abs(A.panX) > 0];");
    EXPECT_EQ(campos.valor, R"(["EXP-2026-014","Perito Núñez","Crestas tenues","huella A.png",64,130,120,50,-12.5,true,1.15,)"
                            R"("angle",30,15,"#f59e0b",1,"núcleo","#f59e0b","referencia.png",80,"A",0.37,1.2,true])");

    // Changed again and then replaced by the session, after the question; the
    // images stay, since they are the ones the session names.
    deslizar(v, "__P__.parte('A', 'brillo')", 200);
    u.clic("__P__.parte('A', 'deshacer')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.parte('A', 'marcadores').querySelector('.marker-chip')"));
    elegirConDialogo(u, "document.getElementById('cargar-sesion')", ruta);
    EXPECT_EQ(dialogo(v), "\"Hay cambios sin guardar / Lo que no ha guardado se reemplazará por lo que trae el archivo.\"");
    u.clic("__P__.boton('Reemplazar')");
    // The label stood at 200%, so 130% can come only from the session's file.
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo() && __P__.texto('A', 'brillo-valor') === '130%'"));
    EXPECT_EQ(controles(v), antes);
    EXPECT_EQ(v.js("await __P__.cuadro(); return await __P__.huella('A');").valor, lienzoAntes);

    // A fresh window opens it without asking, and waits for the images.
    webkit_web_view_reload(v.vista());
    // The second load of this view, counted from its start. The reload discards the page's script
    // state, so the test's helpers have to be installed again before `__P__` can be used.
    ASSERT_TRUE(v.esperarCargas(2));
    instalarAyudas(v);
    // With nothing unsaved in the fresh page, the first dialog must already be the notice about
    // the images and not the question about replacing.
    elegirConDialogo(u, "document.getElementById('cargar-sesion')", ruta);
    EXPECT_EQ(dialogo(v), "\"Sesión abierta / Cargue las imágenes de la sesión: / Muestra A: huella A.png / Muestra B: referencia.png\"");
    u.clic("__P__.boton('Entendido')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    // The state expected now differs from the saved one just in the two file names, which are
    // marked as still to be loaded. Each is searched for in the text taken before the save, so it
    // must appear there exactly as written here.
    std::string esperado = antes;
    for (const auto& [cargada, porCargar] : {std::pair{"huella A.png (400×300 px)", "huella A.png (por cargar)"},
                                             std::pair{"referencia.png (360×480 px)", "referencia.png (por cargar)"}})
      esperado.replace(esperado.find(cargada), std::string(cargada).size(), porCargar);
    EXPECT_EQ(controles(v), esperado);
    // The expected image, dropped again, takes its place with the session's view and markers.
    soltar(v, carpeta / a.nombre, l.x + l.ancho / 2, l.y + l.alto / 2);
    ASSERT_TRUE(esperarPagina(v, "__P__.texto('A', 'archivo-nombre') === 'huella A.png (400×300 px)'"));
    // The same fingerprint as before the save: the late image takes over the stored filters, zoom,
    // shift, guide and marker instead of starting with the defaults.
    EXPECT_EQ(v.js("await __P__.cuadro(); return await __P__.huella('A');").valor, lienzoAntes);
  });
}

namespace n = veldorantika::nucleo;

// Stands in for the save dialog: every file goes into one folder under the
// name the page suggested, and the names are kept. The first `cerrados` times
// the dialog is closed without a choice.
class SelectorEnCarpeta : public n::SelectorRuta {
 public:
  // With the default of 0 each request gets a path; a positive number makes that many first
  // requests end without one.
  explicit SelectorEnCarpeta(std::string carpeta, int cerrados = 0) : carpeta_(std::move(carpeta)), cerrados_(cerrados) {}
  // The name is noted before the refusal is decided, so a dialog closed without a choice counts in
  // `nombres()` too. Tests rely on this to see that a request was made. An empty result stands for
  // the closed dialog; otherwise the path is the folder plus the suggested name, unchanged.
  std::optional<std::string> elegir(const n::OpcionesDialogo& opciones) override {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    nombres_.push_back(opciones.nombre);
    if (cerrados_ > 0) {
      --cerrados_;
      return std::nullopt;
    }
    return carpeta_ + "/" + opciones.nombre;
  }
  // Returns a copy made under the lock, so a test can index it while the program may be adding
  // another name.
  std::vector<std::string> nombres() {
    std::lock_guard<std::mutex> cerrojo(mutex_);
    return nombres_;
  }

 private:
  std::string carpeta_;
  int cerrados_;
  // Guards the names and the remaining refusals, since `elegir` may be called while a test polls
  // `nombres()`.
  std::mutex mutex_;
  std::vector<std::string> nombres_;
};

// A PNG file as Python's imaging library reads it: format, mode and size, its
// text chunks, and the pixels at the points asked for.
struct Png {
  // Four words as printed by Python, such as "PNG RGBA 1920 1080". It stays empty if the file
  // could not be opened, so a comparison with an expected header then fails.
  std::string cabecera;
  std::map<std::string, std::string> textos;
  // In the order in which the points were asked for, so index 0 belongs to the first point.
  std::vector<std::array<int, 4>> pixeles;
};

// Lets an independent reader judge the file. Python prints one header line, then a "texto" line
// for each text entry and a "pixel" line for each point, and the loop below sorts them by those
// first words. The file is loaded completely before its texts are listed, and converting to RGBA
// gives four numbers per pixel whatever its mode.
Png leerPng(const std::string& ruta, const std::vector<Punto>& puntos) {
  std::string orden = std::string(PYTHON) + " -c \"import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                      "print(i.format, i.mode, i.width, i.height); "
                      "[print('texto', k + '=' + v) for k, v in i.text.items()]; r = i.convert('RGBA'); "
                      "[print('pixel', *r.getpixel(tuple(int(c) for c in p.split(',')))) for p in sys.argv[2:]]\" '" +
                      ruta + "'";
  // Points are cut down to whole pixels. One that lies outside the picture stops the Python
  // program, which leaves fewer pixels than points; the tests therefore check the count before
  // using an index.
  for (const Punto& p : puntos) orden += " " + std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
  Png png;
  FILE* salida = popen(orden.c_str(), "r");
  if (!salida) return png;
  char linea[4096];
  while (std::fgets(linea, sizeof linea, salida)) {
    std::string l(linea);
    if (!l.empty() && l.back() == '\n') l.pop_back();
    if (l.rfind("texto ", 0) == 0) {
      // Split at the first "=", so a value may contain further ones. In "texto caseId=EXP-7" the
      // sign is at position 12: the key is the 12 - 6 = 6 characters after "texto " and the value
      // is what follows the sign.
      const auto igual = l.find('=');
      png.textos[l.substr(6, igual - 6)] = l.substr(igual + 1);
    } else if (l.rfind("pixel ", 0) == 0) {
      std::array<int, 4> p{};
      std::sscanf(l.c_str(), "pixel %d %d %d %d", &p[0], &p[1], &p[2], &p[3]);
      png.pixeles.push_back(p);
    } else {
      png.cabecera = l;
    }
  }
  pclose(salida);
  return png;
}

using extremo::parecido;
// Puts the four numbers into the "[r,g,b,a]" form that canvas readings have and hands them to the
// text version brought in above. Being passed a string, that call picks the other overload and
// does not come back here.
testing::AssertionResult parecido(std::array<int, 4> leido, std::array<int, 4> esperado, int tolerancia = 1) {
  return parecido("[" + std::to_string(leido[0]) + "," + std::to_string(leido[1]) + "," + std::to_string(leido[2]) + "," +
                      std::to_string(leido[3]) + "]",
                  esperado, tolerancia);
}

// Computed by a separate tool, so the digest stored by the program is not checked against itself.
// The quotes allow for names with spaces, such as "huella A.png". Reading stops at the first
// blank, which leaves out the file name, and a failure gives an empty text that equals no digest.
std::string sha256(const std::string& ruta) {
  FILE* salida = popen(("sha256sum '" + ruta + "'").c_str(), "r");
  char resumen[65] = {};
  if (salida) {
    if (std::fscanf(salida, "%64s", resumen) != 1) resumen[0] = '\0';
    pclose(salida);
  }
  return resumen;
}

// Covers two kinds of exported picture: the sheet with both panels, then the enhanced image of one
// panel at three rotations. For each, the pixels are checked at computed places and the text
// entries against the files they came from.
TEST(Usuario, LaHojaYLaImagenRealzadaSeGuardanComoPngConSuProcedencia) {
  prueba::Carpeta carpeta, salidas;
  const Huella a{"huella A.png", 400, 300}, b{"referencia.png", 360, 480};
  auto propio = std::make_unique<SelectorEnCarpeta>(salidas.ruta());
  // The host takes over the selector, so a plain pointer is kept for asking it for names. It may
  // be used for as long as `anfitrion` lives.
  SelectorEnCarpeta* selector = propio.get();
  veldorantika::gtk::Anfitrion anfitrion(std::move(propio));
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    cargar(v, "B", b, carpeta);
    Usuario u(v);
    deslizar(v, "__P__.parte('A', 'brillo')", 150);
    u.escribirEn("document.getElementById('caso')", "EXP-7");
    u.escribirEn("document.getElementById('observacion')", "Crestas tenues");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('observacion').value === 'Crestas tenues'"));
    const Lienzo la = lienzo(v, "A"), lb = lienzo(v, "B");

    u.clic("document.getElementById('exportar-png')");
    ASSERT_TRUE(prueba::esperar([&] { return selector->nombres().size() == 1; }, 60));
    const std::string nombre = selector->nombres()[0];
    EXPECT_EQ(nombre.rfind("VELDORANTIKA_PRINT_EXP-7_", 0), 0u) << nombre;
    EXPECT_EQ(nombre.size(), std::string("VELDORANTIKA_PRINT_EXP-7_.png").size() + 13) << nombre;
    const std::string hoja = salidas / nombre;
    // More than 8 bytes means that something has followed the PNG signature. The file can appear
    // later than the name, which is recorded when the path is asked for.
    ASSERT_TRUE(prueba::esperar([&] { return prueba::contenido(hoja).size() > 8; }, 60));

    // One observation line and no markers: 1920 × 1080. Each panel's view is
    // replayed into its image area, 896 × 660 at (x + 14, 192), at the scale that fits it.
    const auto area = [](double x, const Lienzo& l, double px, double py) {
      const double e = std::min(896 / l.ancho, 660 / l.alto);
      return Punto{x + 14 + (896 - l.ancho * e) / 2 + px * e, 192 + (660 - l.alto * e) / 2 + py * e};
    };
    const Punto centroA = enLienzo(la, a, 0.5, 0.5), centroB = enLienzo(lb, b, 0.5, 0.5);
    // The order is that of the indexes used below. The left edges of the two panels are 24 and
    // 972, and the canvas point 3,3 is an empty corner where the area's own background shows.
    Png png = leerPng(hoja, {{5, 5},
                                   {30, 30},
                                   area(24, la, centroA.x, centroA.y),
                                   area(972, lb, centroB.x, centroB.y),
                                   area(24, la, 3, 3),
                                   area(24, la, enLienzo(la, a, AZUL_X, AZUL_Y).x, enLienzo(la, a, AZUL_X, AZUL_Y).y)});
    EXPECT_EQ(png.cabecera, "PNG RGBA 1920 1080");
    ASSERT_EQ(png.pixeles.size(), 6u);
    EXPECT_TRUE(parecido(png.pixeles[0], {0x0d, 0x11, 0x17, 255}, 0));  // the sheet's background
    EXPECT_TRUE(parecido(png.pixeles[1], {0x16, 0x1b, 0x22, 255}, 0));  // a box's fill
    EXPECT_TRUE(parecido(png.pixeles[2], filtrado(ROJO, 150, 100, 100, false)));
    EXPECT_TRUE(parecido(png.pixeles[3], filtrado(ROJO, 100, 100, 100, false)));
    EXPECT_TRUE(parecido(png.pixeles[4], {0x0b, 0x0e, 0x13, 255}, 0));  // the image area's background
    EXPECT_TRUE(parecido(png.pixeles[5], filtrado(AZUL, 150, 100, 100, false)));
    EXPECT_EQ(png.textos["Software"], "VELDORANTIKA PRINT 0.1.0");
    // The time differs from run to run, so just the length of its form is compared.
    EXPECT_EQ(png.textos["Creation Time"].size(), std::string("2026-01-01T00:00:00.000Z").size()) << png.textos["Creation Time"];
    EXPECT_EQ(png.textos["fileNameA"], "huella A.png");
    EXPECT_EQ(png.textos["sha256A"], sha256(carpeta / a.nombre));
    EXPECT_EQ(png.textos["fileNameB"], "referencia.png");
    EXPECT_EQ(png.textos["sha256B"], sha256(carpeta / b.nombre));
    EXPECT_EQ(png.textos["caseId"], "EXP-7");
    // The operator was left empty, and the file says so in words instead of carrying an empty
    // entry.
    EXPECT_EQ(png.textos["operator"], "No especificado");
    EXPECT_EQ(png.textos["observation"], "Crestas tenues");

    // The enhanced image at the image's own resolution, turned in a box that holds it.
    struct Caso {
      double grados;
      // The name carries the settings: the brightness of 150 gives "B150", and the space in the
      // original name becomes an underscore. A rotation part is expected for 90 and 30 degrees and
      // none for 0.
      const char* archivo;
      // The size of the box around the turned image. At 30 degrees the width is 400 × 0.866 + 300
      // × 0.5 = 496.4 and the height 400 × 0.5 + 300 × 0.866 = 459.8, rounded to 496 and 460. Its
      // corners are then outside the image, hence the alpha of 0.
      const char* cabecera;
      int esquina;  // alpha of the top left pixel
    };
    for (const Caso& c : {Caso{0, "huella_A_REALZADA_B150_C100_G100.png", "PNG RGBA 400 300", 255},
                          Caso{90, "huella_A_REALZADA_B150_C100_G100_R90.png", "PNG RGBA 300 400", 255},
                          Caso{30, "huella_A_REALZADA_B150_C100_G100_R30.png", "PNG RGBA 496 460", 0}}) {
      SCOPED_TRACE(c.archivo);
      deslizar(v, "__P__.parte('A', 'rotacion')", c.grados);
      const std::size_t antes = selector->nombres().size();
      u.clic("__P__.parte('A', 'guardar-realzada')");
      ASSERT_TRUE(prueba::esperar([&] { return selector->nombres().size() == antes + 1; }, 60));
      EXPECT_EQ(selector->nombres().back(), c.archivo);
      const std::string ruta = salidas / c.archivo;
      ASSERT_TRUE(prueba::esperar([&] { return prueba::contenido(ruta).size() > 8; }, 60));
      int ancho = 0, alto = 0;
      std::sscanf(c.cabecera, "PNG RGBA %d %d", &ancho, &alto);
      // The blue block's centre, turned about the image's centre.
      const double r = c.grados * M_PI / 180, dx = (AZUL_X - 0.5) * a.ancho, dy = (AZUL_Y - 0.5) * a.alto;
      // With y pointing down, a positive angle turns clockwise. At 90 degrees an offset dx,dy
      // becomes -dy,dx, so a block up and left of the centre ends up and right of it.
      const Punto azul{ancho / 2.0 + dx * std::cos(r) - dy * std::sin(r), alto / 2.0 + dx * std::sin(r) + dy * std::cos(r)};
      Png realzada = leerPng(ruta, {{0, 0}, {ancho / 2.0, alto / 2.0}, azul});
      EXPECT_EQ(realzada.cabecera, c.cabecera);
      ASSERT_EQ(realzada.pixeles.size(), 3u);
      EXPECT_EQ(realzada.pixeles[0][3], c.esquina);
      EXPECT_TRUE(parecido(realzada.pixeles[1], filtrado(ROJO, 150, 100, 100, false)));
      EXPECT_TRUE(parecido(realzada.pixeles[2], filtrado(AZUL, 150, 100, 100, false)));
      EXPECT_EQ(realzada.textos["Software"], "VELDORANTIKA PRINT 0.1.0");
      EXPECT_EQ(realzada.textos["fileNameA"], "huella A.png");
      EXPECT_EQ(realzada.textos["sha256A"], sha256(carpeta / a.nombre));
      // An enhanced image comes from one panel, so the other file must not be named in it,
      // although it is loaded.
      EXPECT_EQ(realzada.textos.count("fileNameB"), 0u);
    }
  });
}

// A large enhanced image takes a while: keys typed while it is built (a second
// press, the panel's shortcuts) change nothing, and one file is saved with the
// settings of the moment of the click.
TEST(Usuario, MientrasSeHaceLaImagenRealzadaLasTeclasNoCambianNada) {
  // Depends on the keys arriving while the export is under way, which cannot be forced. The test
  // therefore notes whether the page was still busy after the last key and counts the result only
  // in that case.
  prueba::Carpeta carpeta, salidas;
  const Huella a{"grande.png", 6000, 4000};
  auto propio = std::make_unique<SelectorEnCarpeta>(salidas.ruta());
  SelectorEnCarpeta* selector = propio.get();
  veldorantika::gtk::Anfitrion anfitrion(std::move(propio));
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", a, carpeta);
    Usuario u(v);
    // The settings that the keys typed below could change: rotation, zoom, mirror, inversion and
    // marker mode.
    const auto ajustes = [&] {
      return v.js("return [__P__.texto('A', 'rotacion-valor'), __P__.texto('A', 'zoom-valor'),"
                  " __P__.parte('A', 'espejo').getAttribute('aria-pressed'), __P__.parte('A', 'invertir').getAttribute('aria-pressed'),"
                  " __P__.parte('A', 'modo-marcar').getAttribute('aria-pressed')].join(' ');")
          .valor;
    };
    const std::string antes = ajustes();
    EXPECT_EQ(antes, "\"0° 100% false false false\"");
    const std::string ocupada = "document.getElementById('aplicacion').classList.contains('ocupada')";
    u.clic("__P__.parte('A', 'guardar-realzada')");
    ASSERT_TRUE(esperarPagina(v, ocupada));
    // Describes the focused element by the start of its markup. It is kept in its quoted JSON
    // form, so it can be set straight into the next script as a string.
    const std::string foco = v.js("return String(document.activeElement && document.activeElement.outerHTML).slice(0, 80);").valor;
    // Tab comes last on purpose: its effect can be seen without changing a setting, and it marks
    // the end of the row. Return would press the focused button again, and the others are tried as
    // shortcuts.
    u.teclas("Return r e minus m i shift+r Left Tab");
    // The Tab moves the focus: once it has, every key before it has reached the page.
    ASSERT_TRUE(esperarPagina(v, "String(document.activeElement && document.activeElement.outerHTML).slice(0, 80) !== " + foco));
    // Still busy after the Tab has taken effect means that each key before it also arrived during
    // the export.
    const bool aTiempo = v.js("return " + ocupada + ";").valor == "true";
    ASSERT_TRUE(esperarPagina(v, "!" + ocupada, 120));
    ASSERT_TRUE(prueba::esperar([&] { return selector->nombres().size() == 1; }, 60));
    // If the export won the race, the keys may have acted rightly and nothing can be concluded.
    // The test is skipped at this point, after the save has been waited for, and not counted as
    // failed.
    if (!aTiempo) GTEST_SKIP() << "the export was done before the keys reached the page";
    // Exactly one name: a second Return that got through would have asked for another file.
    EXPECT_EQ(selector->nombres(), std::vector<std::string>{"grande_REALZADA_B100_C100_G100.png"});
    EXPECT_EQ(ajustes(), antes);
    const std::string ruta = salidas / "grande_REALZADA_B100_C100_G100.png";
    ASSERT_TRUE(prueba::esperar([&] { return prueba::contenido(ruta).size() > 8; }, 60));
    EXPECT_EQ(leerPng(ruta, {}).cabecera, "PNG RGBA 6000 4000");
    // Once it is done, the shortcuts act again.
    u.teclas("r");
    // The counterpart of the check above. Had the shortcut not worked at all, unchanged settings
    // during the export would have proved nothing.
    EXPECT_TRUE(esperarPagina(v, "__P__.texto('A', 'rotacion-valor') === '90°'"));
  });
}

// Places two markers, writes them in both formats, then clears the panel and reads each file back.
// The chips must be the same after each import, so the text form has to hold enough to rebuild the
// markers, not merely to be read.
TEST(Usuario, LosMarcadoresSeExportanEnJsonYTxtYSeImportanDeNuevo) {
  prueba::Carpeta carpeta, salidas;
  const Huella h{"huella A.png", 400, 300};
  auto propio = std::make_unique<SelectorEnCarpeta>(salidas.ruta());
  SelectorEnCarpeta* selector = propio.get();
  veldorantika::gtk::Anfitrion anfitrion(std::move(propio));
  enLaPagina(anfitrion, [&](Ventana& v) {
    cargar(v, "A", h, carpeta);
    Usuario u(v);
    u.clic("__P__.parte('A', 'modo-marcar')");
    ASSERT_TRUE(esperarPagina(v, "__P__.parte('A', 'modo-marcar').getAttribute('aria-pressed') === 'true'"));
    const Lienzo l = lienzo(v, "A");
    for (const auto& [nx, ny, nota] : {std::tuple{0.25, 0.5, "núcleo"}, std::tuple{0.75, 0.25, "delta"}}) {
      const Punto p = enLienzo(l, h, nx, ny);
      u.clic(l.x + p.x, l.y + p.y);
      ASSERT_NE(dialogo(v), "ninguno");
      u.escribir(nota);
      ASSERT_TRUE(esperarPagina(v, std::string("__P__.dialogo().querySelector('input').value === ") + textoJs(nota)));
      u.teclas("Return");
      ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    }
    const std::string listados = "\"#1 — núcleo | #2 — delta\"";
    ASSERT_EQ(fichas(v, "A"), listados);

    // The path of each written file under its extension, so that ".json" and ".txt" can be picked
    // out below whatever the varying part of the name is.
    std::map<std::string, std::string> escritos;
    for (const char* boton : {"exportar-json", "exportar-txt"}) {
      const std::size_t antes = selector->nombres().size();
      u.clic(std::string("document.getElementById('") + boton + "')");
      ASSERT_TRUE(prueba::esperar([&] { return selector->nombres().size() == antes + 1; }, 60)) << boton;
      const std::string nombre = selector->nombres().back();
      ASSERT_TRUE(prueba::esperar([&] { return !prueba::contenido(salidas / nombre).empty(); }, 60)) << nombre;
      escritos[nombre.substr(nombre.rfind('.'))] = salidas / nombre;
      EXPECT_EQ(nombre.rfind("VELDORANTIKA_Marcadores_Sin_expediente_", 0), 0u) << nombre;
    }
    const std::string txt = prueba::contenido(escritos[".txt"]);
    // The clicks land on whole screen pixels, a little beside the exact fractions.
    const std::regex registro(R"(\r\n  \[A #1\] \(x=2[45]\.\d{4}%, y=[45]\d\.\d{4}%, color #ef4444\) \| Nota: núcleo\r\n)"
                              R"(  \[A #2\] \(x=7[45]\.\d{4}%, y=2[45]\.\d{4}%, color #ef4444\) \| Nota: delta\r\n\r\n)");
    EXPECT_TRUE(std::regex_search(txt, registro)) << txt;
    EXPECT_EQ(v.js("const d = " + prueba::contenido(escritos[".json"]) + "; return [d.type, d.panels[0].markers.map((m) => m.label)];").valor,
              R"(["markers_only",["núcleo","delta"]])");

    // Cleared, then read back from each file through the file chooser.
    for (const char* extension : {".json", ".txt"}) {
      SCOPED_TRACE(extension);
      u.clic("__P__.parte('A', 'limpiar')");
      ASSERT_NE(dialogo(v), "ninguno");
      u.clic("__P__.boton('Borrar')");
      ASSERT_TRUE(esperarPagina(v, "!__P__.parte('A', 'marcadores').querySelector('.marker-chip')"));
      elegirConDialogo(u, "document.getElementById('importar-marcadores')", escritos[extension]);
      EXPECT_EQ(dialogo(v), "\"Hay cambios sin guardar / Lo que no ha guardado se reemplazará por lo que trae el archivo.\"");
      u.clic("__P__.boton('Reemplazar')");
      // The question just answered and the notice are both dialogs. Waiting for the notice's title
      // keeps the next reading from catching the question while it is still open.
      ASSERT_TRUE(esperarPagina(v, "__P__.dialogo()?.querySelector('h2').textContent === 'Marcadores importados'"));
      EXPECT_EQ(dialogo(v), "\"Marcadores importados / Se cargaron 2 marcador(es).\"");
      u.clic("__P__.boton('Entendido')");
      ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
      EXPECT_EQ(fichas(v, "A"), listados);
    }
  });
}

// What a window manager sends when the user clicks the window's close button.
void pedirCierreComoElGestorDeVentanas(Ventana& v) {
  // Asks the window to close through the usual X11 protocol and destroys nothing itself, so the
  // program can still put its question first. The message names WM_DELETE_WINDOW in its first
  // value and a time in the second; format 32 says that the data are long values.
  GdkSurface* superficie = gtk_native_get_surface(GTK_NATIVE(v.ventana()));
  Display* pantalla = gdk_x11_display_get_xdisplay(gdk_surface_get_display(superficie));
  const Window ventana = gdk_x11_surface_get_xid(superficie);
  XEvent evento{};
  evento.xclient.type = ClientMessage;
  evento.xclient.window = ventana;
  evento.xclient.message_type = XInternAtom(pantalla, "WM_PROTOCOLS", False);
  evento.xclient.format = 32;
  evento.xclient.data.l[0] = static_cast<long>(XInternAtom(pantalla, "WM_DELETE_WINDOW", False));
  evento.xclient.data.l[1] = CurrentTime;
  // Without an event mask the message goes to the client that created the window. The flush sends
  // it off at once instead of leaving it in Xlib's buffer until some later request.
  XSendEvent(pantalla, ventana, False, NoEventMask, &evento);
  XFlush(pantalla);
}

// Does things that look like work but leave nothing to save, then asks the window to close. Nobody
// answers a question here, so if one came up the window would stay and the wait would run out.
TEST(Usuario, SinCambiosLaVentanaSeCierraSinPreguntar) {
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    // Switching the view is no change to keep.
    u.clic("document.getElementById('ver-superpuesta')");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('panel-B').hidden"));
    u.clic("document.getElementById('ver-lado')");
    ASSERT_TRUE(esperarPagina(v, "!document.getElementById('panel-B').hidden"));
    // Nor is reading the About dialog, with the version the host gives.
    u.clic("document.getElementById('acerca')");
    const std::string acerca = dialogo(v);
    // Just the beginning is compared, up to the version and the first words of the description;
    // the rest of the text is free to change.
    EXPECT_EQ(acerca.rfind("\"VELDORANTIKA PRINT / Versión 0.1.0 (beta) / Es una herramienta de apoyo", 0), 0u) << acerca;
    u.clic("__P__.boton('Entendido')");
    ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
    pedirCierreComoElGestorDeVentanas(v);
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 60));
  });
  EXPECT_EQ(estado, 0);
}

// In a process of its own, which must end with status 0 after "Salir sin
// guardar". A step that goes wrong there ends it with a status of its own and
// says which on its error stream, which the test then shows.
TEST(Usuario, ConCambiosElCierrePreguntaYSalirSinGuardarTerminaConCero) {
  // In this style the child process starts the test program afresh and runs this test up to the
  // statement below, instead of going on from a bare fork. That matters for a program with
  // threads, because a fork carries over only the thread that called it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        veldorantika::gtk::Anfitrion anfitrion;
        const int estado = prueba::correr(anfitrion, [&](Ventana& v) {
          // A failed expectation inside the child would not reach the parent's test result.
          // `exigir` is used for each step instead, as the way it ends the process is what the
          // parent can see.
          exigir(v.esperarCargas(), "la página cargó");
          instalarAyudas(v);
          Usuario u(v);
          u.escribirEn("document.getElementById('caso')", "E");
          exigir(esperarPagina(v, "document.getElementById('caso').value === 'E'"), "el caso recibió la letra");

          pedirCierreComoElGestorDeVentanas(v);
          const std::string pregunta = dialogo(v);
          exigir(pregunta == "\"Hay cambios sin guardar / Si cierra ahora, perderá lo que no ha guardado en una sesión.\"",
                 "la pregunta: " + pregunta);
          // Each entry is the button's text, a space and its class. "Cancelar" has no class, which
          // leaves the space at its end. The order is part of the check.
          exigir(v.js("return [...__P__.dialogo().querySelectorAll('button')].map((b) => b.textContent + ' ' + b.className);")
                         .valor == R"(["Cancelar ","Salir sin guardar danger","Guardar sesión primary"])",
                 "los botones de la pregunta");
          u.clic("__P__.boton('Cancelar')");
          exigir(esperarPagina(v, "!__P__.dialogo()"), "la pregunta se cerró");
          exigir(v.viva(), "la ventana sigue abierta tras «Cancelar»");

          // Cancelling must not use up the protection: the second request has to raise the same
          // question again.
          pedirCierreComoElGestorDeVentanas(v);
          exigir(dialogo(v) == pregunta, "la pregunta otra vez");
          u.clic("__P__.boton('Salir sin guardar')");
          exigir(prueba::esperar([&] { return !v.viva(); }, 60), "la ventana se cerró tras «Salir sin guardar»");
        });
        std::exit(estado);
      },
      testing::ExitedWithCode(0), "");
}

// "Guardar sesión" in the close question: a save dialog closed without a
// choice keeps the window open; a saved session lets it close.
TEST(Usuario, GuardarSesionAlCerrarCierraSoloSiSeGuardo) {
  // The selector refuses once and then accepts, so the same steps are taken twice with opposite
  // outcomes. Closing after a refused save would lose the work, and staying open after a
  // successful one would ignore what the user asked for.
  prueba::Carpeta salidas;
  auto propio = std::make_unique<SelectorEnCarpeta>(salidas.ruta(), 1);
  SelectorEnCarpeta* selector = propio.get();
  veldorantika::gtk::Anfitrion anfitrion(std::move(propio));
  const int estado = enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    u.escribirEn("document.getElementById('operador')", "Perito");
    ASSERT_TRUE(esperarPagina(v, "document.getElementById('operador').value === 'Perito'"));
    // The names grow by one on each pass, refused or not, so their number tells which attempt has
    // reached the dialog. After the first the question is gone and the window is alive; after the
    // second the window is expected to go.
    for (std::size_t intento = 1; intento <= 2; ++intento) {
      pedirCierreComoElGestorDeVentanas(v);
      ASSERT_NE(dialogo(v), "ninguno");
      u.clic("__P__.boton('Guardar sesión')");
      ASSERT_TRUE(prueba::esperar([&] { return selector->nombres().size() == intento; }, 60));
      if (intento == 1) {
        ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
        EXPECT_TRUE(v.viva());
      }
    }
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 60));
  });
  EXPECT_EQ(estado, 0);
  ASSERT_EQ(selector->nombres().size(), 2u);
  // Index 1 is the second attempt, the one that was given a path. The first left a name behind but
  // no file.
  const std::string escrito = prueba::contenido(salidas / selector->nombres()[1]);
  EXPECT_NE(escrito.find("\"operator\": \"Perito\""), std::string::npos) << escrito;
}

// Files that no panel can show, dragged from another program onto a panel
// that shows a print, a named pipe and a folder among them: the user is told
// why; the panel and the workspace stay as they were, nothing is left to
// save, and the program goes on and closes at once.
TEST(Usuario, LoQueNoSePuedeSoltarNoCambiaNadaYElProgramaSigue) {
  // Prepares five things that carry a PNG name and drops them one after another on a panel that
  // already has a print. After each one the whole state is compared with the first, so damage done
  // by an early drop cannot be blamed on a later one.
  prueba::Carpeta carpeta;
  const Huella h{"huella A.png", 400, 300};
  // Typed as a file size and not as int, so that 64 × 1024 × MiB, which is 68,719,476,736, is
  // calculated without overflow.
  constexpr off_t MiB = 1 << 20;
  struct Caso {
    std::string archivo, cabecera;
    off_t tamano;  // 0: a named pipe; -1: a folder
    std::string mensaje;
  };
  // The size comes before the content: "informe.png" is no image, but at 1 GiB it is refused for
  // its size. "ajeno.png" stays below the limit of 512 MiB, so there the content decides.
  const Caso casos[] = {
      {"enorme.png", "\x89PNG\r\n\x1a\n", 64 * 1024 * MiB,
       "No se pudo abrir la imagen / enorme.png / El archivo es demasiado grande: 64 GiB. El máximo es 512 MiB."},
      {"informe.png", "%!PS-Adobe", 1024 * MiB,
       "No se pudo abrir la imagen / informe.png / El archivo es demasiado grande: 1 GiB. El máximo es 512 MiB."},
      {"ajeno.png", "GIF89a", 256 * MiB,
       "No se pudo abrir la imagen / ajeno.png / El archivo no es una imagen admitida. Use PNG, JPG o BMP."},
      {"tubo.png", "", 0, "No se pudo abrir la imagen / tubo.png / No es un archivo que se pueda abrir."},
      {"huellas.png", "", -1, "No se pudo abrir la imagen / huellas.png / No es un archivo que se pueda abrir."},
  };
  for (const Caso& c : casos) {
    const std::string ruta = carpeta / c.archivo;
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here.
    // A program that simply opened the file would hang at this case.
    if (c.tamano == 0) {
      ASSERT_EQ(mkfifo(ruta.c_str(), 0644), 0);
      continue;
    }
    if (c.tamano < 0) {
      ASSERT_EQ(mkdir(ruta.c_str(), 0755), 0);
      continue;
    }
    // The stream is a temporary and is closed at the end of this statement, so the header is on
    // disk before the file is stretched by its path.
    std::ofstream(ruta, std::ios::binary) << c.cabecera;
    ASSERT_EQ(truncate(ruta.c_str(), c.tamano), 0);  // sparse: nothing written but the header
  }
  // Set inside the page's part and read after the program has ended, to time what lies between the
  // window closing and the return.
  std::chrono::steady_clock::time_point cerrada;
  veldorantika::gtk::Anfitrion anfitrion;
  const int estado = enLaPagina(anfitrion, [&](Ventana& v) {
    Usuario u(v);
    cargar(v, "A", h, carpeta);
    contarSoltadas(v);
    const std::string antes = controles(v);
    const Lienzo l = lienzo(v, "A");
    int soltadas = 0;
    for (const Caso& c : casos) {
      FuenteDeArrastre fuente(carpeta / c.archivo, carpeta);
      fuente.arrastrarA(u, v, l.x + l.ancho / 2, l.y + l.alto / 2);
      // Counts the drop before looking at the dialog, so the message read next belongs to this
      // file. The number goes up by one per case, as the page's counter is not reset.
      ASSERT_TRUE(esperarPagina(v, "window.__SOLTADAS__ === " + std::to_string(++soltadas))) << c.archivo;
      EXPECT_EQ(textoDeJs(dialogo(v)), c.mensaje);
      u.clic("__P__.boton('Entendido')");
      ASSERT_TRUE(esperarPagina(v, "!__P__.dialogo()"));
      EXPECT_EQ(controles(v), antes) << c.archivo;
      EXPECT_EQ(v.js("return __P__.parte('A', 'marco').classList.contains('soltar');").valor, "false") << c.archivo;
    }
    // Nothing to keep: the window closes without a question.
    pedirCierreComoElGestorDeVentanas(v);
    EXPECT_TRUE(prueba::esperar([&] { return !v.viva(); }, 60));
    cerrada = std::chrono::steady_clock::now();
  });
  EXPECT_EQ(estado, 0);
  // A thread still waiting on the pipe or reading a huge file would hold up the end. The window
  // being gone is not enough; the program itself has to finish soon after.
  EXPECT_LT(std::chrono::steady_clock::now() - cerrada, std::chrono::seconds(5)) << "el programa tardó en terminar";
}

// In a process of its own, ended by the session's end (SIGTERM) after a named
// pipe was dropped on a panel: it must end at once with status 0.
TEST(Usuario, TrasSoltarUnTuboElFinDeSesionLoTerminaEnSeguida) {
  // The lines before `EXPECT_EXIT` run in the parent and again in the restarted child, the making
  // of the pipe included. The child then drops it, leaves the resulting dialog unanswered and
  // receives the signal.
  prueba::Carpeta carpeta;
  const std::string tubo = carpeta / "tubo.png";
  ASSERT_EQ(mkfifo(tubo.c_str(), 0644), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto antes = std::chrono::steady_clock::now();
  EXPECT_EXIT(
      {
        veldorantika::gtk::Anfitrion anfitrion;
        const int estado = prueba::correr(
            anfitrion,
            [&](Ventana& v) {
              exigir(v.esperarCargas(), "la página cargó");
              instalarAyudas(v);
              Usuario u(v);
              contarSoltadas(v);
              const Lienzo l = lienzo(v, "A");
              FuenteDeArrastre fuente(tubo, carpeta);
              fuente.arrastrarA(u, v, l.x + l.ancho / 2, l.y + l.alto / 2);
              // The signal must come after the drop has reached the page, or the test would show
              // no more than an ordinary end.
              exigir(esperarPagina(v, "window.__SOLTADAS__ === 1"), "la soltada llegó a la página");
              // Unhandled, SIGTERM would kill the process, and that is not an exit with status 0.
              // The expected status thus also shows that the program catches the signal and leaves
              // in an orderly way.
              kill(getpid(), SIGTERM);
            },
            {}, true);
        std::exit(estado);
      },
      testing::ExitedWithCode(0), "");
  // The time includes starting the child, loading the page and the drag itself, so the limit is
  // far wider than the shutdown alone would need. It is there to tell a slow run from one that
  // hangs.
  EXPECT_LT(std::chrono::steady_clock::now() - antes, std::chrono::seconds(60));
}

}  // namespace
