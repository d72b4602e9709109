// The save command's own logic: the suggested name from the header, the
// extension and the dialog's filter, the write and its failure texts.
#include "core/guardado.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

namespace n = veldorantika::nucleo;

namespace {

struct CasoNombre {
  std::optional<std::string> cabecera;  // the value of `nombre`; absent when empty optional
  std::string nombre;                   // the suggested name
  std::string filtro;                   // the filter's name, "" for no filter
  std::string patron;
  std::string extension;                // the default extension
};

// How a case shows in the test's name and in failures.
void PrintTo(const CasoNombre& caso, std::ostream* os) {
  *os << (caso.cabecera ? testing::PrintToString(*caso.cabecera) : "sin cabecera");
}

n::Cabeceras conNombre(const std::optional<std::string>& valor) {
  n::Cabeceras cabeceras{{"Content-Type", "application/octet-stream"}};
  if (valor) cabeceras.push_back({"nombre", *valor});
  return cabeceras;
}

class NombreSugerido : public testing::TestWithParam<CasoNombre> {};

TEST_P(NombreSugerido, PreparaElDialogo) {
  const auto& caso = GetParam();
  const n::OpcionesDialogo opciones = n::opcionesDialogo(conNombre(caso.cabecera));
  EXPECT_EQ(opciones.nombre, caso.nombre);
  if (caso.filtro.empty()) {
    EXPECT_FALSE(opciones.filtro.has_value());
  } else {
    ASSERT_TRUE(opciones.filtro.has_value());
    EXPECT_EQ(opciones.filtro->nombre, caso.filtro);
    EXPECT_EQ(opciones.filtro->patron, caso.patron);
  }
  EXPECT_EQ(opciones.extensionPredeterminada, caso.extension);
}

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
  const std::string anterior = std::setlocale(LC_ALL, nullptr);
  const char* entorno = std::getenv("LC_ALL");
  const std::optional<std::string> entornoAnterior = entorno ? std::optional<std::string>(entorno) : std::nullopt;
  std::vector<std::string> probados;
  for (const char* idioma : {"tr_TR.UTF-8", "lt_LT.UTF-8"}) {
    if (!std::setlocale(LC_ALL, idioma)) continue;
    setenv("LC_ALL", idioma, 1);
    probados.push_back(idioma);
    EXPECT_EQ(n::opcionesDialogo(conNombre("config.ini")).filtro->nombre, "INI") << idioma;
    EXPECT_EQ(n::opcionesDialogo(conNombre("x.i%CC%87")).filtro->nombre, "I\u0307") << idioma;
  }
  std::setlocale(LC_ALL, anterior.c_str());
  if (entornoAnterior)
    setenv("LC_ALL", entornoAnterior->c_str(), 1);
  else
    unsetenv("LC_ALL");
  if (probados.empty()) GTEST_SKIP() << "este equipo no tiene los idiomas tr_TR.UTF-8 ni lt_LT.UTF-8 (locale -a)";
}

TEST(NombreSugerido, ElNombreDeLaCabeceraNoDistingueMayusculasYCuentaLaPrimera) {
  const n::Cabeceras cabeceras{{"NOMBRE", "primero.png"}, {"nombre", "segundo.txt"}, {"Nombre", "tercero.json"}};
  EXPECT_EQ(n::nombreSugerido(cabeceras), "primero.png");
}

struct CasoExtension {
  std::string ruta, extension, esperada;
};

void PrintTo(const CasoExtension& caso, std::ostream* os) {
  *os << caso.ruta << " + " << caso.extension;
}

class ConExtension : public testing::TestWithParam<CasoExtension> {};

TEST_P(ConExtension, AnadeLaExtensionSoloAUnNombreQueNoLaTiene) {
  EXPECT_EQ(n::conExtension(GetParam().ruta, GetParam().extension), GetParam().esperada);
}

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
    char plantilla[] = "/tmp/veldorantika-prueba-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  ~Carpeta() { std::system(("rm -rf '" + ruta_ + "'").c_str()); }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }
  const std::string& ruta() const { return ruta_; }

 private:
  std::string ruta_;
};

