// The recovery record's writer: where it lives, that a write replaces the old
// record whole even when the program is killed in the middle, the sizes it
// refuses, and how records of programs that are gone are found, taken,
// recovered, discarded or set aside while those of running programs are left
// alone.
#include "posix/recuperacion.h"

#include "posix/archivos.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace n = veldorantika::nucleo;

namespace {

veldorantika::posix::ArchivosPosix sistema;

using Registro = veldorantika::posix::RecuperacionPosix;

class Carpeta {
 public:
  Carpeta() {
    char plantilla[] = "/tmp/veldorantika-recuperacion-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  ~Carpeta() { std::system(("rm -rf '" + ruta_ + "'").c_str()); }
  const std::string& ruta() const { return ruta_; }
  std::string operator/(const std::string& nombre) const { return ruta_ + "/" + nombre; }

 private:
  std::string ruta_;
};

std::string leer(const std::string& ruta) {
  std::ifstream archivo(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(archivo), std::istreambuf_iterator<char>()};
}

std::set<std::string> archivos(const std::string& carpeta) {
  std::set<std::string> nombres;
  if (DIR* d = opendir(carpeta.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") nombres.insert(e->d_name);
    closedir(d);
  }
  return nombres;
}

n::Bloques bloques(const std::string& texto, std::size_t trozo = 1 << 20) {
  n::Bloques b;
  for (std::size_t i = 0; i < texto.size(); i += trozo)
    b.emplace_back(texto.begin() + static_cast<std::ptrdiff_t>(i),
                   texto.begin() + static_cast<std::ptrdiff_t>(std::min(texto.size(), i + trozo)));
  return b;
}

void guardar(Registro& r, const std::string& texto) {
  ASSERT_EQ(r.guardar(bloques(texto), r.siguienteOrden()), std::nullopt);
}

// Standard error while a step runs.
template <typename F>
std::string errores(F&& paso) {
  std::ostringstream capturado;
  auto* antes = std::cerr.rdbuf(capturado.rdbuf());
  paso();
  std::cerr.rdbuf(antes);
  return capturado.str();
}

// A program that wrote a record and then ended without tidying up, as a
// killed one does: a child process that leaves at once.
void dejarRegistroDeOtro(const std::string& carpeta, const std::string& texto) {
  const pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    Registro r(carpeta, sistema);
    const bool escrito = !r.guardar(bloques(texto), r.siguienteOrden());
    _exit(escrito ? 0 : 1);
  }
  int estado = 0;
  ASSERT_EQ(waitpid(hijo, &estado, 0), hijo);
  ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
}

const std::string SESION = "{\"type\": \"full_session\", \"panels\": []}";

struct CasoCarpeta {
  const char* xdg;
  const char* casa;
  std::string carpeta;
};

class CarpetaDeEstado : public testing::TestWithParam<CasoCarpeta> {};

TEST_P(CarpetaDeEstado, EsLaDelUsuarioYNuncaRelativa) {
  EXPECT_EQ(n::carpetaRecuperacion(GetParam().xdg, GetParam().casa), GetParam().carpeta);
}

INSTANTIATE_TEST_SUITE_P(
    Variables, CarpetaDeEstado,
    testing::Values(CasoCarpeta{"/x/estado", "/home/p", "/x/estado/veldorantika-print"},
                    CasoCarpeta{"/x/estado/", "/home/p", "/x/estado/veldorantika-print"},
                    CasoCarpeta{nullptr, "/home/p", "/home/p/.local/state/veldorantika-print"},
                    CasoCarpeta{"", "/home/p", "/home/p/.local/state/veldorantika-print"},
                    // A relative folder would depend on where the program was started.
                    CasoCarpeta{"estado", "/home/p", "/home/p/.local/state/veldorantika-print"},
                    CasoCarpeta{nullptr, nullptr, ""}, CasoCarpeta{"estado", "casa", ""}));

TEST(Registro, SeEscribeEnSuCarpetaQueSeCreaSoloParaElUsuario) {
  Carpeta base;
  const std::string carpeta = base / "estado/veldorantika-print";
  Registro r(carpeta, sistema);
  EXPECT_FALSE(r.hayRegistro());
  guardar(r, SESION);
  EXPECT_TRUE(r.hayRegistro());
  EXPECT_EQ(r.rutaPropia().rfind(carpeta + "/", 0), 0u);
  EXPECT_EQ(leer(r.rutaPropia()), SESION);
  struct stat datos {};
  ASSERT_EQ(stat(carpeta.c_str(), &datos), 0);
  EXPECT_EQ(datos.st_mode & 0777, 0700u);

  // Replaced, not added to; no temporary file is left.
  guardar(r, "{\"b\": 1}");
  EXPECT_EQ(leer(r.rutaPropia()), "{\"b\": 1}");
  const auto nombres = archivos(carpeta);
  EXPECT_EQ(nombres.size(), 2u);  // the record and its lock
  for (const auto& nombre : nombres) EXPECT_NE(nombre.front(), '.') << nombre;

  r.borrar(r.siguienteOrden());
  EXPECT_FALSE(r.hayRegistro());
}

TEST(Registro, LosTamanosQueNoSePuedenVolverAAbrirSeRechazanConUnaLineaEnElRegistro) {
  Carpeta carpeta;
  Registro r(carpeta.ruta(), sistema);
  guardar(r, SESION);
  const std::string justo(n::TAMANO_MAXIMO_REGISTRO, ' ');
  ASSERT_EQ(r.guardar(bloques(justo), r.siguienteOrden()), std::nullopt);
  EXPECT_EQ(leer(r.rutaPropia()).size(), n::TAMANO_MAXIMO_REGISTRO);

  guardar(r, SESION);
  std::optional<std::string> falla;
  const std::string linea = errores([&] { falla = r.guardar(bloques(justo + " "), r.siguienteOrden()); });
  ASSERT_TRUE(falla.has_value());
  EXPECT_NE(falla->find("demasiado grande"), std::string::npos) << *falla;
  EXPECT_NE(linea.find("5242881 bytes"), std::string::npos) << linea;
  // The record before stays as it was.
  EXPECT_EQ(leer(r.rutaPropia()), SESION);
}

TEST(Registro, UnaEscrituraMasViejaQueUnBorradoNoLoDevuelve) {
  Carpeta carpeta;
  Registro r(carpeta.ruta(), sistema);
  const auto escritura = r.siguienteOrden();
  const auto borrado = r.siguienteOrden();
  r.borrar(borrado);
  EXPECT_EQ(r.guardar(bloques(SESION), escritura), std::nullopt);
  EXPECT_FALSE(r.hayRegistro());
}

TEST(Registro, SinCarpetaUsableNoSeEscribeEnOtraParte) {
  Carpeta carpeta;
  // A file where the folder should be.
  std::ofstream(carpeta / "ocupado") << "x";
  std::optional<std::string> falla;
  errores([&] {
    Registro r(carpeta / "ocupado", sistema);
    falla = r.guardar(bloques(SESION), r.siguienteOrden());
  });
  EXPECT_TRUE(falla.has_value());
  EXPECT_EQ(archivos(carpeta.ruta()), std::set<std::string>{"ocupado"});
}

// Killed while it writes large records over and over, the program leaves a
// record that is one of them whole; the next program offers it.
TEST(Registro, MatadoAMitadDeUnaEscrituraDejaUnRegistroEnteroQueSeOfrece) {
  Carpeta carpeta;
  const std::string a(4 << 20, 'a'), b(4 << 20, 'b');
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    int tubo[2];
    ASSERT_EQ(pipe(tubo), 0);
    const pid_t hijo = fork();
    ASSERT_GE(hijo, 0);
    if (hijo == 0) {
      close(tubo[0]);
      Registro r(carpeta.ruta(), sistema);
      for (int i = 0;; ++i) {
        if (r.guardar(bloques(i % 2 ? b : a, 65536), r.siguienteOrden())) _exit(1);
        if (write(tubo[1], "x", 1) != 1) _exit(1);
      }
    }
    close(tubo[1]);
    // Killed at some point after a few writes, very likely in the middle of one.
    char signo;
    for (int i = 0; i < 2 + vuelta; ++i) ASSERT_EQ(read(tubo[0], &signo, 1), 1);
    kill(hijo, SIGKILL);
    waitpid(hijo, nullptr, 0);
    close(tubo[0]);

    Registro siguiente(carpeta.ruta(), sistema);
    const auto ofrecido = siguiente.tomarAnterior();
    // Not a session document: it is set aside, whole.
    ASSERT_FALSE(ofrecido.has_value());
    int apartados = 0;
    for (const auto& nombre : archivos(carpeta.ruta())) {
      if (nombre.size() > 12 && nombre.substr(nombre.size() - 12) == ".danado.json") {
        ++apartados;
        const std::string contenido = leer(carpeta / nombre);
        EXPECT_TRUE(contenido == a || contenido == b) << "vuelta " << vuelta << ": " << contenido.size() << " bytes";
        std::remove((carpeta / nombre).c_str());
      }
    }
    EXPECT_EQ(apartados, 1) << "vuelta " << vuelta;
  }
}

TEST(Anteriores, ElDeUnProgramaQueTerminoSeOfreceUnaVezYSeRecupera) {
  Carpeta carpeta;
  dejarRegistroDeOtro(carpeta.ruta(), SESION);
  Registro r(carpeta.ruta(), sistema);
  ASSERT_EQ(r.tomarAnterior(), SESION);
  // Taken: another program starting now leaves it alone.
  {
    Registro otro(carpeta.ruta(), sistema);
    EXPECT_EQ(otro.tomarAnterior(), std::nullopt);
  }
  // Offered again until it is settled.
  EXPECT_EQ(r.tomarAnterior(), SESION);
  EXPECT_TRUE(r.recuperarAnterior());
  EXPECT_EQ(r.leerPropio(), SESION);
  EXPECT_EQ(r.tomarAnterior(), std::nullopt);
  // Nothing of the program that is gone is left: only this program's record and lock.
  EXPECT_EQ(archivos(carpeta.ruta()).size(), 2u);
}

TEST(Anteriores, DescartadoSeBorraConSuCerrojo) {
  Carpeta carpeta;
  dejarRegistroDeOtro(carpeta.ruta(), SESION);
  const auto antes = archivos(carpeta.ruta());
  Registro r(carpeta.ruta(), sistema);
  ASSERT_EQ(r.tomarAnterior(), SESION);
  r.descartarAnterior();
  EXPECT_FALSE(r.hayRegistro());
  for (const auto& nombre : antes) EXPECT_EQ(archivos(carpeta.ruta()).count(nombre), 0u) << nombre;
  EXPECT_EQ(archivos(carpeta.ruta()).size(), 1u);  // this program's lock
}

TEST(Anteriores, ElDeUnProgramaQueSigueAbiertoNoSeToca) {
  Carpeta carpeta;
  Registro primero(carpeta.ruta(), sistema);
  guardar(primero, SESION);
  Registro segundo(carpeta.ruta(), sistema);
  guardar(segundo, "{\"segundo\": true}");
  EXPECT_EQ(segundo.tomarAnterior(), std::nullopt);
  EXPECT_NE(primero.rutaPropia(), segundo.rutaPropia());
  EXPECT_EQ(leer(primero.rutaPropia()), SESION);
  EXPECT_EQ(leer(segundo.rutaPropia()), "{\"segundo\": true}");
}

TEST(Anteriores, UnRegistroDanadoSeApartaConUnaLineaYSeOfreceElSiguiente) {
  Carpeta carpeta;
  dejarRegistroDeOtro(carpeta.ruta(), SESION);
  // Newer, and damaged: cut in the middle.
  dejarRegistroDeOtro(carpeta.ruta(), "{\"type\": \"full_se");
  // A record whose program left no lock at all.
  std::ofstream(carpeta / "12-00000000000000ff.json") << "";
  std::optional<std::string> ofrecido;
  Registro r(carpeta.ruta(), sistema);
  const std::string linea = errores([&] { ofrecido = r.tomarAnterior(); });
  EXPECT_EQ(ofrecido, SESION);
  int apartados = 0;
  for (const auto& nombre : archivos(carpeta.ruta()))
    if (nombre.find(".danado.json") != std::string::npos) {
      ++apartados;
      EXPECT_NE(linea.find(carpeta / nombre), std::string::npos) << linea;
    }
  EXPECT_EQ(apartados, 2) << linea;
}

TEST(Anteriores, LaPaginaApartaElQueNoPudoAbrir) {
  Carpeta carpeta;
  Registro r(carpeta.ruta(), sistema);
  guardar(r, "{\"panels\": 3}");
  const std::string linea = errores([&] { r.apartar(); });
  EXPECT_FALSE(r.hayRegistro());
  EXPECT_EQ(leer(r.rutaPropia().substr(0, r.rutaPropia().size() - 5) + ".danado.json"), "{\"panels\": 3}");
  EXPECT_NE(linea.find("se apartó"), std::string::npos) << linea;
}

TEST(Anteriores, AlTerminarSinRegistroNoQuedaNadaYConRegistroQuedaParaElSiguiente) {
  Carpeta carpeta;
  { Registro r(carpeta.ruta(), sistema); }
  EXPECT_TRUE(archivos(carpeta.ruta()).empty());
  {
    Registro r(carpeta.ruta(), sistema);
    guardar(r, SESION);
  }
  Registro siguiente(carpeta.ruta(), sistema);
  EXPECT_EQ(siguiente.tomarAnterior(), SESION);
}

}  // namespace
