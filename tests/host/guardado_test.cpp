// The save command's own logic: the suggested name from the header, the
// extension and the dialog's filter, the command's answers and its failure
// texts. The write itself is the file system's (archivos_test.cpp).
#include "core/guardado.h"

#include <gtest/gtest.h>
#include <sys/stat.h>


#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "posix/archivos.h"

namespace n = veldorantika::nucleo;

namespace {

// One row pairs the raw header value that goes in with the dialog options expected out. When
// `filtro` is empty the test wants no filter at all and `patron` is not compared, while
// `extension` is checked for every row.
struct CasoNombre {
  std::optional<std::string> cabecera;  // the value of `nombre`; absent when empty optional
  std::string nombre;                   // the suggested name
  std::string filtro;                   // the filter's name, "" for no filter
  // Keeps the letter case of the name although the filter's name is upper-cased: "foto.Jpg"
  // expects the name "JPG" but the pattern "*.Jpg".
  std::string patron;
  std::string extension;                // the default extension
};

// How a case shows in the test's name and in failures.
void PrintTo(const CasoNombre& caso, std::ostream* os) {
  *os << (caso.cabecera ? testing::PrintToString(*caso.cabecera) : "sin cabecera");
}

// An empty optional leaves the `nombre` header out, while an empty string sends it with an empty
// value, so the two cases can be told apart. The content type is fixed to raw bytes; a test that
// needs another type builds its own headers.
n::Cabeceras conNombre(const std::optional<std::string>& valor) {
  n::Cabeceras cabeceras{{"Content-Type", "application/octet-stream"}};
  if (valor) cabeceras.push_back({"nombre", *valor});
  return cabeceras;
}

// Empty on purpose: it only ties the parameter type to the suite. The plain TESTs below use the
// same suite name but not the parameters.
class NombreSugerido : public testing::TestWithParam<CasoNombre> {};

TEST_P(NombreSugerido, PreparaElDialogo) {
  const auto& caso = GetParam();
  const n::OpcionesDialogo opciones = n::opcionesDialogo(conNombre(caso.cabecera));
  EXPECT_EQ(opciones.nombre, caso.nombre);
  if (caso.filtro.empty()) {
    EXPECT_FALSE(opciones.filtro.has_value());
  } else {
    // Fatal rather than EXPECT, because the next lines dereference the optional and must not run
    // when it is empty.
    ASSERT_TRUE(opciones.filtro.has_value());
    EXPECT_EQ(opciones.filtro->nombre, caso.filtro);
    EXPECT_EQ(opciones.filtro->patron, caso.patron);
  }
  // Outside the branch, so rows without a filter also prove that no default extension is offered.
  EXPECT_EQ(opciones.extensionPredeterminada, caso.extension);
}

// The rows fix an order of steps. The raw value is checked first: a raw 0x7F empties the name, but
// an encoded "%7F" passes and becomes "_". Decoding comes next, then the replacement of separators
// and control characters, and last the extension. So "x.a%2Fb" decodes to "x.a/b", turns into
// "x.a_b", and gives the extension "a_b" with the filter "A_B".
INSTANTIATE_TEST_SUITE_P(
    Cabecera, NombreSugerido,
    testing::Values(
        CasoNombre{std::nullopt, "", "", "", ""},
        CasoNombre{"", "", "", "", ""},
        CasoNombre{"sesion.json", "sesion.json", "JSON", "*.json", "json"},
        CasoNombre{"marcadores.txt", "marcadores.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"hoja.png", "hoja.png", "PNG", "*.png", "png"},
        CasoNombre{"informe", "informe", "", "", ""},
        CasoNombre{"informe.", "informe.", "", "", ""},
        CasoNombre{".png", ".png", "PNG", "*.png", "png"},
        CasoNombre{"foto.Jpg", "foto.Jpg", "JPG", "*.Jpg", "Jpg"},
        CasoNombre{"%C3%B1and%C3%BA.png", "ñandú.png", "PNG", "*.png", "png"},
        CasoNombre{"%c3%b1and%c3%ba.png", "ñandú.png", "PNG", "*.png", "png"},
        CasoNombre{"100%.png", "100%.png", "PNG", "*.png", "png"},
        CasoNombre{"a+b.png", "a+b.png", "PNG", "*.png", "png"},
        CasoNombre{"%FF.png", "\uFFFD.png", "PNG", "*.png", "png"},
        // A file name only: separators, NUL and control characters become "_",
        // so the name cannot leave the folder that the dialog shows.
        CasoNombre{"a%2Fb.png", "a_b.png", "PNG", "*.png", "png"},
        CasoNombre{"..%2F..%2Fescapado.txt", ".._.._escapado.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%2Fetc%2Fpasswd", "_etc_passwd", "", "", ""},
        CasoNombre{"a%5Cb.png", "a_b.png", "PNG", "*.png", "png"},
        CasoNombre{"nul%00.txt", "nul_.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"a%0D%0Ab%1B.png", "a__b_.png", "PNG", "*.png", "png"},
        CasoNombre{"a%7F%C2%85%C2%9F%C2%A0.png", "a___\u00A0.png", "PNG", "*.png", "png"},
        CasoNombre{"x.a%2Fb", "x.a_b", "A_B", "*.a_b", "a_b"},
        CasoNombre{"..", "__", "", "", ""},
        CasoNombre{"%2E", "_", "", "", ""},
        CasoNombre{"...", "...", "", "", ""},
        CasoNombre{"a.tar.gz", "a.tar.gz", "GZ", "*.gz", "gz"},
        CasoNombre{"copia.1.png.bak", "copia.1.png.bak", "BAK", "*.bak", "bak"},
        // A "%" without two hexadecimal digits after it stays as it is.
        CasoNombre{"50%", "50%", "", "", ""},
        CasoNombre{"x%4", "x%4", "", "", ""},
        CasoNombre{"%zz.txt", "%zz.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%41%2e%42", "A.B", "B", "*.B", "B"},
        // Tab and the printable ASCII range pass (the tab then becomes "_");
        // anything else empties the name.
        CasoNombre{"a\tb.png", "a_b.png", "PNG", "*.png", "png"},
        CasoNombre{"a\nb.png", "", "", "", ""},
        CasoNombre{"a\x7f.png", "", "", "", ""},
        CasoNombre{"ni\xf1o.png", "", "", "", ""},
        CasoNombre{"ni\xc3\xb1o.png", "", "", "", ""},
        // Full Unicode upper-casing, special casings included.
        CasoNombre{"calle.stra%C3%9Fe", "calle.straße", "STRASSE", "*.straße", "straße"},
        CasoNombre{"x.%EF%AC%81", "x.ﬁ", "FI", "*.ﬁ", "ﬁ"},
        CasoNombre{"x.%C3%A9t%C3%A9", "x.été", "ÉTÉ", "*.été", "été"},
        // The root locale's rules, never the Turkish or Lithuanian ones.
        CasoNombre{"config.ini", "config.ini", "INI", "*.ini", "ini"},
        CasoNombre{"x.%C4%B1", "x.ı", "I", "*.ı", "ı"},
        CasoNombre{"x.i%CC%87", "x.i\u0307", "I\u0307", "*.i\u0307", "i\u0307"},
        // Malformed UTF-8: each maximal invalid sequence is one U+FFFD.
        CasoNombre{"%F0%9F%98.txt", "\uFFFD.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%E0%80.txt", "\uFFFD\uFFFD.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%ED%A0%80.txt", "\uFFFD\uFFFD\uFFFD.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%C0%AF.txt", "\uFFFD\uFFFD.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%F4%90%80%80.txt", "\uFFFD\uFFFD\uFFFD\uFFFD.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%E2%82A.txt", "\uFFFDA.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"%F0%9F%98%80.txt", "😀.txt", "TXT", "*.txt", "txt"},
        CasoNombre{"x.%E2%82", "x.\uFFFD", "\uFFFD", "*.\uFFFD", "\uFFFD"}));

// The user's language does not change the filter's name.
TEST(NombreSugerido, ElFiltroNoDependeDelIdiomaDelUsuario) {
  // With a null locale `setlocale` only asks for the current one. The result is copied because a
  // later call may overwrite the buffer behind the pointer.
  const std::string anterior = std::setlocale(LC_ALL, nullptr);
  const char* entorno = std::getenv("LC_ALL");
  // Copied before `setenv` can invalidate the pointer. The empty optional records that the
  // variable was not set at all, which differs from being set to "".
  const std::optional<std::string> entornoAnterior = entorno ? std::optional<std::string>(entorno) : std::nullopt;
  std::vector<std::string> probados;
  for (const char* idioma : {"tr_TR.UTF-8", "lt_LT.UTF-8"}) {
    // A locale that is not installed returns null and changes nothing, so it is passed over and
    // not counted as tried.
    if (!std::setlocale(LC_ALL, idioma)) continue;
    // The environment is changed along with the process locale, so code that reads the language
    // from either place sees the same one.
    setenv("LC_ALL", idioma, 1);
    probados.push_back(idioma);
    // Turkish rules would turn each "i" into a dotted capital "İ" and give "İNİ".
    EXPECT_EQ(n::opcionesDialogo(conNombre("config.ini")).filtro->nombre, "INI") << idioma;
    // Lithuanian rules drop the combining dot (U+0307) when upper-casing "i", which would leave a
    // bare "I".
    EXPECT_EQ(n::opcionesDialogo(conNombre("x.i%CC%87")).filtro->nombre, "I\u0307") << idioma;
  }
  // Locale and environment belong to the whole process, so both are put back before the test can
  // end and later tests start from the original state.
  std::setlocale(LC_ALL, anterior.c_str());
  if (entornoAnterior)
    setenv("LC_ALL", entornoAnterior->c_str(), 1);
  else
    unsetenv("LC_ALL");
  // Stays last because the macro returns from the test. One installed locale is enough for the
  // test to count.
  if (probados.empty()) GTEST_SKIP() << "este equipo no tiene los idiomas tr_TR.UTF-8 ni lt_LT.UTF-8 (locale -a)";
}

TEST(NombreSugerido, ElNombreDeLaCabeceraNoDistingueMayusculasYCuentaLaPrimera) {
  // The exact spelling `nombre` comes second, so a lookup that preferred it would return
  // "segundo.txt" and fail.
  const n::Cabeceras cabeceras{{"NOMBRE", "primero.png"}, {"nombre", "segundo.txt"}, {"Nombre", "tercero.json"}};
  EXPECT_EQ(n::nombreSugerido(cabeceras), "primero.png");
}

struct CasoExtension {
  std::string ruta, extension, esperada;
};

// GoogleTest finds this overload through the type's namespace and uses it for the parameter;
// without it a failure would show the struct's raw bytes.
void PrintTo(const CasoExtension& caso, std::ostream* os) {
  *os << caso.ruta << " + " << caso.extension;
}

class ConExtension : public testing::TestWithParam<CasoExtension> {};

TEST_P(ConExtension, AnadeLaExtensionSoloAUnNombreQueNoLaTiene) {
  EXPECT_EQ(n::conExtension(GetParam().ruta, GetParam().extension), GetParam().esperada);
}

// Only the last path component counts: the dot in "carpeta.v2" does not give "informe" an
// extension. A trailing dot is completed rather than doubled, "informe." becoming "informe.json".
// A different extension already present is kept, and an empty default leaves the path unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rutas, ConExtension,
    testing::Values(CasoExtension{"/tmp/informe", "json", "/tmp/informe.json"},
                    CasoExtension{"/tmp/informe.json", "json", "/tmp/informe.json"},
                    CasoExtension{"/tmp/informe.txt", "json", "/tmp/informe.txt"},
                    CasoExtension{"/tmp/informe.", "json", "/tmp/informe.json"},
                    CasoExtension{"/tmp/carpeta.v2/informe", "png", "/tmp/carpeta.v2/informe.png"},
                    CasoExtension{"/tmp/.png", "png", "/tmp/.png"},
                    CasoExtension{"/tmp/informe", "", "/tmp/informe"}));

// A temporary folder, removed with everything in it.
class Carpeta {
 public:
  Carpeta() {
    // A writable array, not a pointer to a literal, because `mkdtemp` replaces the six X
    // characters in place.
    char plantilla[] = "/tmp/veldorantika-prueba-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  // Runs also when a failed ASSERT leaves the test early, since the object lives in the test's
  // scope.
  ~Carpeta() { std::system(("rm -rf '" + ruta_ + "'").c_str()); }
  // `/` binds tighter than `+`, so a joined path can stand inside a longer string concatenation
  // without parentheses.
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

// A file that cannot be opened reads as an empty string, so an empty result does not tell a
// missing file from an empty one.
std::string contenido(const std::string& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

// The real file system implementation, shared by the tests below, so a successful save leaves a
// file that can be read back.
veldorantika::posix::ArchivosPosix archivos;

// Each text becomes a block of its own, which lets a test send a body split at a chosen point.
n::Bloques bloques(std::initializer_list<std::string> textos) {
  n::Bloques resultado;
  for (const auto& t : textos) resultado.emplace_back(t.begin(), t.end());
  return resultado;
}

// A save dialog that answers at once and remembers how it was prepared.
class SelectorFijo : public n::SelectorRuta {
 public:
  // An empty optional plays the user closing the dialog; otherwise the same path is returned on
  // every call.
  explicit SelectorFijo(std::optional<std::string> ruta) : ruta_(std::move(ruta)) {}
  std::optional<std::string> elegir(const n::OpcionesDialogo& opciones) override {
    // Recorded before answering, so an empty `llamadas` proves that the dialog was never asked
    // for.
    llamadas.push_back(opciones);
    return ruta_;
  }
  std::vector<n::OpcionesDialogo> llamadas;

 private:
  std::optional<std::string> ruta_;
};

std::string texto(const n::Respuesta& r) {
  return {r.cuerpo.begin(), r.cuerpo.end()};
}

// `cuerpoIncompleto` keeps its default here; the test for a truncated body sets it afterwards.
n::Peticion guardar(n::Cabeceras cabeceras, n::Bloques cuerpo) {
  return {"POST", "ipc://localhost/guardar_archivo", std::move(cabeceras), std::move(cuerpo)};
}

TEST(GuardarArchivo, EscribeDondeElUsuarioEligeYRespondeTrue) {
  Carpeta carpeta;
  // The chosen name differs from the suggested one, so the file is found only if the dialog's
  // answer decides the path.
  SelectorFijo selector(carpeta / "elegido.json");
  const auto r = n::guardarArchivo(guardar(conNombre("sesi%C3%B3n.json"), bloques({"{\"a\":", "1}"})), selector, archivos);
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(texto(r), "true");
  // The two blocks must be joined in order with nothing between them: `{"a":` and `1}` give
  // `{"a":1}`.
  EXPECT_EQ(contenido(carpeta / "elegido.json"), "{\"a\":1}");
  ASSERT_EQ(selector.llamadas.size(), 1u);
  EXPECT_EQ(selector.llamadas[0].nombre, "sesión.json");
  EXPECT_EQ(selector.llamadas[0].filtro->nombre, "JSON");
}

TEST(GuardarArchivo, UnDialogoCerradoRespondeFalseYNoEscribeNada) {
  SelectorFijo selector(std::nullopt);
  const auto r = n::guardarArchivo(guardar(conNombre("a.png"), bloques({"x"})), selector, archivos);
  // Closing the dialog is a normal answer, not a failure: the status stays 200 and only the body
  // says "false".
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(texto(r), "false");
}

TEST(GuardarArchivo, ArgumentosEnLugarDeBytesFallanSinMostrarElDialogo) {
  // The empty string stands for a request with no Content-Type header at all, as the condition
  // below leaves it out.
  for (const char* tipo : {"application/json", "text/plain", ""}) {
    SelectorFijo selector(std::string("/tmp/no-debe-escribirse"));
    n::Cabeceras cabeceras{{"nombre", "a.png"}};
    if (*tipo) cabeceras.push_back({"Content-Type", tipo});
    const auto r = n::guardarArchivo(guardar(cabeceras, bloques({"{}"})), selector, archivos);
    EXPECT_GE(r.estado, 400) << tipo;
    EXPECT_EQ(texto(r), "El contenido no llegó completo.") << tipo;
    EXPECT_TRUE(selector.llamadas.empty()) << tipo;
  }
}

TEST(GuardarArchivo, UnCuerpoQueNoSePudoLeerEnteroFallaSinMostrarElDialogo) {
  SelectorFijo selector(std::string("/tmp/no-debe-escribirse"));
  // Name and content type are valid and the body is not empty, so the flag set next is the only
  // reason to refuse.
  auto peticion = guardar(conNombre("a.png"), bloques({"solo una parte"}));
  peticion.cuerpoIncompleto = true;
  const auto r = n::guardarArchivo(peticion, selector, archivos);
  EXPECT_EQ(texto(r), "El contenido no llegó completo.");
  EXPECT_TRUE(selector.llamadas.empty());
}

TEST(GuardarArchivo, UnaFallaDeEscrituraLlegaComoTexto) {
  Carpeta carpeta;
  // A folder at the chosen path makes opening it for writing fail with EISDIR, which is error 21
  // on Linux.
  mkdir((carpeta / "ocupado").c_str(), 0755);
  SelectorFijo selector(carpeta / "ocupado");
  const auto r = n::guardarArchivo(guardar(conNombre("ocupado"), bloques({"x"})), selector, archivos);
  EXPECT_GE(r.estado, 400);
  // The message carries the full path, then the system's text and the error number, so the page
  // can show it as it comes.
  EXPECT_EQ(texto(r), "No se pudo escribir en " + carpeta / "ocupado" + ": Is a directory (os error 21)");
}

}  // namespace