std::string contenido(const std::string& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

n::Bloques bloques(std::initializer_list<std::string> textos) {
  n::Bloques resultado;
  for (const auto& t : textos) resultado.emplace_back(t.begin(), t.end());
  return resultado;
}

TEST(EscribirArchivo, EscribeLosBloquesEnOrdenYVaciaElArchivoQueExistia) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "sesion.json";
  std::ofstream(ruta) << "un contenido anterior bastante más largo que el nuevo";
  EXPECT_EQ(n::escribirArchivo(ruta, bloques({"uno,", "", "dos"})), std::nullopt);
  EXPECT_EQ(contenido(ruta), "uno,dos");
}

TEST(EscribirArchivo, UnCuerpoVacioCreaUnArchivoVacio) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "vacio.bin";
  EXPECT_EQ(n::escribirArchivo(ruta, {}), std::nullopt);
  struct stat datos {};
  ASSERT_EQ(stat(ruta.c_str(), &datos), 0);
  EXPECT_EQ(datos.st_size, 0);
}

struct CasoFalla {
  std::string nombre;   // inside the temporary folder
  std::string mensaje;  // the system's message and code
};

void PrintTo(const CasoFalla& caso, std::ostream* os) {
  *os << caso.nombre;
}

class FallaEscritura : public testing::TestWithParam<CasoFalla> {};

TEST_P(FallaEscritura, DaLaRutaYElErrorDelSistema) {
  Carpeta carpeta;
  // Run as root, permissions stop nothing: a folder in the file's place does.
  mkdir((carpeta / "carpeta").c_str(), 0755);
  const std::string ruta = carpeta / GetParam().nombre;
  EXPECT_EQ(n::escribirArchivo(ruta, bloques({"datos"})),
            "No se pudo escribir en " + n::decodificarUtf8(ruta) + ": " + GetParam().mensaje);
}

INSTANTIATE_TEST_SUITE_P(Sistema, FallaEscritura,
                         testing::Values(CasoFalla{"carpeta", "Is a directory (os error 21)"},
                                         CasoFalla{"no-existe/sesion.json", "No such file or directory (os error 2)"},
                                         CasoFalla{"carpeta/sesion.json/x", "No such file or directory (os error 2)"}));

TEST(FallaEscritura, UnaEscrituraQueElSistemaRechazaDespuesDeCrearElArchivo) {
  EXPECT_EQ(n::escribirArchivo("/dev/full", bloques({"datos"})),
            "No se pudo escribir en /dev/full: No space left on device (os error 28)");
}

TEST(FallaEscritura, UnaRutaQueNoEsTextoSeMuestraConElCaracterDeReemplazo) {
  EXPECT_EQ(n::escribirArchivo("/no-existe-\xff/x", bloques({"datos"})),
            "No se pudo escribir en /no-existe-\uFFFD/x: No such file or directory (os error 2)");
}

// Bytes that differ between contents and show any byte out of place.
std::string patronDe(std::size_t tamano, int semilla) {
  std::string bytes(tamano, '\0');
  for (std::size_t i = 0; i < tamano; ++i) bytes[i] = static_cast<char>((i * 31 + (i >> 9) * 7 + semilla) & 0xFF);
  return bytes;
}

void escribirTodo(const std::string& ruta, const std::string& bytes) {
  std::ofstream(ruta, std::ios::binary) << bytes;
}

// How the write runs in a child process: with the system's file-size limit,
// and without the file system's space reservation, as on one that has none.
struct Condiciones {
  rlim_t limiteTamano = RLIM_INFINITY;
  bool sinReserva = false;
};

// escribirArchivo in a child process, so that a limit or a refused system
// call stays there. The child's answer: "" for success, else its failure text;
// nothing when the child could not set up its conditions.
std::optional<std::string> escribirEnHijo(const std::string& ruta, const std::string& bytes, Condiciones condiciones) {
  int tubo[2];
  if (pipe(tubo) != 0) return std::nullopt;
  const pid_t hijo = fork();
  if (hijo == 0) {
    close(tubo[0]);
    bool listo = true;
    if (condiciones.limiteTamano != RLIM_INFINITY) {
      // Past the limit a write fails with EFBIG instead of ending the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limite{condiciones.limiteTamano, condiciones.limiteTamano};
      listo = setrlimit(RLIMIT_FSIZE, &limite) == 0;
    }
    if (listo && condiciones.sinReserva) {
      sock_filter filtro[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      const sock_fprog programa{static_cast<unsigned short>(std::size(filtro)), filtro};
      listo = prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
    }
    std::string respuesta = "-";
    if (listo) respuesta = "=" + n::escribirArchivo(ruta, n::Bloques{{bytes.begin(), bytes.end()}}).value_or("");
    const ssize_t escritos = write(tubo[1], respuesta.data(), respuesta.size());
    _exit(escritos == static_cast<ssize_t>(respuesta.size()) ? 0 : 1);
  }
  close(tubo[1]);
  std::string respuesta;
  char trozo[4096];
  for (ssize_t leidos; (leidos = read(tubo[0], trozo, sizeof trozo)) > 0;) respuesta.append(trozo, leidos);
  close(tubo[0]);
  int estado = 0;
  waitpid(hijo, &estado, 0);
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0 || respuesta.empty() || respuesta[0] != '=') return std::nullopt;
  return respuesta.substr(1);
}

