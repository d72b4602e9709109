// The POSIX file system of the core. A save puts the whole new file in place
// of the old one or leaves the old one as it was: killed part way, two at
// once, past a size limit, on a full disk, through a link, and, where the
// folder refuses a new file, written in place; what is not a regular file is
// refused at once.
#include "posix/archivos.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/guardado.h"
#include "core/utf8.h"

namespace n = veldorantika::nucleo;
using veldorantika::posix::ArchivosPosix;

namespace {

// As in the host: made once, so that the process ignores SIGXFSZ.
ArchivosPosix archivos;

// A temporary folder, removed with everything in it.
class Carpeta {
 public:
  Carpeta() {
    char plantilla[] = "/tmp/veldorantika-prueba-XXXXXX";
    ruta_ = mkdtemp(plantilla);
  }
  ~Carpeta() {
    chmod(ruta_.c_str(), 0700);
    std::system(("rm -rf '" + ruta_ + "'").c_str());
  }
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

// Bytes that differ between contents and show any byte out of place.
std::string patronDe(std::size_t tamano, int semilla) {
  std::string bytes(tamano, '\0');
  for (std::size_t i = 0; i < tamano; ++i) bytes[i] = static_cast<char>((i * 31 + (i >> 9) * 7 + semilla) & 0xFF);
  return bytes;
}

// The content cut into blocks of these sizes, the last one taking the rest.
n::Bloques cortado(const std::string& bytes, std::initializer_list<std::size_t> tamanos = {}) {
  n::Bloques resultado;
  std::size_t desde = 0;
  for (const std::size_t tamano : tamanos) {
    resultado.emplace_back(bytes.begin() + desde, bytes.begin() + desde + tamano);
    desde += tamano;
  }
  resultado.emplace_back(bytes.begin() + desde, bytes.end());
  return resultado;
}

void escribirTodo(const std::string& ruta, const std::string& bytes, mode_t modo = 0644) {
  std::ofstream(ruta, std::ios::binary) << bytes;
  chmod(ruta.c_str(), modo);
}

// The names in a folder, hidden ones too.
std::set<std::string> entradas(const std::string& carpeta) {
  std::set<std::string> nombres;
  if (DIR* d = opendir(carpeta.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) nombres.insert(e->d_name);
    closedir(d);
  }
  return nombres;
}

struct stat estado(const std::string& ruta) {
  struct stat datos {};
  lstat(ruta.c_str(), &datos);
  return datos;
}

std::string falla(const std::string& ruta, const std::string& error) {
  return "No se pudo escribir en " + n::decodificarUtf8(ruta) + ": " + error;
}

// Where the save runs: in a folder where it may create its new file, or in
// one that refuses it (mode 0555; run as root, for whom permissions stop
// nothing, the save's process becomes the user nobody).
enum class Carpetas { Escribible, SinNuevos };

void PrintTo(Carpetas carpetas, std::ostream* os) {
  *os << (carpetas == Carpetas::Escribible ? "carpeta escribible" : "carpeta que no admite archivos nuevos");
}

constexpr uid_t NADIE = 65534;

// Closes the folder to new files for the save's process; the files in it
// that it must be able to write are made writable for anyone.
void cerrar(const std::string& carpeta, std::initializer_list<std::string> escribibles = {}) {
  for (const auto& archivo : escribibles) chmod(archivo.c_str(), 0666);
  chmod(carpeta.c_str(), 0555);
}

// How the child process that saves is set up: the file-size limit, no space
// reservation (as on a file system that has none), a system call at which it
// is killed with SIGKILL, and whether it runs as nobody.
struct Condiciones {
  rlim_t limiteTamano = RLIM_INFINITY;
  bool sinReserva = false;
  // The system call that kills the process, and for write() the size of the
  // block whose write does.
  long morirEn = -1;
  std::size_t tamanoQueMata = 0;
  bool comoNadie = false;
};

extern "C" void matarse(int) {
  syscall(SYS_kill, getpid(), SIGKILL);
}

bool prepararHijo(const Condiciones& c) {
  // The signal's default, so that only the file system's set-up can ignore it.
  signal(SIGXFSZ, SIG_DFL);
  if (c.limiteTamano != RLIM_INFINITY) {
    const rlimit limite{c.limiteTamano, c.limiteTamano};
    if (setrlimit(RLIMIT_FSIZE, &limite) != 0) return false;
  }
  if (c.comoNadie && geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NADIE) != 0 || setuid(NADIE) != 0))
    return false;
  std::vector<sock_filter> filtro{BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr))};
  if (c.sinReserva) {
    filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1));
    filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)));
  }
  if (c.morirEn == __NR_write) {
    filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 0, 3));
    filtro.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
    filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(c.tamanoQueMata), 0, 1));
    filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  } else if (c.morirEn >= 0) {
    filtro.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(c.morirEn), 0, 1));
    filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  }
  filtro.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  if (filtro.size() == 2) return true;
  // The trapped call raises SIGSYS, whose handler ends the process with
  // SIGKILL before the call runs: nothing after it happens.
  signal(SIGSYS, matarse);
  const sock_fprog programa{static_cast<unsigned short>(filtro.size()), filtro.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) == 0;
}