// A small file system of its own (tmpfs), mounted in a mount namespace of
// this process only, so that nothing is left mounted if the test dies.
class DiscoPequeno {
 public:
  explicit DiscoPequeno(const std::string& tamano) {
    if (unshare(CLONE_NEWNS) != 0) {
      motivo_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", carpeta_.ruta().c_str(), "tmpfs", 0, ("size=" + tamano).c_str()) != 0) {
      motivo_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    montado_ = true;
  }
  ~DiscoPequeno() {
    if (montado_) umount2(carpeta_.ruta().c_str(), MNT_DETACH);
  }
  // Why it could not be mounted; empty when it is.
  const std::string& motivo() const { return motivo_; }
  std::string operator/(const std::string& nombre) const { return carpeta_ / nombre; }

  // Takes every free block with a file of its own.
  void llenar() {
    std::ofstream relleno(*this / "relleno", std::ios::binary);
    const std::string trozo(4096, 'r');
    while (relleno.write(trozo.data(), trozo.size())) {
    }
  }

 private:
  Carpeta carpeta_;
  std::string motivo_;
  bool montado_ = false;
};

struct CasoEspacio {
  const char* nombre;
  std::size_t viejo, nuevo;  // sizes of the file there and of the content saved over it
  bool lleno;                // every other block taken before the save
  bool sinReserva;
};

void PrintTo(const CasoEspacio& caso, std::ostream* os) {
  *os << caso.nombre << (caso.sinReserva ? ", sin reserva" : "");
}

class SinEspacio : public testing::TestWithParam<CasoEspacio> {};

// A save over an existing file that does not fit leaves the old file as it
// was; one that fits where the old content lay is written in place.
TEST_P(SinEspacio, ElArchivoQueExistiaQuedaIntactoOTieneElContenidoNuevo) {
  const auto& caso = GetParam();
  DiscoPequeno disco("1m");
  if (!disco.motivo().empty()) GTEST_SKIP() << "no se puede montar un sistema de archivos pequeño: " << disco.motivo();
  const std::string ruta = disco / "sesion.json";
  const std::string viejo = patronDe(caso.viejo, 1), nuevo = patronDe(caso.nuevo, 2);
  escribirTodo(ruta, viejo);
  ASSERT_EQ(contenido(ruta), viejo);
  if (caso.lleno) disco.llenar();

  const auto falla = escribirEnHijo(ruta, nuevo, {RLIM_INFINITY, caso.sinReserva});
  ASSERT_TRUE(falla.has_value()) << "el proceso hijo no pudo preparar la escritura";
  if (caso.nuevo <= caso.viejo) {
    EXPECT_EQ(*falla, "");
    EXPECT_TRUE(contenido(ruta) == nuevo);
  } else {
    EXPECT_EQ(*falla, "No se pudo escribir en " + ruta + ": No space left on device (os error 28)");
    EXPECT_TRUE(contenido(ruta) == viejo);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disco, SinEspacio,
    testing::ValuesIn(std::vector<CasoEspacio>{
        {"mayor que el disco", 256 * 1024, 2 * 1024 * 1024, false, false},
        {"mayor que el disco", 256 * 1024, 2 * 1024 * 1024, false, true},
        {"un poco mayor en un disco lleno", 256 * 1024, 300 * 1024, true, false},
        {"un poco mayor en un disco lleno", 256 * 1024, 300 * 1024, true, true},
        {"menor en un disco lleno", 256 * 1024, 100 * 1024, true, false},
        {"menor en un disco lleno", 256 * 1024, 100 * 1024, true, true},
        {"igual en un disco lleno", 256 * 1024, 256 * 1024, true, false},
        {"igual en un disco lleno", 256 * 1024, 256 * 1024, true, true}}));

// The process's file-size limit refuses the new size as a full disk would,
// with no file system of its own.
TEST(FallaEscritura, ElLimiteDeTamanoDejaIntactoElArchivoQueExistia) {
  for (const bool sinReserva : {false, true}) {
    Carpeta carpeta;
    const std::string ruta = carpeta / "sesion.json";
    const std::string viejo = patronDe(256 * 1024, 1);
    escribirTodo(ruta, viejo);
    const auto falla = escribirEnHijo(ruta, patronDe(512 * 1024, 2), {300 * 1024, sinReserva});
    ASSERT_TRUE(falla.has_value()) << "el proceso hijo no pudo preparar la escritura";
    EXPECT_EQ(*falla, "No se pudo escribir en " + ruta + ": File too large (os error 27)") << sinReserva;
    EXPECT_TRUE(contenido(ruta) == viejo) << sinReserva;
  }
}

// A save dialog that answers at once and remembers how it was prepared.
class SelectorFijo : public n::SelectorRuta {
 public:
  explicit SelectorFijo(std::optional<std::string> ruta) : ruta_(std::move(ruta)) {}
  std::optional<std::string> elegir(const n::OpcionesDialogo& opciones) override {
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

n::Peticion guardar(n::Cabeceras cabeceras, n::Bloques cuerpo) {
  return {"POST", "ipc://localhost/guardar_archivo", std::move(cabeceras), std::move(cuerpo)};
}

TEST(GuardarArchivo, EscribeDondeElUsuarioEligeYRespondeTrue) {
  Carpeta carpeta;
  SelectorFijo selector(carpeta / "elegido.json");
  const auto r = n::guardarArchivo(guardar(conNombre("sesi%C3%B3n.json"), bloques({"{\"a\":", "1}"})), selector);
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(texto(r), "true");
  EXPECT_EQ(contenido(carpeta / "elegido.json"), "{\"a\":1}");
  ASSERT_EQ(selector.llamadas.size(), 1u);
  EXPECT_EQ(selector.llamadas[0].nombre, "sesión.json");
  EXPECT_EQ(selector.llamadas[0].filtro->nombre, "JSON");
}

TEST(GuardarArchivo, UnDialogoCerradoRespondeFalseYNoEscribeNada) {
  SelectorFijo selector(std::nullopt);
  const auto r = n::guardarArchivo(guardar(conNombre("a.png"), bloques({"x"})), selector);
  EXPECT_EQ(r.estado, 200);
  EXPECT_EQ(texto(r), "false");
}

TEST(GuardarArchivo, ArgumentosEnLugarDeBytesFallanSinMostrarElDialogo) {
  for (const char* tipo : {"application/json", "text/plain", ""}) {
    SelectorFijo selector(std::string("/tmp/no-debe-escribirse"));
    n::Cabeceras cabeceras{{"nombre", "a.png"}};
    if (*tipo) cabeceras.push_back({"Content-Type", tipo});
    const auto r = n::guardarArchivo(guardar(cabeceras, bloques({"{}"})), selector);
    EXPECT_GE(r.estado, 400) << tipo;
    EXPECT_EQ(texto(r), "El contenido no llegó completo.") << tipo;
    EXPECT_TRUE(selector.llamadas.empty()) << tipo;
  }
}

TEST(GuardarArchivo, UnCuerpoQueNoSePudoLeerEnteroFallaSinMostrarElDialogo) {
  SelectorFijo selector(std::string("/tmp/no-debe-escribirse"));
  auto peticion = guardar(conNombre("a.png"), bloques({"solo una parte"}));
  peticion.cuerpoIncompleto = true;
  const auto r = n::guardarArchivo(peticion, selector);
  EXPECT_EQ(texto(r), "El contenido no llegó completo.");
  EXPECT_TRUE(selector.llamadas.empty());
}

TEST(GuardarArchivo, UnaFallaDeEscrituraLlegaComoTexto) {
  Carpeta carpeta;
  mkdir((carpeta / "ocupado").c_str(), 0755);
  SelectorFijo selector(carpeta / "ocupado");
  const auto r = n::guardarArchivo(guardar(conNombre("ocupado"), bloques({"x"})), selector);
  EXPECT_GE(r.estado, 400);
  EXPECT_EQ(texto(r), "No se pudo escribir en " + carpeta / "ocupado" + ": Is a directory (os error 21)");
}

}  // namespace