struct Resultado {
  bool preparado = false;  // the child set up its conditions
  bool muerto = false;     // SIGKILL ended it
  std::string respuesta;   // what the work gave
};

// Runs the work in a child process under the conditions, with a file system
// of its own made there, so that a limit, a lost privilege or a refused
// system call stays in the child.
Resultado enHijo(const Condiciones& condiciones, const std::function<std::string(n::Archivos&)>& trabajo) {
  int tubo[2];
  if (pipe(tubo) != 0) return {};
  const pid_t hijo = fork();
  if (hijo == 0) {
    close(tubo[0]);
    std::string respuesta = "-";
    if (prepararHijo(condiciones)) {
      ArchivosPosix propios;
      respuesta = "=" + trabajo(propios);
    }
    const ssize_t escritos = write(tubo[1], respuesta.data(), respuesta.size());
    _exit(escritos == static_cast<ssize_t>(respuesta.size()) ? 0 : 1);
  }
  close(tubo[1]);
  std::string respuesta;
  char trozo[4096];
  // A save that hangs (a pipe opened for writing) fails the test instead of holding it.
  pollfd espera{tubo[0], POLLIN, 0};
  bool colgado = false;
  for (ssize_t leidos;;) {
    if (poll(&espera, 1, 120000) != 1) {
      colgado = true;
      break;
    }
    if ((leidos = read(tubo[0], trozo, sizeof trozo)) <= 0) break;
    respuesta.append(trozo, leidos);
  }
  close(tubo[0]);
  int estado = 0;
  if (colgado) {
    ADD_FAILURE() << "el proceso hijo no terminó";
    kill(hijo, SIGKILL);
    waitpid(hijo, &estado, 0);
    return {};
  }
  waitpid(hijo, &estado, 0);
  Resultado resultado;
  resultado.muerto = WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL;
  resultado.preparado = resultado.muerto || (WIFEXITED(estado) && WEXITSTATUS(estado) == 0 && !respuesta.empty() &&
                                             respuesta[0] == '=');
  if (resultado.preparado && !resultado.muerto) resultado.respuesta = respuesta.substr(1);
  return resultado;
}

// The save of one content in a child: "" for success, else its failure text.
std::function<std::string(n::Archivos&)> guardar(const std::string& ruta, n::Bloques cuerpo) {
  return [ruta, cuerpo = std::move(cuerpo)](n::Archivos& propios) {
    return n::escribirArchivo(ruta, cuerpo, propios).value_or("");
  };
}

TEST(EscribirArchivo, EscribeLosBloquesEnOrdenYVaciaElArchivoQueExistia) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "sesion.json";
  std::ofstream(ruta) << "un contenido anterior bastante más largo que el nuevo";
  EXPECT_EQ(n::escribirArchivo(ruta, bloques({"uno,", "", "dos"}), archivos), std::nullopt);
  EXPECT_EQ(contenido(ruta), "uno,dos");
  EXPECT_EQ(entradas(carpeta.ruta()), std::set<std::string>{"sesion.json"}) << "no queda ningún archivo temporal";
}

TEST(EscribirArchivo, UnCuerpoVacioCreaUnArchivoVacio) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "vacio.bin";
  EXPECT_EQ(n::escribirArchivo(ruta, {}, archivos), std::nullopt);
  struct stat datos {};
  ASSERT_EQ(stat(ruta.c_str(), &datos), 0);
  EXPECT_EQ(datos.st_size, 0);
}

// The new file takes the old one's permissions and owner; a file that did
// not exist gets what the process's umask leaves of 0666.
TEST(EscribirArchivo, ElArchivoNuevoTieneLosPermisosYElDuenoDelViejo) {
  Carpeta carpeta;
  const std::string viejo = carpeta / "privado.json", nuevo = carpeta / "nuevo.json";
  escribirTodo(viejo, "viejo", 0640);
  const bool cambiarDueno = geteuid() == 0;
  if (cambiarDueno) {
    ASSERT_EQ(chown(viejo.c_str(), NADIE, NADIE), 0);
  }
  const ino_t nodoViejo = estado(viejo).st_ino;
  ASSERT_EQ(n::escribirArchivo(viejo, bloques({"nuevo"}), archivos), std::nullopt);
  const struct stat datos = estado(viejo);
  EXPECT_NE(datos.st_ino, nodoViejo) << "un archivo nuevo tomó el lugar del viejo";
  EXPECT_EQ(datos.st_mode & 07777, 0640u);
  if (cambiarDueno) {
    EXPECT_EQ(datos.st_uid, NADIE);
    EXPECT_EQ(datos.st_gid, NADIE);
  }
  EXPECT_EQ(contenido(viejo), "nuevo");

  const mode_t mascara = umask(022);
  umask(mascara);
  ASSERT_EQ(n::escribirArchivo(nuevo, bloques({"x"}), archivos), std::nullopt);
  EXPECT_EQ(estado(nuevo).st_mode & 07777, 0666u & ~mascara);
  if (!cambiarDueno) GTEST_SKIP() << "el dueño se comprueba solo como root, que puede dar el archivo a otro";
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
  std::ofstream(carpeta / "archivo") << "x";
  const std::string ruta = carpeta / GetParam().nombre;
  EXPECT_EQ(n::escribirArchivo(ruta, bloques({"datos"}), archivos), falla(ruta, GetParam().mensaje));
  EXPECT_EQ(entradas(carpeta.ruta()), (std::set<std::string>{"archivo", "carpeta"}));
  EXPECT_EQ(contenido(carpeta / "archivo"), "x");
}

INSTANTIATE_TEST_SUITE_P(Sistema, FallaEscritura,
                         testing::Values(CasoFalla{"carpeta", "Is a directory (os error 21)"},
                                         CasoFalla{"no-existe/sesion.json", "No such file or directory (os error 2)"},
                                         CasoFalla{"carpeta/sesion.json/x", "No such file or directory (os error 2)"},
                                         CasoFalla{"archivo/x", "Not a directory (os error 20)"}));

TEST(FallaEscritura, UnaRutaQueNoEsTextoSeMuestraConElCaracterDeReemplazo) {
  EXPECT_EQ(n::escribirArchivo("/no-existe-\xff/x", bloques({"datos"}), archivos),
            "No se pudo escribir en /no-existe-\uFFFD/x: No such file or directory (os error 2)");
}

// A pipe would hold the save for ever, and a new file renamed over a device
// or a socket would take its name: each is refused before anything is opened
// or written, and stays what it was.
class NoRegular : public testing::TestWithParam<Carpetas> {};

TEST_P(NoRegular, SeRechazaEnSeguidaConElMensajeDelSistema) {
  Carpeta carpeta;
  const std::string tubo = carpeta / "tubo.png", dispositivo = carpeta / "lleno.png", enchufe = carpeta / "enchufe.png";
  ASSERT_EQ(mkfifo(tubo.c_str(), 0666), 0);
  const bool conDispositivo = mknod(dispositivo.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  const std::string sinDispositivo = conDispositivo ? "" : std::strerror(errno);
  const int fdEnchufe = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un direccion{};
  direccion.sun_family = AF_UNIX;
  enchufe.copy(direccion.sun_path, sizeof direccion.sun_path - 1);
  ASSERT_EQ(bind(fdEnchufe, reinterpret_cast<sockaddr*>(&direccion), sizeof direccion), 0);
  chmod(enchufe.c_str(), 0666);
  const auto nombres = entradas(carpeta.ruta());
  if (GetParam() == Carpetas::SinNuevos) cerrar(carpeta.ruta());

  struct Caso {
    std::string ruta;
    mode_t tipo;
    std::string mensaje;
  };
  std::vector<Caso> casos{{tubo, S_IFIFO, "Illegal seek (os error 29)"},
                          {enchufe, S_IFSOCK, "No such device (os error 19)"}};
  if (conDispositivo) casos.push_back({dispositivo, S_IFCHR, "No such device (os error 19)"});
  for (const auto& caso : casos) {
    const auto r = enHijo({.comoNadie = GetParam() == Carpetas::SinNuevos}, guardar(caso.ruta, bloques({"datos"})));
    ASSERT_TRUE(r.preparado && !r.muerto) << caso.ruta;
    EXPECT_EQ(r.respuesta, falla(caso.ruta, caso.mensaje));
    EXPECT_EQ(estado(caso.ruta).st_mode & S_IFMT, caso.tipo) << caso.ruta;
  }
  close(fdEnchufe);
  EXPECT_EQ(entradas(carpeta.ruta()), nombres);
  if (!conDispositivo) GTEST_SKIP() << "no se pudo crear un dispositivo (mknod): " << sinDispositivo;
}

INSTANTIATE_TEST_SUITE_P(Carpeta, NoRegular, testing::Values(Carpetas::Escribible, Carpetas::SinNuevos));

// A link is followed to its target, which gets the new content; the link
// stays a link to the same place.
class Enlace : public testing::TestWithParam<Carpetas> {};

TEST_P(Enlace, SeReemplazaSuDestinoYElEnlaceQueda) {
  Carpeta enlaces, destinos;
  chmod(enlaces.ruta().c_str(), 0755);
  chmod(destinos.ruta().c_str(), 0755);
  escribirTodo(destinos / "huella.json", "viejo", 0604);
  escribirTodo(enlaces / "local.json", "viejo local", 0604);
  struct Caso {
    std::string enlace, texto;  // the link and what it names
    std::string destino;        // the file that gets the content
  };
  const std::vector<Caso> casos{{enlaces / "relativo.json", "local.json", enlaces / "local.json"},
                                {enlaces / "absoluto.json", destinos / "huella.json", destinos / "huella.json"},
                                {enlaces / "cadena.json", "absoluto.json", destinos / "huella.json"}};
  for (const auto& caso : casos) ASSERT_EQ(symlink(caso.texto.c_str(), caso.enlace.c_str()), 0);
  if (GetParam() == Carpetas::SinNuevos) {
    cerrar(destinos.ruta(), {destinos / "huella.json"});
    cerrar(enlaces.ruta(), {enlaces / "local.json"});
  }
  for (const auto& caso : casos) {
    const std::string nuevo = "nuevo por " + caso.enlace;
    const auto r = enHijo({.comoNadie = GetParam() == Carpetas::SinNuevos}, guardar(caso.enlace, bloques({nuevo})));
    ASSERT_TRUE(r.preparado && !r.muerto) << caso.enlace;
    EXPECT_EQ(r.respuesta, "") << caso.enlace;
    EXPECT_EQ(contenido(caso.destino), nuevo) << caso.enlace;
    EXPECT_TRUE(S_ISLNK(estado(caso.enlace).st_mode)) << caso.enlace;
    char texto[4096];
    const ssize_t largo = readlink(caso.enlace.c_str(), texto, sizeof texto);
    EXPECT_EQ(std::string(texto, largo > 0 ? largo : 0), caso.texto);
    EXPECT_EQ(estado(caso.destino).st_mode & 07777, GetParam() == Carpetas::SinNuevos ? 0666u : 0604u);
  }
  EXPECT_EQ(entradas(destinos.ruta()), std::set<std::string>{"huella.json"});
  EXPECT_EQ(entradas(enlaces.ruta()), (std::set<std::string>{"absoluto.json", "cadena.json", "local.json", "relativo.json"}));

  // A link to nothing yet: the file is made where it points, if the folder takes it.
  chmod(destinos.ruta().c_str(), 0755);
  const std::string suelto = destinos / "suelto.json", destino = destinos / "creado.json";
  ASSERT_EQ(symlink("creado.json", suelto.c_str()), 0);
  if (GetParam() == Carpetas::SinNuevos) cerrar(destinos.ruta());
  const auto r = enHijo({.comoNadie = GetParam() == Carpetas::SinNuevos}, guardar(suelto, bloques({"creado"})));
  ASSERT_TRUE(r.preparado && !r.muerto);
  if (GetParam() == Carpetas::Escribible) {
    EXPECT_EQ(r.respuesta, "");
    EXPECT_EQ(contenido(destino), "creado");
  } else {
    EXPECT_EQ(r.respuesta, falla(suelto, "Permission denied (os error 13)"));
    EXPECT_EQ(estado(destino).st_mode, 0u);
  }
  EXPECT_TRUE(S_ISLNK(estado(suelto).st_mode));
}

INSTANTIATE_TEST_SUITE_P(Carpeta, Enlace, testing::Values(Carpetas::Escribible, Carpetas::SinNuevos));

// Where the folder refuses a new file, a writable file is written in place
// (same node); one that is not writable is refused and stays, and so is a
// new file. Where the folder takes one, a new file takes the old one's place.
TEST(CarpetaSinNuevos, ElArchivoEscribibleSeEscribeEnSuSitio) {
  Carpeta carpeta;
  const std::string escribible = carpeta / "escribible.json", protegido = carpeta / "protegido.json";
  escribirTodo(escribible, patronDe(5000, 1));
  escribirTodo(protegido, "protegido", 0644);
  const ino_t nodo = estado(escribible).st_ino;

  const auto abierta = enHijo({}, guardar(escribible, bloques({"en una carpeta abierta"})));
  ASSERT_TRUE(abierta.preparado);
  EXPECT_EQ(abierta.respuesta, "");
  EXPECT_NE(estado(escribible).st_ino, nodo);

  escribirTodo(escribible, patronDe(5000, 1));
  const ino_t nodoEnSuSitio = estado(escribible).st_ino;
  cerrar(carpeta.ruta(), {escribible});
  const auto enSuSitio = enHijo({.comoNadie = true}, guardar(escribible, bloques({"corto"})));
  ASSERT_TRUE(enSuSitio.preparado);
  EXPECT_EQ(enSuSitio.respuesta, "");
  EXPECT_EQ(contenido(escribible), "corto");
  EXPECT_EQ(estado(escribible).st_ino, nodoEnSuSitio);

  if (geteuid() == 0) {
    // As nobody, a root file of mode 0644 cannot be written.
    const auto refusado = enHijo({.comoNadie = true}, guardar(protegido, bloques({"otro"})));
    ASSERT_TRUE(refusado.preparado);
    EXPECT_EQ(refusado.respuesta, falla(protegido, "Permission denied (os error 13)"));
    EXPECT_EQ(contenido(protegido), "protegido");
  }
  const auto nuevo = enHijo({.comoNadie = true}, guardar(carpeta / "nuevo.json", bloques({"x"})));
  ASSERT_TRUE(nuevo.preparado);
  EXPECT_EQ(nuevo.respuesta, falla(carpeta / "nuevo.json", "Permission denied (os error 13)"));
  EXPECT_EQ(entradas(carpeta.ruta()), (std::set<std::string>{"escribible.json", "protegido.json"}));
}

// Killed (SIGKILL) in the middle of a large overwrite. With the new file
// beside the old one, the path holds the whole old file until the rename:
// only the hidden new file is left. Written in place, where the folder
// refuses a new file, the file holds each byte of the new or the old content
// at its place, never another.
struct CasoMuerte {
  const char* nombre;
  long llamada;  // the system call at which the save is killed
  Carpetas carpetas;
};

void PrintTo(const CasoMuerte& caso, std::ostream* os) {
  *os << caso.nombre << ", ";
  PrintTo(caso.carpetas, os);
}

class Muerte : public testing::TestWithParam<CasoMuerte> {};

TEST_P(Muerte, LaRutaTieneElArchivoViejoEntero) {
  const auto& caso = GetParam();
  Carpeta carpeta;
  const std::string ruta = carpeta / "hoja.png";
  constexpr std::size_t TAMANO = 24u << 20, MARCADO = (8u << 20) + 1;
  const std::string viejo = patronDe(TAMANO, 1), nuevo = patronDe(TAMANO, 2);
  escribirTodo(ruta, viejo);
  if (caso.carpetas == Carpetas::SinNuevos) cerrar(carpeta.ruta(), {ruta});

  Condiciones condiciones{.morirEn = caso.llamada, .tamanoQueMata = MARCADO, .comoNadie = caso.carpetas == Carpetas::SinNuevos};
  const auto r = enHijo(condiciones, guardar(ruta, cortado(nuevo, {8u << 20, MARCADO})));
  ASSERT_TRUE(r.muerto) << "el guardado terminó antes de la llamada que lo mata: " << r.respuesta;
  const std::string queda = contenido(ruta);
  const auto nombres = entradas(carpeta.ruta());
  if (caso.carpetas == Carpetas::Escribible) {
    EXPECT_TRUE(queda == viejo) << "la ruta no tiene el archivo viejo entero";
    ASSERT_EQ(nombres.size(), 2u);
    EXPECT_EQ(nombres.count("hoja.png"), 1u);
    EXPECT_EQ(nombres.begin()->front(), '.') << "el archivo a medias tiene un nombre oculto: " << *nombres.begin();
  } else {
    ASSERT_EQ(queda.size(), TAMANO);
    std::size_t nuevos = 0, ajenos = 0;
    for (std::size_t i = 0; i < TAMANO; ++i) {
      if (queda[i] == nuevo[i] && queda[i] != viejo[i]) ++nuevos;
      if (queda[i] != nuevo[i] && queda[i] != viejo[i]) ++ajenos;
    }
    EXPECT_EQ(ajenos, 0u);
    EXPECT_GT(nuevos, 0u) << "murió a mitad de la escritura en su sitio";
    EXPECT_TRUE(queda.compare(8u << 20, TAMANO - (8u << 20), viejo, 8u << 20, TAMANO - (8u << 20)) == 0);
    EXPECT_EQ(nombres, std::set<std::string>{"hoja.png"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Guardado, Muerte,
    testing::Values(CasoMuerte{"a mitad de escribir", __NR_write, Carpetas::Escribible},
                    CasoMuerte{"al volcar al disco", __NR_fsync, Carpetas::Escribible},
                    CasoMuerte{"al renombrar", __NR_rename, Carpetas::Escribible},
                    CasoMuerte{"a mitad de escribir", __NR_write, Carpetas::SinNuevos}));

// Two saves to one path at once each answer and leave one whole file: the
// last to finish wins.
class DosALaVez : public testing::TestWithParam<Carpetas> {};

TEST_P(DosALaVez, DejanUnArchivoEntero) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "sesion.json";
  const std::string a = patronDe(3u << 20, 1), b = patronDe(3u << 20, 2);
  escribirTodo(ruta, patronDe(3u << 20, 3));
  if (GetParam() == Carpetas::SinNuevos) cerrar(carpeta.ruta(), {ruta});
  const auto r = enHijo({.comoNadie = GetParam() == Carpetas::SinNuevos}, [&](n::Archivos& propios) -> std::string {
    const n::Bloques uno = cortado(a, {1u << 20, 1u << 20}), otro = cortado(b, {1u << 20, 1u << 20});
    for (int vuelta = 0; vuelta < 20; ++vuelta) {
      std::optional<std::string> fallaUno, fallaOtro;
      std::thread primero([&] { fallaUno = n::escribirArchivo(ruta, uno, propios); });
      std::thread segundo([&] { fallaOtro = n::escribirArchivo(ruta, otro, propios); });
      primero.join();
      segundo.join();
      if (fallaUno || fallaOtro) return fallaUno.value_or(fallaOtro.value_or(""));
      const std::string queda = contenido(ruta);
      if (queda != a && queda != b) return "vuelta " + std::to_string(vuelta) + ": un archivo mezclado";
    }
    return "";
  });
  ASSERT_TRUE(r.preparado && !r.muerto);
  EXPECT_EQ(r.respuesta, "");
  EXPECT_EQ(entradas(carpeta.ruta()), std::set<std::string>{"sesion.json"});
}

INSTANTIATE_TEST_SUITE_P(Carpeta, DosALaVez, testing::Values(Carpetas::Escribible, Carpetas::SinNuevos));

// Past the process's file-size limit the save answers "File too large"
// instead of SIGXFSZ ending it, and the old file stays.
struct CasoLimite {
  Carpetas carpetas;
  bool sinReserva;
};

void PrintTo(const CasoLimite& caso, std::ostream* os) {
  PrintTo(caso.carpetas, os);
  *os << (caso.sinReserva ? ", sin reserva" : "");
}

class LimiteDeTamano : public testing::TestWithParam<CasoLimite> {};

TEST_P(LimiteDeTamano, DaSuMensajeYDejaIntactoElArchivoQueExistia) {
  Carpeta carpeta;
  const std::string ruta = carpeta / "sesion.json";
  const std::string viejo = patronDe(256 * 1024, 1);
  escribirTodo(ruta, viejo);
  if (GetParam().carpetas == Carpetas::SinNuevos) cerrar(carpeta.ruta(), {ruta});
  const auto r = enHijo({.limiteTamano = 300 * 1024, .sinReserva = GetParam().sinReserva,
                         .comoNadie = GetParam().carpetas == Carpetas::SinNuevos},
                        guardar(ruta, cortado(patronDe(512 * 1024, 2))));
  ASSERT_TRUE(r.preparado) << "el proceso hijo no pudo preparar la escritura";
  ASSERT_FALSE(r.muerto);
  EXPECT_EQ(r.respuesta, falla(ruta, "File too large (os error 27)"));
  EXPECT_TRUE(contenido(ruta) == viejo);
  EXPECT_EQ(entradas(carpeta.ruta()), std::set<std::string>{"sesion.json"});
}

INSTANTIATE_TEST_SUITE_P(Carpeta, LimiteDeTamano,
                         testing::Values(CasoLimite{Carpetas::Escribible, false}, CasoLimite{Carpetas::SinNuevos, false},
                                         CasoLimite{Carpetas::SinNuevos, true}));

// A small file system of its own (tmpfs), mounted in a mount namespace of
// this test process, so that nothing outside it sees the mount.
class DiscoPequeno {
 public:
  explicit DiscoPequeno(const std::string& tamano) {
    if (unshare(CLONE_NEWNS) != 0) {
      motivo_ = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
      return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", carpeta_.ruta().c_str(), "tmpfs", 0, ("size=" + tamano + ",mode=0755").c_str()) != 0) {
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
  const std::string& ruta() const { return carpeta_.ruta(); }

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
  Carpetas carpetas;
  bool sinReserva;
};

void PrintTo(const CasoEspacio& caso, std::ostream* os) {
  *os << caso.nombre << ", ";
  PrintTo(caso.carpetas, os);
  *os << (caso.sinReserva ? ", sin reserva" : "");
}

class SinEspacio : public testing::TestWithParam<CasoEspacio> {};

// A save that does not fit leaves the old file as it was. The new file beside
// the old one needs room of its own; written in place, where the folder
// refuses a new file, a content that fits where the old one lay is written.
TEST_P(SinEspacio, ElArchivoQueExistiaQuedaIntactoOTieneElContenidoNuevo) {
  const auto& caso = GetParam();
  DiscoPequeno disco("1m");
  if (!disco.motivo().empty()) GTEST_SKIP() << "no se puede montar un sistema de archivos pequeño: " << disco.motivo();
  const std::string ruta = disco / "sesion.json";
  const std::string viejo = patronDe(caso.viejo, 1), nuevo = patronDe(caso.nuevo, 2);
  escribirTodo(ruta, viejo);
  ASSERT_EQ(contenido(ruta), viejo);
  if (caso.lleno) disco.llenar();
  const auto nombres = entradas(disco.ruta());
  if (caso.carpetas == Carpetas::SinNuevos) cerrar(disco.ruta(), {ruta});

  const auto r = enHijo({.sinReserva = caso.sinReserva, .comoNadie = caso.carpetas == Carpetas::SinNuevos},
                        guardar(ruta, cortado(nuevo)));
  ASSERT_TRUE(r.preparado && !r.muerto) << "el proceso hijo no pudo preparar la escritura";
  if (caso.carpetas == Carpetas::SinNuevos && caso.nuevo <= caso.viejo) {
    EXPECT_EQ(r.respuesta, "");
    EXPECT_TRUE(contenido(ruta) == nuevo);
  } else {
    EXPECT_EQ(r.respuesta, falla(ruta, "No space left on device (os error 28)"));
    EXPECT_TRUE(contenido(ruta) == viejo);
  }
  EXPECT_EQ(entradas(disco.ruta()), nombres);
}

std::vector<CasoEspacio> casosEspacio() {
  std::vector<CasoEspacio> casos;
  struct Tamanos {
    const char* nombre;
    std::size_t viejo, nuevo;
    bool lleno;
  };
  for (const Tamanos& t : {Tamanos{"mayor que el disco", 256 * 1024, 2 * 1024 * 1024, false},
                           Tamanos{"un poco mayor en un disco lleno", 256 * 1024, 300 * 1024, true},
                           Tamanos{"menor en un disco lleno", 256 * 1024, 100 * 1024, true},
                           Tamanos{"igual en un disco lleno", 256 * 1024, 256 * 1024, true}}) {
    casos.push_back({t.nombre, t.viejo, t.nuevo, t.lleno, Carpetas::Escribible, false});
    for (const bool sinReserva : {false, true})
      casos.push_back({t.nombre, t.viejo, t.nuevo, t.lleno, Carpetas::SinNuevos, sinReserva});
  }
  return casos;
}

INSTANTIATE_TEST_SUITE_P(Disco, SinEspacio, testing::ValuesIn(casosEspacio()));

}  // namespace
